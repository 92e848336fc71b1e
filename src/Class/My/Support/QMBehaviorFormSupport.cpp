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
#include <string>
#include <vector>

namespace QMBehaviorForm {

namespace {
// A number read exactly: ±digits × 10^-scale, digits most significant first, with no leading zero
// (none at all for zero).
struct Decimal
{
    bool negative = false;
    std::string digits;
    qsizetype scale = 0;
};

// Far longer than any amount: the work stays small whatever a server sends as a rate.
constexpr qsizetype kLongestNumber = 1000;

Decimal decimalOf(const QString &text)
{
    Decimal d;
    bool fraction = false;
    for (const QChar c : leadingDecimal(text).left(kLongestNumber)) {
        if (c == QLatin1Char('-')) {
            d.negative = true;
        } else if (c == QLatin1Char('.')) {
            fraction = true;
        } else if (c.isDigit()) {
            if (!d.digits.empty() || c != QLatin1Char('0'))
                d.digits += char(c.unicode());
            if (fraction)
                ++d.scale;
        }
    }
    d.negative = d.negative && !d.digits.empty();
    return d;
}

// `d` with at least `scale` decimals (zeros appended).
Decimal withScale(Decimal d, qsizetype scale)
{
    if (scale > d.scale) {
        if (!d.digits.empty())
            d.digits.append(std::size_t(scale - d.scale), '0');
        d.scale = scale;
    }
    return d;
}

// Magnitudes as digit texts without leading zeros.
int compareMagnitude(const std::string &a, const std::string &b)
{
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return a.compare(b);
}

std::string trimmed(std::string digits)
{
    const std::size_t first = digits.find_first_not_of('0');
    digits.erase(0, first == std::string::npos ? digits.size() : first);
    return digits;
}

std::string addMagnitude(const std::string &a, const std::string &b)
{
    std::string out(std::max(a.size(), b.size()) + 1, '0');
    int carry = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const int sum = carry + (i < a.size() ? a[a.size() - 1 - i] - '0' : 0) +
                        (i < b.size() ? b[b.size() - 1 - i] - '0' : 0);
        out[out.size() - 1 - i] = char('0' + sum % 10);
        carry = sum / 10;
    }
    return trimmed(out);
}

// a − b for a ≥ b.
std::string subtractMagnitude(const std::string &a, const std::string &b)
{
    std::string out = a;
    int borrow = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        int digit = a[a.size() - 1 - i] - '0' - borrow - (i < b.size() ? b[b.size() - 1 - i] - '0' : 0);
        borrow = digit < 0;
        out[a.size() - 1 - i] = char('0' + digit + 10 * borrow);
    }
    return trimmed(out);
}

Decimal sum(const Decimal &x, const Decimal &y)
{
    const qsizetype scale = std::max(x.scale, y.scale);
    const Decimal a = withScale(x, scale), b = withScale(y, scale);
    Decimal out;
    out.scale = scale;
    if (a.negative == b.negative) {
        out.digits = addMagnitude(a.digits, b.digits);
        out.negative = a.negative;
    } else if (compareMagnitude(a.digits, b.digits) >= 0) {
        out.digits = subtractMagnitude(a.digits, b.digits);
        out.negative = a.negative;
    } else {
        out.digits = subtractMagnitude(b.digits, a.digits);
        out.negative = b.negative;
    }
    out.negative = out.negative && !out.digits.empty();
    return out;
}

Decimal product(const Decimal &a, const Decimal &b)
{
    Decimal out;
    out.scale = a.scale + b.scale;
    if (a.digits.empty() || b.digits.empty())
        return out;
    std::vector<unsigned> column(a.digits.size() + b.digits.size(), 0);
    for (std::size_t i = 0; i < a.digits.size(); ++i)
        for (std::size_t j = 0; j < b.digits.size(); ++j)
            column[i + j + 1] += unsigned(a.digits[i] - '0') * unsigned(b.digits[j] - '0');
    // Each column holds at most 81 × kLongestNumber before the carries: no overflow.
    for (std::size_t k = column.size() - 1; k > 0; --k) {
        column[k - 1] += column[k] / 10;
        column[k] %= 10;
    }
    for (const unsigned c : column)
        out.digits += char('0' + c);
    out.digits = trimmed(out.digits);
    out.negative = a.negative != b.negative;
    return out;
}

