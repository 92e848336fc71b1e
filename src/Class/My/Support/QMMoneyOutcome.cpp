#include "Class/My/Support/QMMoneyOutcome.h"

#include "Platform/QMLog.h"
#include "Platform/QMUserDefaults.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSettings>
#include <QUrl>
#include <QUuid>

#include <chrono>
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
// A time of the record past any date: one beyond it is no time.
constexpr qint64 kMaxTime = 100'000LL * 365 * 24 * 3600 * 1000;

QString encoded(const QString &text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

QString keyOf(const QString &account, const QString &spends)
{
    return kGroup + QLatin1Char('/') + encoded(account) + QLatin1Char('/') + encoded(spends);
}

// The watch of one outcome in this run.
QString watchKey(const QString &account, const QString &spends, const QString &id)
{
    return keyOf(account, spends) + QLatin1Char('#') + id;
}

// Writes the store to its file, before anything that depends on it goes on: whether it is there.
bool written(QSettings *s, bool ownStore)
{
    if (ownStore) {
        s->sync();
        return s->status() == QSettings::NoError;
    }
    QString error;
    if (QMUserDefaults::synchronize(&error))
        return true;
    QMWarn(QStringLiteral("settings not saved: %1").arg(error));
    return false;
}

QString stateName(QMMoneyOutcomeBook::State state)
{
    switch (state) {
    case QMMoneyOutcomeBook::State::Sending:
        return QStringLiteral("sending");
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

QMMoneyOutcomeBook::QMMoneyOutcomeBook(QSettings *store, Clock steady, Clock wall, int watchMs)
    : m_store(store), m_steady(std::move(steady)), m_wall(std::move(wall)), m_watchMs(watchMs)
{
}

QSettings *QMMoneyOutcomeBook::store() const
{
    return m_store ? m_store : QMUserDefaults::standard();
}

qint64 QMMoneyOutcomeBook::now() const
{
    if (m_steady)
        return m_steady();
    // CLOCK_MONOTONIC: neither the user nor NTP can set it.
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

qint64 QMMoneyOutcomeBook::wallNow() const
{
    return m_wall ? m_wall() : QDateTime::currentMSecsSinceEpoch();
}

void QMMoneyOutcomeBook::forgetRun()
{
    m_underWay.clear();
    m_watchFrom.clear();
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

bool QMMoneyOutcomeBook::save(const QString &account, const Outcome &o)
{
    QSettings *s = store();
    const QString key = keyOf(account, o.spending.spends);
    s->remove(key);
    s->setValue(key + QStringLiteral("/id"), o.id.left(kMaxIdLength));
    s->setValue(key + QStringLiteral("/operation"), o.spending.operation.left(kMaxNameLength));
    s->setValue(key + QStringLiteral("/money"), o.spending.moneyName.left(kMaxNameLength));
    if (!o.spending.appid.isEmpty())
        s->setValue(key + QStringLiteral("/appid"), o.spending.appid.left(kMaxNameLength));
    if (!o.spending.kind.isEmpty())
        s->setValue(key + QStringLiteral("/kind"), o.spending.kind.left(kMaxNameLength));
    s->setValue(key + QStringLiteral("/amount"), QString::number(o.spending.amountCents));
    s->setValue(key + QStringLiteral("/before"), QString::number(o.spending.beforeCents));
    if (o.spending.listedBefore)
        s->setValue(key + QStringLiteral("/listed"), joinedIds(*o.spending.listedBefore));
    s->setValue(key + QStringLiteral("/sentAt"), QString::number(o.spending.sentAt));
    s->setValue(key + QStringLiteral("/failedAt"), QString::number(o.failedAt));
    s->setValue(key + QStringLiteral("/state"), stateName(o.state));
    s->setValue(key + QStringLiteral("/now"), QString::number(o.nowCents));
    return written(s, m_store != nullptr);
}

void QMMoneyOutcomeBook::remove(const QString &account, const QString &spends)
{
    QSettings *s = store();
    s->remove(keyOf(account, spends));
    written(s, m_store != nullptr);
}

std::optional<QString> QMMoneyOutcomeBook::sending(const QString &account, const QMMoneySpending &spending)
{
    // One record per account and money: a spending never goes over another's.
    if (account.isEmpty() || spending.spends.isEmpty() || outcome(account, spending.spends))
        return std::nullopt;
    Outcome o;
    o.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    o.spending = spending;
    o.spending.sentAt = wallNow();
    o.state = State::Sending;
    if (!save(account, o)) {
        // Not on disk: a run that ended now would leave no trace of it, so it does not go.
        remove(account, spending.spends);
        return std::nullopt;
    }
    m_underWay.insert(o.id);
    return o.id;
}

void QMMoneyOutcomeBook::settled(const QString &account, const QString &spends, const QString &id)
{
    m_underWay.remove(id);
    const std::optional<Outcome> o = outcome(account, spends);
    if (o && o->id == id)
        remove(account, spends);
}

void QMMoneyOutcomeBook::failed(const QString &account, const QString &spends, const QString &id)
{
    m_underWay.remove(id);
    std::optional<Outcome> o = outcome(account, spends);
    if (!o || o->id != id || (o->state != State::Open && o->state != State::Sending))
        return;
    o->state = State::Open;
    o->failedAt = wallNow();
    m_watchFrom.insert(watchKey(account, spends, id), now());
    save(account, *o);
}

void QMMoneyOutcomeBook::open(const QString &account, const QMMoneySpending &spending)
{
    const std::optional<QString> id = sending(account, spending);
    if (id)
        failed(account, spending.spends, *id);
}

std::optional<QMMoneyOutcomeBook::Outcome> QMMoneyOutcomeBook::outcome(const QString &account,
                                                                       const QString &spends) const
{
    if (account.isEmpty())
        return std::nullopt;
    QSettings *s = store();
    const QString key = keyOf(account, spends);
    if (!s->contains(key + QStringLiteral("/state")))
        return std::nullopt;
    Outcome o;
    o.id = s->value(key + QStringLiteral("/id")).toString().left(kMaxIdLength);
    if (o.id.isEmpty()) {
        // Written by an older run: an id of its own from now on.
        o.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        s->setValue(key + QStringLiteral("/id"), o.id);
    }
    o.spending.spends = spends;
    o.spending.operation = storedName(s, key + QStringLiteral("/operation"));
    o.spending.moneyName = storedName(s, key + QStringLiteral("/money"));
    o.spending.appid = storedName(s, key + QStringLiteral("/appid"));
    o.spending.kind = storedName(s, key + QStringLiteral("/kind"));
    o.spending.amountCents = storedNumber(s, key + QStringLiteral("/amount"), 0, kMaxCents).value_or(-1);
    o.spending.beforeCents = storedNumber(s, key + QStringLiteral("/before"), -kMaxCents, kMaxCents).value_or(-1);
    o.spending.listedBefore = splitIds(s, key + QStringLiteral("/listed"));
    // Times for the record only; whatever they hold decides nothing.
    o.spending.sentAt = storedNumber(s, key + QStringLiteral("/sentAt"), 0, kMaxTime).value_or(0);
    o.failedAt = storedNumber(s, key + QStringLiteral("/failedAt"), 0, kMaxTime).value_or(0);
    const QString state = s->value(key + QStringLiteral("/state")).toString();
    o.state = state == stateName(State::Done)        ? State::Done
              : state == stateName(State::Undecided) ? State::Undecided
              : state == stateName(State::Sending)   ? State::Sending
                                                     : State::Open;
    if (o.state == State::Sending && !m_underWay.contains(o.id)) {
        // Written before it went out by a run that ended before its answer: not known.
        o.state = State::Open;
        o.interrupted = true;
    }
    if (o.state == State::Open) {
        // First seen open in this run: its watch starts now, in full.
        const QString watch = watchKey(account, spends, o.id);
        if (!m_watchFrom.contains(watch))
            m_watchFrom.insert(watch, now());
    }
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
    const qint64 from = m_watchFrom.value(watchKey(account, spends, o->id), now());
    return qBound<qint64>(0, m_watchMs - (now() - from), qint64(m_watchMs));
}

std::optional<QMMoneyOutcomeBook::State> QMMoneyOutcomeBook::read(const QString &account, const QString &spends,
                                                                  const QMMoneyRead &r, const QString &id)
{
    std::optional<Outcome> o = outcome(account, spends);
    if (!o)
        return std::nullopt;
    if ((!id.isEmpty() && o->id != id) || o->state != State::Open)
        return o->state;
    const QMMoneySpending &s = o->spending;
    // A figure the read showed, in cents; none for one it did not, or that is no figure.
    const std::optional<qint64> read = r.figure ? cents(*r.figure) : std::nullopt;
    const bool figure = read.has_value();
    const qint64 figureCents = read.value_or(0);
    const auto matches = [&s](qint64 c) { return std::llabs(c - s.amountCents) <= kCentTolerance; };
    // A record that names what it is must name this kind; one that names nothing may be any.
    const auto ofItsKind = [&s](const QString &title) {
        return s.kind.isEmpty() || title.trimmed().isEmpty() || title.contains(s.kind);
    };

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
            if (s.amountCents >= 0 && c && matches(*c) && ofItsKind(line.title)) {
                listed = Listed::Ours;
                break;
            }
            listed = Listed::Other;
        }
    }
    const bool fell = figure && s.beforeCents >= 0 && s.amountCents >= 0 && matches(s.beforeCents - figureCents);
    const qint64 from = m_watchFrom.value(watchKey(account, spends, o->id), r.askedAt);
    const bool afterWatch = r.askedAt - from >= m_watchMs;

    if (s.listedBefore) {
        // The list was read before it went out: the list decides, the balance alone never does
        // (income and other spendings move it too).
        if (listed == Listed::Ours) {
            o->state = State::Done;
        } else if (!afterWatch || listed == Listed::CannotTell) {
            return State::Open;
        } else if (listed == Listed::None && !fell) {
            close(account, spends);
            return std::nullopt;
        } else {
            // Another spending listed, or the balance fell by the amount with none listed.
            o->state = State::Undecided;
        }
    } else if (fell) {
        o->state = State::Done;
    } else if (!afterWatch || !figure) {
        return State::Open;
    } else {
        // Without a list, nothing proves it was not done: a balance that did not move may be a
        // spending that credits its own account, or income that made up for it.
        o->state = State::Undecided;
    }
    o->nowCents = figure ? figureCents : -1;
    save(account, *o);
    return o->state;
}

void QMMoneyOutcomeBook::close(const QString &account, const QString &spends)
{
    const std::optional<Outcome> o = outcome(account, spends);
    if (o) {
        m_underWay.remove(o->id);
        m_watchFrom.remove(watchKey(account, spends, o->id));
    }
    remove(account, spends);
}
