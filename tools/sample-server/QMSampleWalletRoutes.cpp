// The wallet's calls: records, vouchers by game, payment orders with the cashier page that pays
// them, the settlement the held vouchers cover, the exchange-game list and the exchange. The
// server decides what is payable: amounts are checked and the payable recomputed here.
#include "QMSampleCatalog.h"
#include "QMSampleServer.h"

#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>
#include <algorithm>
#include <cmath>
#include <deque>
#include <optional>

namespace {

const QString kBusy = QStringLiteral("系统繁忙,请稍后再试");
const QString kReturnURL = QStringLiteral("com.qm.fendix.alipay://safepay/");
// The most one order may credit: 50000.00.
constexpr long long kMaxOrderCents = 5000000;
// The most orders one account may have open at the cashier.
constexpr int kMaxOpenOrders = 50;
// The open orders every account may have even when the orders kept are at their limit.
constexpr int kOrdersOfEveryAccount = 2;
// How long an order waits at the cashier before it expires, as a cashier's do.
constexpr qint64 kOrderLifetimeMs = 15 * 60 * 1000;
// How long a closed order that was not paid is kept (its page then says so).
constexpr qint64 kClosedOrderKeptMs = 60 * 60 * 1000;
// The most records one account keeps; the oldest go first.
constexpr int kRecordsPerAccount = 500;

struct WalletGame
{
    QString id;
    QString name;
    QString percent; // what one voucher costs
};

const WalletGame kGames[] = {
    {QStringLiteral("101"), QStringLiteral("星海纪元"), QStringLiteral("0.8")},
    {QStringLiteral("102"), QStringLiteral("剑影江湖"), QStringLiteral("0.5")},
    {QStringLiteral("103"), QStringLiteral("萌宠物语"), QStringLiteral("1")},
};

struct Order
{
    QString id;         // random, so that no page can name another's order
    QString token;      // the cashier form's proof that it is this order's page
    QString uid;        // who ordered
    QString toUserName; // whose account is credited
    QString appid;      // empty for coins
    long long amountCents = 0; // coins or vouchers credited
    long long payCents = 0;    // what is paid
    long long heldUsedCents = 0; // held vouchers set aside for the order while it is open
    QString state = QStringLiteral("open"); // open, paid, failed, cancelled, expired
    QString dateline;
    qint64 openedAt = 0;  // by the server's clock, in ms
    qint64 closedAt = 0;
};

struct Record
{
    QString uid;
    QString kind; // "coin", "ticket", "credit" (points) or "experience"
    QString datatype; // "pay" or "consume"
    QString title;
    QString amount;
    QString orderid;
    QString dateline;
    QString paytype; // how it was paid: "支付宝" for the coin charges
    qint64 at = 0;   // when, by the server's clock in ms: the records are listed by it
    qint64 seq = 0;  // the order they came in, for those of one moment
};

// The wallet's state, kept beside the server for its life.
class WalletState : public QObject
{
public:
    explicit WalletState(QMSampleServer &server) : QObject(&server), m_server(server)
    {
        setObjectName(QStringLiteral("QMSampleWallet"));
        server.addStore(QStringLiteral("orders"), [this] { return orders.size(); });
        server.addStore(QStringLiteral("records"), [this] { return qsizetype(records.size()); });
        server.addStore(QStringLiteral("vouchers held"), [this] { return tickets.size(); });
    }
    static WalletState &of(QMSampleServer &server)
    {
        auto *w = server.findChild<WalletState *>(QStringLiteral("QMSampleWallet"), Qt::FindDirectChildrenOnly);
        return w ? *w : *new WalletState(server);
    }
    QHash<QString, long long> tickets; // uid/appid -> cents
    QList<Order> orders;
    std::deque<Record> records; // in the order they came
    int nextRecord = 1;

