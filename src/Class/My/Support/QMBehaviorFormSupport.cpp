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
        [screen, onGames](const QMError &) {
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

int g_watchMs = kOutcomeWatchMs;
int g_checkEveryMs = kOutcomeCheckEveryMs;

// One spending whose outcome is open, as the settings keep it under the account and the money it
// spends: nothing secret, only figures and a time.
struct Outcome
{
    QString before;  // the session's figure when the request went out
    qint64 since = 0; // when it failed, in ms since the epoch
    QString movedTo; // the figure a later answer showed instead; null until one did
};

const QString kOutcomesGroup = QStringLiteral("MoneyOutcomes");
const QStringList &allSpends()
{
    static const QStringList spends{kSpendsEarnings, kSpendsCoins, kSpendsVouchers};
    return spends;
}

QString outcomeKey(const QString &uid, const QString &spends)
{
    return kOutcomesGroup + QLatin1Char('/') + QString::fromLatin1(QUrl::toPercentEncoding(uid)) + QLatin1Char('/') +
           spends;
}

void saveOutcomes()
{
    QString error;
    if (!QMUserDefaults::synchronize(&error))
        QMWarn(QStringLiteral("settings not saved: %1").arg(error));
}

std::optional<Outcome> loadOutcome(const QString &uid, const QString &spends)
{
    if (uid.isEmpty())
        return std::nullopt;
    const QSettings *defaults = QMUserDefaults::standard();
    const QString key = outcomeKey(uid, spends);
    if (!defaults->contains(key + QStringLiteral("/since")))
        return std::nullopt;
    return Outcome{defaults->value(key + QStringLiteral("/before")).toString(),
                   defaults->value(key + QStringLiteral("/since")).toLongLong(),
                   defaults->value(key + QStringLiteral("/movedTo")).toString()};
}

void storeOutcome(const QString &uid, const QString &spends, const Outcome &outcome)
{
    QSettings *defaults = QMUserDefaults::standard();
    const QString key = outcomeKey(uid, spends);
    defaults->setValue(key + QStringLiteral("/before"), outcome.before);
    defaults->setValue(key + QStringLiteral("/since"), outcome.since);
    if (outcome.movedTo.isNull())
        defaults->remove(key + QStringLiteral("/movedTo"));
    else
        defaults->setValue(key + QStringLiteral("/movedTo"), outcome.movedTo);
    saveOutcomes();
}

void dropOutcome(const QString &uid, const QString &spends)
{
    QMUserDefaults::standard()->remove(outcomeKey(uid, spends));
    saveOutcomes();
}

// What is left of an outcome's watch. A clock put back before its start starts it again from now,
// so it ends within one watch whatever the clock did.
qint64 msLeft(const QString &uid, const QString &spends, Outcome &outcome)
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (outcome.since > now) {
        outcome.since = now;
        storeOutcome(uid, spends, outcome);
    }
    return g_watchMs - (now - outcome.since);
}

QString uid()
{
    return QMLoignModel::shareQMLogin()->uid();
}

// The session's figure of the money `spends` names, as the balance refresh writes it.
QString sessionFigure(const QString &spends)
{
    const QMLoignModel *session = QMLoignModel::shareQMLogin();
    if (spends == kSpendsEarnings)
        return session->allEarnings();
    if (spends == kSpendsCoins)
        return session->money();
    return session->ticket();
}

bool readable(const QString &figure)
{
    return !figure.trimmed().isEmpty();
}

