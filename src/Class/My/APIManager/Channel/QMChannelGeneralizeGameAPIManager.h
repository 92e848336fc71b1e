#pragma once

#include "QMChannelApplyGameModel.h"
#include "QMChannelGeneralizeGameModel.h"
#include "QMHTTPSessionManager.h"
#include "QMListPaging.h"
#include "QMLog.h"
#include "QMProgressHUD.h"
#include "QMRootAPIManager.h"

#include <functional>

// A channel member's promotion channels, the games of one channel (op "applygame": open to
// application; "mygame": promoted there) and the application for a game on a channel.
class QMChannelGeneralizeGameAPIManager : public QMRootAPIManager
{
public:
    static void fetchGameDataWithCompletionHandlerSuccess(QMListSuccessBlock<QMChannelGeneralizeGameModel> success,
                                                          QMFailureBlock fail);
    static void fetchMoreGameDataWithPage(unsigned long page, QMListSuccessBlock<QMChannelGeneralizeGameModel> success,
                                          QMFailureBlock fail);
    static void fetchPublicGameDataWithPage(unsigned long page,
                                            QMListSuccessBlock<QMChannelGeneralizeGameModel> success,
                                            QMFailureBlock fail);

    static void fetchApplyGameDataWithOP(const QString &op, const QString &cid,
                                         QMListSuccessBlock<QMChannelApplyGameModel> success, QMFailureBlock fail);
    static void fetchApplyMoreGameDataWithOP(const QString &op, const QString &cid, unsigned long page,
                                             QMListSuccessBlock<QMChannelApplyGameModel> success, QMFailureBlock fail);
    static void fetchPublicApplyGameDataWithOP(const QString &op, const QString &cid, unsigned long page,
                                               QMListSuccessBlock<QMChannelApplyGameModel> success,
                                               QMFailureBlock fail);

    // Toasts "申请成功!" or "申请失败!" itself; success only on acceptance.
    static void applyGameWithWithCID(const QString &cid, const QString &gid, std::function<void()> success,
                                     QMFailureBlock fail);

    // What the channel calls sign: the session's uid, the MD5 of its user name and the op, joined
    // (a missing value reads "(null)").
    static QString channelSignText(const QString &op);
    // The common part of every channel form: `ac` "channel", `op`, `sign` and `uid`.
    static QVariantMap channelForm(const QString &op);
    // Sends a channel list page: records under `content`; a refused answer shows the server's
    // `msg` and reaches nobody, so the caller's pull-down or load-more keeps turning.
    template<typename T>
    static void sendChannelPage(QVariantMap &form, unsigned long page, const QString &title,
                                QMListSuccessBlock<T> success, QMFailureBlock fail);
};

template<typename T>
void QMChannelGeneralizeGameAPIManager::sendChannelPage(QVariantMap &form, unsigned long page, const QString &title, QMListSuccessBlock<T> success,
                     QMFailureBlock fail)
{
    QMRootAPIManager::setFormPage(form, page);
    QMLog(title);
    sendListPage<T>(Method::POST, form, page, std::move(success), std::move(fail), QStringLiteral("content"), {},
                    [](const QJsonValue &answer) {
                        const QString msg = QMJson::message(answer, QStringLiteral("msg"));
                        if (!msg.isEmpty())
                            QMProgressHUD::showMsgWithoutView(msg);
                    });
}
