// The channel calls of a channel member: promotion channels, the games open to application and
// promoted on each, the application, and the orders, users and roles the channels brought with
// their details. Only members (`isunion` 1) are answered, and only with their own records. The
// people behind the users and roles are made up.
#include "QMSampleCatalog.h"
#include "QMSampleServer.h"

#include <QJsonArray>
#include <QSet>

namespace {

// A promotion channel of one member. `promoted` is a QMap, so the games it lists come out in
// game-id order. An id alone does not pick a channel: lookups also match `owner`.
struct Channel
{
    QString id;
    QString owner; // uid
    QString name;
    QString checkType;
    QString status;
    QMap<QString, QString> promoted; // game id -> its state on the channel
};

// One record shared by orders, users and roles. `detail` starts as a copy of `row` and gains the
// extra fields, so a detail answer always holds every field of its list row.
struct Person
{
    QString id;
    QString owner;
    QJsonObject row;    // what a list row carries
    QJsonObject detail; // what the detail answers
    QString gameID;     // whose picture goes out as `logo`, a URL made when answering (the port is
                        // known only once the server listens)
};

// The channel records kept beside the catalogue. The object is a direct child of the server, so it
// lives and dies with it. That is why the route lambda can hold a reference to it.
class ChannelState : public QObject
{
public:
    explicit ChannelState(QMSampleServer &server) : QObject(&server)
    {
        setObjectName(QStringLiteral("QMSampleChannels"));
    }
    // Finds the state by object name among the server's direct children, creating it on first use.
    // Later calls on the same server then get the same lists.
    static ChannelState &of(QMSampleServer &server)
    {
        auto *s = server.findChild<ChannelState *>(QStringLiteral("QMSampleChannels"), Qt::FindDirectChildrenOnly);
        return s ? *s : *new ChannelState(server);
    }
    QList<Channel> channels;
    QList<Person> orders;
    QList<Person> users;
    QList<Person> roles;

