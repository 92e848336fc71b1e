#pragma once

#include "Class/Game/M/QMGameDetaiModel.h"
#include "Config/FoundationClass/Network/QMHTTPSessionManager.h"
#include "Class/Home/M/QMInfoADModel.h"
#include "Class/Home/M/QMInfoHomeModel.h"
#include "Class/Home/M/QMInfoListModel.h"
#include "Config/FoundationClass/Network/QMRootAPIManager.h"

#include <QList>
#include <functional>
#include <optional>

// The news home: the categories, and per category (same index) its ads and its first articles.
using QMInfoHomeBlock = std::function<void(int state, const QList<QMInfoHomeModel> &categories,
                                           const QList<QList<QMInfoADModel>> &ads,
                                           const QList<QList<QMInfoListModel>> &articles)>;
using QMInfoListBlock = QMListSuccessBlock<QMInfoListModel>;
// The article, and the game it is about: hasGame tells whether the answer named one, the record
// is there when it also came as an object.
using QMInfoDetailBlock = std::function<void(int state, const QMInfoListModel &article,
                                             const std::optional<QMGameDetaiModel> &game, bool hasGame)>;

// The news calls: the news home, a category's articles page by page, and one article.
class QMInfoAPIManager : public QMRootAPIManager
{
public:
    static void fetchInfoCompletionHandlerSuccess(const QMCaller &caller, QMInfoHomeBlock success, QMFailureBlock fail);
    static void fetchInfoDataWithClassify(const QMCaller &caller, const QString &classify, QMInfoListBlock success,
                                          QMFailureBlock fail);
    static void fetchMoreInfoDataWithClassify(const QMCaller &caller, const QString &classify, unsigned long page,
                                              QMInfoListBlock success, QMFailureBlock fail);
    static void fetchPublicInfoDataWithClassify(const QMCaller &caller, const QString &classify, unsigned long page,
                                                QMInfoListBlock success, QMFailureBlock fail);
    static void fetchInfoDetailWithInfoID(const QMCaller &caller, const QString &infoID, QMInfoDetailBlock success,
                                          QMFailureBlock fail);
};
