#pragma once

#include "Class/Game/M/QMClassifyModel.h"
#include "Class/Common/M/QMGameModel.h"
#include "Config/FoundationClass/Network/QMHTTPSessionManager.h"
#include "Config/FoundationClass/Network/QMRootAPIManager.h"

#include <QList>
#include <functional>

// The categories: state 2 with the records, or state 1 and none.
using QMClassifyListBlock = std::function<void(int state, const QList<QMClassifyModel> &records)>;

// The game categories, and the games of one category page by page. The "GameID" of the games
// calls is the category's key (`engname`).
class QMClassifyAPIManager : public QMRootAPIManager
{
public:
    static void fetchClassifyInfoCompletionHandlerSuccess(const QMCaller &caller, QMClassifyListBlock success,
                                                          QMFailureBlock fail);
    static void fetchGameDataWithGameID(const QMCaller &caller, const QString &gameID,
                                        QMListSuccessBlock<QMGameModel> success, QMFailureBlock fail);
    static void fetchMoreGameDataWithGameID(const QMCaller &caller, const QString &gameID, unsigned long page,
                                            QMListSuccessBlock<QMGameModel> success, QMFailureBlock fail);
    static void fetchPublicGameDataWithGameID(const QMCaller &caller, const QString &gameID, unsigned long page,
                                              QMListSuccessBlock<QMGameModel> success, QMFailureBlock fail);
};
