#pragma once

#include "QMScreenTestSupport.h"

#include "Class/My/M/QMLoignModel.h"
#include "Config/FoundationClass/Navigation/QMRootNavigationController.h"

// What the channel tests share: the member's account, and the sign every channel call carries.
inline const QString kQMChannelMember = QStringLiteral("channel1");
inline const QString kQMChannelMemberPassword = QStringLiteral("888888");

inline bool qmLogInChannelMember()
{
    return qmLogIn(kQMChannelMember, kQMChannelMemberPassword);
}

// uid, MD5 of the user name and the op, joined, hashed.
inline QString qmChannelSign(const QString &op)
{
    QMLoignModel *s = QMLoignModel::shareQMLogin();
    return QMSampleServer::md5(s->uid() + QMSampleServer::md5(s->username()) + op);
}
