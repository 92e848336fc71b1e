#pragma once

#include "Config/FoundationClass/QMRootModel.h"

// One hot word that the search page offers before anything is typed.
class QMSearchModel : public QMRootModel
{
    Q_GADGET
    Q_PROPERTY(QString word MEMBER word)
public:
    QString word;
};
Q_DECLARE_METATYPE(QMSearchModel)
