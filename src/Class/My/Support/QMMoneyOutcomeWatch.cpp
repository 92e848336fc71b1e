#include "Class/My/Support/QMMoneyOutcomeWatch.h"

#include "Class/My/APIManager/Channel/QMChannelEarningsAPIManager.h"
#include "Class/My/APIManager/QMBehaviorAPIManager.h"
#include "Class/My/APIManager/QMMyAPIManager.h"
#include "Class/My/M/QMLoignModel.h"
#include "Class/My/M/Wallet/QMBehaviorValueModel.h"
#include "Config/FoundationClass/ProgressHUD/QMProgressHUD.h"
#include "Platform/QMAlertController.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QHash>
#include <algorithm>
#include <memory>

// ---- What is said, one alert at a time ----

namespace {

struct Word
{
    QString key;
    QString text;
    std::function<void()> read;
};

struct NoticeState
{
    QPointer<QMAlertController> shown;
    Word shownWord;
    QList<Word> waiting;
    QStringList history;
};

NoticeState &notices()
{
    static NoticeState state;
    return state;
}

void showNext();

void present(Word word)
{
    NoticeState &n = notices();
    QWidget *window = QMProgressHUD::hostWindow();
    if (!window) {
        // No window yet: it waits for the next word.
        n.waiting.prepend(std::move(word));
        return;
    }
    auto *alert = new QMAlertController(kOutcomeTitle, word.text);
    alert->addAction(kOutcomeReadTitle, QMAlertController::Cancel, [alert] {
        NoticeState &s = notices();
        if (s.shown != alert)
            return;
        const std::function<void()> read = s.shownWord.read;
        s.shown = nullptr;
        s.shownWord = {};
        if (read)
            read();
        showNext();
    });
    n.shown = alert;
    n.history << word.text;
    n.shownWord = std::move(word);
    alert->present(window);
}

void showNext()
{
    NoticeState &n = notices();
    if (n.shown || n.waiting.isEmpty())
        return;
    present(n.waiting.takeFirst());
}

} // namespace

bool QMMoneyNotice::replace(const QString &key, const QString &text, std::function<void()> read)
{
    NoticeState &n = notices();
    if (n.shown && n.shownWord.key == key) {
        n.shownWord.text = text;
        n.shownWord.read = std::move(read);
        n.shown->setMessage(text);
        n.history << text;
        return true;
    }
    for (Word &w : n.waiting) {
        if (w.key == key) {
            w.text = text;
            w.read = std::move(read);
            return true;
        }
    }
    return false;
}

void QMMoneyNotice::tell(const QString &key, const QString &text, std::function<void()> read)
{
    if (replace(key, text, read))
        return;
    notices().waiting.append({key, text, std::move(read)});
    showNext();
}

QMAlertController *QMMoneyNotice::shown()
{
    return notices().shown;
}

QStringList QMMoneyNotice::shownForTesting()
{
    return notices().history;
}

void QMMoneyNotice::resetForTesting()
{
    NoticeState &n = notices();
    if (n.shown)
        n.shown->dismiss();
    n = NoticeState();
}

// ---- The watch ----

namespace {

int g_watchMs = kOutcomeWatchMs;
int g_checkEveryMs = kOutcomeCheckEveryMs;
QPointer<QMMoneyOutcomeWatch> g_watch;

QString sessionUid()
{
    return QMLoignModel::shareQMLogin()->uid();
}

QString noticeKey(const QString &account, const QString &spends)
{
    return account + QLatin1Char('/') + spends;
}

// The text of `format` for outcome `o`: %1 the operation, %2 its amount, %3 the balance it takes
// from, %4 `fourth` (that balance now, or the seconds to wait). One pass: a name holding "%2" stays.
QString said(const QString &format, const QMMoneyOutcomeBook::Outcome &o, const QString &fourth = QString())
{
    const QMMoneySpending &s = o.spending;
    const QString values[] = {
        s.operation.isEmpty() ? QStringLiteral("操作") : s.operation,
        s.amountCents >= 0 ? QMMoneyOutcomeBook::money(s.amountCents) : QStringLiteral("金额未知"),
        s.moneyName,
        fourth,
    };
    QString text;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (c == QLatin1Char('%') && i + 1 < format.size() && format.at(i + 1) >= QLatin1Char('1') &&
            format.at(i + 1) <= QLatin1Char('4')) {
            text += values[format.at(i + 1).unicode() - '1'];
            ++i;
        } else {
            text += c;
        }
    }
    return text;
}

