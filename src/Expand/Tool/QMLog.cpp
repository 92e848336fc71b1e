/*
 * Formats log lines and keeps secrets out of them. QMWriteLog prints one line to stderr, tagged
 * with a timestamp, file, line and function. Form fields and JSON bodies pass through
 * QMLogIsSecretKey before they are shown, and each value it flags is replaced by kQMLogMask.
 */
#include "QMLog.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>
#include <cstring>

QString QMLogTimestamp(const QDateTime &when)
{
    const QDate d = when.date();
    const QTime t = when.time();
    int weekYear = d.year();
    d.weekNumber(&weekYear);
    int hour12 = t.hour() % 12;
    if (hour12 == 0)
        hour12 = 12;
    // Every line carries one: printed in one go rather than seven QString::arg passes.
    char out[64];
    const int n = std::snprintf(out, sizeof out, "%04d-%02d-%02d %02d:%02d:%02d:%03d", weekYear, d.month(), d.day(),
                                hour12, t.minute(), t.second(), t.msec());
    // snprintf returns the length it wanted, or a negative value on error, so the count is clamped
    // to what the 64-byte buffer holds.
    return QString::fromLatin1(out, qBound(0, n, int(sizeof out) - 1));
}

void QMWriteLog(const char *file, int line, const char *function, const QString &message)
{
    // Only the part of the path after the last '/' is kept.
    const char *slash = std::strrchr(file, '/');
    const char *name = slash ? slash + 1 : file;
    QByteArray out = QMLogTimestamp(QDateTime::currentDateTime()).toLatin1();
    // One UTF-16 unit takes at most 3 UTF-8 bytes, so this reserve covers the message.
    out.reserve(out.size() + qsizetype(std::strlen(name) + std::strlen(function)) + message.size() * 3 + 24);
    out.append(" (").append(name).append(':').append(QByteArray::number(line)).append(')').append(function);
    // The line reads "timestamp (file:line)function", a tab, the message and a blank line, and it
    // is flushed so nothing waits in a buffer.
    out.append('\t').append(message.toUtf8()).append("\n\n");
    std::fwrite(out.constData(), 1, size_t(out.size()), stderr);
    std::fflush(stderr);
}

bool QMLogIsSecretKey(const QString &key)
{
    const QString k = key.toLower();
    // "token" and "pwd" must match the whole key, case aside; the other words match anywhere in
    // the key, so "newPassword" is masked.
    return k == QLatin1String("token") || k.contains(QLatin1String("password")) || k.contains(QLatin1String("psw"))
           || k == QLatin1String("pwd") || k.contains(QLatin1String("paypwd"));
}

QList<QPair<QString, QString>> QMLogFormPairs(const QVariantMap &form)
{
    bool carriesPassword = false;
    // Only a password-like key counts here; a lone "token" does not.
    for (auto it = form.constBegin(); it != form.constEnd(); ++it)
        carriesPassword = carriesPassword || (QMLogIsSecretKey(it.key()) && it.key().toLower() != QLatin1String("token"));
    QList<QPair<QString, QString>> pairs;
    for (auto it = form.constBegin(); it != form.constEnd(); ++it) {
        // A form that carries a password also hides its "sign" field.
        const bool hidden = QMLogIsSecretKey(it.key()) || (carriesPassword && it.key().toLower() == QLatin1String("sign"));
        QString value = hidden ? kQMLogMask : it.value().toString();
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
        for (auto it = o.begin(); it != o.end(); ++it)
            it.value() = QMLogIsSecretKey(it.key()) ? QJsonValue(kQMLogMask) : masked(it.value());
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
    // Scalars print through QVariant: a bool as "true" or "false", and null as an empty string.
    return m.toVariant().toString();
}
