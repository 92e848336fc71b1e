#pragma once

#include "Class/Common/M/QMGameModel.h"
#include "Config/FoundationClass/Network/QMHTTPSessionManager.h"
#include "Class/Home/M/QMInfoADModel.h"
#include "Class/Home/M/QMInfoModel.h"
#include "Config/FoundationClass/Network/QMRootAPIManager.h"

#include <QList>
#include <QStringList>
#include <functional>

// Everything the home page shows, from one answer. The banner pictures and the banner records
// have one entry each per banner game, in the same order.
struct QMHomeFeed
{
    QStringList bannerPictures;
    QList<QMInfoADModel> newsAds;
    QList<QMInfoModel> news;
    QList<QMGameModel> recommended;
    QList<QMGameModel> newest;
    QList<QMGameModel> popular;
    QList<QMGameModel> giftPacks;
    QList<QMGameModel> bannerGames;
};

class QMHomeAPIManager : public QMRootAPIManager
{
public:
    static void fetchHomeInfoCompletionHandlerSuccess(const QMCaller &caller,
                                                      std::function<void(const QMHomeFeed &feed)> success,
                                                      QMFailureBlock fail);
};