QString figureText(qint64 cents)
{
    return QMMoneyOutcomeBook::money(cents);
}

// What a read of one money's spendings found: the first page, newest first.
using Spendings = std::optional<QList<QMSpendingLine>>;

QList<QMSpendingLine> linesOf(const QList<QMBehaviorValueModel> &records)
{
    QList<QMSpendingLine> lines;
    for (const QMBehaviorValueModel &r : records) {
        // A record without an order id is told apart by what it shows.
        const QString id = !r.orderid.isEmpty() ? r.orderid
                                                : r.title + QLatin1Char('|') + r.amount + QLatin1Char('|') + r.dateline;
        lines.append({id, r.operation, r.amount});
    }
    return lines;
}

// What one look at the server found; each part absent when its read failed.
struct Look
{
    QString account;
    qint64 askedAt = 0;
    std::optional<QString> earnings;
    std::optional<QString> coins;
    QHash<QString, QString> vouchersOfGame;
    QHash<QString, Spendings> spendings;
    QString refused; // the server's reason, when it refused a read of the spendings
};

// The reads of one step of a look, gathered: each read's callbacks hold a copy, and `then` runs
// once the request layer has let the last of them go, however each request ended (a refusal of
// some calls calls neither callback). A step that sent nothing goes on at once.
class Step
{
public:
    explicit Step(std::function<void()> then) : m_then(std::move(then)) {}
    ~Step()
    {
        if (m_then)
            m_then();
    }
    Step(const Step &) = delete;
    Step &operator=(const Step &) = delete;

private:
    std::function<void()> m_then;
};

} // namespace

QMMoneyOutcomeWatch *QMMoneyOutcomeWatch::instance()
{
    if (!g_watch)
        g_watch = new QMMoneyOutcomeWatch;
    return g_watch;
}

QMMoneyOutcomeBook &QMMoneyOutcomeWatch::book()
{
    static QMMoneyOutcomeBook b;
    b.setWatchMs(g_watchMs);
    return b;
}

void QMMoneyOutcomeWatch::start()
{
    instance();
}

QMMoneyOutcomeWatch::QMMoneyOutcomeWatch() : QObject(QCoreApplication::instance())
{
    m_clock.setSingleShot(true);
    m_clock.setTimerType(Qt::PreciseTimer);
    m_checkEveryMs = g_checkEveryMs;
    connect(&m_clock, &QTimer::timeout, this, [this] {
        if (m_reading)
            return;
        m_reading = true;
        readNow(sessionUid(), QMCaller(), [watch = QPointer<QMMoneyOutcomeWatch>(this)] {
            if (watch)
                watch->m_reading = false;
        });
    });
    // Another account, or the same one again: its own outcomes. Queued: a login writes the account
    // first and its other fields after it.
    connect(QMLoignModel::shareQMLogin(), &QMLoignModel::uidChanged, this, &QMMoneyOutcomeWatch::loggedIn,
            Qt::QueuedConnection);
}

void QMMoneyOutcomeWatch::loggedIn()
{
    const QString account = sessionUid();
    m_clock.stop();
    if (account.isEmpty())
        return;
    bool open = false;
    for (const QString &spends : book().kept(account)) {
        const auto o = book().outcome(account, spends);
        if (o && o->state == QMMoneyOutcomeBook::State::Open)
            open = true;
        else
            tell(account, spends);
    }
    if (open)
        readNow(account, QMCaller(), {});
}

void QMMoneyOutcomeWatch::showOn(QObject *form, const QString &spends, const Show &show)
{
    if (!form)
        return;
    m_forms.removeIf([form](const Form &f) { return !f.form || f.form == form; });
    m_forms.append({form, spends, show});
}

void QMMoneyOutcomeWatch::opened(const QString &account, const QMMoneySpending &spending, std::function<void()> read)
{
    book().open(account, spending);
    if (const auto o = book().outcome(account, spending.spends))
        QMMoneyNotice::tell(noticeKey(account, spending.spends), said(kOutcomeUnknownMsg, *o));
    readNow(account, QMCaller(), std::move(read));
}

