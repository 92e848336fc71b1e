#include "Platform/QMLog.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <cstdio>
#include <cstring>

Q_LOGGING_CATEGORY(qmRequestLog, "zento.requests", QtInfoMsg)
Q_LOGGING_CATEGORY(qmDebugLog, "zento.debug", QtInfoMsg)

namespace {
bool g_requestLogForced = false;
bool g_debugLogForced = false;
} // namespace

bool QMDebugLogShown()
{
    return g_debugLogForced || qmDebugLog().isDebugEnabled();
}

void QMSetDebugLogShown(bool shown)
{
    g_debugLogForced = shown;
}

bool QMRequestLogShown()
{
    return g_requestLogForced || qmRequestLog().isDebugEnabled();
}

void QMSetRequestLogShown(bool shown)
{
    g_requestLogForced = shown;
}

QString QMLogEndpoint(const QString &endpoint)
{
    // The authority runs from after "//" (or the start) to the first '/', '?' or '#'; what it holds
    // before its last '@' is a user name and maybe a password.
    const qsizetype slashes = endpoint.indexOf(QLatin1String("//"));
    const qsizetype from = slashes < 0 ? 0 : slashes + 2;
    qsizetype to = from;
    while (to < endpoint.size() && endpoint.at(to) != QLatin1Char('/') && endpoint.at(to) != QLatin1Char('?')
           && endpoint.at(to) != QLatin1Char('#'))
        ++to;
    const qsizetype at = endpoint.lastIndexOf(QLatin1Char('@'), to - 1);
    if (at < from || to == from)
        return endpoint;
    return endpoint.left(from) + kQMLogMask + endpoint.mid(at);
}

QString QMLogTimestamp(const QDateTime &when)
{
    const QDate d = when.date();
    const QTime t = when.time();
    // The calendar year and a 24-hour clock: a week-based year put 2024-12-30 in 2025, and a
    // 12-hour clock without AM or PM read 17:24 as 05:24.
    // Every line carries one: printed in one go rather than seven QString::arg passes.
    char out[64];
    const int n = std::snprintf(out, sizeof out, "%04d-%02d-%02d %02d:%02d:%02d:%03d", d.year(), d.month(), d.day(),
                                t.hour(), t.minute(), t.second(), t.msec());
    return QString::fromLatin1(out, qBound(0, n, int(sizeof out) - 1));
}

void QMWriteLog(const char *file, int line, const char *function, const QString &message)
{
    const char *slash = std::strrchr(file, '/');
    const char *name = slash ? slash + 1 : file;
    QByteArray out = QMLogTimestamp(QDateTime::currentDateTime()).toLatin1();
    out.reserve(out.size() + qsizetype(std::strlen(name) + std::strlen(function)) + message.size() * 3 + 24);
    out.append(" (").append(name).append(':').append(QByteArray::number(line)).append(')').append(function);
    out.append('\t').append(message.toUtf8()).append("\n\n");
    std::fwrite(out.constData(), 1, size_t(out.size()), stderr);
    std::fflush(stderr);
}

bool QMLogIsSecretKey(const QString &key)
{
    const QString k = key.toLower();
    static const QStringList personal{QStringLiteral("verify_code"), QStringLiteral("idnum"), QStringLiteral("idnumber"),
                                      QStringLiteral("sfz"), QStringLiteral("realname")};
    return k == QLatin1String("token") || k.contains(QLatin1String("password")) || k.contains(QLatin1String("psw"))
           || k == QLatin1String("pwd") || k.contains(QLatin1String("paypwd")) || personal.contains(k);
}

