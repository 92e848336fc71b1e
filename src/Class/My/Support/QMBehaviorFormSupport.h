#pragma once

#include "Class/My/M/Wallet/QMBehaviorExchangeGameTicketModel.h"
#include "Config/FoundationClass/Network/QMHTTPSessionManager.h"
#include "Expand/Category/QMOnePress.h"

#include <QList>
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

// A captioned row of a form grid.
QLabel *addRow(QGridLayout *grid, const QString &caption, QWidget *field);
// A field of the forms (rounded border, 45 high).
QLineEdit *makeField(const QString &placeholder);
// The form's main button in the theme blue.
QPushButton *makeButton(const QString &title);

} // namespace QMBehaviorForm
