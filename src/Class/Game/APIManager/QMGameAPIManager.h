#pragma once

#include "Class/Common/M/QMGameModel.h"
#include "Config/FoundationClass/Network/QMHTTPSessionManager.h"
#include "Config/FoundationClass/Network/QMRootAPIManager.h"

#include <QList>
#include <functional>

// A page of a game or gift-pack list, as the list screens take it.
using QMGameListBlock = QMListSuccessBlock<QMGameModel>;

// The games of one order ("dateline", "isrecommend", "viewnum"), page by page.
class QMGameAPIManager : public QMRootAPIManager
{
public:
    static void fetchGameDataWithOrder(const QMCaller &caller, const QString &order, QMGameListBlock success,
                                       QMFailureBlock fail);
    static void fetchMoreGameDataWithOrder(const QMCaller &caller, const QString &order, unsigned long page,
                                           QMGameListBlock success, QMFailureBlock fail);
    static void fetchPublicGameDataWithOrder(const QMCaller &caller, const QString &order, unsigned long page,
                                             QMGameListBlock success, QMFailureBlock fail);
};
