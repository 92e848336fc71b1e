// The home feed: banner games, news with its ads, three game lists and gift packs in one answer.
#include "QMSampleCatalog.h"
#include "QMSampleServer.h"

#include <QJsonArray>

namespace {
// Caps for each section of the answer; every loop stops at its cap or when the catalogue runs out,
// so a small catalogue gives shorter arrays rather than an error.
constexpr int kBannerGames = 4;
constexpr int kNews = 4;
constexpr int kNewsAds = 3;
constexpr int kGamesPerList = 5;
constexpr int kPacks = 5;
} // namespace

void QMRegisterHomeRoutes(QMSampleServer &server)
{
    server.addHandler(QStringLiteral("index"), [&server](const QMRecordedRequest &r) {
        QMSampleCatalog &c = QMSampleCatalog::of(server);
        // A claim shows as such only to the user whose token the request carries.
        const QMSampleAccount *viewer = server.authorisedAccount(r);
        // Without an authorised account uid stays empty, and every pack below is listed with that
        // empty uid.
        const QString uid = viewer ? viewer->uid : QString();

        // Takes up to kGamesPerList games from the catalogue's ordering named by `order`, starting
        // at index `skip`; all three lists pass 0, so each begins at the first game of its order,
        // and an order of 3 games gives 3 items.
        auto gameList = [&](const QString &order, int skip) {
            QJsonArray out;
            const auto games = c.gamesByOrder(order);
            for (int i = skip; i < games.size() && out.size() < kGamesPerList; ++i)
                out.append(c.gameListItem(*games.at(i)));
            return out;
        };
        QJsonArray banner;
        // The banner is the first kBannerGames games in catalogue order, not by any ranking: with
        // 6 games it shows games 0 to 3.
        for (int i = 0; i < c.games.size() && banner.size() < kBannerGames; ++i)
            banner.append(c.gameListItem(c.games.at(i)));
        QJsonArray news, ads;
        // One pass fills both arrays from the same leading articles: news takes the first 4 and
        // ads the first 3, each article counting toward both whatever its own ad flag.
        for (const auto &a : c.articles) {
            if (news.size() < kNews)
                news.append(c.newsItem(a));
            if (ads.size() < kNewsAds)
                ads.append(c.newsAd(a));
        }
        QJsonArray packs;
        // Packs follow the catalogue's dateline order, and the loop breaks once five are in.
        for (const auto *p : c.packsByOrder(QStringLiteral("dateline"))) {
            if (packs.size() >= kPacks)
                break;
            packs.append(c.packListItem(*p, uid));
        }
        return QJsonObject{{QStringLiteral("status"), 1},
                           {QStringLiteral("adapps"), banner},
                           {QStringLiteral("newsad"), ads},
                           {QStringLiteral("news"), news},
                           {QStringLiteral("recomapps"), gameList(QStringLiteral("isrecommend"), 0)},
                           {QStringLiteral("newapps"), gameList(QStringLiteral("dateline"), 0)},
                           {QStringLiteral("hotapps"), gameList(QStringLiteral("viewnum"), 0)},
                           {QStringLiteral("packinfos"), packs}};
    });
}
