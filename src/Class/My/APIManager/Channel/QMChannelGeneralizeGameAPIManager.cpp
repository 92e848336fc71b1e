/*
 * Builds and sends the channel calls of the member's account: the game list of the member's
 * channels, the games of one channel chosen by op, and the application for a game on a channel.
 * channelSignText and channelForm build the fields that every channel form shares. They read uid
 * and user name from the shared login model at call time, so a form carries whatever session
 * exists when it is built. List calls pass through sendChannelPage, which sets the page and hands
 * the answer to the base class's list paging under `content`. The apply call sends its own POST
 * and judges the answer by its status alone.
 */
#include "Class/My/APIManager/Channel/QMChannelGeneralizeGameAPIManager.h"

#include "Platform/QMLog.h"
#include "Class/My/M/QMLoignModel.h"
#include "Class/My/APIManager/QMMyAPISupport.h"
#include "Expand/Category/QMStringExtension.h"

QString QMChannelGeneralizeGameAPIManager::channelSignText(const QString &op)
{
    const QString username = QMLoignModel::shareQMLogin()->username();
    // Only a null user name goes through signPart unhashed; an empty but non-null name is still
    // hashed, so the two sign differently.
    const QString hashedName = username.isNull() ? signPart(username) : stringToMD5(username);
    // The text is uid, hashed name and op in that order, and channelForm hashes it once more, so
    // the sign is an MD5 of a text that already holds an MD5.
    return signPart(QMLoignModel::shareQMLogin()->uid()) + hashedName + signPart(op);
}

QVariantMap QMChannelGeneralizeGameAPIManager::channelForm(const QString &op)
{
    QVariantMap form;
    form.insert(QStringLiteral("ac"), QStringLiteral("channel"));
    setFormValue(form, QStringLiteral("op"), op);
    // The sign is taken from the same op just put in the form, so the two always match; changing
    // `op` on the returned form would leave the sign stale.
    form.insert(QStringLiteral("sign"), stringToMD5(channelSignText(op)));
    // The uid added here is the same one the sign already folds in, since both read the login
    // model.
    QMMyAPISupport::putUid(form);
    return form;
}

void QMChannelGeneralizeGameAPIManager::fetchGameDataWithCompletionHandlerSuccess(
    const QMCaller &caller, QMListSuccessBlock<QMChannelGeneralizeGameModel> success, QMFailureBlock fail)
{
    // The first load asks page 0; later pages come through fetchMoreGameDataWithPage with the page
    // the caller keeps.
    fetchPublicGameDataWithPage(caller, 0, std::move(success), std::move(fail));
}

void QMChannelGeneralizeGameAPIManager::fetchMoreGameDataWithPage(
    const QMCaller &caller, unsigned long page, QMListSuccessBlock<QMChannelGeneralizeGameModel> success,
    QMFailureBlock fail)
{
    fetchPublicGameDataWithPage(caller, page, std::move(success), std::move(fail));
}

void QMChannelGeneralizeGameAPIManager::fetchPublicGameDataWithPage(
    const QMCaller &caller, unsigned long page, QMListSuccessBlock<QMChannelGeneralizeGameModel> success,
    QMFailureBlock fail)
{
    // Here op is fixed to "list"; the per-channel game lists below take their op from the caller
    // instead.
    QVariantMap form = channelForm(QStringLiteral("list"));
    sendChannelPage<QMChannelGeneralizeGameModel>(caller, form, page, QStringLiteral("*** 推广游戏列表展示接口 ***"),
                                                  std::move(success), std::move(fail));
}

void QMChannelGeneralizeGameAPIManager::fetchApplyGameDataWithOP(const QMCaller &caller, const QString &op,
                                                                 const QString &cid,
                                                                 QMListSuccessBlock<QMChannelApplyGameModel> success,
                                                                 QMFailureBlock fail)
{
    fetchPublicApplyGameDataWithOP(caller, op, cid, 0, std::move(success), std::move(fail));
}

void QMChannelGeneralizeGameAPIManager::fetchApplyMoreGameDataWithOP(
    const QMCaller &caller, const QString &op, const QString &cid, unsigned long page,
    QMListSuccessBlock<QMChannelApplyGameModel> success, QMFailureBlock fail)
{
    fetchPublicApplyGameDataWithOP(caller, op, cid, page, std::move(success), std::move(fail));
}

void QMChannelGeneralizeGameAPIManager::fetchPublicApplyGameDataWithOP(
    const QMCaller &caller, const QString &op, const QString &cid, unsigned long page,
    QMListSuccessBlock<QMChannelApplyGameModel> success, QMFailureBlock fail)
{
    QVariantMap form = channelForm(op);
    // The channel id travels beside the signed fields: only op and the session enter the sign, so
    // any cid goes out under the same sign.
    setFormValue(form, QStringLiteral("cid"), cid);
    sendChannelPage<QMChannelApplyGameModel>(caller, form, page, QStringLiteral("*** 申请/推广游戏列表展示接口 ***"),
                                             std::move(success), std::move(fail));
}

void QMChannelGeneralizeGameAPIManager::applyGameWithWithCID(const QMCaller &caller, const QString &cid,
                                                             const QString &gid, std::function<void()> success,
                                                             QMFailureBlock fail)
{
    QVariantMap form = channelForm(QStringLiteral("apply"));
    setFormValue(form, QStringLiteral("cid"), cid);
    setFormValue(form, QStringLiteral("gid"), gid);
    // POST marks a call that acts on the account, while the list calls above use ReadPOST.
    QMRequestLog(QStringLiteral("*** 申请游戏接口 ***"));
    QMHTTPSessionManager::send(
        QMHTTPMethod::POST, QMAnswerOwner::Account, caller, form,
        [caller, ok = caller.bind(std::move(success))](const QJsonValue &answer) {
            // The server's reason is not shown: a refusal reads the same whatever it says.
            if (QMJson::status(answer) != 1) {
                caller.refused(QStringLiteral("申请失败!"));
                return;
            }
            // The success toast is shown before the caller's callback runs; `ok` can be empty,
            // hence the check.
            caller.succeeded(QStringLiteral("申请成功!"));
            if (ok)
                ok();
        },
        caller.bind(std::move(fail)));
}
