#include "Class/My/Support/QMMoneyOutcome.h"

#include "Platform/QMLog.h"
#include "Platform/QMUserDefaults.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSettings>
#include <QUrl>

#include <climits>
#include <cstdlib>

namespace {

const QString kGroup = QStringLiteral("MoneyOutcomes");
// What one outcome may keep: a page of spendings is a few dozen lines, and the texts are names.
constexpr qsizetype kMaxListed = 50;
constexpr qsizetype kMaxIdLength = 100;
constexpr qsizetype kMaxNameLength = 40;
// Beyond any balance: a figure past it is no figure.
constexpr qint64 kMaxCents = 1'000'000'000'000'000LL;
// The rounding of a cost preview may differ from the server's by a cent.
constexpr qint64 kCentTolerance = 1;

QString encoded(const QString &text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

QString keyOf(const QString &account, const QString &spends)
{
    return kGroup + QLatin1Char('/') + encoded(account) + QLatin1Char('/') + encoded(spends);
}

QString stateName(QMMoneyOutcomeBook::State state)
{
    switch (state) {
    case QMMoneyOutcomeBook::State::Done:
        return QStringLiteral("done");
    case QMMoneyOutcomeBook::State::Undecided:
        return QStringLiteral("undecided");
    case QMMoneyOutcomeBook::State::Open:
        break;
    }
    return QStringLiteral("open");
}

// A stored whole number within [low, high]; none when it is anything else.
std::optional<qint64> storedNumber(const QSettings *s, const QString &key, qint64 low, qint64 high)
{
    bool ok = false;
    const qint64 v = s->value(key).toString().trimmed().toLongLong(&ok);
    if (!ok || v < low || v > high)
        return std::nullopt;
    return v;
}

QString storedName(const QSettings *s, const QString &key)
{
    return s->value(key).toString().left(kMaxNameLength);
}

QString joinedIds(const QStringList &ids)
{
    QStringList parts;
    for (const QString &id : ids.mid(0, kMaxListed))
        parts << encoded(id.left(kMaxIdLength));
    return parts.join(QLatin1Char(','));
}

std::optional<QStringList> splitIds(const QSettings *s, const QString &key)
{
    if (!s->contains(key))
        return std::nullopt;
    const QString text = s->value(key).toString();
    QStringList ids;
    if (text.isEmpty())
        return ids;
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() > kMaxListed)
        return std::nullopt;
    for (const QString &part : parts)
        ids << QUrl::fromPercentEncoding(part.toLatin1()).left(kMaxIdLength);
    return ids;
}

} // namespace

QMMoneyOutcomeBook::QMMoneyOutcomeBook(QSettings *store, Clock clock, int watchMs)
    : m_store(store), m_clock(std::move(clock)), m_watchMs(watchMs)
{
}

QSettings *QMMoneyOutcomeBook::store() const
{
    return m_store ? m_store : QMUserDefaults::standard();
}

qint64 QMMoneyOutcomeBook::now() const
{
    return m_clock ? m_clock() : QDateTime::currentMSecsSinceEpoch();
}

