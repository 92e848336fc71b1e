#include "Class/My/Support/QMMoneyOutcomeWatch.h"

#include "Class/My/APIManager/Channel/QMChannelEarningsAPIManager.h"
#include "Class/My/APIManager/QMBehaviorAPIManager.h"
#include "Class/My/APIManager/QMMyAPIManager.h"
#include "Class/My/M/QMLoignModel.h"
#include "Class/My/M/Wallet/QMBehaviorValueModel.h"
#include "Config/FoundationClass/ProgressHUD/QMProgressHUD.h"
#include "Platform/QMAlertController.h"

#include <QCoreApplication>
#include <QHash>
#include <algorithm>
#include <memory>

// ---- What is said, one alert at a time ----

namespace {

struct Word
{
    QString key;
    QMMoneyNotice::Text text;
    std::function<void()> read;
    bool live = false;
};

struct NoticeState
{
    QPointer<QMAlertController> shown;
    Word shownWord;
    QList<Word> waiting;
    QStringList history;
    QPointer<QTimer> ticker;
};

NoticeState &notices()
{
    static NoticeState state;
    return state;
}

void showNext();

// A live word is said anew each second while it is shown.
void tick()
{
    NoticeState &n = notices();
    if (!n.shown || !n.shownWord.live || !n.shownWord.text)
        return;
    const QString text = n.shownWord.text();
    if (text != n.shown->message())
        n.shown->setMessage(text);
}

void keepTicking()
{
    NoticeState &n = notices();
    const bool live = n.shown && n.shownWord.live;
    if (!live) {
        if (n.ticker)
            n.ticker->stop();
        return;
    }
    if (!n.ticker) {
        n.ticker = new QTimer(QCoreApplication::instance());
        n.ticker->setInterval(1000);
        QObject::connect(n.ticker, &QTimer::timeout, n.ticker, &tick);
    }
    if (!n.ticker->isActive())
        n.ticker->start();
}

void present(Word word)
{
    NoticeState &n = notices();
    QWidget *window = QMProgressHUD::hostWindow();
    if (!window) {
        // No window yet: it waits for the next word.
        n.waiting.prepend(std::move(word));
        return;
    }
    const QString text = word.text ? word.text() : QString();
    auto *alert = new QMAlertController(kOutcomeTitle, text);
    alert->addAction(kOutcomeReadTitle, QMAlertController::Cancel, [alert] {
        NoticeState &s = notices();
        if (s.shown != alert)
            return;
        const std::function<void()> read = s.shownWord.read;
        s.shown = nullptr;
        s.shownWord = {};
        keepTicking();
        if (read)
            read();
        showNext();
    });
    n.shown = alert;
    n.history << text;
    n.shownWord = std::move(word);
    alert->present(window);
    keepTicking();
}

void showNext()
{
    NoticeState &n = notices();
    if (n.shown || n.waiting.isEmpty())
        return;
    present(n.waiting.takeFirst());
}

bool replaceWord(const QString &key, QMMoneyNotice::Text text, bool live, std::function<void()> read)
{
    NoticeState &n = notices();
    if (n.shown && n.shownWord.key == key) {
        n.shownWord.text = std::move(text);
        n.shownWord.live = live;
        n.shownWord.read = std::move(read);
        const QString now = n.shownWord.text ? n.shownWord.text() : QString();
        n.shown->setMessage(now);
        n.history << now;
        keepTicking();
        return true;
    }
    for (Word &w : n.waiting) {
        if (w.key == key) {
            w.text = std::move(text);
            w.live = live;
            w.read = std::move(read);
            return true;
        }
    }
    return false;
}

void tellWord(const QString &key, QMMoneyNotice::Text text, bool live, std::function<void()> read)
{
    if (replaceWord(key, text, live, read))
        return;
    notices().waiting.append({key, std::move(text), std::move(read), live});
    showNext();
}

QMMoneyNotice::Text fixed(const QString &text)
{
    return [text] { return text; };
}

} // namespace

bool QMMoneyNotice::replace(const QString &key, const QString &text, std::function<void()> read)
{
    return replaceWord(key, fixed(text), false, std::move(read));
}

void QMMoneyNotice::tell(const QString &key, const QString &text, std::function<void()> read)
{
    tellWord(key, fixed(text), false, std::move(read));
}

void QMMoneyNotice::tellLive(const QString &key, Text text, std::function<void()> read)
{
    tellWord(key, std::move(text), true, std::move(read));
}

void QMMoneyNotice::takeBackAllBut(const QString &keep)
{
    NoticeState &n = notices();
    n.waiting.removeIf([&keep](const Word &w) { return keep.isEmpty() || !w.key.startsWith(keep); });
    if (n.shown && (keep.isEmpty() || !n.shownWord.key.startsWith(keep))) {
        QPointer<QMAlertController> alert = n.shown;
        n.shown = nullptr;
        n.shownWord = {};
        keepTicking();
        alert->dismiss();
    }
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
    delete n.ticker.data();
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
        lines.append({id, r.operation, r.amount, r.title});
    }
    return lines;
}

} // namespace

