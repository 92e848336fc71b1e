// News calls: the news home with every category's ads and first articles, a category's articles
// page by page, and one article with the game it is about.
#include "QMSampleCatalog.h"

namespace {
// Articles of a category that the news home shows.
constexpr int kHomeArticles = 4;
} // namespace

void QMRegisterNewsRoutes(QMSampleServer &server)
{
    QMSampleCatalog &catalog = QMSampleCatalog::of(server);

    server.addHandler(QStringLiteral("news"), [&catalog](const QMRecordedRequest &r) {
        // A cid turns this into one category's article list; without it the call answers the home
        // of all categories.
        if (r.has(QStringLiteral("cid"))) {
            QJsonArray all;
            for (const auto &a : catalog.articles) {
                // cid is compared as text with each article's categoryid; an unknown cid gives an
                // empty list to pageAnswer.
                if (a.categoryid == r.value(QStringLiteral("cid")))
                    all.append(catalog.newsListItem(a));
            }
            return QMSampleCatalog::pageAnswer(all, r);
        }
        QJsonArray categories;
        for (const auto &c : catalog.newsCategories) {
            QJsonArray ads;
            QJsonArray list;
            // Articles are scanned once per category, and their order within a category follows
            // catalog.articles.
            for (const auto &a : catalog.articles) {
                if (a.categoryid != c.id)
                    continue;
                // Every ad article of the category goes into newsad without a cap, while newslist
                // takes only the first kHomeArticles of any kind, so an ad article can appear in
                // both.
                if (a.ad)
                    ads.append(catalog.newsAd(a));
                if (list.size() < kHomeArticles)
                    list.append(catalog.newsListItem(a));
            }
            categories.append(QJsonObject{{QStringLiteral("categoryid"), c.id},
                                          {QStringLiteral("categoryname"), c.name},
                                          {QStringLiteral("newsad"), ads},
                                          {QStringLiteral("newslist"), list}});
        }
        QJsonObject answer = QMSampleCatalog::success();
        answer.insert(QStringLiteral("list"), categories);
        // The home is a single page, so totalpage is fixed at 1.
        answer.insert(QStringLiteral("totalpage"), 1);
        return answer;
    });

    server.addHandler(QStringLiteral("newsdetail"), [&catalog](const QMRecordedRequest &r) {
        // Looks the article up by the newid value; a null answer is refused.
        const QMSampleNewsArticle *a = catalog.article(r.value(QStringLiteral("newid")));
        if (!a)
            return QMSampleServer::refusal(QStringLiteral("资讯不存在"));
        QJsonObject answer = QMSampleCatalog::success();
        answer.insert(QStringLiteral("content"), catalog.newsArticle(*a));
        // An omitsInfo article has no info key at all, while one whose appid names no game gets
        // info null, so clients see two different shapes.
        if (!a->omitsInfo) {
            const QMSampleGame *g = catalog.game(a->appid);
            answer.insert(QStringLiteral("info"), g ? QJsonValue(catalog.gameDetail(*g)) : QJsonValue(QJsonValue::Null));
        }
        return answer;
    });
}