    // Both the id and the owner must match, so one member cannot reach another member's channel by
    // its id. The pointer goes into `channels` and stays valid only while that list is not
    // changed.
    Channel *channel(const QString &id, const QString &owner)
    {
        for (Channel &c : channels)
            if (c.id == id && c.owner == owner)
                return &c;
        return nullptr;
    }
};

QString text(long long n) { return QString::number(n); }
// Turns whole cents into a two-decimal amount. The remainder is zero-padded, so 605 gives "6.05"
// and 650 gives "6.50".
QString money(long long cents) { return QStringLiteral("%1.%2").arg(cents / 100).arg(cents % 100, 2, 10, QLatin1Char('0')); }
// A made-up timestamp derived from `n`: the day is 1 + n % 28, zero-padded; the hour is "1"
// followed by n % 10; the minute is 10 + n % 50. So n = 5 gives day 06 at 15:15, and the minute
// always has two digits.
QString day(int n) { return QStringLiteral("2026-11-%1 1%2:%3").arg(1 + n % 28, 2, 10, QLatin1Char('0')).arg(n % 10).arg(10 + n % 50); }
// A private-range address derived from `n`; n = 0 gives 10.0.20.100.
QString ip(int n) { return QStringLiteral("10.%1.%2.%3").arg(n % 7).arg(20 + n).arg(100 + n); }

// Counts that page: 12 channels, 23 orders, 15 users and 12 roles for the member.
void seed(QMSampleServer &server, ChannelState &s, const QMSampleAccount &member)
{
    // `catalog.games.at()` below reads indices 0 to 3, so the catalogue must hold at least four
    // games.
    QMSampleCatalog &catalog = QMSampleCatalog::of(server);
    const QString owner = member.uid;
    const QStringList states = {QStringLiteral("已通过"), QStringLiteral("审核中"), QStringLiteral("已拒绝"),
                                QStringLiteral("已下架")};
    for (int i = 0; i < 12; ++i) {
        Channel c;
        c.id = text(301 + i);
        c.owner = owner;
        c.name = QStringLiteral("推广渠道%1号").arg(i + 1);
        c.checkType = i % 2 ? QStringLiteral("CPA") : QStringLiteral("CPS");
        // Channel ids run from 301 to 312. Odd positions are CPA and even ones CPS, and only the
        // last channel, 312, is left unreviewed.
        c.status = i == 11 ? QStringLiteral("未审核") : QStringLiteral("已审核");
        // The first channel promotes four games; the others one each.
        const int promoted = i == 0 ? 4 : 1;
        for (int g = 0; g < promoted; ++g)
            c.promoted.insert(catalog.games.at(g).id, states.at(g % states.size()));
        s.channels.append(c);
    }
    for (int i = 0; i < 23; ++i) {
        const QMSampleGame &g = catalog.games.at(i % 4);
        // Orders, users and roles all name only the first three channels (i % 3), so channels 304
        // to 312 bring no records.
        const Channel &c = s.channels.at(i % 3);
        // Amounts are in cents: order 0 is 6.00 with a quarter, 1.50, as brokerage, and a real
        // amount 1.00 lower, 5.00.
        const long long amount = 600 + 100 * i;
        const long long brokerage = amount / 4;
        Person o;
        o.id = QStringLiteral("CO%1").arg(2026001 + i);
        o.owner = owner;
        o.gameID = g.id;
        o.row = QJsonObject{{QStringLiteral("orderid"), o.id},
                            {QStringLiteral("amount"), money(amount)},
                            {QStringLiteral("appName"), g.name},
                            {QStringLiteral("brokerage"), money(brokerage)},
                            {QStringLiteral("channelName"), c.name},
                            {QStringLiteral("dateline"), day(i)}};
        o.detail = o.row;
        o.detail.insert(QStringLiteral("channelId"), c.id);
        o.detail.insert(QStringLiteral("realamount"), money(amount - 100));
        o.detail.insert(QStringLiteral("username"), QStringLiteral("wanjia%1").arg(i % 15 + 1));
        // The buyer cycles through the same 15 uids, 5001 to 5015, that the user records below
        // carry. Each order's `uid` can therefore be opened as a user detail.
        o.detail.insert(QStringLiteral("uid"), text(5001 + i % 15));
        o.detail.insert(QStringLiteral("accountbalance"), money(2000 + 37 * i));
        o.detail.insert(QStringLiteral("daibi"), money(100));
        s.orders.append(o);
    }
    for (int i = 0; i < 15; ++i) {
        const QMSampleGame &g = catalog.games.at(i % 4);
        const Channel &c = s.channels.at(i % 3);
        Person u;
        u.id = text(5001 + i);
        u.owner = owner;
        u.gameID = g.id;
        u.row = QJsonObject{{QStringLiteral("uid"), u.id},
                            {QStringLiteral("appName"), g.name},
                            {QStringLiteral("channelName"), c.name},
                            {QStringLiteral("nickname"), QStringLiteral("玩家%1").arg(i + 1)},
                            {QStringLiteral("addtime"), day(i)}};
        u.detail = u.row;
        u.detail.insert(QStringLiteral("username"), QStringLiteral("wanjia%1").arg(i + 1));
        u.detail.insert(QStringLiteral("channelId"), c.id);
        u.detail.insert(QStringLiteral("regip"), ip(i));
        u.detail.insert(QStringLiteral("lastip"), ip(i + 3));
        u.detail.insert(QStringLiteral("lastlogin"), day(i + 5));
        u.detail.insert(QStringLiteral("imei"), QStringLiteral("86000000000%1").arg(1000 + i));
        // Every third device reports no IMSI.
        u.detail.insert(QStringLiteral("imsi"), i % 3 == 1 ? QString() : QStringLiteral("46000000000%1").arg(1000 + i));
        s.users.append(u);
    }
    for (int i = 0; i < 12; ++i) {
        const QMSampleGame &g = catalog.games.at(i % 4);
        const Channel &c = s.channels.at(i % 3);
        Person r;
        r.id = text(7001 + i);
        r.owner = owner;
        r.gameID = g.id;
        r.row = QJsonObject{{QStringLiteral("id"), r.id},
                            {QStringLiteral("uid"), text(5001 + i)},
                            {QStringLiteral("appName"), g.name},
                            {QStringLiteral("dateline"), day(i)},
                            {QStringLiteral("servername"), QStringLiteral("%1区").arg(i % 5 + 1)},
                            {QStringLiteral("rolename"), QStringLiteral("角色%1").arg(i + 1)},
                            {QStringLiteral("username"), QStringLiteral("wanjia%1").arg(i + 1)}};
        r.detail = r.row;
        r.detail.insert(QStringLiteral("rolelevel"), text(10 + 3 * i));
        r.detail.insert(QStringLiteral("updatetime"), day(i + 7));
        r.detail.insert(QStringLiteral("channelname"), c.name);
        r.detail.insert(QStringLiteral("channelid"), c.id);
        r.detail.insert(QStringLiteral("name"), g.name);
        s.roles.append(r);
    }
    // The member's order total, as the login and the balance refresh report it.
    if (QMSampleAccount *a = server.accountByUid(owner))
        a->ordernum = text(s.orders.size());
}

// One page of `all` under `content`, as the channel lists answer.
QJsonObject contentPage(const QJsonArray &all, const QMRecordedRequest &r)
{
    // Keeps `status` and `totalpage` from the shared paging and only renames `list` to `content`.
    QJsonObject answer = QMSampleCatalog::pageAnswer(all, r);
    answer.insert(QStringLiteral("content"), answer.take(QStringLiteral("list")));
    return answer;
}

// Detail answers are a single record, so they always report one page.
QJsonObject detailAnswer(const QJsonObject &content)
{
    QJsonObject answer = QMSampleCatalog::success();
    answer.insert(QStringLiteral("content"), content);
    answer.insert(QStringLiteral("totalpage"), 1);
    return answer;
}

// The date is derived from the id's day of the month, 1 + id % 28. An id that is not a number
// reads as 0, giving day 01. A null `statusName` leaves the field out, while an empty one is still
// sent.
QJsonObject gameItem(const QMSampleCatalog &catalog, const QMSampleGame &g, const QString &statusName)
{
    QJsonObject o{{QStringLiteral("id"), g.id},
                  {QStringLiteral("logo"), catalog.gameLogo(g.id)},
                  {QStringLiteral("name"), g.name},
                  {QStringLiteral("size"), g.size},
                  {QStringLiteral("type"), catalog.categoryName(g.category)},
                  {QStringLiteral("dateline"), QStringLiteral("2026-10-%1").arg(1 + g.id.toInt() % 28, 2, 10, QLatin1Char('0'))},
                  {QStringLiteral("checktype"), QStringLiteral("1")}};
    if (!statusName.isNull())
        o.insert(QStringLiteral("statusName"), statusName);
    return o;
}

// Like the channel lookup, this matches on owner too. A record of another member answers as
// missing.
const Person *find(const QList<Person> &people, const QString &id, const QString &owner)
{
    for (const Person &p : people)
        if (p.id == id && p.owner == owner)
            return &p;
    return nullptr;
}

// A record with its game's picture.
QJsonObject withLogo(const QMSampleCatalog &catalog, const Person &p, QJsonObject record)
{
    record.insert(QStringLiteral("logo"), catalog.gameLogo(p.gameID));
    return record;
}

// Keeps seed order and adds each row's logo at answer time.
QJsonArray rowsOf(const QMSampleCatalog &catalog, const QList<Person> &people, const QString &owner)
{
    QJsonArray out;
    for (const Person &p : people)
        if (p.owner == owner)
            out.append(withLogo(catalog, p, p.row));
    return out;
}

} // namespace

