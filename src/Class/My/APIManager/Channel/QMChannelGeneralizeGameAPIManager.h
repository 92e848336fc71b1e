#pragma once

#include "Class/My/M/Channel/QMChannelApplyGameModel.h"
#include "Class/My/M/Channel/QMChannelGeneralizeGameModel.h"
#include "Config/FoundationClass/Network/QMHTTPSessionManager.h"
#include "Config/FoundationClass/Refresh/QMListPaging.h"
#include "Platform/QMLog.h"
#include "Config/FoundationClass/Network/QMRootAPIManager.h"

#include <functional>

// A channel member's promotion channels, the games of one channel (op "applygame": open to
// application; "mygame": promoted there) and the application for a game on a channel.
class QMChannelGeneralizeGameAPIManager : public QMRootAPIManager
{
public:
    static void fetchGameDataWithCompletionHandlerSuccess(const QMCaller &caller,
                                                          QMListSuccessBlock<QMChannelGeneralizeGameModel> success,
                                                          QMFailureBlock fail);
    static void fetchMoreGameDataWithPage(const QMCaller &caller, unsigned long page,
                                          QMListSuccessBlock<QMChannelGeneralizeGameModel> success,
                                          QMFailureBlock fail);
    static void fetchPublicGameDataWithPage(const QMCaller &caller, unsigned long page,
                                            QMListSuccessBlock<QMChannelGeneralizeGameModel> success,
                                            QMFailureBlock fail);

    static void fetchApplyGameDataWithOP(const QMCaller &caller, const QString &op, const QString &cid,
                                         QMListSuccessBlock<QMChannelApplyGameModel> success, QMFailureBlock fail);
    static void fetchApplyMoreGameDataWithOP(const QMCaller &caller, const QString &op, const QString &cid,
                                             unsigned long page, QMListSuccessBlock<QMChannelApplyGameModel> success,
                                             QMFailureBlock fail);
    static void fetchPublicApplyGameDataWithOP(const QMCaller &caller, const QString &op, const QString &cid,
                                               unsigned long page, QMListSuccessBlock<QMChannelApplyGameModel> success,
                                               QMFailureBlock fail);

    // "申请成功!" is the caller's success toast, "申请失败!" its refusal toast; success only on
    // acceptance.
    static void applyGameWithWithCID(const QMCaller &caller, const QString &cid, const QString &gid,
                                     std::function<void()> success, QMFailureBlock fail);

    // What the channel calls sign: the session's uid, the MD5 of its user name and the op, joined
    // (a missing value reads "(null)").
    static QString channelSignText(const QString &op);
    // The common part of every channel form: `ac` "channel", `op`, `sign` and `uid`.
    static QVariantMap channelForm(const QString &op);
    // Sends a channel list page: records under `content`; a refused answer's `msg`, unless empty,
    // is the caller's refusal toast, and the answer reaches nobody, so the caller's pull-down or
    // load-more keeps turning.
    template<typename T>
    static void sendChannelPage(const QMCaller &caller, QVariantMap &form, unsigned long page, const QString &title,
                                QMListSuccessBlock<T> success, QMFailureBlock fail);
};

template<typename T>
void QMChannelGeneralizeGameAPIManager::sendChannelPage(const QMCaller &caller, QVariantMap &form, unsigned long page,
                                                        const QString &title, QMListSuccessBlock<T> success,
                                                        QMFailureBlock fail)
{
    QMRootAPIManager::setFormPage(form, page);
    QMRequestLog(title);
    sendListPage<T>(caller, QMHTTPMethod::ReadPOST, QMAnswerOwner::Account, form, page, std::move(success),
                    std::move(fail), QStringLiteral("content"));
}
