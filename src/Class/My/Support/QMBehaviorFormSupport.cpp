#include "Class/My/Support/QMBehaviorFormSupport.h"

#include "Class/My/Support/QMAccountFormStyle.h"
#include "Class/My/APIManager/QMBehaviorAPIManager.h"
#include "Class/My/APIManager/QMMyAPIManager.h"
#include "Class/My/M/QMLoignModel.h"
#include "Config/FoundationClass/Base/QMRootViewController.h"
#include "Config/FoundationClass/ProgressHUD/QMProgressHUD.h"
#include "Config/QMConst.h"
#include "Platform/QMFont.h"
#include "Expand/Category/QMStringExtension.h"
#include "Platform/QMTheme.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <algorithm>

namespace QMBehaviorForm {

QString payableText(const QString &amountText, const QString &percent, const QString &balance, bool deduct)
{
    if (amountText.isEmpty())
        return QStringLiteral("0.00");
    const float amount = float(floatValue(amountText));
    const float base = deduct ? std::max(0.0f, amount - float(floatValue(balance))) : amount;
    float cost = float(floatValue(percent)) * base;
    cost = float(double(cost) + 0.004);
    return QString::asprintf("%.2f", double(cost));
}

QString accountsProblem(const QString &account, const QString &again, const QString &amount)
{
    if (isEmpty(account) || isEmpty(again))
        return QStringLiteral("账号不能为空");
    if (account != again)
        return QStringLiteral("两次输入的账号不一致,请重试");
    if (isEmpty(amount))
        return QStringLiteral("请输入金额");
    return QString();
}

void loadExchangeGames(QMRootViewController *screen, QMGamesBlock onGames)
{
    QMBehaviorAPIManager::fetchExchangeGameListWithCompletionHandlerSuccess(
        {screen, QMFeedback::Spinner | QMFeedback::RefusalToast}, onGames,
        [screen, onGames](const QMError &) {
            screen->setAgainBtnClickBlock([screen, onGames] { loadExchangeGames(screen, onGames); });
            screen->noNetworkWarnView();
        });
}

QMFailureBlock refreshAfterMoneyFailure(const QMHold &hold, QObject *form, QMRefreshedBlock refreshed)
{
    return [hold, form = QPointer<QObject>(form), hadForm = form != nullptr, refreshed](const QMError &) {
        // A form closed meanwhile is shown nothing; the session still gets the new figures.
        const bool formGone = hadForm && !form;
        // The failure was said already: a refresh that fails too says nothing more.
        QMMyAPIManager::userUpdataCompletionHandlerSuccess(
            form ? QMCaller(form.data(), QMFeedback::RefusalToast) : QMCaller(QMFeedback::RefusalToast),
            [hold, refreshed = formGone ? nullptr : refreshed] {
                if (refreshed)
                    refreshed(hold);
            },
            nullptr);
    };
}

namespace {
// The balances whose last spending failed without a known outcome. A new login (or logout) sets
// the session's uid, and its answer carries the balances: what was unknown is known again.
QSet<QString> &unknownSpendings()
{
    static QSet<QString> unknown;
    static const QMetaObject::Connection watch =
        QObject::connect(QMLoignModel::shareQMLogin(), &QMLoignModel::uidChanged, [] { unknown.clear(); });
    Q_UNUSED(watch)
    return unknown;
}
} // namespace

MoneyAction::MoneyAction(QObject *form, const QString &spends, Figure figure, Show show)
    : m_form(form), m_spends(spends), m_figure(std::move(figure)), m_show(std::move(show))
{
}

bool MoneyAction::outcomeUnknown(const QString &spends)
{
    return unknownSpendings().contains(spends);
}

void MoneyAction::press(QObject *trigger, Send send) const
{
    qmOnePress(trigger, [&](const QMHold &hold) {
        if (!outcomeUnknown(m_spends)) {
            sendNow(hold, send);
            return;
        }
        // The balances first, through the form: what the server did meanwhile shows before any
        // second spending goes out.
        const MoneyAction self = *this;
        const QString shownBefore = m_figure();
        QMMyAPIManager::userUpdataCompletionHandlerSuccess(
            QMCaller(m_form.data(), QMFeedback::BlockingSpinner | QMFeedback::RefusalToast | QMFeedback::FailureToast),
            [self, hold, send, shownBefore] {
                self.m_show([self, hold, send, shownBefore] {
                    if (self.m_figure() == shownBefore) {
                        self.sendNow(hold, send);
                        return;
                    }
                    unknownSpendings().remove(self.m_spends);
                    QMProgressHUD::showMsgWithoutView(kBalanceChangedMsg);
                });
            },
            nullptr);
    });
}

void MoneyAction::sendNow(const QMHold &hold, const Send &send) const
{
    unknownSpendings().remove(m_spends);
    // The figure the refresh shows may have moved for another reason (a figure already stale at
    // the tap): what the server did stays unknown until the next tap has asked again.
    const Show show = m_show;
    const QMFailureBlock refresh = refreshAfterMoneyFailure(hold, m_form.data(), [show](const QMHold &hold) {
        show([hold] {});
    });
    const QString spends = m_spends;
    send(hold, [spends, refresh](const QMError &error) {
        unknownSpendings().insert(spends);
        refresh(error);
    });
}

QLabel *addRow(QGridLayout *grid, const QString &caption, QWidget *field)
{
    const int row = grid->rowCount();
    auto *label = new QLabel(caption);
    label->setFont(QMFont::systemFontOfSize(15));
    grid->addWidget(label, row, 0);
    grid->addWidget(field, row, 1);
    return label;
}

QLineEdit *makeField(const QString &placeholder)
{
    auto *field = new QLineEdit;
    field->setPlaceholderText(placeholder);
    field->setFont(QMFont::systemFontOfSize(15));
    QMAccountForm::styleField(field);
    field->setFixedHeight(QMAccountForm::kFieldHeight);
    return field;
}

QPushButton *makeButton(const QString &title)
{
    auto *button = new QPushButton(title);
    QMAccountForm::styleFilledButton(button, QMTheme::blue());
    button->setFixedHeight(45);
    return button;
}

} // namespace QMBehaviorForm