namespace {
bool isPhoneKey(const QString &key)
{
    const QString k = key.toLower();
    return k == QLatin1String("mobile") || k == QLatin1String("tell") || k == QLatin1String("phone");
}

// A mainland mobile number, as the forms send it in `username` and `email` too.
bool readsAsMobile(const QString &value)
{
    static const QRegularExpression mobile(QStringLiteral("^\\+?(86)?1[3-9]\\d{9}$"));
    return value.size() >= 11 && mobile.match(value).hasMatch();
}

// One address: no white space inside, one '@' with text on both sides.
bool readsAsEmail(const QString &value)
{
    static const QRegularExpression email(QStringLiteral("^\\s*[^\\s@]+@[^\\s@]+\\s*$"));
    return email.match(value).hasMatch();
}

// "v***@example.org": the first letter and the domain.
QString emailMasked(const QString &email)
{
    const QString trimmed = email.trimmed();
    return trimmed.left(1) + QStringLiteral("***") + trimmed.mid(trimmed.lastIndexOf(QLatin1Char('@')));
}

QString partlyMasked(const QString &phone)
{
    constexpr int kShownHead = 3;
    constexpr int kShownTail = 4;
    if (phone.size() <= kShownHead + kShownTail)
        return QString(phone.size(), QLatin1Char('*'));
    return phone.left(kShownHead) + QString(phone.size() - kShownHead - kShownTail, QLatin1Char('*'))
           + phone.right(kShownTail);
}
} // namespace

QString QMLogValue(const QString &key, const QString &value)
{
    if (QMLogIsSecretKey(key))
        return kQMLogMask;
    static const QRegularExpression digit(QStringLiteral("\\d"));
    constexpr int kFewestPhoneDigits = 7;
    // An address goes first: a phone key carries one where an address is bound.
    if (readsAsEmail(value))
        return emailMasked(value);
    if ((isPhoneKey(key) && value.count(digit) >= kFewestPhoneDigits) || readsAsMobile(value))
        return partlyMasked(value);
    return value;
}

QList<QPair<QString, QString>> QMLogFormPairs(const QVariantMap &form)
{
    bool carriesIDNumber = false;
    for (auto it = form.constBegin(); it != form.constEnd(); ++it) {
        const QString k = it.key().toLower();
        carriesIDNumber = carriesIDNumber || k == QLatin1String("sfz") || k == QLatin1String("idnum");
    }
    QList<QPair<QString, QString>> pairs;
    for (auto it = form.constBegin(); it != form.constEnd(); ++it) {
        const QString k = it.key().toLower();
        const QString raw = it.value().toString();
        // A sign is made of the form's values and a key that ships in the client: a value it
        // covers (a name, a phone number) is found from it by trying, so no sign is shown.
        const bool masked = (carriesIDNumber && k == QLatin1String("name")) || k == QLatin1String("sign");
        QString value = masked ? kQMLogMask : QMLogValue(it.key(), raw);
        // An uploaded picture is megabytes of Base64: the line keeps its start and its length.
        constexpr int kLongest = 200;
        if (value.size() > kLongest)
            value = QStringLiteral("%1...(%2 chars)").arg(value.left(40)).arg(value.size());
        pairs.append({it.key(), value});
    }
    return pairs;
}

namespace {
QJsonValue masked(const QJsonValue &value)
{
    if (value.isObject()) {
        QJsonObject o = value.toObject();
        for (auto it = o.begin(); it != o.end(); ++it) {
            if (QMLogIsSecretKey(it.key())) {
                it.value() = kQMLogMask;
            } else if (it.value().isString() || it.value().isDouble()) {
                const QString text = it.value().toVariant().toString();
                const QString shown = QMLogValue(it.key(), text);
                if (shown != text)
                    it.value() = shown;
            } else {
                it.value() = masked(it.value());
            }
        }
        return o;
    }
    if (value.isArray()) {
        QJsonArray a = value.toArray();
        for (int i = 0; i < a.size(); ++i)
            a[i] = masked(a.at(i));
        return a;
    }
    return value;
}
} // namespace

QString QMLogDescription(const QJsonValue &value)
{
    const QJsonValue m = masked(value);
    if (m.isObject())
        return QString::fromUtf8(QJsonDocument(m.toObject()).toJson(QJsonDocument::Indented));
    if (m.isArray())
        return QString::fromUtf8(QJsonDocument(m.toArray()).toJson(QJsonDocument::Indented));
    return m.toVariant().toString();
}
