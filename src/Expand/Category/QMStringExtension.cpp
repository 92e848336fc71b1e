#include "QMStringExtension.h"

#include "QMConst.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QLocale>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>
#include <algorithm>

QString stringToMD5(const QString &text)
{
    QByteArray bytes = text.toUtf8();
    const qsizetype zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

bool isEmpty(const QString &text)
{
    if (text.isNull())
        return false;
    return text.isEmpty() || text == QLatin1String("<null>");
}

namespace {
bool wholeMatch(const QString &pattern, const QString &text)
{
    const QRegularExpression re(QRegularExpression::anchoredPattern(pattern));
    return re.match(text).hasMatch();
}
} // namespace

bool checkPhone(const QString &text)
{
    return wholeMatch(QStringLiteral("^((13[0-9])|(147)|(15[^4,\\D])|(18[0-9])|(17[0-9]))\\d{8}$"), text);
}

bool checkEmail(const QString &text)
{
    return wholeMatch(QStringLiteral("^[a-zA-Z0-9_-]+@[a-zA-Z0-9_-]+(\\.[a-zA-Z0-9_-]+)+$"), text);
}

bool checkIdCard(const QString &text)
{
    return wholeMatch(QStringLiteral("(^[0-9]{15}$)|([0-9]{17}([0-9]|X)$)"), text);
}

QString currentDate()
{
    return QString::number(QDateTime::currentSecsSinceEpoch());
}

QString timestampChangeTimeType(const QString &timestamp, int type)
{
    const QDateTime when = QDateTime::fromSecsSinceEpoch(integerValue(timestamp));
    switch (type) {
    case 0:
        return when.toString(QStringLiteral("MM-dd"));
    case 1:
        return when.toString(QStringLiteral("yyyy-MM-dd"));
    case 2:
        return when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    default:
        return QLocale().toString(when.date(), QLocale::ShortFormat) + QLatin1Char(' ')
               + QLocale().toString(when.time(), QLocale::ShortFormat);
    }
}

QString imgNameIsDomainName(const QString &path)
{
    const QString root = kQMDomainName().chopped(8);
    if (path.isNull())
        return root + QStringLiteral("(null)");
    const QUrl asUrl(path, QUrl::StrictMode);
    const QString scheme = asUrl.scheme().toLower();
    if (asUrl.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        && !asUrl.host().isEmpty())
        return path;
    // A relative path always lands under the endpoint's root: leading slashes are folded into
    // one, so "//host/x" cannot name another host.
    QString rel = path;
    while (rel.startsWith(QLatin1Char('/')))
        rel.remove(0, 1);
    return root + QLatin1Char('/') + rel;
}

QString getHomeDirectoryFileWithFileName(const QString &fileName)
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)).filePath(fileName);
}

namespace {
// Compares runs of digits by their value and everything else by character ("a9" < "a10").
bool numericLess(const QString &a, const QString &b)
{
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (a.at(i).isDigit() && b.at(j).isDigit()) {
            qsizetype ei = i, ej = j;
            while (ei < a.size() && a.at(ei).isDigit())
                ++ei;
            while (ej < b.size() && b.at(ej).isDigit())
                ++ej;
            QString na = a.mid(i, ei - i), nb = b.mid(j, ej - j);
            while (na.size() > 1 && na.startsWith(QLatin1Char('0')))
                na.remove(0, 1);
            while (nb.size() > 1 && nb.startsWith(QLatin1Char('0')))
                nb.remove(0, 1);
            if (na.size() != nb.size())
                return na.size() < nb.size();
            if (na != nb)
                return na < nb;
            i = ei;
            j = ej;
        } else {
            if (a.at(i) != b.at(j))
                return a.at(i) < b.at(j);
            ++i;
            ++j;
        }
    }
    return a.size() - i < b.size() - j;
}
} // namespace

QString stringToSignWithAC(const QString &ac, const QVariantMap &parameters)
{
    QVariantMap copy = parameters;
    copy.insert(QStringLiteral("ac"), ac);
    QStringList keys = copy.keys();
    std::sort(keys.begin(), keys.end(), numericLess);
    QStringList pairs;
    for (const QString &k : keys)
        pairs << k + QLatin1Char('=') + copy.value(k).toString();
    return pairs.join(QLatin1Char('&'));
}

namespace {
// The longest leading run that looks like a number: blanks, a sign, digits, one dot, digits.
QString leadingNumber(const QString &text, bool allowFraction)
{
    int i = 0;
    const int n = int(text.size());
    while (i < n && text.at(i).isSpace())
        ++i;
    const int start = i;
    if (i < n && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+')))
        ++i;
    while (i < n && text.at(i).isDigit() && text.at(i).unicode() < 128)
        ++i;
    if (allowFraction && i < n && text.at(i) == QLatin1Char('.')) {
        ++i;
        while (i < n && text.at(i).isDigit() && text.at(i).unicode() < 128)
            ++i;
    }
    return text.mid(start, i - start);
}
} // namespace

long long integerValue(const QString &text)
{
    bool ok = false;
    const long long v = leadingNumber(text, false).toLongLong(&ok);
    return ok ? v : 0;
}

double floatValue(const QString &text)
{
    QString n = leadingNumber(text, true);
    if (n.endsWith(QLatin1Char('.')))
        n.chop(1);
    bool ok = false;
    const double v = n.toDouble(&ok);
    return ok ? v : 0.0;
}

QString signPart(const QString &value)
{
    return value.isNull() ? QStringLiteral("(null)") : value;
}

bool boolValue(const QString &text)
{
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    if (i < text.size() && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-')))
        ++i;
    while (i < text.size() && text.at(i) == QLatin1Char('0'))
        ++i;
    if (i >= text.size())
        return false;
    const QChar c = text.at(i).toUpper();
    return (c >= QLatin1Char('1') && c <= QLatin1Char('9')) || c == QLatin1Char('Y') || c == QLatin1Char('T');
}
