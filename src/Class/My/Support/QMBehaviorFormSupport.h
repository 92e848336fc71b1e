#pragma once

#include "QMBehaviorExchangeGameTicketModel.h"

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

// A captioned row of a form grid.
QLabel *addRow(QGridLayout *grid, const QString &caption, QWidget *field);
// A field of the forms (rounded border, 45 high).
QLineEdit *makeField(const QString &placeholder);
// The form's main button in the theme blue.
QPushButton *makeButton(const QString &title);

} // namespace QMBehaviorForm
