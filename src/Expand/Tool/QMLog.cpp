#include "QMLog.h"

#include <QDateTime>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>

QString QMLogTimestamp(const QDateTime &when)
{
    const QDate d = when.date();
    const QTime t = when.time();
    int weekYear = d.year();
    d.weekNumber(&weekYear);
    int hour12 = t.hour() % 12;
    if (hour12 == 0)
        hour12 = 12;
    return QStringLiteral("%1-%2-%3 %4:%5:%6:%7")
        .arg(weekYear, 4, 10, QLatin1Char('0'))
        .arg(d.month(), 2, 10, QLatin1Char('0'))
        .arg(d.day(), 2, 10, QLatin1Char('0'))
        .arg(hour12, 2, 10, QLatin1Char('0'))
        .arg(t.minute(), 2, 10, QLatin1Char('0'))
        .arg(t.second(), 2, 10, QLatin1Char('0'))
        .arg(t.msec(), 3, 10, QLatin1Char('0'));
}

void QMWriteLog(const char *file, int line, const char *function, const QString &message)
{
    const QByteArray name = QFileInfo(QString::fromUtf8(file)).fileName().toUtf8();
    const QByteArray out = QStringLiteral("%1 (%2:%3)%4\t%5\n\n")
                               .arg(QMLogTimestamp(QDateTime::currentDateTime()), QString::fromUtf8(name))
                               .arg(line)
                               .arg(QString::fromUtf8(function), message)
                               .toUtf8();
    std::fwrite(out.constData(), 1, size_t(out.size()), stderr);
    std::fflush(stderr);
}

bool QMLogIsSecretKey(const QString &key)
{
    const QString k = key.toLower();
    return k == QLatin1String("token") || k.contains(QLatin1String("password")) || k.contains(QLatin1String("psw"))
           || k == QLatin1String("pwd") || k.contains(QLatin1String("paypwd"));
}

QList<QPair<QString, QString>> QMLogFormPairs(const QVariantMap &form)
{
    bool carriesPassword = false;
    for (auto it = form.constBegin(); it != form.constEnd(); ++it)
        carriesPassword = carriesPassword || (QMLogIsSecretKey(it.key()) && it.key().toLower() != QLatin1String("token"));
    QList<QPair<QString, QString>> pairs;
    for (auto it = form.constBegin(); it != form.constEnd(); ++it) {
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
    return m.toVariant().toString();
}
