#pragma once

#include "Class/Common/M/QMGameModel.h"
#include "Config/FoundationClass/Network/QMHTTPSessionManager.h"
#include "Class/Home/M/QMInfoModel.h"
#include "Config/FoundationClass/Network/QMRootAPIManager.h"
#include "Class/Search/M/QMSearchModel.h"

#include <QList>
#include <functional>

// The two calls of the search: the hot words and the search itself, which answers gift packs,
// games and news for one keyword at once.
class QMSearchAPIManager : public QMRootAPIManager
{
public:
    using HotWordsBlock = std::function<void(const QList<QMSearchModel> &words)>;
    using SearchBlock = std::function<void(const QList<QMGameModel> &packs, const QList<QMGameModel> &games,
                                           const QList<QMInfoModel> &news)>;

    // The hot words go outside the request layer: a URL of their own with only `ac`, `from` and
    // `version`, no token, uid or sign, and a time-out of their own. Any answer with a body is read
    // for `list` whatever its `status`; entries without a word are dropped. As every call, they
    // follow no redirect (a redirected call fails) and take no interim answer (1xx) for the answer:
    // they are asked once more, through a fresh session.
    static void searchHotWithCompletionHandlerSuccess(HotWordsBlock success, QMFailureBlock fail);
    // `status` 1 gives the three lists (a missing one empty); any other status calls nothing.
    static void searchWithSearchKey(const QMCaller &caller, const QString &searchKey, SearchBlock success,
                                    QMFailureBlock fail);

    // The hot words' URL text.
    static QString hotWordsURLString();
    // The hot words' time-out, 15 seconds unless a test shortens it.
    static int hotWordsTimeoutInterval();
    static void setHotWordsTimeoutInterval(int milliseconds);
};
