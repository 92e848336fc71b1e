// A channel member's earnings: the income and expense records with their details, withdrawal
// and the exchange into coins or a game's vouchers. Only members are answered; amounts are
// judged here, and the balance refresh reads the earnings left ("profit").
#include "QMSampleServer.h"

#include <QDateTime>
#include <QJsonArray>
#include <cmath>
#include <optional>

// The wallet's amount rule and credit (QMSampleWalletRoutes.cpp).
std::optional<long long> QMSampleWalletCents(const QString &text);
std::optional<long long> QMSampleWalletVoucherCost(const QString &appid, long long cents);
void QMSampleWalletCredit(QMSampleServer &server, QMSampleAccount &a, const QString &appid, long long cents,
                          const QString &title);

namespace {

// Ten records to a page. Twelve records give (12 + 9) / 10 = 2 pages.
constexpr int kEarningsPageSize = 10;

struct EarningsRecord
{
    QString uid;
    bool income = true;
    QString title;
    QString amount;
    QString orderid;
    QString dateline;
    QString name; // the game or the target of the movement
};

// Earnings records and the order counter for one server. They live as a child object of the
// server, so the handlers' references to them stay valid as long as the server does.
class EarningsState : public QObject
{
public:
    explicit EarningsState(QMSampleServer &server) : QObject(&server)
    {
        setObjectName(QStringLiteral("QMSampleEarnings"));
    }
    // Finds the state by its object name among the server's direct children, or makes it on the
    // first call. Every caller then shares the same records and counter.
    static EarningsState &of(QMSampleServer &server)
    {
        auto *e = server.findChild<EarningsState *>(QStringLiteral("QMSampleEarnings"), Qt::FindDirectChildrenOnly);
        return e ? *e : *new EarningsState(server);
    }
    // New records are prepended, so page 1 of a list shows the latest movements.
    QList<EarningsRecord> records; // newest first
    int nextOrder = 1;