void QMMoneyOutcomeWatch::readNow(const QString &account, const QMCaller &caller, std::function<void()> done)
{
    QList<QMMoneyOutcomeBook::Outcome> open;
    if (!account.isEmpty() && account == sessionUid()) {
        for (const QString &spends : book().kept(account)) {
            const auto o = book().outcome(account, spends);
            if (o && o->state == QMMoneyOutcomeBook::State::Open)
                open.append(*o);
        }
    }
    if (open.isEmpty()) {
        schedule(account);
        if (done)
            done();
        return;
    }
    auto look = std::make_shared<Look>();
    look->account = account;
    look->askedAt = book().now();
    m_lastAskedAt.insert(account, look->askedAt);
    caller.began();
    const auto decide = [watch = QPointer<QMMoneyOutcomeWatch>(this), look, open, caller, done] {
        caller.ended();
        if (watch) {
            watch->m_refusedRead.insert(look->account, look->refused);
            for (const QMMoneyOutcomeBook::Outcome &o : open) {
                const QString &spends = o.spending.spends;
                QMMoneyRead read;
                read.askedAt = look->askedAt;
                if (spends == kSpendsEarnings)
                    read.figure = look->earnings;
                else if (spends == kSpendsCoins)
                    read.figure = look->coins;
                else if (look->vouchersOfGame.contains(o.spending.appid))
                    read.figure = look->vouchersOfGame.value(o.spending.appid);
                read.spendings = look->spendings.value(spends);
                // As it stands now: another look may have decided it meanwhile.
                const auto was = book().outcome(look->account, spends);
                if (!was)
                    continue;
                const auto after = book().read(look->account, spends, read);
                watch->decided(look->account, *was, after,
                               read.figure ? QMMoneyOutcomeBook::cents(*read.figure).value_or(-1) : -1);
            }
            watch->schedule(look->account);
        }
        if (done)
            done();
    };
    // The balances once the spendings have come: a balance is then never older than the list it
    // is told with.
    const auto readBalances = [look, open, decide] {
        const auto step = std::make_shared<Step>(decide);
        const QMCaller quiet;
        const bool balances = std::any_of(open.cbegin(), open.cend(), [](const QMMoneyOutcomeBook::Outcome &o) {
            return o.spending.spends != kSpendsVouchers;
        });
        if (balances) {
            QMMyAPIManager::userUpdataCompletionHandlerSuccess(
                quiet,
                [step, look] {
                    // The answer has just written the session's figures.
                    const QMLoignModel *session = QMLoignModel::shareQMLogin();
                    look->earnings = session->allEarnings();
                    look->coins = session->money();
                },
                [step](const QMError &) {});
        }
        const bool vouchers = std::any_of(open.cbegin(), open.cend(), [](const QMMoneyOutcomeBook::Outcome &o) {
            return o.spending.spends == kSpendsVouchers;
        });
        if (vouchers) {
            QMBehaviorAPIManager::fetchExchangeGameListWithCompletionHandlerSuccess(
                quiet,
                [step, look](const QList<QMBehaviorExchangeGameTicketModel> &games) {
                    for (const QMBehaviorExchangeGameTicketModel &g : games)
                        look->vouchersOfGame.insert(g.ID, g.daibi);
                },
                [step](const QMError &) {});
        }
    };
    const auto step = std::make_shared<Step>(readBalances);
    for (const QMMoneyOutcomeBook::Outcome &o : open) {
        const QString spends = o.spending.spends;
        if (o.spending.listedBefore)
            readSpendings(spends, QMCaller(), [step, look, spends](const Spendings &lines, const QMError &error) {
                look->spendings.insert(spends, lines);
                if (!lines && error.refused)
                    look->refused = error.message.isEmpty() ? QStringLiteral("未知原因") : error.message;
            });
    }
}