// Two spellings of one amount ("270", "270.00") are the same figure.
bool sameFigure(const QString &a, const QString &b)
{
    bool aIsNumber = false;
    bool bIsNumber = false;
    const double x = a.trimmed().toDouble(&aIsNumber);
    const double y = b.trimmed().toDouble(&bIsNumber);
    if (aIsNumber && bIsNumber)
        return std::abs(x - y) < 0.005;
    return a.trimmed() == b.trimmed();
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

// Watches the open outcomes of the account logged in: asks the balances every few seconds while
// one is open, and compares every balance the session gets (from any refresh, or a login) with
// the figures before them. Made on first use, as a child of the application.
class OutcomeWatch : public QObject
{
public:
    static OutcomeWatch *instance()
    {
        static QPointer<OutcomeWatch> watch;
        if (!watch)
            watch = new OutcomeWatch;
        return watch;
    }

    // The forms that show a move of `spends`, as long as they live.
    void showMovesOn(QObject *form, const QString &spends, const MoneyAction::Show &show)
    {
        if (!form)
            return;
        m_forms.removeIf([form](const Form &f) { return !f.form || f.form == form; });
        m_forms.append({form, spends, show});
    }

    // Asks the balances now, quietly, and goes on asking while an outcome is open.
    void check()
    {
        const QString account = uid();
        if (!hasOpen(account)) {
            m_clock.stop();
            return;
        }
        if (!m_clock.isActive())
            m_clock.start(g_checkEveryMs);
        if (m_asking)
            return;
        m_asking = true;
        // Asked again once this request has ended, however it ended: a refusal calls neither
        // callback, and the request layer drops both once it has answered.
        const std::shared_ptr<void> asking(nullptr, [watch = QPointer<OutcomeWatch>(this)](void *) {
            if (watch)
                watch->m_asking = false;
        });
        QMMyAPIManager::userUpdataCompletionHandlerSuccess(
            QMCaller(this), [this, account, asking] { settle(account); }, [asking](const QMError &) {});
    }

    // Goes on asking while an outcome is open, the first time after the usual pause.
    void watch()
    {
        if (!m_clock.isActive())
            m_clock.start(g_checkEveryMs);
    }

    // Compares the session's figures with the open outcomes of `account`, when that is the
    // account of the session: a figure that moved is told at once and shown on the forms of that
    // money; an outcome whose watch is over goes.
    void settle(const QString &account)
    {
        if (account.isEmpty() || account != uid())
            return;
        for (const QString &s : allSpends()) {
            std::optional<Outcome> outcome = loadOutcome(account, s);
            if (!outcome)
                continue;
            if (msLeft(account, s, *outcome) <= 0) {
                dropOutcome(account, s);
                continue;
            }
            const QString figure = sessionFigure(s);
            if (!outcome->movedTo.isNull() || !readable(figure) || !readable(outcome->before) ||
                sameFigure(figure, outcome->before))
                continue;
            outcome->movedTo = figure;
            storeOutcome(account, s, *outcome);
            QMCaller::notice(kMayHaveBeenDoneMsg.arg(figure));
            for (const Form &f : std::as_const(m_forms)) {
                if (f.form && f.spends == s && f.show)
                    f.show([] {});
            }
        }
        if (!hasOpen(account))
            m_clock.stop();
    }

    void setClock(int checkEveryMs)
    {
        if (m_clock.isActive())
            m_clock.start(checkEveryMs);
    }

    void forget()
    {
        m_clock.stop();
        m_forms.clear();
    }

private:
    OutcomeWatch() : QObject(QCoreApplication::instance())
    {
        connect(&m_clock, &QTimer::timeout, this, &OutcomeWatch::check);
        QMLoignModel *session = QMLoignModel::shareQMLogin();
        // Another account, or the same one again: its own outcomes, checked at once. Queued: a
        // login writes the account first and its balances after it.
        connect(session, &QMLoignModel::uidChanged, this, &OutcomeWatch::check, Qt::QueuedConnection);
        // Every balance the session gets is compared, whoever asked it.
        for (auto changed : {&QMLoignModel::moneyChanged, &QMLoignModel::ticketChanged,
                             &QMLoignModel::allEarningsChanged})
            connect(session, changed, this, [this] { settle(uid()); }, Qt::QueuedConnection);
    }

    // Whether an outcome of `account` waits for a move (a moved one waits only for the next tap).
    bool hasOpen(const QString &account)
    {
        for (const QString &s : allSpends()) {
            std::optional<Outcome> outcome = loadOutcome(account, s);
            if (outcome && outcome->movedTo.isNull() && msLeft(account, s, *outcome) > 0)
                return true;
        }
        return false;
    }

    struct Form
    {
        QPointer<QObject> form;
        QString spends;
        MoneyAction::Show show;
    };
    QList<Form> m_forms;
    QTimer m_clock;
    bool m_asking = false;
};

// Why a tap on money whose outcome is open sent nothing: how long it waits yet; once the watch is
// over, the form's own word for a request that could not be made.
void sayNotSent(const QString &account, const QString &spends, QMFeedback notSent)
{
    std::optional<Outcome> now = loadOutcome(account, spends);
    if (now && msLeft(account, spends, *now) > 0)
        QMCaller::notice(kOutcomeOpenMsg.arg((msLeft(account, spends, *now) + 999) / 1000));
    else
        QMCaller(notSent).failed();
}

} // namespace

void watchOpenOutcomes()
{
    OutcomeWatch::instance();
}