// `d` as "%.2f" prints its exact value: to the nearest cent, a tie to the even cent, and the sign
// of a negative value kept also where it rounds to zero.
QString centsText(const Decimal &d)
{
    const Decimal exact = withScale(d, 2);
    const std::size_t cut = std::size_t(exact.scale - 2);
    std::string cents = exact.digits.size() > cut ? exact.digits.substr(0, exact.digits.size() - cut) : std::string();
    const std::string rest = exact.digits.size() > cut ? exact.digits.substr(exact.digits.size() - cut) : exact.digits;
    if (cut > 0) {
        // The rest against half a cent: "5" followed by zeros, as long as the rest's place.
        const std::string half = '5' + std::string(cut - 1, '0');
        const int vsHalf = compareMagnitude(trimmed(rest), trimmed(half));
        const bool odd = !cents.empty() && (cents.back() - '0') % 2 == 1;
        if (vsHalf > 0 || (vsHalf == 0 && odd))
            cents = addMagnitude(cents, "1");
    }
    if (cents.size() < 3)
        cents.insert(0, 3 - cents.size(), '0');
    cents.insert(cents.size() - 2, 1, '.');
    return (d.negative ? QStringLiteral("-") : QString()) + QString::fromLatin1(cents);
}
} // namespace

QString payableText(const QString &amountText, const QString &percent, const QString &balance, bool deduct)
{
    if (amountText.isEmpty())
        return QStringLiteral("0.00");
    // Exact where single precision would be a cent off above 16384.
    Decimal base = decimalOf(amountText);
    if (deduct) {
        Decimal held = decimalOf(balance);
        held.negative = !held.negative && !held.digits.empty();
        base = sum(base, held);
        if (base.negative)
            base = Decimal();
    }
    static const Decimal kRoundUp = decimalOf(QStringLiteral("0.004"));
    return centsText(sum(product(decimalOf(percent), base), kRoundUp));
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
                           qint64 amountCents, const QString &balance, const QString &appid, const QString &kind)
{
    QMMoneySpending s;
    s.spends = spends;
    s.operation = operation;
    s.moneyName = moneyName;
    s.appid = appid;
    s.kind = kind;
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
            // Under way, or told and not read yet: it is said again, and nothing goes out.
            watch->tell(account, spends);
            return;
        }
        // Open: the server is read first, and decides what this tap does. A look that ends
        // because the account left calls nothing: the tap ends unsaid.
        const MoneyAction self = *this;
        watch->readNow(account, QMCaller(m_form.data(), QMFeedback::BlockingSpinner),
                       [self, hold, go, account, spends, watch = QPointer<QMMoneyOutcomeWatch>(watch)] {
                           if (!self.m_form || uid() != account)
                               return;
                           const auto now = QMMoneyOutcomeWatch::book().outcome(account, spends);
                           if (!now) {
                               // Closed as not done: this tap goes on.
                               go(hold);
                               return;
                           }
                           // Open still: why it waits. Decided: told as the read decided it.
                           if (now->state == QMMoneyOutcomeBook::State::Open && watch)
                               watch->tell(account, spends);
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
            // The tap was the account's that held the session: another's goes nowhere.
            if (uid() != account)
                return;
            if (!lines && !error.refused) {
                self.notRead(error);
                return;
            }
            QMMoneySpending spending = described;
            if (lines) {
                QStringList ids;
                for (const QMSpendingLine &line : *lines)
                    ids << line.id;
                spending.listedBefore = ids;
                self.sendRecorded(hold, send, account, spending);
                return;
            }
            // No list to tell it by: the balance as the server has it now is what a later read
            // measures it against, not the figure the form was opened with.
            self.readBalance(spending, [self, hold, send, account, spending](const QString &figure) mutable {
                if (uid() != account)
                    return;
                spending.beforeCents = QMMoneyOutcomeBook::cents(figure).value_or(-1);
                self.sendRecorded(hold, send, account, spending);
            });
        });
}