// One look at the server for the open outcomes of one account: its spendings, then its balances
// (never older than the list they are told with), then what they decide. Every step goes out
// only while that account holds the session, and each waits for the calls of the step before it
// to have ended, however each ended. Ended early (the account left, the application quits), it
// decides nothing, says nothing and sends nothing more.
class QMMoneyLook : public QObject
{
public:
    QMMoneyLook(QMMoneyOutcomeWatch *watch, QString account, QList<QMMoneyOutcomeBook::Outcome> open,
                const QMCaller &caller, std::function<void()> done)
        : QObject(watch), m_watch(watch), m_account(std::move(account)), m_open(std::move(open)), m_caller(caller),
          m_done(std::move(done))
    {
    }

    const QString &account() const { return m_account; }
    bool covers(const QString &spends) const
    {
        return std::any_of(m_open.cbegin(), m_open.cend(),
                           [&spends](const QMMoneyOutcomeBook::Outcome &o) { return o.spending.spends == spends; });
    }

    void start()
    {
        m_askedAt = QMMoneyOutcomeWatch::book().now();
        m_caller.began();
        m_began = true;
        if (!owned()) {
            end();
            return;
        }
        for (const QMMoneyOutcomeBook::Outcome &o : std::as_const(m_open)) {
            const QString spends = o.spending.spends;
            if (!o.spending.listedBefore)
                continue;
            QMMoneyOutcomeWatch::readSpendings(
                spends, stepCaller(), [look = QPointer<QMMoneyLook>(this), spends](const Spendings &lines, const QMError &error) {
                    if (!look)
                        return;
                    look->m_spendings.insert(spends, lines);
                    if (!lines && error.refused)
                        look->m_refused = error.message.isEmpty() ? QStringLiteral("未知原因") : error.message;
                });
        }
        next(&QMMoneyLook::readBalances);
    }

    // Ends the look without deciding: nothing more goes out or is said.
    void end()
    {
        if (m_ended)
            return;
        m_ended = true;
        if (m_began)
            m_caller.ended();
        m_done = {};
        m_watch->lookEnded(this);
        deleteLater();
    }

private:
    using Step = void (QMMoneyLook::*)();

    bool owned() const { return !m_ended && !m_watch->m_quitting && sessionUid() == m_account; }

    // A caller for one call of the step under way: the next step goes once every such call ended.
    QMCaller stepCaller()
    {
        ++m_pending;
        return QMCaller().whenSettled([look = QPointer<QMMoneyLook>(this)](bool) {
            if (look && !look->m_ended && --look->m_pending == 0 && look->m_then)
                (look->*std::exchange(look->m_then, nullptr))();
        });
    }

    // Runs `step` once the calls of this one have ended (at once when it sent none), if the
    // account still holds the session.
    void next(Step step)
    {
        m_then = step;
        if (m_pending == 0)
            (this->*std::exchange(m_then, nullptr))();
    }

    void readBalances()
    {
        if (!owned()) {
            end();
            return;
        }
        const auto spends = [this](bool vouchers) {
            return std::any_of(m_open.cbegin(), m_open.cend(), [vouchers](const QMMoneyOutcomeBook::Outcome &o) {
                return (o.spending.spends == kSpendsVouchers) == vouchers;
            });
        };
        if (spends(false)) {
            QMMyAPIManager::userUpdataCompletionHandlerSuccess(
                stepCaller(),
                [look = QPointer<QMMoneyLook>(this)] {
                    // The answer has just written the session's figures: the request road hands
                    // on an account's answer only while its login holds the session.
                    if (!look || !look->owned())
                        return;
                    const QMLoignModel *session = QMLoignModel::shareQMLogin();
                    look->m_earnings = session->allEarnings();
                    look->m_coins = session->money();
                },
                nullptr);
        }
        if (spends(true)) {
            QMBehaviorAPIManager::fetchExchangeGameListWithCompletionHandlerSuccess(
                stepCaller(),
                [look = QPointer<QMMoneyLook>(this)](const QList<QMBehaviorExchangeGameTicketModel> &games) {
                    if (!look)
                        return;
                    for (const QMBehaviorExchangeGameTicketModel &g : games)
                        look->m_vouchersOfGame.insert(g.ID, g.daibi);
                },
                nullptr);
        }
        next(&QMMoneyLook::decide);
    }

