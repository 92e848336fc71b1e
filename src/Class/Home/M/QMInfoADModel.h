#pragma once

#include "Config/FoundationClass/QMRootModel.h"

// A picture ad that opens a news article.
class QMInfoADModel : public QMRootModel
{
    Q_GADGET
    Q_PROPERTY(QString newid MEMBER newid)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString pic MEMBER pic)
public:
    QString newid;
    QString title;
    QString pic;
};
Q_DECLARE_METATYPE(QMInfoADModel)