    long long &ticket(const QString &uid, const QString &appid) { return tickets[uid + QLatin1Char('/') + appid]; }
    long long held(const QString &uid, const QString &appid) const { return tickets.value(uid + QLatin1Char('/') + appid); }
    // The held vouchers of a game that open orders have set aside.
    long long setAside(const QString &uid, const QString &appid) const
    {
        long long cents = 0;
        for (const Order &o : orders)
            if (o.state == QLatin1String("open") && o.uid == uid && o.appid == appid)
                cents += o.heldUsedCents;
        return cents;
    }
    int openOrders(const QString &uid) const
    {
        return int(std::count_if(orders.cbegin(), orders.cend(),
                                 [&](const Order &o) { return o.state == QLatin1String("open") && o.uid == uid; }));
    }
    // Whether the account may open one more order at the cashier.
    bool mayOpenOrder(const QString &uid) const { return openOrders(uid) < kMaxOpenOrders; }
    // What a new order may take of the held vouchers of a game.
    long long spendable(const QString &uid, const QString &appid) const
    {
        return qMax(0LL, held(uid, appid) - setAside(uid, appid));
    }
    Order *order(const QString &id)
    {
        for (Order &o : orders)
            if (o.id == id)
                return &o;
        return nullptr;
    }
    const Record *record(const QString &uid, const QString &orderid) const
    {
        for (const Record &rec : records)
            if (rec.uid == uid && !rec.orderid.isEmpty() && rec.orderid == orderid)
                return &rec;
        return nullptr;
    }
    QString recordId() { return QStringLiteral("R%1").arg(200000 + nextRecord++); }
    // A coin record from a recharge at the cashier.
    static bool isCharge(const Record &rec)
    {
        return rec.kind == QLatin1String("coin") && rec.datatype == QLatin1String("pay") &&
               rec.paytype == QStringLiteral("支付宝");
    }

    qint64 now() const { return m_server.now(); }
    static QString stamp(qint64 ms)
    {
        return QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    }
    // A movement of money, dated now (or at `at`), with an id of its own unless it is an order's.
    // An account keeps its latest kRecordsPerAccount, the server its store limit.
    void addRecord(const QString &uid, const QString &kind, const QString &datatype, const QString &title,
                   const QString &amount, const QString &paytype, const QString &orderid = QString(), qint64 at = -1)
    {
        const qint64 when = at < 0 ? now() : at;
        records.push_back({uid, kind, datatype, title, amount, orderid.isEmpty() ? recordId() : orderid, stamp(when),
                           paytype, when, ++m_seq});
        if (++m_recordsOf[uid] > kRecordsPerAccount) {
            records.erase(std::find_if(records.begin(), records.end(), [&](const Record &rec) { return rec.uid == uid; }));
            --m_recordsOf[uid];
        }
        // Past the store's limit the oldest of the account that holds the most go, so that a
        // flood of records pushes out the flooder's own.
        while (qsizetype(records.size()) > m_server.storeLimits().records) {
            const QString most = std::max_element(m_recordsOf.cbegin(), m_recordsOf.cend()).key();
            records.erase(std::find_if(records.begin(), records.end(), [&](const Record &rec) { return rec.uid == most; }));
            if (--m_recordsOf[most] <= 0)
                m_recordsOf.remove(most);
        }
    }
    // Orders left unpaid expire and give back what they set aside; closed orders not paid are
    // forgotten after a while, and the oldest closed ones first when the orders reach their limit.
    void expireOrders()
    {
        const qint64 t = now();
        for (Order &o : orders) {
            if (o.state == QLatin1String("open") && t - o.openedAt >= kOrderLifetimeMs) {
                o.state = QStringLiteral("expired");
                o.closedAt = t;
            }
        }
        orders.removeIf([t](const Order &o) {
            return o.state != QLatin1String("open") && o.state != QLatin1String("paid") && t - o.closedAt >= kClosedOrderKeptMs;
        });
        for (qsizetype i = 0; i < orders.size() && orders.size() >= m_server.storeLimits().orders;) {
            if (orders.at(i).state != QLatin1String("open"))
                orders.removeAt(i);
            else
                ++i;
        }
    }
    // Whether one more order of the account fits among those kept: within the store's limit, or
    // among the first kOrdersOfEveryAccount it has open, which a flood of others' never takes.
    bool roomForOrder(const QString &uid) const
    {
        return orders.size() < m_server.storeLimits().orders || openOrders(uid) < kOrdersOfEveryAccount;
    }
    void close(Order &o, const QString &state)
    {
        o.state = state;
        o.closedAt = now();
    }

private:
    QMSampleServer &m_server;
    QHash<QString, int> m_recordsOf;
    qint64 m_seq = 0;
};

QString money(long long cents)
{
    const long long whole = cents < 0 ? -cents : cents;
    return QLatin1String(cents < 0 ? "-" : "") +
           QStringLiteral("%1.%2").arg(whole / 100).arg(whole % 100, 2, 10, QLatin1Char('0'));
}

// `bytes` random bytes from the system's source, as hex.
QString randomHex(int bytes)
{
    QByteArray raw(bytes, Qt::Uninitialized);
    for (char &c : raw)
        c = char(QRandomGenerator::system()->bounded(256));
    return QString::fromLatin1(raw.toHex());
}

// Compares in a time that does not depend on where the texts differ.
bool sameSecret(const QString &a, const QString &b)
{
    const QByteArray x = a.toUtf8(), y = b.toUtf8();
    if (x.size() != y.size() || x.isEmpty())
        return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < x.size(); ++i)
        diff |= static_cast<unsigned char>(x[i] ^ y[i]);
    return diff == 0;
}

