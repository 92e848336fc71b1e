#pragma once

#include "Config/FoundationClass/Network/QMCaller.h"
#include "Class/Common/M/QMGameModel.h"
#include "Config/FoundationClass/Network/QMHTTPSessionManager.h"
#include "Config/FoundationClass/Refresh/QMListPaging.h"
#include "Config/FoundationClass/Network/QMRootAPIManager.h"

#include <QJsonValue>
#include <functional>

// The My area's calls: the text pages, the daily sign-in, the balance refresh, the followed games
// and their unfollow.
class QMMyAPIManager : public QMRootAPIManager
{
public:
    // A text page by its id ("copyright", "agreement", "creditrule", "graderule"); success gets
    // the answer's `content` as given (the page's HTML).
    static void aboutCompanyWithOP(const QMCaller &caller, const QString &op,
                                   std::function<void(const QJsonValue &content)> success, QMFailureBlock fail);
    // The daily sign-in: adds the answer's experience and points to the session.
    static void userSignCompletionHandlerSuccess(const QMCaller &caller, std::function<void()> success,
                                                 QMFailureBlock fail);
    // The balance refresh: rewrites the session's balances, order and earnings fields and group name.
    // Its word of success is "数据更新成功!".
    static void userUpdataCompletionHandlerSuccess(const QMCaller &caller, std::function<void()> success,
                                                   QMFailureBlock fail);

    // The followed games: the first page, a further page, and both through one call.
    static void fetchMyAttentionCompletionHandlerSuccess(const QMCaller &caller,
                                                         QMListSuccessBlock<QMGameModel> success, QMFailureBlock fail);
    static void fetchMyAttentionMoreWithPage(const QMCaller &caller, unsigned long page,
                                             QMListSuccessBlock<QMGameModel> success, QMFailureBlock fail);
    static void fetchPublicWithPage(const QMCaller &caller, unsigned long page, QMListSuccessBlock<QMGameModel> success,
                                    QMFailureBlock fail);
    static void cancelAttentionWithAppID(const QMCaller &caller, const QString &appID, std::function<void()> success,
                                         QMFailureBlock fail);
};
