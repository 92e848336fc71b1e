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
#include "Platform/QMLog.h"
#include "Platform/QMTheme.h"
#include "Platform/QMUserDefaults.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkReply>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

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
        [screen, onGames](const QMError &error) {
            // Dropped for a login that has ended: nothing to say.
            if (error.code == QMHTTPSessionManager::kLoginChangedError)
                return;
            screen->setAgainBtnClickBlock([screen, onGames] { loadExchangeGames(screen, onGames); });
            screen->noNetworkWarnView();
        });
}

namespace {
// A call the request layer did not send at all (the endpoint's listener is another user's): it
// said why itself, and the server saw nothing.
bool withheld(const QMError &error)
{
    return error.code == QMHTTPSessionManager::kCredentialsWithheldError;
}
} // namespace

QMFailureBlock refreshAfterMoneyFailure(const QMHold &hold)
{
    return [hold](const QMError &error) {
        if (withheld(error))
            return;
        // The failure was said already: a refresh that fails too says nothing more.
        QMMyAPIManager::userUpdataCompletionHandlerSuccess(QMCaller(QMFeedback::RefusalToast), [hold] {}, nullptr);
    };
}

namespace {

QString uid()
{
    return QMLoignModel::shareQMLogin()->uid();
}

// Whether a failed request may have reached the server: not when it never got a connection, or a
// proxy refused it (the server never saw it).
bool mayHaveReachedServer(const QMError &error)
{
    switch (error.code) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyAuthenticationRequiredError:
        return false;
    default:
        return error.httpStatus != 407;
    }
}

} // namespace

void watchOpenOutcomes()
{
    QMMoneyOutcomeWatch::start();
}

void setOutcomeWatchForTesting(int watchMs, int checkEveryMs)
{
    QMMoneyOutcomeWatch::setTimesForTesting(watchMs, checkEveryMs);
}

void resetOutcomeWatchForTesting()
{
    QMMoneyOutcomeWatch::resetForTesting();
}

qint64 typedCents(const QString &text)
{
    const std::optional<qint64> c = QMMoneyOutcomeBook::cents(text);
    return c && *c >= 0 ? *c : -1;
}

QMMoneySpending spendingOf(const QString &spends, const QString &operation, const QString &moneyName,
                           qint64 amountCents, const QString &balance, const QString &appid)
{
    QMMoneySpending s;
    s.spends = spends;
    s.operation = operation;
    s.moneyName = moneyName;
    s.appid = appid;
    s.amountCents = amountCents;
    s.beforeCents = QMMoneyOutcomeBook::cents(balance).value_or(-1);
    return s;
}

MoneyAction::MoneyAction(QObject *form, Describe describe, Show show, QMFeedback notSent)
    : m_form(form), m_describe(std::move(describe)), m_show(std::move(show)), m_notSent(notSent)
{
}

bool MoneyAction::outcomeOpen(const QString &spends)
{
    return QMMoneyOutcomeWatch::book().outcome(uid(), spends).has_value();
}

void MoneyAction::press(QObject *trigger, Send send) const
{
    const MoneyAction self = *this;
    afterCheck(trigger, [self, send](const QMHold &hold) { self.sendNow(hold, send); });
}

void MoneyAction::whenClear(QObject *trigger, std::function<void(const QMHold &hold)> go) const
{
    afterCheck(trigger, std::move(go));
}

void MoneyAction::afterCheck(QObject *trigger, std::function<void(const QMHold &hold)> go) const
{
    qmOnePress(trigger, [&](const QMHold &hold) {
        const QString spends = m_describe().spends;
        QMMoneyOutcomeWatch *watch = QMMoneyOutcomeWatch::instance();
        watch->showOn(m_form, spends, m_show);
        const QString account = uid();
        const auto outcome = QMMoneyOutcomeWatch::book().outcome(account, spends);
        if (!outcome) {
            go(hold);
            return;
        }
        if (outcome->state != QMMoneyOutcomeBook::State::Open) {
            // Told, and not read yet: it is said again, and nothing goes out.
            watch->tell(account, spends);
            return;
        }
        // Open: the server is read first, and decides what this tap does.
        const MoneyAction self = *this;
        watch->readNow(account, QMCaller(m_form.data(), QMFeedback::BlockingSpinner),
                       [self, hold, go, account, spends, watch = QPointer<QMMoneyOutcomeWatch>(watch)] {
                           if (!self.m_form)
                               return;
                           const auto now = QMMoneyOutcomeWatch::book().outcome(account, spends);
                           if (!now) {
                               // Closed as not done: this tap goes on.
                               go(hold);
                               return;
                           }
                           // Open still: why it waits, and the figures the read found. Decided:
                           // told, and shown on the forms, as the read decided it.
                           if (now->state != QMMoneyOutcomeBook::State::Open)
                               return;
                           if (watch)
                               watch->tell(account, spends);
                           if (self.m_show)
                               self.m_show([hold] {});
                       });
    });
}

void MoneyAction::sendNow(const QMHold &hold, const Send &send) const
{
    const QString account = uid();
    const QMMoneySpending spending = m_describe();
    const MoneyAction self = *this;
    // The spendings listed before this one goes out: what tells it apart from them later.
    QMMoneyOutcomeWatch::readSpendings(
        spending.spends, QMCaller(m_form.data(), QMFeedback::BlockingSpinner),
        [self, hold, send, account, described = spending](const std::optional<QList<QMSpendingLine>> &lines,
                                                          const QMError &error) {
            if (!lines && !error.refused) {
                // Not read, so nothing is sent: the layer said why it sent nothing, or the login
                // that asked has ended; otherwise the network failed, in the form's own words.
                if (error.code != QMHTTPSessionManager::kCredentialsWithheldError &&
                    error.code != QMHTTPSessionManager::kLoginChangedError)
                    QMCaller(self.m_notSent).failed();
                return;
            }
            QMMoneySpending spending = described;
            if (lines) {
                QStringList ids;
                for (const QMSpendingLine &line : *lines)
                    ids << line.id;
                spending.listedBefore = ids;
            }
            spending.sentAt = QMMoneyOutcomeWatch::book().now();
            send(hold, [self, hold, account, spending](const QMError &failure) {
                if (failure.code == QMHTTPSessionManager::kCredentialsWithheldError)
                    return;
                if (!mayHaveReachedServer(failure)) {
                    QMCaller(self.m_notSent).failed();
                    return;
                }
                // The form shows what the first read found, keeping the trigger until it is on it
                // (a read that decided the outcome has shown it on the forms already).
                QMMoneyOutcomeWatch::instance()->opened(account, spending, [self, hold, account, spends = spending.spends] {
                    const auto now = QMMoneyOutcomeWatch::book().outcome(account, spends);
                    if (now && now->state == QMMoneyOutcomeBook::State::Open && self.m_form && self.m_show)
                        self.m_show([hold] {});
                });
            });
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