// An amount as the client types it: positive, digits with at most two decimals, and nothing
// else (not even a newline after them).
std::optional<long long> centsOf(const QString &text)
{
    static const QRegularExpression re(QRegularExpression::anchoredPattern(QStringLiteral("([0-9]{1,9})(?:\\.([0-9]{0,2}))?")));
    const auto m = re.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const long long cents = m.captured(1).toLongLong() * 100 + m.captured(2).leftJustified(2, QLatin1Char('0')).toLongLong();
    if (cents <= 0)
        return std::nullopt;
    return cents;
}

const WalletGame *game(const QString &id)
{
    for (const WalletGame &g : kGames)
        if (g.id == id)
            return &g;
    return nullptr;
}

// What `cents` vouchers of `g` cost when the house sells them (for money, coins or earnings):
// rounded up to the cent, so that many small purchases never cost less than one large one.
long long saleCostOf(const WalletGame &g, long long cents)
{
    const long long rateCents = *centsOf(g.percent);
    return (cents * rateCents + 99) / 100;
}

QJsonObject walletOk(const QJsonValue &content = QJsonValue())
{
    QJsonObject o{{QStringLiteral("status"), 1}, {QStringLiteral("msg"), QStringLiteral("")}};
    if (!content.isUndefined())
        o.insert(QStringLiteral("content"), content);
    return o;
}

// Credits an order's account, takes the held vouchers it set aside from its payer and records
// it. An order that is not open, or whose payer no longer holds what it set aside, is refused
// (false) and changes nothing: no balance goes below zero.
bool settle(QMSampleServer &server, WalletState &w, Order &o)
{
    QMSampleAccount *to = server.accountByName(o.toUserName);
    QMSampleAccount *payer = server.accountByUid(o.uid);
    if (!to || !payer || o.state != QLatin1String("open"))
        return false;
    if (!o.appid.isEmpty() && o.heldUsedCents > 0 &&
        (w.ticket(o.uid, o.appid) < o.heldUsedCents || QMSampleCentsFromMoney(payer->quanmoney) < o.heldUsedCents))
        return false;
    w.close(o, QStringLiteral("paid"));
    // What the cashier took, if anything: the held vouchers alone pay nothing there.
    const QString paidBy = o.payCents > 0 ? QStringLiteral("支付宝") : QStringLiteral("代金券");
    if (o.appid.isEmpty()) {
        to->money = money(QMSampleCentsFromMoney(to->money) + o.amountCents);
        w.addRecord(to->uid, QStringLiteral("coin"), QStringLiteral("pay"), QStringLiteral("平台币充值"),
                    money(o.amountCents), paidBy, o.id);
    } else {
        // Every movement has its line: the held vouchers the payer gave, then what the account got.
        w.ticket(o.uid, o.appid) -= o.heldUsedCents;
        payer->quanmoney = money(QMSampleCentsFromMoney(payer->quanmoney) - o.heldUsedCents);
        if (o.heldUsedCents > 0)
            w.addRecord(payer->uid, QStringLiteral("ticket"), QStringLiteral("consume"), QStringLiteral("代金券抵扣"),
                        money(o.heldUsedCents), QStringLiteral("代金券"));
        w.ticket(to->uid, o.appid) += o.amountCents;
        to->quanmoney = money(QMSampleCentsFromMoney(to->quanmoney) + o.amountCents);
        w.addRecord(to->uid, QStringLiteral("ticket"), QStringLiteral("pay"), QStringLiteral("代金券充值"),
                    money(o.amountCents), paidBy, o.id);
    }
    return true;
}

QString cashierPage(const Order &o, const QString &orderText)
{
    QString buttons;
    for (const auto &[result, caption] : {std::pair{"pay", "确认付款"}, {"fail", "付款失败"}, {"cancel", "取消付款"}}) {
        buttons += QStringLiteral("<form method=\"post\" action=\"/cashier/result\">"
                                  "<input type=\"hidden\" name=\"order\" value=\"%1\"/>"
                                  "<input type=\"hidden\" name=\"token\" value=\"%2\"/>"
                                  "<input type=\"hidden\" name=\"result\" value=\"%3\"/>"
                                  "<button type=\"submit\">%4</button></form>")
                       .arg(orderText.toHtmlEscaped(), o.token, QLatin1String(result), QString::fromUtf8(caption));
    }
    return QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"/><title>收银台</title></head><body>"
                          "<h3>收银台</h3><p>订单号 %1</p><p>应付金额 %2 元</p>%3</body></html>")
        .arg(o.id.toHtmlEscaped(), money(o.payCents), buttons);
}

