/*
 * Builds the request forms for the My area's calls, sends each through QMHTTPSessionManager and
 * turns the answer's `status` into the caller's success, a refusal or nothing at all. The sign-in
 * and the balance refresh write into the shared QMLoignModel session, and putUid and the
 * signatures read the uid from that same session. A status of 1 is accepted and 0 is refused with
 * the server's text. Most calls let any other status end with neither callback nor refusal, but
 * cancelAttentionWithAppID refuses every status other than 1. Both followed-games entry points go
 * through fetchPublicWithPage.
 */
#include "Class/My/APIManager/QMMyAPIManager.h"

#include "Config/QMConst.h"
#include "Platform/QMLog.h"
#include "Class/My/M/QMLoignModel.h"
#include "Class/My/APIManager/QMMyAPISupport.h"
#include "Config/FoundationClass/QMRootModel.h"
#include "Expand/Category/QMStringExtension.h"

#include <algorithm>
#include <array>

using QMMyAPISupport::answerMsg;
using QMMyAPISupport::putUid;

namespace {
// The seven `content` keys the balance refresh copies into the session; at least one must be
// present and non-null for the answer to be applied.
constexpr std::array<const char *, 7> kBalanceKeys = {"money",    "quanmoney", "credit",   "experience",
                                                      "ordernum", "profit",    "groupName"};

// A count added to a session field: both read by their leading whole number.
const QString kUpdatedMsg = QStringLiteral("数据更新成功!");

// Sums the two as integers and returns the text form: an increment of 5 on a current "120" gives
// "125".
QString addedCount(const QJsonValue &increment, const QString &current)
{
    return QString::number(integerValue(QMJson::stored(increment)) + integerValue(current));
}
} // namespace

void QMMyAPIManager::aboutCompanyWithOP(const QMCaller &caller, const QString &op,
                                        std::function<void(const QJsonValue &content)> success, QMFailureBlock fail)
{
    // The success block is wrapped by the caller before sending; the answer lambda captures only
    // this wrapped copy and tests it, since it may be empty.
    auto ok = caller.bind(std::move(success));
    QVariantMap form;
    form.insert(QStringLiteral("ac"), QStringLiteral("contact"));
    setFormValue(form, QStringLiteral("op"), op);
    QMRequestLog(QStringLiteral("*** AboutCompany HTTPRequest ***"));
    QMHTTPSessionManager::send(
        QMHTTPMethod::GET, QMAnswerOwner::Public, caller, form,
        [caller, ok](const QJsonValue &answer) {
            QMRequestLog(QStringLiteral(" AboutCompany return Parameter %1").arg(QMLogDescription(answer)));
            // Only status 1 delivers `content`; 0 shows the server's `info` rather than `msg`, and
            // any other status ends silently.
            const long long status = QMJson::status(answer);
            if (status == 1) {
                if (ok)
                    ok(answer.toObject().value(QStringLiteral("content")));
            } else if (status == 0) {
                caller.refused(answerMsg(answer, QStringLiteral("info")));
            }
        },
        caller.bind(std::move(fail)));
}

void QMMyAPIManager::userSignCompletionHandlerSuccess(const QMCaller &caller, std::function<void()> success,
                                                      QMFailureBlock fail)
{
    auto ok = caller.bind(std::move(success));
    const QString uid = QMLoignModel::shareQMLogin()->uid();
    QVariantMap form;
    form.insert(QStringLiteral("ac"), QStringLiteral("common"));
    form.insert(QStringLiteral("op"), QStringLiteral("qiandao"));
    putUid(form);
    // The signature is the sign key followed directly by the uid's sign part, with no '@' between
    // them, unlike the refresh and unfollow calls; changing the order or separators changes the
    // hash.
    form.insert(QStringLiteral("sign"), stringToMD5(kQMSignKey() + signPart(uid)));
    QMRequestLog(QStringLiteral("*** userSign HTTPRequest ***"));
    QMHTTPSessionManager::send(
        QMHTTPMethod::ActionGET, QMAnswerOwner::Account, caller, form,
        [caller, ok](const QJsonValue &answer) {
            QMRequestLog(QStringLiteral(" userSign return Parameter %1").arg(QMLogDescription(answer)));
            const long long status = QMJson::status(answer);
            if (status == 1) {
                // An `info` that is not an object reads as one without keys: nothing is added.
                const QJsonObject info = QMJson::object(answer, QStringLiteral("info"));
                QMLoignModel *s = QMLoignModel::shareQMLogin();
                // The earned amounts are added to what the session holds rather than replacing it:
                // experience "40" plus an answer experience of 10 stores "50". Points come from
                // `credit`.
                s->setExperience(addedCount(info.value(QStringLiteral("experience")), s->experience()));
                s->setIntegral(addedCount(info.value(QStringLiteral("credit")), s->integral()));
                if (ok)
                    ok();
            } else if (status == 0) {
                caller.refused(answerMsg(answer));
            }
        },
        caller.bind(std::move(fail)));
}

