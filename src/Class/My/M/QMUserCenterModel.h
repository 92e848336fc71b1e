#pragma once

#include "Config/FoundationClass/QMRootModel.h"

// The user-centre record of the signed-in account; every field is text.
class QMUserCenterModel : public QMRootModel
{
    Q_GADGET
    Q_PROPERTY(QString groupname MEMBER groupname)
    Q_PROPERTY(QString uid MEMBER uid)
    Q_PROPERTY(QString ischecktell MEMBER ischecktell)
    Q_PROPERTY(QString userlogo MEMBER userlogo)
    Q_PROPERTY(QString tell MEMBER tell)
    Q_PROPERTY(QString email MEMBER email)
    Q_PROPERTY(QString ischeckmail MEMBER ischeckmail)
    Q_PROPERTY(QString username MEMBER username)
    Q_PROPERTY(QString idnumber MEMBER idnumber)
public:
    QString groupname;
    QString uid;
    QString ischecktell; // "1" when a phone number is bound
    QString userlogo;
    QString tell;
    QString email;
    QString ischeckmail; // "1" when an e-mail address is bound
    QString username;
    QString idnumber; // empty while the real name is not verified
};
