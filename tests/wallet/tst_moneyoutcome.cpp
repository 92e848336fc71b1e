#include "QMTestSupport.h"

#include "Class/My/Support/QMMoneyOutcome.h"

#include <QSettings>
#include <QTemporaryDir>

#include <QDateTime>

#include <chrono>
#include <climits>

Q_DECLARE_METATYPE(QMMoneySpending)
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(std::optional<QList<QMSpendingLine>>)
Q_DECLARE_METATYPE(std::optional<QMMoneyOutcomeBook::State>)
Q_DECLARE_METATYPE(std::optional<qint64>)

namespace {
constexpr qint64 kStart = 1'700'000'000'000LL; // when the tables' spendings go out
constexpr int kWatch = 120'000;
const QString kAccount = QStringLiteral("1001");

// A coin exchange of 8.00 from 112.00, the list of spendings read before it went out.
QMMoneySpending coinExchange(std::optional<QStringList> listed = QStringList{"R100", "R099"})
{
    QMMoneySpending s;
    s.spends = kSpendsCoins;
    s.operation = "平台币兑换代金券";
    s.moneyName = "平台币";
    s.kind = kKindIntoVouchers;
    s.amountCents = 800;
    s.beforeCents = 11200;
    s.listedBefore = std::move(listed);
    s.sentAt = kStart;
    return s;
}

QList<QMSpendingLine> lines(std::initializer_list<QMSpendingLine> l)
{
    return QList<QMSpendingLine>(l);
}
} // namespace