void QMMyAPIManager::userUpdataCompletionHandlerSuccess(const QMCaller &caller, std::function<void()> success,
                                                        QMFailureBlock fail)
{
    auto ok = caller.bind(std::move(success));
    const QString uid = QMLoignModel::shareQMLogin()->uid();
    QVariantMap form;
    form.insert(QStringLiteral("ac"), QStringLiteral("common"));
    form.insert(QStringLiteral("op"), QStringLiteral("recache"));
    putUid(form);
    // The signature is key, '@', then the uid's sign part.
    form.insert(QStringLiteral("sign"), stringToMD5(kQMSignKey() + QLatin1Char('@') + signPart(uid)));
    QMRequestLog(QStringLiteral("*** userUpdata HTTPRequest ***"));
    QMHTTPSessionManager::send(
        QMHTTPMethod::GET, QMAnswerOwner::Account, caller, form,
        [caller, ok](const QJsonValue &answer) {
            QMRequestLog(QStringLiteral(" userUpdata return Parameter %1").arg(QMLogDescription(answer)));
            const long long status = QMJson::status(answer);
            // `content` is read whatever the status; hasBalances only gates the accepted branch,
            // so a status of 0 still reaches the refusal.
            const QJsonObject c = QMJson::object(answer, QStringLiteral("content"));
            // An accepted answer without a single balance would blank them all: no answer.
            const bool hasBalances = std::any_of(kBalanceKeys.begin(), kBalanceKeys.end(), [&](const char *key) {
                const QJsonValue v = c.value(QLatin1String(key));
                return !v.isUndefined() && !v.isNull();
            });
            // Status 1 without any balance key, or any status other than 0 and 1, gives neither
            // success nor refusal.
            if (status == 1 && hasBalances) {
                // All seven fields are written once one key is present, including any of the seven
                // this answer leaves out.
                auto value = [&](const char *key) { return QMJson::field(c.value(QLatin1String(key))); };
                QMLoignModel *s = QMLoignModel::shareQMLogin();
                s->setMoney(value("money"));
                s->setTicket(value("quanmoney"));
                s->setIntegral(value("credit"));
                s->setExperience(value("experience"));
                s->setAllOrder(value("ordernum"));
                s->setAllEarnings(value("profit"));
                s->setGroupName(value("groupName"));
                // The success word goes to caller.succeeded before ok runs, whereas
                // QMMyAPISupport::showingMsg uses succeededAfterCallbacks once ok has run.
                caller.succeeded(kUpdatedMsg);
                if (ok)
                    ok();
            } else if (status == 0) {
                caller.refused(answerMsg(answer));
            }
        },
        caller.bind(std::move(fail)));
}

void QMMyAPIManager::fetchMyAttentionCompletionHandlerSuccess(const QMCaller &caller,
                                                              QMListSuccessBlock<QMGameModel> success,
                                                              QMFailureBlock fail)
{
    // The first page is page 0; the two list entry points differ only in the page they pass on.
    fetchPublicWithPage(caller, 0, std::move(success), std::move(fail));
}

void QMMyAPIManager::fetchMyAttentionMoreWithPage(const QMCaller &caller, unsigned long page,
                                                  QMListSuccessBlock<QMGameModel> success, QMFailureBlock fail)
{
    fetchPublicWithPage(caller, page, std::move(success), std::move(fail));
}

void QMMyAPIManager::fetchPublicWithPage(const QMCaller &caller, unsigned long page,
                                         QMListSuccessBlock<QMGameModel> success, QMFailureBlock fail)
{
    QVariantMap form;
    form.insert(QStringLiteral("ac"), QStringLiteral("myremind"));
    putUid(form);
    // The same page number goes into the form and to sendListPage, so the two must be given
    // together.
    setFormPage(form, page);
    QMRequestLog(QStringLiteral("*** 我的关注展示接口 ***"));
    sendListPage<QMGameModel>(caller, QMHTTPMethod::GET, QMAnswerOwner::Account, form, page, std::move(success), std::move(fail));
}

void QMMyAPIManager::cancelAttentionWithAppID(const QMCaller &caller, const QString &appID,
                                              std::function<void()> success, QMFailureBlock fail)
{
    auto ok = caller.bind(std::move(success));
    const QString uid = QMLoignModel::shareQMLogin()->uid();
    QVariantMap form;
    form.insert(QStringLiteral("ac"), QStringLiteral("common"));
    form.insert(QStringLiteral("op"), QStringLiteral("delremind"));
    putUid(form);
    setFormValue(form, QStringLiteral("appid"), appID);
    // The signature joins key, uid and appID with '@' between each part, in that order.
    form.insert(QStringLiteral("sign"), stringToMD5(kQMSignKey() + QLatin1Char('@') + signPart(uid) +
                                                    QLatin1Char('@') + signPart(appID)));
    QMRequestLog(QStringLiteral("*** 取消关注接口 ***"));
    QMHTTPSessionManager::send(
        QMHTTPMethod::POST, QMAnswerOwner::Account, caller, form,
        [caller, ok](const QJsonValue &answer) {
            // Any status other than 1 is a refusal here, so an answer that is neither 1 nor 0
            // still reaches the user; unlike the other calls, the answer is not logged.
            if (QMJson::status(answer) == 1) {
                if (ok)
                    ok();
            } else {
                caller.refused(answerMsg(answer));
            }
        },
        caller.bind(std::move(fail)));
}