void setOutcomeWatchForTesting(int watchMs, int checkEveryMs)
{
    g_watchMs = watchMs > 0 ? watchMs : kOutcomeWatchMs;
    g_checkEveryMs = checkEveryMs > 0 ? checkEveryMs : kOutcomeCheckEveryMs;
    OutcomeWatch::instance()->setClock(g_checkEveryMs);
}

void resetOutcomeWatchForTesting()
{
    OutcomeWatch::instance()->forget();
}

MoneyAction::MoneyAction(QObject *form, const QString &spends, Show show, QMFeedback notSent)
    : m_form(form), m_spends(spends), m_show(std::move(show)), m_notSent(notSent)
{
}

bool MoneyAction::outcomeOpen(const QString &spends)
{
    std::optional<Outcome> outcome = loadOutcome(uid(), spends);
    return outcome && msLeft(uid(), spends, *outcome) > 0;
}

void MoneyAction::press(QObject *trigger, Send send) const
{
    qmOnePress(trigger, [&](const QMHold &hold) {
        OutcomeWatch *watch = OutcomeWatch::instance();
        watch->showMovesOn(m_form, m_spends, m_show);
        const QString account = uid();
        const std::optional<Outcome> outcome = loadOutcome(account, m_spends);
        if (!outcome) {
            sendNow(hold, send);
            return;
        }
        if (!outcome->movedTo.isNull()) {
            // Told when it moved; this tap, maybe the one the user made before reading it, hears it
            // again and sends nothing. The next one is the user's choice on the figure shown.
            dropOutcome(account, m_spends);
            QMCaller::notice(kMayHaveBeenDoneMsg.arg(outcome->movedTo));
            m_show([hold] {});
            return;
        }
        // Open: the balances first, through the form; they decide what this tap does. Whatever the
        // refresh answers, the tap says what it did: one with neither balances nor a status calls
        // no callback, and then the outcome is as open as it was.
        const MoneyAction self = *this;
        auto said = std::make_shared<bool>(false);
        const std::shared_ptr<void> ended(nullptr, [said, form = m_form, account, spends = m_spends,
                                                    notSent = m_notSent](void *) {
            if (!*said && form)
                sayNotSent(account, spends, notSent);
        });
        QMMyAPIManager::userUpdataCompletionHandlerSuccess(
            QMCaller(m_form.data(), QMFeedback::BlockingSpinner | QMFeedback::RefusalToast),
            [self, hold, send, account, watch, said, ended] {
                *said = true;
                watch->settle(account);
                std::optional<Outcome> now = loadOutcome(account, self.m_spends);
                if (!now) {
                    // Watched to its end with no move: this tap goes out.
                    self.sendNow(hold, send);
                } else if (!now->movedTo.isNull()) {
                    // It moved while this tap asked, and was said: the next tap sends.
                    dropOutcome(account, self.m_spends);
                    self.m_show([hold] {});
                } else {
                    sayNotSent(account, self.m_spends, self.m_notSent);
                }
            },
            [self, account, said, ended](const QMError &) {
                *said = true;
                sayNotSent(account, self.m_spends, self.m_notSent);
            });
    });
}

void MoneyAction::sendNow(const QMHold &hold, const Send &send) const
{
    const QString account = uid();
    const QString spends = m_spends;
    const Outcome before{sessionFigure(spends), 0, QString()};
    send(hold, [self = *this, hold, account, spends, before](const QMError &error) {
        if (withheld(error))
            return;
        if (!mayHaveReachedServer(error)) {
            QMCaller(self.m_notSent).failed();
            return;
        }
        QMCaller::notice(kOutcomeUnknownMsg);
        Outcome open = before;
        open.since = QDateTime::currentMSecsSinceEpoch();
        storeOutcome(account, spends, open);
        OutcomeWatch *watch = OutcomeWatch::instance();
        watch->watch();
        // Asked at once as well, keeping the trigger until the form shows the figures: a server
        // that acted before the connection was lost is told before the next tap.
        QMMyAPIManager::userUpdataCompletionHandlerSuccess(
            QMCaller(QMFeedback::RefusalToast),
            [self, hold, account, watch] {
                watch->settle(account);
                // A move was shown on the form as it was told; otherwise the form shows the
                // figures asked, keeping the trigger until they are on it.
                const std::optional<Outcome> now = loadOutcome(account, self.m_spends);
                if (self.m_form && self.m_show && !(now && !now->movedTo.isNull()))
                    self.m_show([hold] {});
            },
            nullptr);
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
