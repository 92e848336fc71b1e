#pragma once

#include <QHash>
#include <QList>
#include <QSet>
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

// The words the server's records name each kind of spending by, in their titles: an earnings
// withdrawal and an earnings exchange share the earnings' list of spendings, and one of the same
// amount is not the other.
inline const QString kKindWithdrawal = QStringLiteral("提现");
inline const QString kKindIntoCoins = QStringLiteral("兑换平台币");
inline const QString kKindIntoVouchers = QStringLiteral("兑换代金券");
inline const QString kKindSettledWithVouchers = QStringLiteral("抵扣");

// How long an unknown outcome is watched, and how often the server is read meanwhile. Our request
// gives up after 30 seconds, but a server may still hold it: a request that waited in a queue or
// behind a gateway is carried out a minute or so after the client gave up, seldom later, since the
// usual gateways and servers end a request after 60 seconds (nginx, Apache, cloud load balancers).
// Two minutes after the failure cover that with room to spare; a read every ten seconds makes
// twelve in all. The watch is timed on a clock no one sets, and starts again in full in each run.
inline constexpr int kOutcomeWatchMs = 2 * 60 * 1000;
inline constexpr int kOutcomeCheckEveryMs = 10 * 1000;

// What one spending takes, as its form knew it when the request went out.
struct QMMoneySpending
{
    QString spends;    // kSpendsEarnings, kSpendsCoins or kSpendsVouchers
    QString operation; // what the user did, as it is told: "收益提现"
    QString moneyName; // the balance it takes from, as it is told: "收益", "星海纪元代金券"
    QString appid;     // the game whose held vouchers it spends (vouchers only)
    QString kind;      // the word its record's title holds (kKindWithdrawal...); empty: any
    qint64 amountCents = -1; // what it takes from that balance; -1 when the amount is no amount
    qint64 beforeCents = -1; // the balance when it went out; -1 when it was not known
    // The spendings of that money the server listed just before it went out (their ids, newest
    // first); none when they could not be read.
    std::optional<QStringList> listedBefore;
    qint64 sentAt = 0; // ms since the epoch, for the record: it decides nothing
};

// One line of a money's list of spendings, as read.
struct QMSpendingLine
{
    QString id;        // the record's order id, or what tells it apart when it has none
    QString operation; // "-" for money out, "+" for money in
    QString amount;
    QString title{};   // what the record says it is ("收益提现")
};

// What one read of the server, taken at `askedAt` (the book's steady clock), showed; each part
// absent when it failed.
struct QMMoneyRead
{
    qint64 askedAt = 0;
    std::optional<QString> figure; // the balance the spending takes from
    std::optional<QList<QMSpendingLine>> spendings; // the first page of that money's spendings
};

// The record of a spending, written before its request leaves, and kept until what became of it is
// known: an answer (accepted or refused) ends it at once. Without one, the server may have carried
// it out, at once or later: a failure after it may have reached the server opens it, and so does a
// run that ended with it under way (quit, killed, a crash, a power cut), which the next run finds
// as it was written. An open outcome is closed only by a read of the server:
// - done: the money's list of spendings shows a new one of this amount and kind, or (where no list
//   could be read before it went out) the balance, read just before it went out, fell by exactly
//   the amount. A rise is income, never the spending. Told, it stays until the user has read it.
// - not done: a read asked once the watch is over (long after any server would still act on the
//   request) lists no new spending.
// - undecided: a read after the watch shows something else (another spending listed; with no list
//   to tell, any balance but one fallen by the amount): the user is told to check the records,
//   and then decides.
// While no read succeeds it stays open, however long. Kept in the settings under the account and
// the money, with nothing secret: figures, ids, times. The watch is timed on a steady clock that
// no one sets, in memory: it starts when the failure is seen, or when a run first finds the
// outcome open, and runs in full. The wall-clock times stored are for the record and decide
// nothing, so a clock put forward or back, or a corrupt file, closes nothing.
class QMMoneyOutcomeBook
{
public:
    enum class State {
        Sending,   // its request is under way in this run
        Open,      // its answer never came: the server may have carried it out
        Done,      // a read showed it carried out; told until read
        Undecided, // a read after the watch could not tell; told until read
    };
    struct Outcome
    {
        QString id; // tells this spending apart from a later one of the same money
        QMMoneySpending spending;
        qint64 failedAt = 0; // ms since the epoch, for the record; 0 while it is under way
        State state = State::Open;
        // Open because a run ended with its request under way, not because a failure was seen.
        bool interrupted = false;
        qint64 nowCents = -1; // the balance the deciding read showed; -1 when it showed none
    };

    using Clock = std::function<qint64()>;
    // `store` holds the outcomes (the application's settings when null); `steady` is the clock
    // the watch is timed by, in ms (the system's monotonic clock when empty); `wall` the time of
    // day for the record, in ms since the epoch (the system's when empty).
    explicit QMMoneyOutcomeBook(QSettings *store = nullptr, Clock steady = {}, Clock wall = {},
                                int watchMs = kOutcomeWatchMs);

    // How long after the failure a read may still find the server acting on it.
    int watchMs() const { return m_watchMs; }
    void setWatchMs(int watchMs) { m_watchMs = watchMs; }

    // Writes the spending of `account` down before its request leaves, on disk: its id, or none
    // when it could not be written (then the request must not go).
    std::optional<QString> sending(const QString &account, const QMMoneySpending &spending);
    // Its answer came (accepted, or refused), or it never reached the server: nothing is open.
    void settled(const QString &account, const QString &spends, const QString &id);
    // It failed after it may have reached the server: open, watched from now.
    void failed(const QString &account, const QString &spends, const QString &id);
    // Writes a spending of `account` as failed now (sending, then failed).
    void open(const QString &account, const QMMoneySpending &spending);

    std::optional<Outcome> outcome(const QString &account, const QString &spends) const;
    // The moneys of `account` with an outcome kept (under way, open, or told and not yet read).
    QStringList kept(const QString &account) const;
    // Takes a read of the server into account for the outcome `id` (the one open now when
    // empty); the state it leaves (none: closed, not done). A read of another outcome of the
    // money (one that has ended since the read began) decides nothing.
    std::optional<State> read(const QString &account, const QString &spends, const QMMoneyRead &read,
                              const QString &id = QString());
    // The user has read what was told: the outcome is closed.
    void close(const QString &account, const QString &spends);
    // What is left of the watch of an open outcome (0 once it is over, or when there is none).
    qint64 watchLeftMs(const QString &account, const QString &spends) const;

    // The steady clock the watch is timed by, in ms.
    qint64 now() const;
    // The wall clock, in ms since the epoch.
    qint64 wallNow() const;
    // A new run: what this one had under way, and when its watches began, are forgotten (tests).
    void forgetRun();

    // A balance as the server writes it ("120", "-5.50"), in cents; none for anything else
    // (true, "1.2.3", "12元", an empty text).
    static std::optional<qint64> cents(const QString &figure);
    // Cents as the forms show them: "12.50".
    static QString money(qint64 cents);

private:
    QSettings *store() const;
    bool save(const QString &account, const Outcome &outcome);
    void remove(const QString &account, const QString &spends);

    QSettings *m_store;
    Clock m_steady;
    Clock m_wall;
    int m_watchMs;
    // The requests of this run under way, by their ids.
    QSet<QString> m_underWay;
    // When the watch of each open outcome began in this run, on the steady clock, by its id.
    mutable QHash<QString, qint64> m_watchFrom;
};