    void decide()
    {
        if (!owned()) {
            end();
            return;
        }
        QMMoneyOutcomeWatch *watch = m_watch;
        watch->m_refusedRead.insert(m_account, m_refused);
        for (const QMMoneyOutcomeBook::Outcome &o : std::as_const(m_open)) {
            const QString &spends = o.spending.spends;
            QMMoneyRead read;
            read.askedAt = m_askedAt;
            if (spends == kSpendsEarnings)
                read.figure = m_earnings;
            else if (spends == kSpendsCoins)
                read.figure = m_coins;
            else if (m_vouchersOfGame.contains(o.spending.appid))
                read.figure = m_vouchersOfGame.value(o.spending.appid);
            read.spendings = m_spendings.value(spends);
            // As it stands now: another look may have decided it meanwhile.
            const auto was = QMMoneyOutcomeWatch::book().outcome(m_account, spends);
            if (!was || was->id != o.id)
                continue;
            const auto after = QMMoneyOutcomeWatch::book().read(m_account, spends, read, o.id);
            watch->decided(m_account, *was, after,
                           read.figure ? QMMoneyOutcomeBook::cents(*read.figure).value_or(-1) : -1);
        }
        // What the read found is on the forms of those moneys, decided or not.
        for (const QMMoneyOutcomeBook::Outcome &o : std::as_const(m_open))
            watch->showOnForms(o.spending.spends);
        std::function<void()> done = std::exchange(m_done, {});
        end();
        if (done)
            done();
    }

    QMMoneyOutcomeWatch *m_watch;
    QString m_account;
    QList<QMMoneyOutcomeBook::Outcome> m_open;
    QMCaller m_caller;
    std::function<void()> m_done;
    qint64 m_askedAt = 0;
    int m_pending = 0;
    Step m_then = nullptr;
    bool m_began = false;
    bool m_ended = false;
    std::optional<QString> m_earnings;
    std::optional<QString> m_coins;
    QHash<QString, QString> m_vouchersOfGame;
    QHash<QString, Spendings> m_spendings;
    QString m_refused; // the server's reason, when it refused a read of the spendings
};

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
        if (!m_timedLook)
            look(sessionUid(), QMCaller(), {}, true);
    });
    // Another account, or the same one again: its own outcomes. Queued: a login writes the account
    // first and its other fields after it.
    connect(QMLoignModel::shareQMLogin(), &QMLoignModel::uidChanged, this, &QMMoneyOutcomeWatch::loggedIn,
            Qt::QueuedConnection);
    // Nothing is asked or decided once the application quits: what is open stays open for the
    // next run.
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, &QMMoneyOutcomeWatch::quitting);
}

void QMMoneyOutcomeWatch::quitting()
{
    m_quitting = true;
    m_clock.stop();
    // A copy: each look leaves the list as it ends.
    for (const QPointer<QMMoneyLook> &l : QList<QPointer<QMMoneyLook>>(m_looks))
        if (l)
            l->end();
}

void QMMoneyOutcomeWatch::loggedIn()
{
    const QString account = sessionUid();
    m_clock.stop();
    // Looks of an account that has left end unsaid, and what was said of its outcomes is taken
    // back: it is told again at its next login. The one logged in has its own.
    for (const QPointer<QMMoneyLook> &l : QList<QPointer<QMMoneyLook>>(m_looks))
        if (l && l->account() != account)
            l->end();
    QMMoneyNotice::takeBackAllBut(account.isEmpty() ? QString() : noticeKey(account, QString()));
    if (account.isEmpty() || m_quitting)
        return;
    bool open = false;
    QStringList interrupted;
    for (const QString &spends : book().kept(account)) {
        const auto o = book().outcome(account, spends);
        if (!o || o->state == QMMoneyOutcomeBook::State::Sending)
            continue;
        if (o->state != QMMoneyOutcomeBook::State::Open) {
            tell(account, spends);
            continue;
        }
        open = true;
        // Never heard of: an earlier run ended with it under way.
        if (o->interrupted)
            interrupted << spends;
    }
    if (open)
        readNow(account, QMCaller(), {});
    for (const QString &spends : std::as_const(interrupted))
        tellOpen(account, spends, Said::Interrupted);
}

void QMMoneyOutcomeWatch::showOn(QObject *form, const QString &spends, const Show &show)
{
    if (!form)
        return;
    m_forms.removeIf([form](const Form &f) { return !f.form || f.form == form; });
    m_forms.append({form, spends, show});
}

void QMMoneyOutcomeWatch::showOnForms(const QString &spends)
{
    for (const Form &f : QList<Form>(m_forms)) {
        if (f.form && f.spends == spends && f.show)
            f.show([] {});
    }
}

void QMMoneyOutcomeWatch::opened(const QString &account, const QString &spends, const QString &id,
                                 std::function<void()> read)
{
    book().failed(account, spends, id);
    // The read first: the alert says it is under way.
    readNow(account, QMCaller(), std::move(read));
    if (account == sessionUid())
        tellOpen(account, spends, Said::Unknown);
}

