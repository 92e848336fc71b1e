#pragma once

#include "Config/FoundationClass/QMRootModel.h"

// A gift pack on its own. Lists carry gift packs as QMGameModel records; this record is declared
// with the pack's fields for whoever reads a pack by itself.
class QMGiftModel : public QMRootModel
{
    Q_GADGET
    Q_PROPERTY(QString hehe MEMBER hehe)
    Q_PROPERTY(QString packid MEMBER packid)
    Q_PROPERTY(QString logo MEMBER logo)
    Q_PROPERTY(QString packname MEMBER packname)
    Q_PROPERTY(QString endtime MEMBER endtime)
    Q_PROPERTY(QString isget MEMBER isget)
    Q_PROPERTY(QString nums MEMBER nums)
    Q_PROPERTY(QString addressnum MEMBER addressnum)
public:
    QString hehe;
    QString packid;
    QString logo;
    QString packname;
    QString endtime;
    QString isget;
    QString nums;
    QString addressnum;
};
Q_DECLARE_METATYPE(QMGiftModel)
