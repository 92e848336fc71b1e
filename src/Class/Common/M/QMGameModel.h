/*
 * Declares the record shared by game and gift-pack lists. Every field is a QString exposed as a
 * MEMBER property, so code using Qt's meta-object system can read and write each one by name.
 * Numbers such as star and downloadcount arrive as text, and the game cell converts them itself.
 */
#pragma once

#include "Config/FoundationClass/QMRootModel.h"

// The list record of games and gift packs alike; a record holds only the keys its answer carries.
class QMGameModel : public QMRootModel
{
    Q_GADGET
    Q_PROPERTY(QString ID MEMBER ID)
    Q_PROPERTY(QString logo MEMBER logo)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QString downloadcount MEMBER downloadcount)
    Q_PROPERTY(QString star MEMBER star)
    Q_PROPERTY(QString size MEMBER size)
    Q_PROPERTY(QString iosdownurl MEMBER iosdownurl)
    Q_PROPERTY(QString downurl MEMBER downurl)
    Q_PROPERTY(QString pic MEMBER pic)
    Q_PROPERTY(QString packid MEMBER packid)
    Q_PROPERTY(QString packname MEMBER packname)
    Q_PROPERTY(QString endtime MEMBER endtime)
    Q_PROPERTY(QString isget MEMBER isget)
    Q_PROPERTY(QString nums MEMBER nums)
    Q_PROPERTY(QString addressnum MEMBER addressnum)
    Q_PROPERTY(QString appid MEMBER appid)
    Q_PROPERTY(QString daibi MEMBER daibi)
public:
    QString ID;
    QString logo;
    QString name;
    QString downloadcount;
    QString star;
    QString size;
    QString iosdownurl;
    QString downurl;
    QString pic;
    QString packid;
    QString packname;
    QString endtime;
    QString isget;
    QString nums;
    QString addressnum;
    QString appid;
    QString daibi;
};
// Lets a record travel inside a QVariant, which the game cell checks with canConvert and unpacks
// with value.
Q_DECLARE_METATYPE(QMGameModel)