QMCannedAnswer htmlAnswer(int status, const QString &html)
{
    QMCannedAnswer a;
    a.httpStatus = status;
    a.contentType = "text/html; charset=utf-8";
    a.body = html.toUtf8();
    return a;
}

// The order id inside the order text the client carries to the cashier.
QString orderIdIn(const QString &orderText)
{
    return QUrlQuery(orderText).queryItemValue(QStringLiteral("out_trade_no"), QUrl::FullyDecoded);
}

// One page of records, newest first (by when they happened, then by the order they came in),
// under `key` ("list" or "content").
QJsonObject recordsPage(QList<const Record *> records, const QMRecordedRequest &r, const QString &key)
{
    std::sort(records.begin(), records.end(), [](const Record *a, const Record *b) {
        return a->at != b->at ? a->at > b->at : a->seq > b->seq;
    });
    QJsonArray all;
    for (const Record *record : std::as_const(records)) {
        const Record &rec = *record;
        const bool minus = rec.datatype == QLatin1String("consume");
        all.append(QJsonObject{{QStringLiteral("title"), rec.title},
                               {QStringLiteral("amount"), rec.amount},
                               {QStringLiteral("dateline"), rec.dateline},
                               {QStringLiteral("operation"), minus ? QStringLiteral("-") : QStringLiteral("+")},
                               {QStringLiteral("orderid"), rec.orderid}});
    }
    QJsonObject answer = QMSampleCatalog::pageAnswer(all, r);
    if (key != QLatin1String("list"))
        answer.insert(key, answer.take(QStringLiteral("list")));
    return answer;
}

// The seeded history of the sample accounts: player1 has several pages of every kind of record
// and vouchers for a dozen games, channel1 a few of each, the phone account none at all.
struct SeedPlan
{
    const char *username;
    int coinPay, coinConsume, ticketPay, ticketConsume, credit, experience;
    QList<std::pair<QString, QString>> vouchers; // appid, amount
};

void seedHistory(QMSampleServer &server, WalletState &w)
{
    const QList<SeedPlan> plans = {
        {"player1", 23, 12, 11, 3, 15, 25,
         {{"104", "5"}, {"105", "4"}, {"106", "3.5"}, {"107", "3"}, {"108", "3"}, {"109", "3"}, {"110", "3"},
          {"111", "2.5"}, {"112", "2.5"}, {"113", "2"}, {"114", "2"}, {"115", "2"}}},
        {"channel1", 2, 1, 1, 0, 3, 3, {{"110", "8"}, {"111", "4"}}},
    };
    // The history ends weeks before the server starts, so that new records come above it.
    const QDateTime start(QDate::currentDate().addDays(-60), QTime(9, 0));
    for (const SeedPlan &plan : plans) {
        const QMSampleAccount *a = server.accountByName(QString::fromLatin1(plan.username));
        if (!a)
            continue;
        int hour = 0;
        auto add = [&](const QString &kind, const QString &datatype, const QString &title, const QString &amount,
                       const QString &paytype) {
            w.addRecord(a->uid, kind, datatype, title, amount, paytype, QString(),
                        start.addSecs(3600LL * 7 * hour++).toMSecsSinceEpoch());
        };
        for (int i = 0; i < plan.coinPay; ++i) {
            if (i % 2 == 0)
                add(QStringLiteral("coin"), QStringLiteral("pay"), QStringLiteral("平台币充值"), QString::number(10 * (i % 5 + 1)),
                    QStringLiteral("支付宝"));
            else
                add(QStringLiteral("coin"), QStringLiteral("pay"), QStringLiteral("活动赠送"), QString::number(i % 3 + 1),
                    QStringLiteral("系统赠送"));
        }
        for (int i = 0; i < plan.coinConsume; ++i)
            add(QStringLiteral("coin"), QStringLiteral("consume"), QStringLiteral("兑换代金券"), QString::number(i % 4 + 2),
                QStringLiteral("平台币"));
        for (int i = 0; i < plan.ticketPay; ++i)
            add(QStringLiteral("ticket"), QStringLiteral("pay"), QStringLiteral("代金券充值"), QString::number(i % 6 + 5),
                QStringLiteral("支付宝"));
        for (int i = 0; i < plan.ticketConsume; ++i)
            add(QStringLiteral("ticket"), QStringLiteral("consume"), QStringLiteral("游戏内消费"), QString::number(i + 1),
                QStringLiteral("代金券"));
        for (int i = 0; i < plan.credit; ++i) {
            const bool spent = i % 5 == 4;
            add(QStringLiteral("credit"), spent ? QStringLiteral("consume") : QStringLiteral("pay"),
                spent ? QStringLiteral("积分兑换") : QStringLiteral("每日签到"), spent ? QStringLiteral("20") : QStringLiteral("10"),
                QStringLiteral("积分"));
        }
        for (int i = 0; i < plan.experience; ++i)
            add(QStringLiteral("experience"), QStringLiteral("pay"), i % 2 ? QStringLiteral("发表评论") : QStringLiteral("每日签到"),
                QStringLiteral("5"), QStringLiteral("经验值"));
        for (const auto &[appid, amount] : plan.vouchers)
            w.ticket(a->uid, appid) = QMSampleCentsFromMoney(amount);
    }
}

} // namespace

