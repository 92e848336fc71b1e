// Server openings (`ac` "service") and test launches (`ac` "test"): paged lists of dated events of
// the catalogue's games. Some are for games not offered here (`isshow` "0"), and one list each
// names a game outside the catalogue, without `isshow` or with an empty one.
#include "QMSampleCatalog.h"

namespace {

constexpr int kServerOpenings = 25;
constexpr int kTestLaunches = 13;
constexpr qint64 kFirstStart = 1735693200; // fixed, so every run serves the same lists
constexpr qint64 kHour = 3600;
const QStringList kTestTypes = {QStringLiteral("删档内测"), QStringLiteral("不删档内测"), QStringLiteral("公测"), QString()};

enum class Kind { Service, Test };

QJsonObject opening(QMSampleServer &server, const QMSampleCatalog &catalog, Kind kind, int k)
{
    const bool service = kind == Kind::Service;
    const int gameIndex = service ? (k * 3) % int(catalog.games.size()) : (k * 5 + 3) % int(catalog.games.size());
    const QMSampleGame &g = catalog.games.at(gameIndex);
    const QString id = QString::number((service ? 400 : 450) + k);
    QJsonObject o{
        {QStringLiteral("id"), id},
        {QStringLiteral("starttime"), QString::number(kFirstStart + k * (service ? 6 : 20) * kHour)},
        {QStringLiteral("addressnum"), service ? QStringLiteral("双线%1服").arg(k + 1) : QStringLiteral("安卓%1区").arg(k + 1)},
        {QStringLiteral("testtype"), service ? QString() : kTestTypes.at(k % kTestTypes.size())},
    };
    const bool outsideCatalogue = service ? k == 4 : k == 6;
    if (outsideCatalogue) {
        o.insert(QStringLiteral("appid"), QString());
        o.insert(QStringLiteral("gamename"), QStringLiteral("海外版·") + g.name);
        o.insert(QStringLiteral("logo"), server.imageURL(QStringLiteral("open-") + id));
        o.insert(QStringLiteral("downurl"), QString());
        if (!service)
            o.insert(QStringLiteral("isshow"), QString());
        return o;
    }
    o.insert(QStringLiteral("appid"), g.id);
    o.insert(QStringLiteral("gamename"), g.name);
    o.insert(QStringLiteral("logo"), catalog.gameLogo(g.id));
    o.insert(QStringLiteral("downurl"), QStringLiteral("http://download.example.com/zento/game-%1.ipa").arg(g.id));
    o.insert(QStringLiteral("isshow"), g.isshow);
    return o;
}

} // namespace

void QMRegisterOpeningsRoutes(QMSampleServer &server)
{
    QMSampleCatalog &catalog = QMSampleCatalog::of(server);
    for (const Kind kind : {Kind::Service, Kind::Test}) {
        const QString ac = kind == Kind::Service ? QStringLiteral("service") : QStringLiteral("test");
        server.addHandler(ac, [&server, &catalog, kind](const QMRecordedRequest &r) {
            QJsonArray all;
            const int count = kind == Kind::Service ? kServerOpenings : kTestLaunches;
            for (int k = 0; k < count; ++k)
                all.append(opening(server, catalog, kind, k));
            return QMSampleCatalog::pageAnswer(all, r);
        });
    }
}
