#pragma once

#include "Config/FoundationClass/QMRootModel.h"

// A game category of the grid: its picture, its game count (text), its name, and the key its
// games are asked by (`engname`, sent as `cname`).
class QMClassifyModel : public QMRootModel
{
    Q_GADGET
    Q_PROPERTY(QString ID MEMBER ID)
    Q_PROPERTY(QString logo MEMBER logo)
    Q_PROPERTY(QString nums MEMBER nums)
    Q_PROPERTY(QString tagname MEMBER tagname)
    Q_PROPERTY(QString engname MEMBER engname)
public:
    QString ID;
    QString logo;
    QString nums;
    QString tagname;
    QString engname;
};
Q_DECLARE_METATYPE(QMClassifyModel)
