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

// The failure callback of a payment order's request: with no answer, or a bad one, the server may
// have made the order all the same, so the balances are asked again. `hold` keeps the action's
// trigger until they are back, so a next tap meets them. The request's caller says the failure
// itself.
QMFailureBlock refreshAfterMoneyFailure(const QMHold &hold);

// What the money forms say of a spending whose answer was lost or came too late: whether the
// server carried it out is not known.
inline const QString kOutcomeUnknownMsg = QStringLiteral("网络异常,无法确认本次操作是否已完成,正在核对余额");
// Once a balance asked later moved from the figure before that spending (%1: the figure now).
inline const QString kMayHaveBeenDoneMsg = QStringLiteral("上一笔操作可能已完成,余额已变为%1,请核对后再操作");
// A tap that would spend the same money while it is not known (%1: the seconds left at most).
inline const QString kOutcomeOpenMsg = QStringLiteral("上一笔操作的结果尚未确认,为免重复扣款,请%1秒后再试");

// The balances a money action spends, which name its spendings: the earnings (withdrawal and
// exchange), the coins (exchange into vouchers), the held vouchers (a recharge settled with them).
inline const QString kSpendsEarnings = QStringLiteral("earnings");
inline const QString kSpendsCoins = QStringLiteral("coins");
inline const QString kSpendsVouchers = QStringLiteral("vouchers");

// How long an unknown outcome is watched, and how often the balances are asked meanwhile. Our
// request gives up after 30 seconds, but a server may still hold it: a request that waited in a
// queue or behind a gateway is carried out a minute or so after the client gave up, seldom later,
// since the usual gateways and servers end a request after 60 seconds (nginx, Apache, cloud load
// balancers). Two minutes after the failure cover that with room to spare; ten seconds between
// asks make twelve light reads in all.
inline constexpr int kOutcomeWatchMs = 2 * 60 * 1000;
inline constexpr int kOutcomeCheckEveryMs = 10 * 1000;
// Watches the open outcomes of whichever account logs in, from now on. Start-up calls it before
// the silent login, so that what an earlier run left open is watched and told.
void watchOpenOutcomes();
// Tests shorten both; 0 restores the default.
void setOutcomeWatchForTesting(int watchMs, int checkEveryMs);
// Stops the watch and forgets the forms it shows moves on, as a new run of the client would; what
// the settings hold stays.
void resetOutcomeWatchForTesting();

// A money action of a form. A request of it that fails may have been carried out by the server
// all the same, at once or later (a server slower than our time-out). Its outcome stays open, for
// the account, in the settings: the figure the spending started from and when it failed. The
// balances are asked at once and then every few seconds; as soon as any answer shows the figure
// moved, the user is told that it may have been carried out, and the next tap on that money says
// it again and sends nothing. While it is open, a tap that spends the same money, on this form or
// another, asks the balances and says why it waits instead of sending; once the watch is over
// without a move, a tap sends. A request that never reached the server (no connection, a proxy
// that refused it) leaves nothing open, and one the request layer did not send (another user's
// listener) says only the layer's word.
class MoneyAction
{
public:
    // Puts the session's balances on the form, and asks for what else the figure needs (the
    // voucher form's held vouchers of its game), calling `shown` once it is on the form.
    using Show = std::function<void(const std::function<void()> &shown)>;
    // Sends the request with the hold of the tap and the failure callback to give it. The request's
    // caller says no failure itself: the action does.
    using Send = std::function<void(const QMHold &hold, const QMFailureBlock &failed)>;

    // `notSent` is the form's own word for a request that never reached the server
    // (QMFeedback::FailureToast or QMFeedback::NoNetworkToast).
    MoneyAction(QObject *form, const QString &spends, Show show, QMFeedback notSent = QMFeedback::FailureToast);
    // A tap on `trigger`: one at a time (qmOnePress), sent now or after the balances were asked
    // again. `send` may run later, so it captures what it needs by value.
    void press(QObject *trigger, Send send) const;
    // Whether what the server did with the last failed spending of `spends` of the account is
    // still to be told.
    static bool outcomeOpen(const QString &spends);

private:
    void sendNow(const QMHold &hold, const Send &send) const;
    QPointer<QObject> m_form;
    QString m_spends;
    Show m_show;
    QMFeedback m_notSent;
};

// A captioned row of a form grid.
QLabel *addRow(QGridLayout *grid, const QString &caption, QWidget *field);
// A field of the forms (rounded border, 45 high).
QLineEdit *makeField(const QString &placeholder);
// The form's main button in the theme blue.
QPushButton *makeButton(const QString &title);

} // namespace QMBehaviorForm