void MoneyAction::notRead(const QMError &error) const
{
    // Not read, so nothing is sent: the layer said why it sent nothing, or the login that asked
    // has ended; otherwise the network failed, in the form's own words.
    if (error.code != QMHTTPSessionManager::kCredentialsWithheldError &&
        error.code != QMHTTPSessionManager::kLoginChangedError)
        QMCaller(m_notSent).failed();
}

void MoneyAction::readBalance(const QMMoneySpending &spending, std::function<void(const QString &figure)> read) const
{
    const MoneyAction self = *this;
    // A refusal says the server's reason, and nothing goes out.
    const QMCaller caller(m_form.data(), QMFeedback::BlockingSpinner | QMFeedback::RefusalToast);
    const auto failed = [self](const QMError &error) { self.notRead(error); };
    if (spending.spends == kSpendsVouchers) {
        QMBehaviorAPIManager::fetchExchangeGameListWithCompletionHandlerSuccess(
            caller,
            [read, appid = spending.appid](const QList<QMBehaviorExchangeGameTicketModel> &games) {
                QString figure;
                for (const QMBehaviorExchangeGameTicketModel &g : games)
                    if (g.ID == appid)
                        figure = g.daibi;
                read(figure);
            },
            failed);
        return;
    }
    QMMyAPIManager::userUpdataCompletionHandlerSuccess(
        caller,
        [read, earnings = spending.spends == kSpendsEarnings] {
            // The answer has just written the session's figures.
            const QMLoignModel *session = QMLoignModel::shareQMLogin();
            read(earnings ? session->allEarnings() : session->money());
        },
        failed);
}

void MoneyAction::sendRecorded(const QMHold &hold, const Send &send, const QString &account,
                               const QMMoneySpending &spending) const
{
    QMMoneyOutcomeBook &book = QMMoneyOutcomeWatch::book();
    const QString spends = spending.spends;
    if (book.outcome(account, spends)) {
        // Another spending of this money went out while this one was being read (the other form
        // of the earnings): it is told, and this one waits for it.
        QMMoneyOutcomeWatch::instance()->tell(account, spends);
        return;
    }
    // Written down, on disk, before a byte goes: however this run ends, the next finds it.
    const std::optional<QString> id = book.sending(account, spending);
    if (!id) {
        QMProgressHUD::showMsgWithoutView(kOutcomeNotRecordedMsg);
        return;
    }
    const MoneyAction self = *this;
    MoneyReply reply;
    // Answered, whatever the answer said: what became of it is known. A failure has been handled
    // by then, as its callback runs first.
    reply.settled = [account, spends, id = *id](bool answered) {
        if (answered)
            QMMoneyOutcomeWatch::book().settled(account, spends, id);
    };
    reply.failed = [self, hold, account, spends, id = *id](const QMError &failure) {
        QMMoneyOutcomeBook &book = QMMoneyOutcomeWatch::book();
        // An answer came (a refusal, or one dropped for a login that has ended), or the request
        // never left: what became of it is known.
        if (failure.refused || failure.code == QMHTTPSessionManager::kLoginChangedError ||
            failure.code == QMHTTPSessionManager::kCredentialsWithheldError) {
            book.settled(account, spends, id);
            return;
        }
        if (!QMHTTPSessionManager::mayHaveReachedServer(failure)) {
            book.settled(account, spends, id);
            QMCaller(self.m_notSent).failed();
            return;
        }
        // The form shows what the first read found (the watch shows each read on the forms of the
        // money), keeping the trigger until it is on it.
        QMMoneyOutcomeWatch::instance()->opened(account, spends, id, [hold] {});
    };
    send(hold, reply);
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
