#pragma once

#include "Config/FoundationClass/Network/QMCaller.h"
#include "Class/My/M/QMLoignModel.h"
#include "Config/FoundationClass/Network/QMRootAPIManager.h"
#include "Config/FoundationClass/QMRootModel.h"

#include <QJsonValue>
#include <QString>
#include <QVariantMap>
#include <functional>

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

// An answer whose `msg` is shown whatever its status: an accepted one runs `ok` first and shows
// it as the word of success once `ok` has run (a screen that leaves in `ok` still shows it), any
// other as the refusal.
inline void showingMsg(const QMCaller &caller, const QJsonValue &answer, const std::function<void()> &ok)
{
    if (QMJson::status(answer) == 1) {
        if (ok)
            ok();
        caller.succeededAfterCallbacks(answerMsg(answer));
    } else {
        caller.refused(answerMsg(answer));
    }
}

} // namespace QMMyAPISupport