std::optional<qint64> QMMoneyOutcomeBook::cents(const QString &figure)
{
    static const QRegularExpression number(QStringLiteral("^(-?)(\\d{1,16})(?:\\.(\\d{1,2}))?$"));
    const QRegularExpressionMatch m = number.match(figure.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    const qint64 whole = m.captured(2).toLongLong();
    const QString fraction = m.captured(3).leftJustified(2, QLatin1Char('0'));
    const qint64 c = whole * 100 + fraction.toLongLong();
    if (c > kMaxCents)
        return std::nullopt;
    return m.captured(1).isEmpty() ? c : -c;
}

QString QMMoneyOutcomeBook::money(qint64 cents)
{
    const qint64 magnitude = cents < 0 ? -cents : cents;
    return QStringLiteral("%1%2.%3")
        .arg(cents < 0 ? QStringLiteral("-") : QString())
        .arg(magnitude / 100)
        .arg(magnitude % 100, 2, 10, QLatin1Char('0'));
}

void QMMoneyOutcomeBook::save(const QString &account, const Outcome &o)
{
    QSettings *s = store();
    const QString key = keyOf(account, o.spending.spends);
    s->remove(key);
    s->setValue(key + QStringLiteral("/operation"), o.spending.operation.left(kMaxNameLength));
    s->setValue(key + QStringLiteral("/money"), o.spending.moneyName.left(kMaxNameLength));
    if (!o.spending.appid.isEmpty())
        s->setValue(key + QStringLiteral("/appid"), o.spending.appid.left(kMaxNameLength));
    s->setValue(key + QStringLiteral("/amount"), QString::number(o.spending.amountCents));
    s->setValue(key + QStringLiteral("/before"), QString::number(o.spending.beforeCents));
    if (o.spending.listedBefore)
        s->setValue(key + QStringLiteral("/listed"), joinedIds(*o.spending.listedBefore));
    s->setValue(key + QStringLiteral("/sentAt"), QString::number(o.spending.sentAt));
    s->setValue(key + QStringLiteral("/failedAt"), QString::number(o.failedAt));
    s->setValue(key + QStringLiteral("/state"), stateName(o.state));
    s->setValue(key + QStringLiteral("/now"), QString::number(o.nowCents));
    QString error;
    if (!QMUserDefaults::synchronize(&error) && !m_store)
        QMWarn(QStringLiteral("settings not saved: %1").arg(error));
}

void QMMoneyOutcomeBook::open(const QString &account, const QMMoneySpending &spending)
{
    if (account.isEmpty() || spending.spends.isEmpty())
        return;
    Outcome o;
    o.spending = spending;
    o.failedAt = now();
    o.spending.sentAt = qBound<qint64>(0, spending.sentAt, o.failedAt);
    save(account, o);
}

std::optional<QMMoneyOutcomeBook::Outcome> QMMoneyOutcomeBook::outcome(const QString &account,
                                                                       const QString &spends) const
{
    if (account.isEmpty())
        return std::nullopt;
    QSettings *s = store();
    const QString key = keyOf(account, spends);
    if (!s->contains(key + QStringLiteral("/failedAt")))
        return std::nullopt;
    const qint64 t = now();
    Outcome o;
    o.spending.spends = spends;
    o.spending.operation = storedName(s, key + QStringLiteral("/operation"));
    o.spending.moneyName = storedName(s, key + QStringLiteral("/money"));
    o.spending.appid = storedName(s, key + QStringLiteral("/appid"));
    o.spending.amountCents = storedNumber(s, key + QStringLiteral("/amount"), 0, kMaxCents).value_or(-1);
    o.spending.beforeCents = storedNumber(s, key + QStringLiteral("/before"), -kMaxCents, kMaxCents).value_or(-1);
    o.spending.listedBefore = splitIds(s, key + QStringLiteral("/listed"));
    // A time from the future (a clock put back, a corrupt file) starts the watch again from now;
    // one that is no time at all has ended it. Either way the watch ends within its length.
    const std::optional<qint64> failedAt = storedNumber(s, key + QStringLiteral("/failedAt"), LLONG_MIN, LLONG_MAX);
    o.failedAt = failedAt ? qBound<qint64>(0, *failedAt, t) : 0;
    if (!failedAt || *failedAt != o.failedAt) {
        // Kept as read, so that the watch runs on from here.
        s->setValue(key + QStringLiteral("/failedAt"), QString::number(o.failedAt));
    }
    o.spending.sentAt = storedNumber(s, key + QStringLiteral("/sentAt"), 0, o.failedAt).value_or(0);
    const QString state = s->value(key + QStringLiteral("/state")).toString();
    o.state = state == stateName(State::Done)        ? State::Done
              : state == stateName(State::Undecided) ? State::Undecided
                                                     : State::Open;
    o.nowCents = storedNumber(s, key + QStringLiteral("/now"), -kMaxCents, kMaxCents).value_or(-1);
    return o;
}

QStringList QMMoneyOutcomeBook::kept(const QString &account) const
{
    QStringList out;
    for (const QString &spends : {kSpendsEarnings, kSpendsCoins, kSpendsVouchers})
        if (outcome(account, spends))
            out << spends;
    return out;
}

qint64 QMMoneyOutcomeBook::watchLeftMs(const QString &account, const QString &spends) const
{
    const std::optional<Outcome> o = outcome(account, spends);
    if (!o || o->state != State::Open)
        return 0;
    // failedAt lies within [0, now]: no overflow.
    return qBound<qint64>(0, o->failedAt + m_watchMs - now(), qint64(m_watchMs));
}

std::optional<QMMoneyOutcomeBook::State> QMMoneyOutcomeBook::read(const QString &account, const QString &spends,
                                                                  const QMMoneyRead &r)
{
    std::optional<Outcome> o = outcome(account, spends);
    if (!o)
        return std::nullopt;
    if (o->state != State::Open)
        return o->state;
    const QMMoneySpending &s = o->spending;
    // A figure the read showed, in cents; none for one it did not, or that is no figure.
    const std::optional<qint64> read = r.figure ? cents(*r.figure) : std::nullopt;
    const bool figure = read.has_value();
    const qint64 figureCents = read.value_or(0);
    const auto matches = [&s](qint64 c) { return std::llabs(c - s.amountCents) <= kCentTolerance; };

    // What the list of spendings says: those above the newest one listed before are new.
    enum class Listed { CannotTell, Ours, None, Other } listed = Listed::CannotTell;
    if (r.spendings && s.listedBefore) {
        listed = Listed::None;
        for (const QMSpendingLine &line : *r.spendings) {
            if (s.listedBefore->contains(line.id.left(kMaxIdLength)))
                break;
            if (line.operation.trimmed() == QLatin1String("+"))
                continue; // money in
            const std::optional<qint64> c = cents(line.amount);
            // An amount that is not known matches nothing: no listed spending is taken for it.
            if (s.amountCents >= 0 && c && matches(*c)) {
                listed = Listed::Ours;
                break;
            }
            listed = Listed::Other;
        }
    }
    // A fall of the balance by the amount is evidence where the list cannot tell; where the list
    // shows no such spending, a fall never lets the outcome close as not done.
    const bool fell = figure && s.beforeCents >= 0 && s.amountCents >= 0 && r.askedAt >= s.sentAt &&
                      matches(s.beforeCents - figureCents);
    const bool afterWatch = r.askedAt - o->failedAt >= m_watchMs;
    const bool unchanged = figure && figureCents == s.beforeCents;

    if (listed == Listed::Ours || (listed == Listed::CannotTell && fell)) {
        o->state = State::Done;
    } else if (!afterWatch) {
        return State::Open;
    } else if ((listed == Listed::None && !fell) || (listed == Listed::CannotTell && unchanged)) {
        close(account, spends);
        return std::nullopt;
    } else if (listed == Listed::Other || listed == Listed::None || (figure && !s.listedBefore)) {
        o->state = State::Undecided;
    } else {
        // The list was known but could not be read now, and the balance moved: read again.
        return State::Open;
    }
    o->nowCents = figure ? figureCents : -1;
    save(account, *o);
    return o->state;
}

void QMMoneyOutcomeBook::close(const QString &account, const QString &spends)
{
    store()->remove(keyOf(account, spends));
    QString error;
    if (!QMUserDefaults::synchronize(&error) && !m_store)
        QMWarn(QStringLiteral("settings not saved: %1").arg(error));
}
