#include "QMMyAPIManager.h"

#include "QMConst.h"
#include "QMLog.h"
#include "QMLoignModel.h"
#include "QMProgressHUD.h"
#include "QMRootModel.h"
#include "QMStringExtension.h"

#include <algorithm>
#include <array>

namespace {
void putUid(QVariantMap &form)
{
    const QString uid = QMLoignModel::shareQMLogin()->uid();
    if (!uid.isNull())
        form.insert(QStringLiteral("uid"), uid);
}

constexpr std::array<const char *, 7> kBalanceKeys = {"money",    "quanmoney", "credit",   "experience",
                                                      "ordernum", "profit",    "groupName"};

QString answerMsg(const QJsonValue &answer)
{
    return QMJson::message(answer, QStringLiteral("msg"));
}
} // namespace

void QMMyAPIManager::userUpdataCompletionHandlerSuccess(std::function<void()> success, QMFailureBlock fail)
{
    const QString uid = QMLoignModel::shareQMLogin()->uid();
    QVariantMap form;
    form.insert(QStringLiteral("ac"), QStringLiteral("common"));
    form.insert(QStringLiteral("op"), QStringLiteral("recache"));
    putUid(form);
    form.insert(QStringLiteral("sign"), stringToMD5(kQMSignKey() + QLatin1Char('@') + signPart(uid)));
    QMLog(QStringLiteral("*** userUpdata HTTPRequest ***"));
    QMHTTPSessionManager::GETWithParameters(
        form,
        [success = std::move(success)](const QJsonValue &answer) {
            QMLog(QStringLiteral(" userUpdata return Parameter %1").arg(QMLogDescription(answer)));
            const long long status = QMJson::status(answer);
            const QJsonObject c = QMJson::object(answer, QStringLiteral("content"));
            // An accepted answer without a single balance would blank them all: no answer.
            const bool hasBalances = std::any_of(kBalanceKeys.begin(), kBalanceKeys.end(), [&](const char *key) {
                const QJsonValue v = c.value(QLatin1String(key));
                return !v.isUndefined() && !v.isNull();
            });
            if (status == 1 && hasBalances) {
                auto value = [&](const char *key) { return QMJson::stored(c.value(QLatin1String(key))); };
                QMLoignModel *s = QMLoignModel::shareQMLogin();
                s->setMoney(value("money"));
                s->setTicket(value("quanmoney"));
                s->setIntegral(value("credit"));
                s->setExperience(value("experience"));
                s->setAllOrder(value("ordernum"));
                s->setAllEarnings(value("profit"));
                s->setGroupName(value("groupName"));
                if (success)
                    success();
            } else if (status == 0) {
                QMProgressHUD::showMsgWithoutView(answerMsg(answer));
            }
        },
        [fail = std::move(fail)](const QMError &error) {
            QMProgressHUD::showMsgWithoutView(kQMTimeoutMsg);
            if (fail)
                fail(error);
        });
}