void QMRegisterWalletRoutes(QMSampleServer &server)
{
    WalletState &w = WalletState::of(server);
    // The accounts are registered before the wallet (QMSampleRoutes.cpp).
    seedHistory(server, w);
    auto hashedName = [](const QMSampleAccount &a) { return QMSampleServer::md5(a.username); };

    // An accepted order, open until the cashier settles it; the held vouchers it uses are set
    // aside from now on.
    auto openOrder = [&w](const QMSampleAccount &payer, const QString &toUserName, const QString &appid,
                          long long amountCents, long long payCents, long long heldUsedCents) -> Order & {
        Order o;
        o.id = QStringLiteral("W") + randomHex(12);
        o.token = randomHex(16);
        o.uid = payer.uid;
        o.toUserName = toUserName;
        o.appid = appid;
        o.amountCents = amountCents;
        o.payCents = payCents;
        o.heldUsedCents = heldUsedCents;
        o.openedAt = w.now();
        o.dateline = WalletState::stamp(o.openedAt);
        w.orders.append(o);
        return w.orders.last();
    };
    // Its Alipay order text, which the cashier page takes.
    auto orderText = [](const Order &o) {
        QUrlQuery q;
        q.addQueryItem(QStringLiteral("out_trade_no"), o.id);
        q.addQueryItem(QStringLiteral("subject"), o.appid.isEmpty() ? QStringLiteral("coin") : QStringLiteral("ticket"));
        q.addQueryItem(QStringLiteral("total_fee"), money(o.payCents));
        return q.toString(QUrl::FullyEncoded);
    };
    const QString tooMuch = QStringLiteral("单笔充值金额不能超过%1元").arg(money(kMaxOrderCents));
    const QString tooManyOpen = QStringLiteral("未完成的订单过多,请先完成或取消已有订单");

    // Records of points and experience: none are kept by the sample.
    server.addHandler(QStringLiteral("userdata"), [&server, &w, hashedName](const QMRecordedRequest &r) {
        w.expireOrders();
        QMSampleAccount *a = server.authorisedAccount(r);
        if (!a)
            return QMSampleServer::refusal(kQMSampleLoginFirst);
        const QString op = r.op();
        QString plain;
        if (op == QLatin1String("credit") || op == QLatin1String("experience") || op == QLatin1String("youbi") ||
            op == QLatin1String("orderdetail") || op == QLatin1String("daibi"))
            plain = a->uid + hashedName(*a) + op;
        else
            return QMSampleServer::refusal(QStringLiteral("未知操作"));
        QJsonObject refused;
        if (!server.signMatches(r, plain, &refused))
            return refused;
        if (op == QLatin1String("credit") || op == QLatin1String("experience")) {
            QList<const Record *> mine;
            for (const Record &rec : w.records)
                if (rec.uid == a->uid && rec.kind == op)
                    mine.append(&rec);
            return recordsPage(mine, r, QStringLiteral("content"));
        }
        if (op == QLatin1String("youbi")) {
            // The coin charges only, whatever `type` asks.
            QList<const Record *> mine;
            for (const Record &rec : w.records)
                if (rec.uid == a->uid && w.isCharge(rec))
                    mine.append(&rec);
            return recordsPage(mine, r, QStringLiteral("content"));
        }
        if (op == QLatin1String("orderdetail")) {
            const QString id = r.value(QStringLiteral("orderid"));
            const Order *o = w.order(id);
            if (o && o->uid == a->uid)
                return walletOk(QJsonObject{{QStringLiteral("paytitle"), o->appid.isEmpty() ? QStringLiteral("平台币充值")
                                                                                     : QStringLiteral("代金券充值")},
                                      {QStringLiteral("dateline"), o->dateline},
                                      {QStringLiteral("paytype"), QStringLiteral("支付宝")},
                                      {QStringLiteral("username"), o->toUserName},
                                      {QStringLiteral("orderid"), o->id},
                                      {QStringLiteral("amount"), money(o->amountCents)}});
            // Any other record of the account's own, by its number.
            const Record *rec = w.record(a->uid, id);
            if (!rec)
                return QMSampleServer::refusal(QStringLiteral("订单不存在"));
            return walletOk(QJsonObject{{QStringLiteral("paytitle"), rec->title},
                                  {QStringLiteral("dateline"), rec->dateline},
                                  {QStringLiteral("paytype"), rec->paytype},
                                  {QStringLiteral("username"), a->username},
                                  {QStringLiteral("orderid"), rec->orderid},
                                  {QStringLiteral("amount"), rec->amount},
                                  {QStringLiteral("title"), rec->title},
                                  {QStringLiteral("name"), a->username}});
        }
        // op "daibi": the games the account holds vouchers for, by id, a page at a time.
        QJsonArray items;
        const QMSampleCatalog &catalog = QMSampleCatalog::of(server);
        for (const QMSampleGame &g : catalog.games) {
            const long long held = w.held(a->uid, g.id);
            if (held <= 0)
                continue;
            QJsonObject item = catalog.gameListItem(g);
            if (const WalletGame *sold = game(g.id))
                item.insert(QStringLiteral("name"), sold->name);
            item.insert(QStringLiteral("appid"), g.id);
            item.insert(QStringLiteral("daibi"), money(held));
            items.append(item);
        }
        QJsonObject answer = QMSampleCatalog::pageAnswer(items, r);
        answer.insert(QStringLiteral("content"), answer.take(QStringLiteral("list")));
        return answer;
    });

    // Income and expense of coins ("recharge") and vouchers ("quanrecharge").
    for (const QString &ac : {QStringLiteral("recharge"), QStringLiteral("quanrecharge")}) {
        server.addHandler(ac, QStringLiteral("list"), [&server, &w, ac](const QMRecordedRequest &r) {
            QMSampleAccount *a = server.authorisedAccount(r);
            if (!a)
                return QMSampleServer::refusal(kQMSampleLoginFirst);
            QJsonObject refused;
            if (!server.signMatches(r, QMSampleServer::md5(a->uid + a->username) + QStringLiteral("list"), &refused))
                return refused;
            const QString kind = ac == QLatin1String("recharge") ? QStringLiteral("coin") : QStringLiteral("ticket");
            QList<const Record *> mine;
            for (const Record &rec : w.records)
                if (rec.uid == a->uid && rec.kind == kind && rec.datatype == r.value(QStringLiteral("datatype")))
                    mine.append(&rec);
            return recordsPage(mine, r, QStringLiteral("list"));
        });
    }

    // A coin order: one coin for one yuan.
    server.addHandler(QStringLiteral("order"), QStringLiteral("pay"),
                      [&server, &w, openOrder, orderText, tooMuch, tooManyOpen](const QMRecordedRequest &r) {
        w.expireOrders();
        QMSampleAccount *a = server.authorisedAccount(r);
        if (!a)
            return QMSampleServer::refusal(kQMSampleLoginFirst);
        QJsonObject refused;
        if (!server.signMatches(r, a->uid + a->username + QStringLiteral("pay"), &refused))
            return refused;
        if (r.value(QStringLiteral("type")) != QLatin1String("alipay-kj"))
            return QMSampleServer::refusal(QStringLiteral("不支持的支付方式"));
        const auto cents = centsOf(r.value(QStringLiteral("amount")));
        if (!cents)
            return QMSampleServer::refusal(QStringLiteral("充值金额不正确"));
        if (*cents > kMaxOrderCents)
            return QMSampleServer::refusal(tooMuch);
        const QString to = r.value(QStringLiteral("toUserName"));
        if (!server.accountByName(to))
            return QMSampleServer::refusal(QStringLiteral("充值账号不存在"));
        if (!w.mayOpenOrder(a->uid))
            return QMSampleServer::refusal(tooManyOpen);
        if (!w.roomForOrder(a->uid))
            return QMSampleServer::refusal(kBusy);
        return walletOk(orderText(openOrder(*a, to, QString(), *cents, *cents, 0)));
    });

    // A voucher recharge: paid through the cashier, or settled at once ("wx") when the held
    // vouchers cover it. The payable is the server's own.
    server.addHandler(QStringLiteral("channel"), QStringLiteral("daibicharge"),
                      [&server, &w, hashedName, openOrder, orderText, tooMuch, tooManyOpen](const QMRecordedRequest &r) {
        w.expireOrders();
        QMSampleAccount *a = server.authorisedAccount(r);
        if (!a)
            return QMSampleServer::refusal(kQMSampleLoginFirst);
        QJsonObject refused;
        if (!server.signMatches(r, a->uid + hashedName(*a) + QStringLiteral("daibicharge"), &refused))
            return refused;
        const auto cents = centsOf(r.value(QStringLiteral("amount")));
        if (!cents)
            return QMSampleServer::refusal(QStringLiteral("充值金额不正确"));
        if (*cents > kMaxOrderCents)
            return QMSampleServer::refusal(tooMuch);
        const WalletGame *g = game(r.value(QStringLiteral("appid")));
        if (!g)
            return QMSampleServer::refusal(QStringLiteral("游戏不存在"));
        const QString to = r.value(QStringLiteral("toUserName"));
        if (!server.accountByName(to))
            return QMSampleServer::refusal(QStringLiteral("充值账号不存在"));
        const bool deduct = r.value(QStringLiteral("money")) == QLatin1String("1");
        // Only vouchers no open order has set aside, and never more than the payer's total.
        const long long held = deduct ? qMin(w.spendable(a->uid, g->id), qMax(0LL, QMSampleCentsFromMoney(a->quanmoney))) : 0;
        const long long used = qMin(held, *cents);
        const long long payable = saleCostOf(*g, *cents - used);
        const QString payType = r.value(QStringLiteral("paytype"));
        if (!w.roomForOrder(a->uid))
            return QMSampleServer::refusal(kBusy);
        if (payable <= 0) {
            Order &o = openOrder(*a, to, g->id, *cents, 0, used);
            if (!settle(server, w, o)) {
                w.close(o, QStringLiteral("failed"));
                return QMSampleServer::refusal(QStringLiteral("代金券余额不足"));
            }
            return walletOk(QJsonValue(QString()));
        }
        if (payType == QLatin1String("wx"))
            return QMSampleServer::refusal(QStringLiteral("还需支付%1元").arg(money(payable)));
        if (payType != QLatin1String("alipay-kj"))
            return QMSampleServer::refusal(QStringLiteral("不支持的支付方式"));
        if (!w.mayOpenOrder(a->uid))
            return QMSampleServer::refusal(tooManyOpen);
        return walletOk(orderText(openOrder(*a, to, g->id, *cents, payable, used)));
    });

    server.addHandler(QStringLiteral("unionapp"), [&server, &w](const QMRecordedRequest &r) {
        w.expireOrders();
        QMSampleAccount *a = server.authorisedAccount(r);
        if (!a)
            return QMSampleServer::refusal(kQMSampleLoginFirst);
        QJsonObject refused;
        if (!server.signMatches(r, QMSampleServer::md5(a->uid) + server.signKey(), &refused))
            return refused;
        QJsonArray list;
        for (const WalletGame &g : kGames)
            list.append(QJsonObject{{QStringLiteral("id"), g.id},
                                    {QStringLiteral("name"), g.name},
                                    {QStringLiteral("percent"), g.percent},
                                    {QStringLiteral("daibi"), money(w.spendable(a->uid, g.id))}});
        return walletOk(QJsonObject{{QStringLiteral("list"), list}});
    });

    // Coins into a game's vouchers at the game's rate.
    server.addHandler(QStringLiteral("recharge"), QStringLiteral("exchange"), [&server, &w](const QMRecordedRequest &r) {
        QMSampleAccount *a = server.authorisedAccount(r);
        if (!a)
            return QMSampleServer::refusal(kQMSampleLoginFirst);
        const QString m = r.value(QStringLiteral("money"));
        QJsonObject refused;
        if (!server.signMatches(r, QMSampleServer::md5(a->uid + a->username) + QStringLiteral("exchange") + m, &refused))
            return refused;
        const auto cents = centsOf(m);
        if (!cents)
            return QMSampleServer::refusal(QStringLiteral("兑换金额不正确"));
        const WalletGame *g = game(r.value(QStringLiteral("appid")));
        if (!g)
            return QMSampleServer::refusal(QStringLiteral("游戏不存在"));
        const long long cost = saleCostOf(*g, *cents);
        const long long coins = QMSampleCentsFromMoney(a->money);
        if (cost > coins)
            return QMSampleServer::refusal(QStringLiteral("平台币余额不足"));
        a->money = money(coins - cost);
        w.ticket(a->uid, g->id) += *cents;
        a->quanmoney = money(QMSampleCentsFromMoney(a->quanmoney) + *cents);
        w.addRecord(a->uid, QStringLiteral("coin"), QStringLiteral("consume"), QStringLiteral("兑换代金券"), money(cost),
                    QStringLiteral("平台币"));
        w.addRecord(a->uid, QStringLiteral("ticket"), QStringLiteral("pay"), QStringLiteral("平台币兑换"), money(*cents),
                    QStringLiteral("平台币"));
        return walletOk();
    });

    // The cashier: the order's page with its three buttons, and the result, which sends the
    // browser back to the client.
    server.addPage(QStringLiteral("/cashier"), [&w](const QMRecordedRequest &r) {
        w.expireOrders();
        const QString text = r.value(QStringLiteral("order"));
        const Order *o = w.order(orderIdIn(text));
        if (!o)
            return htmlAnswer(404, QStringLiteral("<html><body>订单不存在</body></html>"));
        if (o->state == QLatin1String("expired"))
            return htmlAnswer(409, QStringLiteral("<html><body>订单已过期</body></html>"));
        if (o->state != QLatin1String("open"))
            return htmlAnswer(409, QStringLiteral("<html><body>订单已处理</body></html>"));
        return htmlAnswer(200, cashierPage(*o, text));
    });
    // Only the order's own page knows its token: a page elsewhere that names an order settles
    // nothing. Failing or cancelling gives back what the order set aside.
    server.addPage(QStringLiteral("/cashier/result"), [&server, &w](const QMRecordedRequest &r) {
        if (r.method != QLatin1String("POST"))
            return htmlAnswer(405, QStringLiteral("<html><body>请从收银台付款</body></html>"));
        w.expireOrders();
        Order *o = w.order(orderIdIn(r.value(QStringLiteral("order"))));
        if (!o || o->state != QLatin1String("open"))
            return htmlAnswer(409, QStringLiteral("<html><body>订单不存在或已处理</body></html>"));
        if (!sameSecret(r.value(QStringLiteral("token")), o->token))
            return htmlAnswer(403, QStringLiteral("<html><body>订单校验失败</body></html>"));
        const QString result = r.value(QStringLiteral("result"));
        QString status;
        if (result == QLatin1String("pay") && settle(server, w, *o)) {
            status = QStringLiteral("9000");
        } else if (result == QLatin1String("pay") || result == QLatin1String("fail")) {
            w.close(*o, QStringLiteral("failed"));
            status = QStringLiteral("4000");
        } else {
            w.close(*o, QStringLiteral("cancelled"));
            status = QStringLiteral("6001");
        }
        QUrlQuery back;
        back.addQueryItem(QStringLiteral("resultStatus"), status);
        back.addQueryItem(QStringLiteral("out_trade_no"), o->id);
        QMCannedAnswer a = htmlAnswer(302, QString());
        a.location = (kReturnURL + QLatin1Char('?') + back.toString(QUrl::FullyEncoded)).toUtf8();
        return a;
    });
}