void QMMoneyOutcomeWatch::look(const QString &account, const QMCaller &caller, std::function<void()> done, bool timed)
{
    QList<QMMoneyOutcomeBook::Outcome> open;
    if (!m_quitting && !account.isEmpty() && account == sessionUid()) {
        for (const QString &spends : book().kept(account)) {
            const auto o = book().outcome(account, spends);
            if (o && o->state == QMMoneyOutcomeBook::State::Open) {
                open.append(*o);
                if (book().watchLeftMs(account, spends) == 0)
                    m_askedAfterWatch.insert(o->id);
            }
        }
    }
    if (open.isEmpty()) {
        schedule(account);
        if (done)
            done();
        return;
    }
    auto *l = new QMMoneyLook(this, account, open, caller, std::move(done));
    m_looks.append(l);
    if (timed)
        m_timedLook = l; // the next read is scheduled as it ends
    l->start();
}

void QMMoneyOutcomeWatch::readNow(const QString &account, const QMCaller &caller, std::function<void()> done)
{
    look(account, caller, std::move(done));
}

void QMMoneyOutcomeWatch::lookEnded(QMMoneyLook *ended)
{
    m_looks.removeIf([ended](const QPointer<QMMoneyLook> &l) { return !l || l == ended; });
    if (m_timedLook == ended)
        m_timedLook = nullptr;
    schedule(ended->account());
}

bool QMMoneyOutcomeWatch::reading(const QString &account) const
{
    if (account != sessionUid() || m_quitting)
        return false;
    if (m_clock.isActive())
        return true;
    return std::any_of(m_looks.cbegin(), m_looks.cend(),
                       [&account](const QPointer<QMMoneyLook> &l) { return l && l->account() == account; });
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
}

QString QMMoneyOutcomeWatch::openText(const QString &account, const QString &spends, Said saying) const
{
    using State = QMMoneyOutcomeBook::State;
    const auto o = book().outcome(account, spends);
    if (!o)
        return QString();
    if (o->state == State::Sending)
        return said(kOutcomeSendingMsg, *o);
    // Why it waits: the server refused the check (a login that has ended, say), the watch goes
    // on, or no read is being made.
    const QString refused = m_refusedRead.value(account);
    if (!refused.isEmpty())
        return said(kOutcomeCheckRefusedMsg, *o, refused);
    const qint64 left = book().watchLeftMs(account, spends);
    if (saying == Said::Wait && left > 0)
        return said(kOutcomeWaitMsg, *o, QString::number((left + 999) / 1000));
    if (saying != Said::Wait && reading(account))
        return said(saying == Said::Interrupted ? kOutcomeInterruptedMsg : kOutcomeUnknownMsg, *o);
    return said(kOutcomeCannotCheckMsg, *o);
}

void QMMoneyOutcomeWatch::tellOpen(const QString &account, const QString &spends, Said saying)
{
    const QString key = noticeKey(account, spends);
    const QPointer<QMMoneyOutcomeWatch> watch(this);
    // Said anew while it shows: once told, the last text stands.
    auto last = std::make_shared<QString>(openText(account, spends, saying));
    QMMoneyNotice::tellLive(key, [watch, account, spends, saying, last] {
        if (watch) {
            const auto o = book().outcome(account, spends);
            if (o && (o->state == QMMoneyOutcomeBook::State::Open || o->state == QMMoneyOutcomeBook::State::Sending))
                *last = watch->openText(account, spends, saying);
        }
        return *last;
    });
}

void QMMoneyOutcomeWatch::tell(const QString &account, const QString &spends)
{
    using State = QMMoneyOutcomeBook::State;
    const auto o = book().outcome(account, spends);
    if (!o || account != sessionUid())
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
    case State::Sending:
    case State::Open:
        tellOpen(account, spends, Said::Wait);
        break;
    }
}

void QMMoneyOutcomeWatch::schedule(const QString &account)
{
    m_checkEveryMs = g_checkEveryMs;
    // The watch of the account logged in is its own: a look of one that has left touches it not.
    if (account.isEmpty() || account != sessionUid() || m_quitting)
        return;
    if (m_timedLook)
        return; // it schedules as it ends
    qint64 next = -1;
    for (const QString &spends : book().kept(account)) {
        const auto o = book().outcome(account, spends);
        if (!o || o->state != QMMoneyOutcomeBook::State::Open)
            continue;
        const qint64 left = book().watchLeftMs(account, spends);
        qint64 due = -1;
        if (left > 0)
            due = qMin<qint64>(m_checkEveryMs, left + 1);
        else if (!m_askedAfterWatch.contains(o->id))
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
    if (g_watch)
        g_watch->quitting();
    delete g_watch.data();
    book().forgetRun();
    QMMoneyNotice::resetForTesting();
}
