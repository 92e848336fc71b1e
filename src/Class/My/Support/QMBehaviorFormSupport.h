#pragma once

#include "Class/My/M/Wallet/QMBehaviorExchangeGameTicketModel.h"
#include "Class/My/Support/QMMoneyOutcomeWatch.h"
#include "Config/FoundationClass/Network/QMHTTPSessionManager.h"
#include "Expand/Category/QMOnePress.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <functional>

class QMRootViewController;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

// What the wallet's forms share: their rows, the account checks and the cost rule.
namespace QMBehaviorForm {

// What `amountText` costs at `percent`, less the held `balance` when `deduct` is on (never below
// zero), as the forms show it: the leading numbers read exactly, the product rounded up by 0.004
// and then to the cent as "%.2f" rounds; an empty amount costs "0.00". Exact, so that it is the
// amount the server's order asks (in single precision it was a cent off above 16384).
QString payableText(const QString &amountText, const QString &percent, const QString &balance, bool deduct);

// The first problem of the account pair and the amount, as its toast; a null text when none.
QString accountsProblem(const QString &account, const QString &again, const QString &amount);

// Asks the exchange-game list for `screen`: the games go to `onGames`; a failure lays the
// no-network view, whose retry asks again. Both come through `screen`, so nothing reaches a screen
// that has gone.
using QMGamesBlock = std::function<void(const QList<QMBehaviorExchangeGameTicketModel> &games)>;
void loadExchangeGames(QMRootViewController *screen, QMGamesBlock onGames);

// The failure callback of a payment order's request: with no answer, or a bad one, the server may
// have made the order all the same, so the balances are asked again. `hold` keeps the action's
// trigger until they are back, so a next tap meets them. The request's caller says the failure
// itself.
QMFailureBlock refreshAfterMoneyFailure(const QMHold &hold);

// Starts the watch of open money outcomes (start-up, before the silent login).
void watchOpenOutcomes();
// Tests shorten the watch and its reads; 0 restores the defaults.
void setOutcomeWatchForTesting(int watchMs, int checkEveryMs);
// Stops the watch and forgets its forms and alerts, as a new run of the client would; what the
// settings hold stays.
void resetOutcomeWatchForTesting();

// What a money action's sender hands to its request: the caller to send it with, whose call tells
// the action however it ends (an answer accepted or refused, one dropped for a login that has
// ended), and the failure callback.
struct MoneyReply
{
    QMCaller caller(QMFeedbacks feedback) const { return QMCaller(feedback).whenSettled(settled); }
    QMFailureBlock failed;
    std::function<void(bool answered)> settled;
};

// A money action of a form: a spending whose request may fail after it reached the server, which
// may then carry it out all the same, at once or later (a server slower than our time-out). Before
// it goes out, the money's list of spendings is read, so that a later read can tell this spending
// from others, and the spending is written down (QMMoneyOutcomeBook), on disk, owned by the
// account: an answer ends the record; a failure after it may have reached the server, or a run
// that ends before the answer, leaves it open for the account and the money until a read of the
// server decides it, and the user is told at each step (QMMoneyOutcomeWatch). While it is open, a
// tap that spends the same money, on this form or another, reads the server first and goes out
// only once the outcome closed as not done; once it is told as done, nothing goes out until the
// user has read that. A request that never reached the server (no connection, a proxy that
// refused it) leaves nothing open, and one the request layer did not send (another user's
// listener) says only the layer's word. A tap whose account leaves the session before its request
// goes sends nothing.
class MoneyAction
{
public:
    // Puts the session's balances on the form, and asks for what else the figure needs (the
    // voucher form's held vouchers of its game), calling `shown` once it is on the form.
    using Show = QMMoneyOutcomeWatch::Show;
    // What a tap spends, read from the form as it stands: the money, the operation and the
    // balance's names, the amount it takes and the balance now.
    using Describe = std::function<QMMoneySpending()>;
    // Sends the request with the hold of the tap and the reply's callbacks. The request's caller
    // says no failure itself: the action does.
    using Send = std::function<void(const QMHold &hold, const MoneyReply &reply)>;

    // `notSent` is the form's own word for a request that never reached the server
    // (QMFeedback::FailureToast or QMFeedback::NoNetworkToast).
    MoneyAction(QObject *form, Describe describe, Show show, QMFeedback notSent = QMFeedback::FailureToast);
    // A tap on `trigger`: one at a time (qmOnePress), sent now or after the server was read.
    // `send` may run later, so it captures what it needs by value.
    void press(QObject *trigger, Send send) const;
    // A tap on `trigger` that spends the money by another road (an order paid at the cashier):
    // `go` runs as a tap's request would be sent, once no outcome of the money is open.
    void whenClear(QObject *trigger, std::function<void(const QMHold &hold)> go) const;
    // Whether the session's account has an outcome of `spends` kept (open, or told and not read).
    static bool outcomeOpen(const QString &spends);

private:
    void afterCheck(QObject *trigger, std::function<void(const QMHold &hold)> go) const;
    void sendNow(const QMHold &hold, const Send &send) const;
    void notRead(const QMError &error) const;
    void readBalance(const QMMoneySpending &spending, std::function<void(const QString &figure)> read) const;
    void sendRecorded(const QMHold &hold, const Send &send, const QString &account,
                      const QMMoneySpending &spending) const;
    QPointer<QObject> m_form;
    Describe m_describe;
    Show m_show;
    QMFeedback m_notSent;
};

// The cents of an amount typed in a form; -1 when it is no amount.
qint64 typedCents(const QString &text);
// What a tap spends: of `spends`, told as `operation` on the balance `moneyName`, which shows
// `balance` now; `amountCents` as typedCents gives it.
// `kind` is the word the server's record of it holds (kKindWithdrawal...).
QMMoneySpending spendingOf(const QString &spends, const QString &operation, const QString &moneyName,
                           qint64 amountCents, const QString &balance, const QString &appid = QString(),
                           const QString &kind = QString());

// A captioned row of a form grid.
QLabel *addRow(QGridLayout *grid, const QString &caption, QWidget *field);
// A field of the forms (rounded border, 45 high).
QLineEdit *makeField(const QString &placeholder);
// The form's main button in the theme blue.
QPushButton *makeButton(const QString &title);

} // namespace QMBehaviorForm
