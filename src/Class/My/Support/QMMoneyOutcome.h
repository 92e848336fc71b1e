#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QSettings;

// The balances a money action spends, which name its spendings: the earnings (withdrawal and
// exchange), the coins (exchange into vouchers), the held vouchers (a recharge settled with them).
inline const QString kSpendsEarnings = QStringLiteral("earnings");
inline const QString kSpendsCoins = QStringLiteral("coins");
inline const QString kSpendsVouchers = QStringLiteral("vouchers");

// How long an unknown outcome is watched, and how often the server is read meanwhile. Our request
// gives up after 30 seconds, but a server may still hold it: a request that waited in a queue or
// behind a gateway is carried out a minute or so after the client gave up, seldom later, since the
// usual gateways and servers end a request after 60 seconds (nginx, Apache, cloud load balancers).
// Two minutes after the failure cover that with room to spare; a read every ten seconds makes
// twelve in all.
inline constexpr int kOutcomeWatchMs = 2 * 60 * 1000;
inline constexpr int kOutcomeCheckEveryMs = 10 * 1000;

// What one spending takes, as its form knew it when the request went out.
struct QMMoneySpending
{
    QString spends;    // kSpendsEarnings, kSpendsCoins or kSpendsVouchers
    QString operation; // what the user did, as it is told: "收益提现"
    QString moneyName; // the balance it takes from, as it is told: "收益", "星海纪元代金券"
    QString appid;     // the game whose held vouchers it spends (vouchers only)
    qint64 amountCents = -1; // what it takes from that balance; -1 when the amount is no amount
    qint64 beforeCents = -1; // the balance when it went out; -1 when it was not known
    // The spendings of that money the server listed just before it went out (their ids, newest
    // first); none when they could not be read.
    std::optional<QStringList> listedBefore;
    qint64 sentAt = 0; // ms since the epoch
};

// One line of a money's list of spendings, as read.
struct QMSpendingLine
{
    QString id;        // the record's order id, or what tells it apart when it has none
    QString operation; // "-" for money out, "+" for money in
    QString amount;
};

// What one read of the server, taken at `askedAt`, showed; each part absent when it failed.
struct QMMoneyRead
{
    qint64 askedAt = 0;
    std::optional<QString> figure; // the balance the spending takes from
    std::optional<QList<QMSpendingLine>> spendings; // the first page of that money's spendings
};

// A spending whose answer never came: the server may have carried it out, at once or later. It is
// open until a read of the server says what became of it, and closed only by such evidence:
// - done: the money's list of spendings shows a new one of this amount, or (where the list cannot
//   tell) the balance fell by exactly the amount. A rise is income, never the spending. Told, it
//   stays until the user has read it.
// - not done: a read asked once the watch is over (long after any server would still act on the
//   request) shows none: no new spending listed, or (without the list) the balance unchanged.
// - undecided: a read after the watch shows something else (another spending listed, a balance
//   moved by another amount, with no list to tell): the user is told to check the records, and
//   then decides.
// While no read succeeds it stays open, however long. Kept in the settings under the account and
// the money, with nothing secret: figures, ids, times. Every stored value is checked when read, so
// a corrupt file gives a watch that ends within its length and figures that prove nothing.
class QMMoneyOutcomeBook
{
public:
    enum class State { Open, Done, Undecided };
    struct Outcome
    {
        QMMoneySpending spending;
        qint64 failedAt = 0; // ms since the epoch; never later than now
        State state = State::Open;
        qint64 nowCents = -1; // the balance the deciding read showed; -1 when it showed none
    };

    using Clock = std::function<qint64()>;
    // `store` holds the outcomes (the application's settings when null); `clock` is the wall
    // clock in ms since the epoch (the system's when empty).
    explicit QMMoneyOutcomeBook(QSettings *store = nullptr, Clock clock = {}, int watchMs = kOutcomeWatchMs);

    // How long after the failure a read may still find the server acting on it.
    int watchMs() const { return m_watchMs; }
    void setWatchMs(int watchMs) { m_watchMs = watchMs; }

    // The spending of `account` failed now, after it may have reached the server.
    void open(const QString &account, const QMMoneySpending &spending);
    std::optional<Outcome> outcome(const QString &account, const QString &spends) const;
    // The moneys of `account` with an outcome kept (open, or told and not yet read).
    QStringList kept(const QString &account) const;
    // Takes a read of the server into account; the state it leaves (none: closed, not done).
    std::optional<State> read(const QString &account, const QString &spends, const QMMoneyRead &read);
    // The user has read what was told: the outcome is closed.
    void close(const QString &account, const QString &spends);
    // What is left of the watch of an open outcome (0 once it is over, or when there is none).
    qint64 watchLeftMs(const QString &account, const QString &spends) const;

    // The wall clock the book reads, in ms since the epoch.
    qint64 now() const;

    // A balance as the server writes it ("120", "-5.50"), in cents; none for anything else
    // (true, "1.2.3", "12元", an empty text).
    static std::optional<qint64> cents(const QString &figure);
    // Cents as the forms show them: "12.50".
    static QString money(qint64 cents);

private:
    QSettings *store() const;
    void save(const QString &account, const Outcome &outcome);

    QSettings *m_store;
    Clock m_clock;
    int m_watchMs;
};
