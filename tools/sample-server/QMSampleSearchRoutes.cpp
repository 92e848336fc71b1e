// Search calls: the hot words, and one search over the catalogue's gift packs, games and news.
#include "QMSampleCatalog.h"
#include "QMSampleServer.h"

#include <QJsonArray>

namespace {

// Words that find something in the seeded catalogue.
const QStringList kHotWords = {QStringLiteral("星河远征"), QStringLiteral("三国"), QStringLiteral("消消乐"),
                               QStringLiteral("新手礼包"), QStringLiteral("攻略"), QStringLiteral("赛道"),
                               QStringLiteral("机甲风暴"), QStringLiteral("物语")};

// Case-insensitive substring test. An empty keyword would match every text, which is why searchall
// searches nothing when its trimmed keyword is empty.
bool matches(const QString &text, const QString &keyword)
{
    return text.contains(keyword, Qt::CaseInsensitive);
}

} // namespace

void QMRegisterSearchRoutes(QMSampleServer &server)
{
    // Answers the same list each time, in kHotWords' order, each word wrapped as an object with a
    // single "word" field.
    server.addHandler(QStringLiteral("searchkey"), [](const QMRecordedRequest &) {
        QJsonArray list;
        for (const QString &w : kHotWords)
            list.append(QJsonObject{{QStringLiteral("word"), w}});
        QJsonObject answer = QMSampleCatalog::success();
        answer.insert(QStringLiteral("list"), list);
        return answer;
    });

    // The server is captured by reference and keeps this handler itself, so the handler cannot
    // outlive it.
    server.addHandler(QStringLiteral("searchall"), [&server](const QMRecordedRequest &r) {
        QMSampleCatalog &c = QMSampleCatalog::of(server);
        // A claim shows as such only to the user whose token the request carries.
        const QMSampleAccount *viewer = server.authorisedAccount(r);
        // Without a matching token and uid pair the uid is empty, so pack items are built as for
        // no one.
        const QString uid = viewer ? viewer->uid : QString();
        // Trimmed first, so a keyword of only spaces finds nothing instead of matching everything.
        const QString keyword = r.value(QStringLiteral("keyword")).trimmed();
        QJsonArray packs, games, news;
        if (!keyword.isEmpty()) {
            // Each list keeps the catalogue's order. Packs and games match on their names,
            // articles only on their titles.
            for (const auto &p : c.packs) {
                if (matches(p.packname, keyword))
                    packs.append(c.packListItem(p, uid));
            }
            for (const auto &g : c.games) {
                if (matches(g.name, keyword))
                    games.append(c.gameListItem(g));
            }
            for (const auto &a : c.articles) {
                if (matches(a.title, keyword))
                    news.append(c.newsItem(a));
            }
        }
        // All three lists are always present, empty ones included, with a success status even when
        // nothing matched.
        QJsonObject answer = QMSampleCatalog::success();
        answer.insert(QStringLiteral("packlist"), packs);
        answer.insert(QStringLiteral("gamelist"), games);
        answer.insert(QStringLiteral("newslist"), news);
        return answer;
    });
}