// What the channel's exchange of earnings uses of the wallet: its amount rule, and the coins or a
// game's vouchers credited with their income record.
std::optional<long long> QMSampleWalletCents(const QString &text)
{
    return centsOf(text);
}

long long QMSampleCentsFromMoney(const QString &money)
{
    return std::llround(money.toDouble() * 100);
}

QString QMSampleWalletMoney(long long cents)
{
    return money(cents);
}

// What `cents` vouchers of the game cost; none for a game not offered.
std::optional<long long> QMSampleWalletVoucherCost(const QString &appid, long long cents)
{
    const WalletGame *g = game(appid);
    if (!g)
        return std::nullopt;
    return saleCostOf(*g, cents);
}

// Credits `a` with coins (no `appid`) or with the game's vouchers.
void QMSampleWalletCredit(QMSampleServer &server, QMSampleAccount &a, const QString &appid, long long cents,
                          const QString &title)
{
    WalletState &w = WalletState::of(server);
    if (appid.isEmpty()) {
        a.money = money(QMSampleCentsFromMoney(a.money) + cents);
        w.addRecord(a.uid, QStringLiteral("coin"), QStringLiteral("pay"), title, money(cents), QStringLiteral("收益"));
    } else {
        w.ticket(a.uid, appid) += cents;
        a.quanmoney = money(QMSampleCentsFromMoney(a.quanmoney) + cents);
        w.addRecord(a.uid, QStringLiteral("ticket"), QStringLiteral("pay"), title, money(cents), QStringLiteral("收益"));
    }
}
