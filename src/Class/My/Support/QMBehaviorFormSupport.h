#pragma once

#include "Class/My/M/Wallet/QMBehaviorExchangeGameTicketModel.h"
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

// What `amountText` costs at `percent`, less the held `balance` when `deduct` is on, as the
// forms show it ("%.2f"): the leading numbers are read in single precision, the product is
// rounded up by 0.004, and an empty amount costs "0.00".
QString payableText(const QString &amountText, const QString &percent, const QString &balance, bool deduct);

// The first problem of the account pair and the amount, as its toast; a null text when none.
QString accountsProblem(const QString &account, const QString &again, const QString &amount);

// Asks the exchange-game list for `screen`: the games go to `onGames`; a failure lays the
// no-network view, whose retry asks again. Both come through `screen`, so nothing reaches a screen
// that has gone.
using QMGamesBlock = std::function<void(const QList<QMBehaviorExchangeGameTicketModel> &games)>;
void loadExchangeGames(QMRootViewController *screen, QMGamesBlock onGames);

// The failure callback of a request that may move money (a payment order, a recharge settled
// with held vouchers, a withdrawal, an exchange): with no answer, or a bad one, the server may
// have done it all the same, so the balances are asked again, and `refreshed` then runs through
// `form` (a form that shows a balance shows the new one; one that shows more asks it, keeping the
// hold it is given in that request). `hold` keeps the action's trigger until they are back, so a
// next tap meets them. The request's caller says the failure itself (QMFeedback::FailureToast,
// or the call's own message).
using QMRefreshedBlock = std::function<void(const QMHold &hold)>;
QMFailureBlock refreshAfterMoneyFailure(const QMHold &hold, QObject *form = nullptr, QMRefreshedBlock refreshed = {});

// What a form says when a tap, before sending, finds the balance it spends moved meanwhile.
inline const QString kBalanceChangedMsg = QStringLiteral("余额已变动,请核对后再试");

// The balances a money action spends, which name its spendings: the earnings (withdrawal and
// exchange), the coins (exchange into vouchers), the held vouchers (a recharge settled with them).
inline const QString kSpendsEarnings = QStringLiteral("earnings");
inline const QString kSpendsCoins = QStringLiteral("coins");
inline const QString kSpendsVouchers = QStringLiteral("vouchers");

// A money action of a form. A request of it that fails may have been carried out by the server all
// the same, at once or later (a server slower than our time-out): the balances are asked again at
// once (refreshAfterMoneyFailure), and the next tap that spends the same balance, on this form or
// a new one, asks them again before it sends. A figure that moved meanwhile is shown with
// kBalanceChangedMsg instead of sending, so a second spending is never made on a figure the
// server has changed since; one that did not move lets the tap send. A new login starts afresh
// (its answer carries the balances).
class MoneyAction
{
public:
    // What the form shows of the balance the action spends.
    using Figure = std::function<QString()>;
    // Puts the session's refreshed balances on the form, and asks for what else the figure needs
    // (the voucher form's held vouchers of its game), calling `shown` once it is on the form.
    using Show = std::function<void(const std::function<void()> &shown)>;
    // Sends the request with the hold of the tap and the failure callback to give it.
    using Send = std::function<void(const QMHold &hold, const QMFailureBlock &failed)>;

    MoneyAction(QObject *form, const QString &spends, Figure figure, Show show);
    // A tap on `trigger`: one at a time (qmOnePress), sent now or after the balances were asked
    // again. `send` may run later, so it captures what it needs by value.
    void press(QObject *trigger, Send send) const;
    // Whether what the server did with the last failed spending of `spends` is still unknown.
    static bool outcomeUnknown(const QString &spends);

private:
    void sendNow(const QMHold &hold, const Send &send) const;
    QPointer<QObject> m_form;
    QString m_spends;
    Figure m_figure;
    Show m_show;
};

// A captioned row of a form grid.
QLabel *addRow(QGridLayout *grid, const QString &caption, QWidget *field);
// A field of the forms (rounded border, 45 high).
QLineEdit *makeField(const QString &placeholder);
// The form's main button in the theme blue.
QPushButton *makeButton(const QString &title);

} // namespace QMBehaviorForm