void QMRegisterChannelRoutes(QMSampleServer &server)
{
    ChannelState &s = ChannelState::of(server);
    // Records are seeded only when the "channel1" account exists, and they belong to that account
    // alone. Any other member sees empty lists.
    if (QMSampleAccount *member = server.accountByName(QStringLiteral("channel1")))
        seed(server, s, *member);

    // The checks run in a fixed order: login first, then the signature over uid, the MD5 of the
    // username and the op, then membership. A non-member with a bad signature gets the signature
    // refusal, not the membership one.
    server.addHandler(QStringLiteral("channel"), [&server, &s](const QMRecordedRequest &r) {
        QMSampleAccount *a = server.authorisedAccount(r);
        if (!a)
            return QMSampleServer::refusal(QStringLiteral("请先登录"));
        const QString op = r.op();
        QJsonObject refused;
        if (!server.signMatches(r, a->uid + QMSampleServer::md5(a->username) + op, &refused))
            return refused;
        if (a->isunion != QLatin1String("1"))
            return QMSampleServer::refusal(QStringLiteral("您还不是渠道商,无权查看"));
        const QMSampleCatalog &catalog = QMSampleCatalog::of(server);

        if (op == QLatin1String("list")) {
            QJsonArray all;
            for (const Channel &c : s.channels)
                if (c.owner == a->uid)
                    all.append(QJsonObject{{QStringLiteral("id"), c.id},
                                           {QStringLiteral("name"), c.name},
                                           {QStringLiteral("checkType"), c.checkType},
                                           {QStringLiteral("status"), c.status}});
            return contentPage(all, r);
        }
        if (op == QLatin1String("applygame") || op == QLatin1String("mygame") || op == QLatin1String("apply")) {
            // All three ops need a `cid` naming one of the caller's own channels.
            Channel *c = s.channel(r.value(QStringLiteral("cid")), a->uid);
            if (!c)
                return QMSampleServer::refusal(QStringLiteral("渠道不存在"));
            if (op == QLatin1String("apply")) {
                const QMSampleGame *g = catalog.game(r.value(QStringLiteral("gid")));
                if (!g)
                    return QMSampleServer::refusal(QStringLiteral("游戏不存在"));
                if (c->promoted.contains(g->id))
                    return QMSampleServer::refusal(QStringLiteral("该游戏已申请"));
                // A new application starts under review. Because the game is then in `promoted`,
                // it moves from the `applygame` list to `mygame`, and a second apply is refused.
                c->promoted.insert(g->id, QStringLiteral("审核中"));
                return QMSampleCatalog::success(QStringLiteral("申请成功"));
            }
            QJsonArray all;
            // Both lists follow catalogue order. `mygame` shows each game's state on the channel,
            // and `applygame` lists the not-yet-promoted games without a state.
            for (const QMSampleGame &g : catalog.games) {
                const bool promoted = c->promoted.contains(g.id);
                if (op == QLatin1String("mygame") && promoted)
                    all.append(gameItem(catalog, g, c->promoted.value(g.id)));
                else if (op == QLatin1String("applygame") && !promoted)
                    all.append(gameItem(catalog, g, QString()));
            }
            return contentPage(all, r);
        }
        if (op == QLatin1String("charge"))
            return contentPage(rowsOf(catalog, s.orders, a->uid), r);
        if (op == QLatin1String("user"))
            return contentPage(rowsOf(catalog, s.users, a->uid), r);
        if (op == QLatin1String("char"))
            return contentPage(rowsOf(catalog, s.roles, a->uid), r);

        // Maps each detail op to the request field carrying the id and the list to search. Note
        // that user details are asked for by `channeluid`.
        struct Detail
        {
            const char *op;
            const char *key;
            const QList<Person> *people;
        };
        for (const Detail &d : {Detail{"chargedetail", "orderid", &s.orders}, Detail{"userdetail", "channeluid", &s.users},
                                Detail{"chardetail", "roleid", &s.roles}}) {
            // Only the first entry whose op matches answers. An op that matches no entry falls
            // through to the unknown-operation refusal.
            if (op != QLatin1String(d.op))
                continue;
            const Person *p = find(*d.people, r.value(QLatin1String(d.key)), a->uid);
            if (!p)
                return QMSampleServer::refusal(QStringLiteral("记录不存在"));
            return detailAnswer(withLogo(catalog, *p, p->detail));
        }
        return QMSampleServer::refusal(QStringLiteral("未知操作"));
    });
}