void QMMoneyOutcomeWatch::decided(const QString &account, const QMMoneyOutcomeBook::Outcome &was,
                                  const std::optional<QMMoneyOutcomeBook::State> &after, qint64 figureCents)
{
    const QString &spends = was.spending.spends;
    if (after == was.state)
        return;
    if (after) {
        tell(account, spends);
    } else {
        // Closed as not done: the user was told that it was being checked, and hears what was
        // found (in the alert that still says so, if it is up).
        QMMoneyNotice::tell(noticeKey(account, spends), figureCents >= 0
                                                            ? said(kOutcomeNotDoneMsg, was, figureText(figureCents))
                                                            : said(kOutcomeNotDoneNoFigureMsg, was));
    }
    for (const Form &f : std::as_const(m_forms)) {
        if (f.form && f.spends == spends && f.show)
            f.show([] {});
    }
}

void QMMoneyOutcomeWatch::tell(const QString &account, const QString &spends)
{
    using State = QMMoneyOutcomeBook::State;
    const auto o = book().outcome(account, spends);
    if (!o)
        return;
    const QString key = noticeKey(account, spends);
    const bool figure = o->nowCents >= 0;
    const auto close = [account, spends] { book().close(account, spends); };
    switch (o->state) {
    case State::Done:
        QMMoneyNotice::tell(key, said(figure ? kOutcomeDoneMsg : kOutcomeDoneNoFigureMsg, *o, figureText(o->nowCents)), close);
        break;
    case State::Undecided:
        QMMoneyNotice::tell(key, said(figure ? kOutcomeUndecidedMsg : kOutcomeUndecidedNoFigureMsg, *o, figureText(o->nowCents)),
                            close);
        break;
    case State::Open: {
        // Why it waits: the server refused the check (a login that has ended, say), the watch
        // goes on, or no read could be made.
        const qint64 left = book().watchLeftMs(account, spends);
        const QString refused = m_refusedRead.value(account);
        QMMoneyNotice::tell(key, !refused.isEmpty() ? said(kOutcomeCheckRefusedMsg, *o, refused)
                                 : left > 0        ? said(kOutcomeWaitMsg, *o, QString::number((left + 999) / 1000))
                                                   : said(kOutcomeCannotCheckMsg, *o));
        break;
    }
    }
}

void QMMoneyOutcomeWatch::schedule(const QString &account)
{
    m_checkEveryMs = g_checkEveryMs;
    if (account.isEmpty() || account != sessionUid()) {
        m_clock.stop();
        return;
    }
    qint64 next = -1;
    for (const QString &spends : book().kept(account)) {
        const auto o = book().outcome(account, spends);
        if (!o || o->state != QMMoneyOutcomeBook::State::Open)
            continue;
        const qint64 left = book().watchLeftMs(account, spends);
        qint64 due = -1;
        if (left > 0)
            due = qMin<qint64>(m_checkEveryMs, left + 1);
        else if (m_lastAskedAt.value(account, 0) - o->failedAt < book().watchMs())
            due = 0; // one read asked once the watch is over: it may close the outcome
        if (due >= 0)
            next = next < 0 ? due : qMin(next, due);
    }
    if (next < 0)
        m_clock.stop();
    else
        m_clock.start(int(next));
}

void QMMoneyOutcomeWatch::readSpendings(const QString &spends, const QMCaller &caller, SpendingsRead done)
{
    auto success = [done](int, const QList<QMBehaviorValueModel> &records, int, int) { done(linesOf(records), {}); };
    auto failure = [done](const QMError &error) { done(std::nullopt, error); };
    if (spends == kSpendsEarnings)
        QMChannelEarningsAPIManager::fetchDetailDataWithOP(caller, QStringLiteral("spending"), success, failure);
    else
        QMBehaviorAPIManager::fetchDetailDataWithAC(
            caller, spends == kSpendsCoins ? QStringLiteral("recharge") : QStringLiteral("quanrecharge"),
            QStringLiteral("consume"), success, failure);
}

void QMMoneyOutcomeWatch::setTimesForTesting(int watchMs, int checkEveryMs)
{
    g_watchMs = watchMs > 0 ? watchMs : kOutcomeWatchMs;
    g_checkEveryMs = checkEveryMs > 0 ? checkEveryMs : kOutcomeCheckEveryMs;
    book().setWatchMs(g_watchMs);
}

void QMMoneyOutcomeWatch::resetForTesting()
{
    delete g_watch.data();
    QMMoneyNotice::resetForTesting();
}
