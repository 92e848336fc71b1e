#pragma once

#include "Config/FoundationClass/QMRootModel.h"

// A server opening or a test launch of a game. `isshow` is "1" when the game is offered here and
// so has a detail page (opened by `appid`); `starttime` is Unix seconds as text.
class QMOpenModel : public QMRootModel
{
    Q_GADGET
    Q_PROPERTY(QString logo MEMBER logo)
    Q_PROPERTY(QString ID MEMBER ID)
    Q_PROPERTY(QString gamename MEMBER gamename)
    Q_PROPERTY(QString addressnum MEMBER addressnum)
    Q_PROPERTY(QString downurl MEMBER downurl)
    Q_PROPERTY(QString starttime MEMBER starttime)
    Q_PROPERTY(QString appid MEMBER appid)
    Q_PROPERTY(QString testtype MEMBER testtype)
    Q_PROPERTY(QString isshow MEMBER isshow)
public:
    QString logo;
    QString ID;
    QString gamename;
    QString addressnum;
    QString downurl;
    QString starttime;
    QString appid;
    QString testtype;
    QString isshow;
};
Q_DECLARE_METATYPE(QMOpenModel)
