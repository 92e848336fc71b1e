#pragma once

#include "Config/FoundationClass/QMRootModel.h"

// The detail of one gift pack.
class QMGiftDetailModel : public QMRootModel
{
    Q_GADGET
    Q_PROPERTY(QString logo MEMBER logo)
    Q_PROPERTY(QString packname MEMBER packname)
    Q_PROPERTY(QString endtime MEMBER endtime)
    Q_PROPERTY(QString nums MEMBER nums)
    Q_PROPERTY(QString addressnum MEMBER addressnum)
    Q_PROPERTY(QString packcontent MEMBER packcontent)
    Q_PROPERTY(QString packuse MEMBER packuse)
    Q_PROPERTY(QString briefsummary MEMBER briefsummary)
    Q_PROPERTY(QString isget MEMBER isget)
    Q_PROPERTY(QString packid MEMBER packid)
    Q_PROPERTY(QString card MEMBER card)
public:
    QString logo;
    QString packname;
    QString endtime;      // Unix seconds as text
    QString nums;         // codes left
    QString addressnum;
    QString packcontent;
    QString packuse;
    QString briefsummary;
    QString isget;        // "1" when the user already holds a code
    QString packid;
    QString card;
};
Q_DECLARE_METATYPE(QMGiftDetailModel)
