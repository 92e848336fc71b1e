#pragma once

#include "Class/Game/APIManager/QMGameAPIManager.h"
#include "Class/Gift/M/QMGiftDetailModel.h"
#include "Config/FoundationClass/Network/QMHTTPSessionManager.h"
#include "Config/FoundationClass/Network/QMRootAPIManager.h"

#include <functional>
#include <optional>

// The detail of a pack (state 2) or none (state 1).
using QMGiftDetailBlock = std::function<void(int state, const std::optional<QMGiftDetailModel> &gift)>;
using QMGiftCodeBlock = std::function<void(const QString &code)>;

// Gift-pack lists by order, the user's card box (order "mypacks"), a pack's detail and claiming
// a pack's code. List records are QMGameModel, as in every list.
class QMGiftAPIManager : public QMRootAPIManager
{
public:
    static void fetchGiftDataWithOrder(const QMCaller &caller, const QString &order, QMGameListBlock success,
                                       QMFailureBlock fail);
    static void fetchMoreGiftDataWithOrder(const QMCaller &caller, const QString &order, unsigned long page,
                                           QMGameListBlock success, QMFailureBlock fail);
    static void fetchPublicGiftDataWithOrder(const QMCaller &caller, const QString &order, unsigned long page,
                                             QMGameListBlock success, QMFailureBlock fail);
    static void fetchGiftDetailWithGiftID(const QMCaller &caller, const QString &giftID, QMGiftDetailBlock success,
                                          QMFailureBlock fail);
    // Returns the request under way, so a screen can tell while a claim is out.
    static QNetworkReply *getGiftWithGiftID(const QMCaller &caller, const QString &giftID, QMGiftCodeBlock success,
                                            QMFailureBlock fail);
};