    QString add(const QString &uid, bool income, const QString &title, const QString &amount, const QString &name)
    {
        // Order ids count up from P200001 and are never reused. The first record added gets
        // P200001 and the twelfth gets P200012.
        const QString id = QStringLiteral("P%1").arg(200000 + nextOrder++);
        // Each record is stamped with local time to the minute. The form that is stored is the
        // form that is answered.
        records.prepend({uid, income, title, amount, id,
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")), name});
        return id;
    }
};

QJsonObject earningsOk(const QString &msg = QString())
{
    return QJsonObject{{QStringLiteral("status"), 1}, {QStringLiteral("msg"), msg}};
}

// The member the request is from, with a good sign over `tail` (the op, and the order id of a
// detail); otherwise the refusal in `refused`.
QMSampleAccount *member(QMSampleServer &server, const QMRecordedRequest &r, const QString &tail, QJsonObject *refused)
{
    QMSampleAccount *a = server.authorisedAccount(r);
    if (!a) {
        *refused = QMSampleServer::refusal(QStringLiteral("请先登录"));
        return nullptr;
    }
    if (!server.signMatches(r, QMSampleServer::md5(a->uid) + server.signKey() + tail, refused))
        return nullptr;
    if (a->isunion != QLatin1String("1")) {
        *refused = QMSampleServer::refusal(QStringLiteral("您还不是渠道用户"));
        return nullptr;
    }
    return a;
}

// Takes `cents` off the member's earnings; a refusal when the amount is not payable.
std::optional<QJsonObject> spend(QMSampleAccount &a, std::optional<long long> cents)
{
    if (!cents)
        return QMSampleServer::refusal(QStringLiteral("金额不正确"));
    const long long held = QMSampleCentsFromMoney(a.earnings);
    if (*cents > held)
        return QMSampleServer::refusal(QStringLiteral("收益余额不足"));
    a.earnings = QMSampleWalletMoney(held - *cents);
    return std::nullopt;
}

} // namespace

void QMRegisterEarningsRoutes(QMSampleServer &server)
{
    EarningsState &e = EarningsState::of(server);
    // The seeded member's earnings: twelve promotion incomes (two pages).
    if (QMSampleAccount *m = server.accountByName(QStringLiteral("channel1"))) {
        m->earnings = QStringLiteral("320.00");
        // Counting down while prepending leaves i = 1 ("5.00", 星海纪元) at the front and i = 12
        // ("60.00", P200001) at the end. Page 1 therefore shows 5.00 to 50.00 and page 2 shows
        // 55.00 and 60.00.
        for (int i = 12; i >= 1; --i)
            e.add(m->uid, true, QStringLiteral("推广收益"), QStringLiteral("%1.00").arg(i * 5),
                  i % 2 ? QStringLiteral("星海纪元") : QStringLiteral("剑影江湖"));
    }

    // The income ("list") and expense ("spending") records, ten to a page.
    for (const QString &op : {QStringLiteral("list"), QStringLiteral("spending")}) {
        // Each op is captured by value, so each handler keeps its own name. That name is both the
        // sign tail and the choice between incomes and expenses.
        server.addHandler(QStringLiteral("profit"), op, [&server, &e, op](const QMRecordedRequest &r) {
            QJsonObject refused;
            QMSampleAccount *a = member(server, r, op, &refused);
            if (!a)
                return refused;
            const bool income = op == QLatin1String("list");
            QList<const EarningsRecord *> mine;
            for (const EarningsRecord &rec : e.records)
                if (rec.uid == a->uid && rec.income == income)
                    mine.append(&rec);
            const int total = int((mine.size() + kEarningsPageSize - 1) / kEarningsPageSize);
            // A missing, non-numeric or non-positive page becomes 1. A page past the end answers
            // an empty list with status 1 and the real total.
            const int page = qMax(1, r.value(QStringLiteral("page")).toInt());
            QJsonArray items;
            // For page 2 of 12 records, i runs from 10 to qMin(12, 20) = 12, giving two items.
            for (int i = (page - 1) * kEarningsPageSize; i < qMin(int(mine.size()), page * kEarningsPageSize); ++i)
                items.append(QJsonObject{{QStringLiteral("title"), mine[i]->title},
                                         {QStringLiteral("amount"), mine[i]->amount},
                                         {QStringLiteral("dateline"), mine[i]->dateline},
                                         {QStringLiteral("operation"), income ? QStringLiteral("+") : QStringLiteral("-")},
                                         {QStringLiteral("orderid"), mine[i]->orderid}});
            QJsonObject answer = earningsOk();
            answer.insert(QStringLiteral("content"), items);
            answer.insert(QStringLiteral("totalpage"), total);
            return answer;
        });
    }

    server.addHandler(QStringLiteral("profit"), QStringLiteral("detail"), [&server, &e](const QMRecordedRequest &r) {
        const QString orderid = r.value(QStringLiteral("orderid"));
        QJsonObject refused;
        // The order id is part of the signed text, so a sign for one detail does not open another.
        QMSampleAccount *a = member(server, r, QStringLiteral("detail") + orderid, &refused);
        if (!a)
            return refused;
        // Any dtype other than "income" searches the expense records. An order id found only on
        // the other side answers "记录不存在".
        const bool income = r.value(QStringLiteral("dtype")) == QLatin1String("income");
        for (const EarningsRecord &rec : e.records) {
            if (rec.uid == a->uid && rec.orderid == orderid && rec.income == income) {
                QJsonObject answer = earningsOk();
                answer.insert(QStringLiteral("content"), QJsonObject{{QStringLiteral("title"), rec.title},
                                                                     {QStringLiteral("dateline"), rec.dateline},
                                                                     {QStringLiteral("orderid"), rec.orderid},
                                                                     {QStringLiteral("amount"), rec.amount},
                                                                     {QStringLiteral("name"), rec.name}});
                return answer;
            }
        }
        return QMSampleServer::refusal(QStringLiteral("记录不存在"));
    });

    server.addHandler(QStringLiteral("profit"), QStringLiteral("withdrawalsub"),
                      [&server, &e](const QMRecordedRequest &r) {
        QJsonObject refused;
        QMSampleAccount *a = member(server, r, QStringLiteral("withdrawalsub"), &refused);
        if (!a)
            return refused;
        const auto cents = QMSampleWalletCents(r.value(QStringLiteral("money")));
        // The balance is taken before the record is written, so a refused withdrawal leaves
        // neither a balance change nor a record.
        if (const auto refusal = spend(*a, cents))
            return *refusal;
        // The amount is written back through QMSampleWalletMoney from the cents, not as the text
        // that was sent.
        e.add(a->uid, false, QStringLiteral("收益提现"), QMSampleWalletMoney(*cents), a->username);
        return earningsOk(QStringLiteral("提现申请已提交"));
    });

    // Earnings into coins one for one ("currency"), or into a game's vouchers at its rate ("coupon").
    server.addHandler(QStringLiteral("profit"), QStringLiteral("exchange"), [&server, &e](const QMRecordedRequest &r) {
        QJsonObject refused;
        QMSampleAccount *a = member(server, r, QStringLiteral("exchange"), &refused);
        if (!a)
            return refused;
        const QString type = r.value(QStringLiteral("changetype"));
        // The amount is parsed before the type is known. An unknown type is refused for its type
        // whatever its amount is.
        const auto cents = QMSampleWalletCents(r.value(QStringLiteral("money")));
        if (type == QLatin1String("currency")) {
            if (const auto refusal = spend(*a, cents))
                return *refusal;
            // An empty appid credits the cents as coins, one for one with the earnings spent.
            QMSampleWalletCredit(server, *a, QString(), *cents, QStringLiteral("收益兑换"));
            e.add(a->uid, false, QStringLiteral("兑换平台币"), QMSampleWalletMoney(*cents), QStringLiteral("平台币"));
            return earningsOk(QStringLiteral("兑换成功"));
        }
        if (type != QLatin1String("coupon"))
            return QMSampleServer::refusal(QStringLiteral("兑换类型不正确"));
        // Checked here, unlike the currency branch, because the voucher cost is computed from
        // *cents before spend sees anything.
        if (!cents)
            return QMSampleServer::refusal(QStringLiteral("金额不正确"));
        const QString appid = r.value(QStringLiteral("appid"));
        const auto cost = QMSampleWalletVoucherCost(appid, *cents);
        if (!cost)
            return QMSampleServer::refusal(QStringLiteral("游戏不存在"));
        // A cost of zero or less is refused as a bad amount, the same as an unparsable one.
        if (const auto refusal = spend(*a, *cost > 0 ? cost : std::nullopt))
            return *refusal;
        QMSampleWalletCredit(server, *a, appid, *cents, QStringLiteral("收益兑换"));
        // The expense record holds the earnings spent (cost), while the credit above is for the
        // voucher value in cents. The two can differ by the game's rate.
        e.add(a->uid, false, QStringLiteral("兑换代金券"), QMSampleWalletMoney(*cost), appid);
        return earningsOk(QStringLiteral("兑换成功"));
    });
}
