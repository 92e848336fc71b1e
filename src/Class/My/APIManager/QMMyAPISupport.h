#pragma once

#include "QMLoignModel.h"
#include "QMRootAPIManager.h"
#include "QMRootModel.h"

#include <QJsonValue>
#include <QString>
#include <QVariantMap>

// What every call of the account area puts in its form or reads from its answer.
namespace QMMyAPISupport {

// The signed-in user's `uid`; left out when nobody is signed in.
inline void putUid(QVariantMap &form)
{
    QMRootAPIManager::setFormValue(form, QStringLiteral("uid"), QMLoignModel::shareQMLogin()->uid());
}

// The server's word in an answer (`msg`, or the key a call names).
inline QString answerMsg(const QJsonValue &answer, const QString &key = QStringLiteral("msg"))
{
    return QMJson::message(answer, key);
}

} // namespace QMMyAPISupport