// The piece that holds a money outcome: open until a read of the server decides it, by the
// evidence the read shows, never by the clock alone.
class MoneyOutcomeBookTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<QSettings> store;
    qint64 now = kStart; // the steady clock the watch is timed by
    qint64 wall = kStart; // the time of day, which anyone may set
    std::unique_ptr<QMMoneyOutcomeBook> book;

    // A read taken `afterMs` after the failure.
    QMMoneyRead readAt(qint64 afterMs, std::optional<QString> figure, std::optional<QList<QMSpendingLine>> spendings)
    {
        return QMMoneyRead{kStart + 30'000 + afterMs, std::move(figure), std::move(spendings)};
    }

private slots:
    void init()
    {
        dir = std::make_unique<QTemporaryDir>();
        store = std::make_unique<QSettings>(dir->filePath("outcomes.ini"), QSettings::IniFormat);
        now = kStart + 30'000; // the request failed after its 30 s
        wall = now;
        book = std::make_unique<QMMoneyOutcomeBook>(store.get(), [this] { return now; }, [this] { return wall; }, kWatch);
    }

    void decidedByWhatTheReadShows_data()
    {
        using State = QMMoneyOutcomeBook::State;
        QTest::addColumn<QMMoneySpending>("spending");
        QTest::addColumn<qint64>("afterMs"); // when the read was asked, after the failure
        QTest::addColumn<std::optional<QString>>("figure");
        QTest::addColumn<std::optional<QList<QMSpendingLine>>>("spendings");
        QTest::addColumn<std::optional<State>>("state"); // none: closed as not done
        QTest::addColumn<qint64>("nowCents");
        const auto listed = [](std::initializer_list<QMSpendingLine> l) {
            return std::optional<QList<QMSpendingLine>>(lines(l));
        };
        const std::optional<QList<QMSpendingLine>> unread;
        const auto ours = QMSpendingLine{"R101", "-", "8.00", "兑换代金券"};
        const auto old = QMSpendingLine{"R100", "-", "5.00", "兑换代金券"};
        // A spending of the same money and amount, of another kind (spent in a game).
        const auto otherKind = QMSpendingLine{"R101", "-", "8.00", "游戏内消费"};
        const std::optional<State> open = State::Open;

        QTest::newRow("listed as a new spending of its amount") << coinExchange() << 5'000LL
            << std::optional<QString>("104.00") << listed({ours, old}) << std::optional(State::Done) << 10400LL;
        QTest::newRow("listed, while income raised the balance") << coinExchange() << 5'000LL
            << std::optional<QString>("150.00") << listed({ours, old}) << std::optional(State::Done) << 15000LL;
        QTest::newRow("listed, balance unreadable") << coinExchange() << 5'000LL << std::optional<QString>("true")
            << listed({ours, old}) << std::optional(State::Done) << -1LL;
        QTest::newRow("listed within a cent of the preview") << coinExchange() << 5'000LL
            << std::optional<QString>("103.99") << listed({{"R101", "-", "8.01"}, old}) << std::optional(State::Done)
            << 10399LL;
        QTest::newRow("no list, the balance fell by the amount") << coinExchange(std::nullopt) << 5'000LL
            << std::optional<QString>("104") << unread << std::optional(State::Done) << 10400LL;
        QTest::newRow("its amount listed by a record that names no kind") << coinExchange() << 5'000LL
            << std::optional<QString>("104.00") << listed({{"R101", "-", "8.00"}, old}) << std::optional(State::Done)
            << 10400LL;

        // An amount that is not known is matched by no listed spending.
        QMMoneySpending noAmount = coinExchange();
        noAmount.amountCents = -1;
        QTest::newRow("no amount, a spending listed") << noAmount << 5'000LL << std::optional<QString>("104.00")
            << listed({ours, old}) << open << -1LL;
        QTest::newRow("no amount, a spending listed after the watch") << noAmount << kWatch + 0LL
            << std::optional<QString>("104.00") << listed({ours, old}) << std::optional(State::Undecided) << 10400LL;

        // Not evidence: the outcome stays open.
        // The list was read before it went out: the balance alone decides nothing.
        QTest::newRow("list unreadable now, the balance fell by the amount") << coinExchange() << 5'000LL
            << std::optional<QString>("104.00") << unread << open << -1LL;
        QTest::newRow("list unreadable now, the balance unchanged after the watch") << coinExchange()
            << kWatch + 0LL << std::optional<QString>("112.00") << unread << open << -1LL;
        // The same amount, of another kind, is not this spending.
        QTest::newRow("another kind of the same amount listed") << coinExchange() << 5'000LL
            << std::optional<QString>("104.00") << listed({otherKind, old}) << open << -1LL;
        QTest::newRow("income: a rise, nothing listed") << coinExchange() << 5'000LL
            << std::optional<QString>("120.00") << listed({old}) << open << -1LL;
        QTest::newRow("no list, a rise") << coinExchange(std::nullopt) << 5'000LL << std::optional<QString>("120.00")
            << unread << open << -1LL;
        QTest::newRow("no list, another fall") << coinExchange(std::nullopt) << 5'000LL
            << std::optional<QString>("100.00") << unread << open << -1LL;
        QTest::newRow("a balance of true") << coinExchange(std::nullopt) << 5'000LL << std::optional<QString>("true")
            << unread << open << -1LL;
        QTest::newRow("nothing read, long after the watch") << coinExchange() << 10LL * kWatch
            << std::optional<QString>() << unread << open << -1LL;
        QTest::newRow("an income line listed") << coinExchange() << 5'000LL << std::optional<QString>("120.00")
            << listed({{"R101", "+", "8.00"}, old}) << open << -1LL;
        QTest::newRow("nothing new, before the watch is over") << coinExchange() << kWatch - 1LL
            << std::optional<QString>("112.00") << listed({old}) << open << -1LL;
        QTest::newRow("the list known but unread now, a rise after the watch") << coinExchange() << 2LL * kWatch
            << std::optional<QString>("120.00") << unread << open << -1LL;

        // A read asked once the watch is over that shows none closes it.
        QTest::newRow("nothing new listed after the watch") << coinExchange() << kWatch + 0LL
            << std::optional<QString>("112.00") << listed({old}) << std::optional<State>() << -1LL;
        QTest::newRow("income and nothing listed after the watch") << coinExchange() << kWatch + 0LL
            << std::optional<QString>("150.00") << listed({old}) << std::optional<State>() << -1LL;
        // Without a list nothing proves it was not done (it may credit its own account).
        QTest::newRow("no list, the balance unchanged after the watch") << coinExchange(std::nullopt)
            << kWatch + 0LL << std::optional<QString>("112.00") << unread << std::optional(State::Undecided)
            << 11200LL;
        QTest::newRow("an empty list before and after") << coinExchange(QStringList()) << kWatch + 0LL
            << std::optional<QString>("112.00") << listed({}) << std::optional<State>() << -1LL;

        // After the watch, what cannot be told apart is left to the user, told.
        QTest::newRow("another kind of the same amount listed after the watch") << coinExchange() << kWatch + 0LL
            << std::optional<QString>("104.00") << listed({otherKind, old}) << std::optional(State::Undecided)
            << 10400LL;
        QTest::newRow("another spending listed after the watch") << coinExchange() << kWatch + 0LL
            << std::optional<QString>("102.00") << listed({{"R101", "-", "10.00"}, old})
            << std::optional(State::Undecided) << 10200LL;
        QTest::newRow("nothing listed but the balance fell by the amount") << coinExchange() << kWatch + 0LL
            << std::optional<QString>("104.00") << listed({old}) << std::optional(State::Undecided) << 10400LL;
        QTest::newRow("no list, a rise after the watch") << coinExchange(std::nullopt) << kWatch + 0LL
            << std::optional<QString>("150.00") << unread << std::optional(State::Undecided) << 15000LL;
    }
    void decidedByWhatTheReadShows()
    {
        using State = QMMoneyOutcomeBook::State;
        QFETCH(QMMoneySpending, spending);
        QFETCH(qint64, afterMs);
        QFETCH(std::optional<QString>, figure);
        QFETCH(std::optional<QList<QMSpendingLine>>, spendings);
        QFETCH(std::optional<State>, state);
        QFETCH(qint64, nowCents);
        book->open(kAccount, spending);
        now += afterMs;
        QCOMPARE(book->read(kAccount, kSpendsCoins, readAt(afterMs, figure, spendings)), state);
        const auto kept = book->outcome(kAccount, kSpendsCoins);
        QCOMPARE(kept.has_value(), state.has_value());
        if (kept) {
            QCOMPARE(kept->state, *state);
            if (*state != State::Open)
                QCOMPARE(kept->nowCents, nowCents);
        }
    }

    // A spending that credits the account it spends from (held vouchers paying a recharge into the
    // payer's own account) moves no balance: the list tells it.
    void aSpendingThatMovesNoBalance()
    {
        QMMoneySpending s = coinExchange();
        s.spends = kSpendsVouchers;
        s.appid = "101";
        book->open(kAccount, s);
        QCOMPARE(book->read(kAccount, kSpendsVouchers, readAt(1'000, "112.00", lines({{"R100", "-", "5.00"}}))),
                 QMMoneyOutcomeBook::State::Open);
        QCOMPARE(book->read(kAccount, kSpendsVouchers,
                            readAt(2'000, "112.00", lines({{"R102", "-", "8.00"}, {"R100", "-", "5.00"}}))),
                 QMMoneyOutcomeBook::State::Done);
    }

    // Told, it stays until the user has read it, whatever later reads show; then it is gone.
    void toldUntilRead()
    {
        book->open(kAccount, coinExchange());
        QCOMPARE(book->read(kAccount, kSpendsCoins, readAt(0, "104.00", lines({{"R101", "-", "8.00"}}))),
                 QMMoneyOutcomeBook::State::Done);
        now += 10LL * kWatch;
        QCOMPARE(book->read(kAccount, kSpendsCoins, readAt(10LL * kWatch, "112.00", lines({}))),
                 QMMoneyOutcomeBook::State::Done);
        QCOMPARE(book->watchLeftMs(kAccount, kSpendsCoins), 0);
        book->close(kAccount, kSpendsCoins);
        QVERIFY(!book->outcome(kAccount, kSpendsCoins));
        QVERIFY(book->kept(kAccount).isEmpty());
    }

    // Kept per account and money, in the store, as a new run reads it: the watch starts again in
    // full, however much later the new run comes.
    void keptPerAccountAcrossRuns()
    {
        book->open(kAccount, coinExchange());
        QMMoneySpending earnings = coinExchange(QStringList{"P1"});
        earnings.spends = kSpendsEarnings;
        book->open("2002", earnings);
        store->sync();
        QSettings again(store->fileName(), QSettings::IniFormat);
        now += 10LL * kWatch;
        QMMoneyOutcomeBook next(&again, [this] { return now; }, [this] { return wall; }, kWatch);
        QCOMPARE(next.kept(kAccount), QStringList{kSpendsCoins});
        QCOMPARE(next.kept("2002"), QStringList{kSpendsEarnings});
        const auto o = next.outcome(kAccount, kSpendsCoins);
        QVERIFY(o);
        QCOMPARE(o->spending.operation, QString("平台币兑换代金券"));
        QCOMPARE(o->spending.kind, kKindIntoVouchers);
        QCOMPARE(o->spending.amountCents, 800);
        QCOMPARE(o->spending.beforeCents, 11200);
        QCOMPARE(o->spending.listedBefore, std::optional<QStringList>(QStringList{"R100", "R099"}));
        QCOMPARE(o->failedAt, wall);
        QVERIFY(!o->interrupted);
        QCOMPARE(next.watchLeftMs(kAccount, kSpendsCoins), kWatch);
        QVERIFY(!next.outcome("3003", kSpendsCoins));
    }

    // The record is written before the request leaves. Its answer ends it; a failure after it may
    // have reached the server opens it; a run that ended with it under way leaves it for the next,
    // which finds it open, not known, and watches it in full.
    void writtenBeforeItLeaves_data()
    {
        using State = QMMoneyOutcomeBook::State;
        QTest::addColumn<QString>("then");
        QTest::addColumn<std::optional<State>>("state"); // in this run
        QTest::addColumn<std::optional<State>>("nextRun");
        QTest::addColumn<bool>("interrupted"); // as the next run finds it
        QTest::newRow("under way") << "nothing" << std::optional(State::Sending) << std::optional(State::Open) << true;
        QTest::newRow("answered") << "answer" << std::optional<State>() << std::optional<State>() << false;
        QTest::newRow("failed") << "failure" << std::optional(State::Open) << std::optional(State::Open) << false;
        QTest::newRow("answered after a later spending was written") << "later" << std::optional(State::Sending)
                                                                      << std::optional(State::Open) << true;
    }
    void writtenBeforeItLeaves()
    {
        using State = QMMoneyOutcomeBook::State;
        QFETCH(QString, then);
        QFETCH(std::optional<State>, state);
        QFETCH(std::optional<State>, nextRun);
        QFETCH(bool, interrupted);
        const std::optional<QString> id = book->sending(kAccount, coinExchange());
        QVERIFY(id);
        // On disk before it goes: another reader of the file sees it.
        QCOMPARE(QSettings(store->fileName(), QSettings::IniFormat)
                     .value("MoneyOutcomes/" + kAccount + "/" + kSpendsCoins + "/state")
                     .toString(),
                 QString("sending"));
        QCOMPARE(book->watchLeftMs(kAccount, kSpendsCoins), 0);
        if (then == "answer") {
            book->settled(kAccount, kSpendsCoins, *id);
        } else if (then == "failure") {
            now += 1'000;
            book->failed(kAccount, kSpendsCoins, *id);
            QCOMPARE(book->watchLeftMs(kAccount, kSpendsCoins), kWatch);
        } else if (then == "later") {
            // The answer of an earlier spending ends nothing of the one written since.
            book->settled(kAccount, kSpendsCoins, *id);
            QVERIFY(book->sending(kAccount, coinExchange()));
            book->settled(kAccount, kSpendsCoins, *id);
        }
        const auto o = book->outcome(kAccount, kSpendsCoins);
        QCOMPARE(o ? std::optional(o->state) : std::nullopt, state);

        book->forgetRun();
        now += 3'600'000;
        const auto found = book->outcome(kAccount, kSpendsCoins);
        QCOMPARE(found ? std::optional(found->state) : std::nullopt, nextRun);
        if (found) {
            QCOMPARE(found->interrupted, interrupted);
            QCOMPARE(book->watchLeftMs(kAccount, kSpendsCoins), kWatch);
            // It is decided as any open outcome is.
            QCOMPARE(book->read(kAccount, kSpendsCoins,
                                QMMoneyRead{now, "104.00", lines({{"R101", "-", "8.00"}, {"R100", "-", "5.00"}})}),
                     std::optional(State::Done));
        }
    }

    // One record per account and money: a spending never goes over another's, whatever state
    // that one is in.
    void oneRecordPerMoney()
    {
        const std::optional<QString> first = book->sending(kAccount, coinExchange());
        QVERIFY(first);
        QVERIFY(!book->sending(kAccount, coinExchange()));
        book->failed(kAccount, kSpendsCoins, *first);
        QVERIFY(!book->sending(kAccount, coinExchange()));
        QCOMPARE(book->outcome(kAccount, kSpendsCoins)->id, *first);
        // Another money, or another account, has its own.
        QMMoneySpending earnings = coinExchange();
        earnings.spends = kSpendsEarnings;
        QVERIFY(book->sending(kAccount, earnings));
        QVERIFY(book->sending("2002", coinExchange()));
    }

    // Without a clock of its own the book times the watch on the system's steady clock, which no
    // one sets, and the record's times on the time of day.
    void systemClocks()
    {
        QMMoneyOutcomeBook b(store.get());
        const auto steady = [] {
            return std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::steady_clock::now().time_since_epoch())
                .count();
        };
        const qint64 before = steady();
        const qint64 now = b.now();
        QVERIFY(now >= before && now <= steady());
        const qint64 wallBefore = QDateTime::currentMSecsSinceEpoch();
        const qint64 wall = b.wallNow();
        QVERIFY(wall >= wallBefore && wall <= QDateTime::currentMSecsSinceEpoch());
    }

    // A record that cannot be written first keeps its request from leaving.
    void notWrittenNotSent()
    {
        // A folder where the file should be: nothing can be written there.
        QSettings unwritable(dir->path(), QSettings::IniFormat);
        QMMoneyOutcomeBook b(&unwritable, [this] { return now; }, [this] { return wall; }, kWatch);
        QVERIFY(!b.sending(kAccount, coinExchange()));
        QVERIFY(!b.outcome(kAccount, kSpendsCoins));
    }

    // A read taken for an outcome that has ended since decides nothing of the one after it.
    void aReadOfAnEarlierOutcome()
    {
        const std::optional<QString> first = book->sending(kAccount, coinExchange());
        QVERIFY(first);
        book->failed(kAccount, kSpendsCoins, *first);
        book->close(kAccount, kSpendsCoins);
        book->open(kAccount, coinExchange());
        now += kWatch;
        QCOMPARE(book->read(kAccount, kSpendsCoins, QMMoneyRead{now, "112.00", lines({})}, *first),
                 std::optional(QMMoneyOutcomeBook::State::Open));
        QVERIFY(book->outcome(kAccount, kSpendsCoins));
    }

    void corruptStoredValues_data()
    {
        using State = QMMoneyOutcomeBook::State;
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<std::optional<State>>("state"); // what a read long after decides
        // Times are for the record: whatever they hold, the watch runs in full.
        QTest::newRow("failed at the smallest time") << "failedAt" << QString::number(LLONG_MIN) << std::optional(State::Done);
        QTest::newRow("failed at the largest time") << "failedAt" << QString::number(LLONG_MAX) << std::optional(State::Done);
        QTest::newRow("failed at no time") << "failedAt" << "abc" << std::optional(State::Done);
        QTest::newRow("failed at a time past 64 bits") << "failedAt" << "99999999999999999999999"
                                                       << std::optional(State::Done);
        QTest::newRow("sent at the smallest time") << "sentAt" << QString::number(LLONG_MIN) << std::optional(State::Done);
        // A figure that is no figure proves nothing: no listed spending is taken for it.
        QTest::newRow("an amount of text") << "amount" << "abc" << std::optional(State::Undecided);
        QTest::newRow("an amount past any balance") << "amount" << QString::number(LLONG_MAX)
                                                    << std::optional(State::Undecided);
        QTest::newRow("a balance of true") << "before" << "true" << std::optional(State::Done);
        // No list before: the balance, which fell by the amount, decides.
        QTest::newRow("a list of too many") << "listed" << QString("a,").repeated(500) << std::optional(State::Done);
        QTest::newRow("a state of nonsense") << "state" << "whatever" << std::optional(State::Done);
        QTest::newRow("the kind of another spending") << "kind" << kKindWithdrawal << std::optional(State::Undecided);
        QTest::newRow("no id (an older run's)") << "id" << "" << std::optional(State::Done);
    }
    // Whatever the file holds, the watch ends within its length, no arithmetic overflows (the
    // sanitizers watch), and a figure that is no figure proves nothing.
    void corruptStoredValues()
    {
        using State = QMMoneyOutcomeBook::State;
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(std::optional<State>, state);
        book->open(kAccount, coinExchange());
        store->setValue("MoneyOutcomes/" + kAccount + "/" + kSpendsCoins + "/" + key, value);
        const auto o = book->outcome(kAccount, kSpendsCoins);
        QVERIFY(o);
        QCOMPARE(o->state, State::Open);
        QVERIFY(o->failedAt >= 0 && o->spending.sentAt >= 0);
        QCOMPARE(book->watchLeftMs(kAccount, kSpendsCoins), kWatch);
        // A read far in the future, which lists this spending above those listed before.
        now = LLONG_MAX / 2;
        QCOMPARE(book->read(kAccount, kSpendsCoins,
                            QMMoneyRead{now, "104.00", lines({{"R101", "-", "8.00", "兑换代金券"}, {"R100", "-", "5.00"}})}),
                 state);
    }

    void clockStepped_data()
    {
        QTest::addColumn<qint64>("step");
        QTest::newRow("put forward an hour") << 3'600'000LL;
        QTest::newRow("put back an hour") << -3'600'000LL;
        QTest::newRow("put forward a year") << 365LL * 24 * 3'600'000;
    }
    // The time of day stepped (an NTP step after a resume, a hand): the watch runs on its own
    // clock. Five seconds after the failure a read that shows nothing new closes nothing; once
    // the watch is over, it does.
    void clockStepped()
    {
        QFETCH(qint64, step);
        book->open(kAccount, coinExchange());
        wall += step;
        now += 5'000;
        QCOMPARE(book->watchLeftMs(kAccount, kSpendsCoins), kWatch - 5'000);
        QCOMPARE(book->read(kAccount, kSpendsCoins, QMMoneyRead{now, "112.00", lines({{"R100", "-", "5.00"}})}),
                 std::optional(QMMoneyOutcomeBook::State::Open));
        now += kWatch;
        QCOMPARE(book->watchLeftMs(kAccount, kSpendsCoins), 0);
        QCOMPARE(book->read(kAccount, kSpendsCoins, QMMoneyRead{now, "112.00", lines({{"R100", "-", "5.00"}})}),
                 std::optional<QMMoneyOutcomeBook::State>());
    }

    void figures_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<qint64>>("cents");
        QTest::newRow("whole") << "120" << std::optional<qint64>(12000);
        QTest::newRow("cents") << " 12.5 " << std::optional<qint64>(1250);
        QTest::newRow("negative") << "-5.05" << std::optional<qint64>(-505);
        QTest::newRow("true") << "true" << std::optional<qint64>();
        QTest::newRow("three decimals") << "1.234" << std::optional<qint64>();
        QTest::newRow("with a unit") << "12元" << std::optional<qint64>();
        QTest::newRow("empty") << "" << std::optional<qint64>();
        QTest::newRow("past any balance") << "99999999999999999" << std::optional<qint64>();
    }
    void figures()
    {
        QFETCH(QString, text);
        QFETCH(std::optional<qint64>, cents);
        QCOMPARE(QMMoneyOutcomeBook::cents(text), cents);
        if (cents)
            QCOMPARE(QMMoneyOutcomeBook::cents(QMMoneyOutcomeBook::money(*cents)), cents);
    }
};

QM_TEST(MoneyOutcomeBookTest)
#include "tst_moneyoutcome.moc"
