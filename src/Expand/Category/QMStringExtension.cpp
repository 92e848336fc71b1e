/*
 * Text helpers for server values: hashing, whole-text pattern checks, Unix-time formatting,
 * endpoint-relative image URLs, a signing string with numerically ordered keys, lenient reading of
 * leading numbers and flags, and an HTML-to-plain-text pass. The number readers share one scanner,
 * leadingNumber, through integerValue, leadingDecimal and floatValue, and timestampChangeTimeType
 * and countText read their input through integerValue. plainTextFromHTML walks the markup once,
 * handing text runs and tag effects to a PlainTextWriter that folds blanks and keeps line
 * structure; the writer's result is read at the end.
 */
#include "Expand/Category/QMStringExtension.h"

#include "Config/QMConst.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QHash>
#include <QSet>
#include <QLocale>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>
#include <algorithm>

QString stringToMD5(const QString &text)
{
    QByteArray bytes = text.toUtf8();
    // Hashing stops at the first zero byte, so "ab" followed by a NUL and more text hashes like
    // "ab".
    const qsizetype zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

bool isEmpty(const QString &text)
{
    // A null string is a missing value, not an empty one, so it reads false; a blank such as " "
    // also reads false since nothing is trimmed.
    if (text.isNull())
        return false;
    return text.isEmpty() || text == QLatin1String("<null>");
}

namespace {
bool wholeMatch(const QString &pattern, const QString &text)
{
    // anchoredPattern wraps the pattern so the whole text must match, even where the pattern has
    // no ^ and $ of its own.
    const QRegularExpression re(QRegularExpression::anchoredPattern(pattern));
    return re.match(text).hasMatch();
}
} // namespace

bool checkPhone(const QString &text)
{
    // Eight more digits follow the prefix, eleven in all; "15" may be followed by any digit except
    // 4.
    return wholeMatch(QStringLiteral("^((13[0-9])|(147)|(15[^4,\\D])|(18[0-9])|(17[0-9]))\\d{8}$"), text);
}

bool checkEmail(const QString &text)
{
    return wholeMatch(QStringLiteral("^[a-zA-Z0-9_-]+@[a-zA-Z0-9_-]+(\\.[a-zA-Z0-9_-]+)+$"), text);
}

bool checkIdCard(const QString &text)
{
    // The whole text must be either 15 digits or 17 digits followed by a digit or an upper-case X;
    // a lower-case x does not match.
    return wholeMatch(QStringLiteral("(^[0-9]{15}$)|([0-9]{17}([0-9]|X)$)"), text);
}

QString currentDate()
{
    return QString::number(QDateTime::currentSecsSinceEpoch());
}

QString timestampChangeTimeType(const QString &timestamp, int type)
{
    // Text with no leading number reads 0 and formats as time zero in local time; only a negative
    // reading gives "".
    const long long seconds = integerValue(timestamp);
    if (seconds < 0)
        return QString();
    const QDateTime when = QDateTime::fromSecsSinceEpoch(seconds);
    switch (type) {
    case 0:
        return when.toString(QStringLiteral("MM-dd"));
    case 1:
        return when.toString(QStringLiteral("yyyy-MM-dd"));
    case 2:
        return when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    default:
        // Date and time each in the current locale's short format, joined by one space.
        return QLocale().toString(when.date(), QLocale::ShortFormat) + QLatin1Char(' ')
               + QLocale().toString(when.time(), QLocale::ShortFormat);
    }
}

QString countText(const QString &count)
{
    // Only a negative reading is replaced; text that reads 0 or is not a number at all comes back
    // unchanged.
    return integerValue(count) < 0 ? QStringLiteral("0") : count;
}

QString imgNameIsDomainName(const QString &path)
{
    // The root is the endpoint name with its last eight characters removed.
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
    // Example: "/img/a.png" and "img/a.png" both give the root followed by "/img/a.png".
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
    // i and j advance separately, because equal numbers can take runs of different lengths ("007"
    // against "7").
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (a.at(i).isDigit() && b.at(j).isDigit()) {
            qsizetype ei = i, ej = j;
            while (ei < a.size() && a.at(ei).isDigit())
                ++ei;
            while (ej < b.size() && b.at(ej).isDigit())
                ++ej;
            QString na = a.mid(i, ei - i), nb = b.mid(j, ej - j);
            // Leading zeros go but one digit stays, so "000" becomes "0"; fewer significant digits
            // then means the smaller number, and same-length runs of ASCII digits compare as text
            // in numeric order, with no overflow however long the run.
            while (na.size() > 1 && na.startsWith(QLatin1Char('0')))
                na.remove(0, 1);
            while (nb.size() > 1 && nb.startsWith(QLatin1Char('0')))
                nb.remove(0, 1);
            if (na.size() != nb.size())
                return na.size() < nb.size();
            if (na != nb)
                return na < nb;
            // Equal values, as in "a01" and "a1", leave both sides past their runs; two keys
            // differing only in leading zeros are then equivalent, and std::sort leaves their
            // order unspecified.
            i = ei;
            j = ej;
        } else {
            if (a.at(i) != b.at(j))
                return a.at(i) < b.at(j);
            ++i;
            ++j;
        }
    }
    // One side ran out: the one with fewer characters left is less, so "a" comes before "a1".
    return a.size() - i < b.size() - j;
}
} // namespace

QString stringToSignWithAC(const QString &ac, const QVariantMap &parameters)
{
    // The caller's map is left alone; an "ac" entry already in the parameters is replaced by `ac`.
    QVariantMap copy = parameters;
    copy.insert(QStringLiteral("ac"), ac);
    QStringList keys = copy.keys();
    // Example: parameters {b: 2, a10: x, a9: y} with ac "k" sort as a9, a10, ac, b ('9' and '1'
    // sort before 'c' as characters), giving "a9=y&a10=x&ac=k&b=2".
    std::sort(keys.begin(), keys.end(), numericLess);
    QStringList pairs;
    for (const QString &k : keys)
        pairs << k + QLatin1Char('=') + copy.value(k).toString();
    return pairs.join(QLatin1Char('&'));
}

namespace {
// The longest leading run that looks like a number: blanks, a sign, digits, one dot, digits.
QStringView leadingNumber(QStringView text, bool allowFraction)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text.at(i).isSpace())
        ++i;
    const qsizetype start = i;
    if (i < n && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+')))
        ++i;
    // Only ASCII digits count: QChar::isDigit also accepts digits of other scripts, which the
    // unicode() < 128 test stops.
    while (i < n && text.at(i).isDigit() && text.at(i).unicode() < 128)
        ++i;
    // One dot at most, so "1.2.3" stops at "1.2". The result can be empty, a lone sign, or end in
    // a dot, such as "3." or "-.".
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
    // toLongLong fails on an empty text, a lone sign or a value outside long long, and each of
    // those reads 0; "35.9" reads as "35" since no fraction is scanned.
    const long long v = leadingNumber(text, false).toLongLong(&ok);
    return ok ? v : 0;
}

QStringView leadingDecimal(QStringView text)
{
    QStringView n = leadingNumber(text, true);
    // A trailing dot is dropped so "3." reads "3"; "-." becomes the lone sign "-".
    if (n.endsWith(QLatin1Char('.')))
        n.chop(1);
    return n;
}

double floatValue(const QString &text)
{
    bool ok = false;
    // "abc" gives an empty view and so 0.0.
    const double v = leadingDecimal(text).toDouble(&ok);
    return ok ? v : 0.0;
}

QString signPart(const QString &value)
{
    return value.isNull() ? QStringLiteral("(null)") : value;
}

bool boolValue(const QString &text)
{
    // Example: " -007" skips the blank, the sign and both zeros and stops at '7', which reads
    // true; "0", "-0" and "" run out and read false; "0.5" stops at '.', which reads false.
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    if (i < text.size() && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-')))
        ++i;
    while (i < text.size() && text.at(i) == QLatin1Char('0'))
        ++i;
    if (i >= text.size())
        return false;
    // Upper-casing lets "y", "yes", "t" and "true" read true; "no" and "false" read false.
    const QChar c = text.at(i).toUpper();
    return (c >= QLatin1Char('1') && c <= QLatin1Char('9')) || c == QLatin1Char('Y') || c == QLatin1Char('T');
}

namespace {
// HTML text: the elements whose content is never text, the ones that stand on lines of their own,
// and the entities a description uses.
const QSet<QString> kSkippedElements = {QStringLiteral("script"), QStringLiteral("style"), QStringLiteral("head"),
                                        QStringLiteral("title"), QStringLiteral("noscript"), QStringLiteral("template")};
// Entering or leaving any of these ends the current line; td and th are handled apart, as a space.
const QSet<QString> kBlockElements = {
    QStringLiteral("p"),       QStringLiteral("div"),     QStringLiteral("li"),     QStringLiteral("ul"),
    QStringLiteral("ol"),      QStringLiteral("h1"),      QStringLiteral("h2"),     QStringLiteral("h3"),
    QStringLiteral("h4"),      QStringLiteral("h5"),      QStringLiteral("h6"),     QStringLiteral("tr"),
    QStringLiteral("table"),   QStringLiteral("blockquote"), QStringLiteral("pre"), QStringLiteral("section"),
    QStringLiteral("article"), QStringLiteral("header"),  QStringLiteral("footer"), QStringLiteral("dl"),
    QStringLiteral("dt"),      QStringLiteral("dd"),      QStringLiteral("hr"),     QStringLiteral("center"),
    QStringLiteral("body"),    QStringLiteral("html"),
};
// Names are looked up lower-cased, so "&AMP;" decodes too.
const QHash<QString, QString> kEntities = {
    {QStringLiteral("amp"), QStringLiteral("&")},       {QStringLiteral("lt"), QStringLiteral("<")},
    {QStringLiteral("gt"), QStringLiteral(">")},        {QStringLiteral("quot"), QStringLiteral("\"")},
    {QStringLiteral("apos"), QStringLiteral("'")},      {QStringLiteral("nbsp"), QStringLiteral(" ")},
    {QStringLiteral("copy"), QStringLiteral("©")},      {QStringLiteral("reg"), QStringLiteral("®")},
    {QStringLiteral("hellip"), QStringLiteral("…")},    {QStringLiteral("mdash"), QStringLiteral("—")},
    {QStringLiteral("ndash"), QStringLiteral("–")},     {QStringLiteral("middot"), QStringLiteral("·")},
    {QStringLiteral("ldquo"), QStringLiteral("“")},     {QStringLiteral("rdquo"), QStringLiteral("”")},
    {QStringLiteral("lsquo"), QStringLiteral("‘")},     {QStringLiteral("rsquo"), QStringLiteral("’")},
    {QStringLiteral("yen"), QStringLiteral("¥")},       {QStringLiteral("times"), QStringLiteral("×")},
};

// Room for the longest name in the table and for numeric forms up to "#x10FFFF" or "#1114111".
constexpr qsizetype kLongestEntity = 10;

class PlainTextWriter
{
public:
    // Decodes entities and, outside pre, folds any run of whitespace into one pending space;
    // inside pre each newline is a line break, carriage returns are dropped and other blanks stay
    // as they are.
    void text(QStringView raw, bool preformatted)
    {
        for (qsizetype i = 0; i < raw.size(); ++i) {
            const QChar c = raw.at(i);
            if (c == QLatin1Char('&')) {
                // An entity is short: look no further for its ";", or a run of "&" is quadratic.
                const qsizetype near = raw.mid(i + 1, kLongestEntity).indexOf(QLatin1Char(';'));
                const qsizetype semi = near < 0 ? -1 : i + 1 + near;
                // semi > i + 1 needs a non-empty name; "&;", an unknown name or a refused number
                // let the "&" fall through to be written as itself, and scanning goes on right
                // after it.
                if (semi > i + 1) {
                    const QString decoded = entity(raw.mid(i + 1, semi - i - 1).toString());
                    if (!decoded.isNull()) {
                        // Decoded text goes out as a literal, so "&lt;b&gt;" shows "<b>" and is
                        // never read as a tag.
                        literal(decoded);
                        i = semi;
                        continue;
                    }
                }
            }
            if (preformatted) {
                if (c == QLatin1Char('\n'))
                    lineBreak();
                else if (c != QLatin1Char('\r'))
                    literal(raw.mid(i, 1));
            } else if (c.isSpace()) {
                m_pendingSpace = true;
            } else {
                literal(raw.mid(i, 1));
            }
        }
    }
    // Ends the current line, unless it is empty.
    void endBlock()
    {
        trimLine();
        // Nothing is added at the very start or after a newline, so adjacent or nested blocks give
        // no empty lines, unlike lineBreak, where "<br><br>" leaves one.
        if (!m_out.isEmpty() && !m_out.endsWith(QLatin1Char('\n')))
            m_out += QLatin1Char('\n');
        m_pendingSpace = false;
    }
    void lineBreak()
    {
        trimLine();
        m_out += QLatin1Char('\n');
        m_pendingSpace = false;
    }
    void space() { m_pendingSpace = true; }
    // Text is appended where it stands, never copied first: one allocation a character made a
    // long description's reading cost more than its layout.
    void literal(QStringView s)
    {
        // A pending space only shows between words on one line; at the start of the output or of a
        // line it is dropped.
        if (m_pendingSpace && !m_out.isEmpty() && !m_out.endsWith(QLatin1Char('\n')))
            m_out += QLatin1Char(' ');
        m_pendingSpace = false;
        m_out += s;
    }
    QString result() const
    {
        // Only trailing whitespace and leading newlines are cut, so spaces kept from pre text at a
        // line start survive.
        QString out = m_out;
        while (!out.isEmpty() && out.back().isSpace())
            out.chop(1);
        qsizetype start = 0;
        while (start < out.size() && out.at(start) == QLatin1Char('\n'))
            ++start;
        return out.mid(start);
    }

private:
    static QString entity(const QString &name)
    {
        if (name.startsWith(QLatin1Char('#'))) {
            bool ok = false;
            // "#x41" and "#X41" read hexadecimal, "#65" decimal; "#x" or "#" alone fail to parse
            // and give a null string.
            const uint code = name.size() > 1 && (name.at(1) == QLatin1Char('x') || name.at(1) == QLatin1Char('X'))
                                  ? name.mid(2).toUInt(&ok, 16)
                                  : name.mid(1).toUInt(&ok, 10);
            // Zero, values past the last code point and surrogate halves give a null string, so
            // the "&" stays as text.
            if (!ok || code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
                return QString();
            // A non-breaking space comes out as an ordinary space.
            if (code == 0xA0)
                return QStringLiteral(" ");
            const char32_t ch = code;
            return QString::fromUcs4(&ch, 1);
        }
        return kEntities.value(name.toLower());
    }
    void trimLine()
    {
        while (m_out.endsWith(QLatin1Char(' ')))
            m_out.chop(1);
    }

    QString m_out;
    bool m_pendingSpace = false;
};

QString tagName(QStringView tag)
{
    // Reads the leading letters and digits, lower-cased: "H1 class=x" gives "h1", "br/" gives
    // "br", and "!DOCTYPE" or "?xml" give "", which the caller skips.
    QString name;
    for (const QChar c : tag) {
        if (!c.isLetterOrNumber())
            break;
        name += c.toLower();
    }
    return name;
}
} // namespace

QString plainTextFromHTML(const QString &html)
{
    PlainTextWriter out;
    int preDepth = 0;
    const qsizetype n = html.size();
    // Past the last ">" no "<" starts a tag; without this, each "<" would search to the end again.
    const qsizetype lastGt = html.lastIndexOf(QLatin1Char('>'));
    qsizetype i = 0;
    while (i < n) {
        const qsizetype lt = html.indexOf(QLatin1Char('<'), i);
        if (lt < 0) {
            out.text(QStringView(html).mid(i), preDepth > 0);
            break;
        }
        if (lt > i)
            out.text(QStringView(html).mid(i, lt - i), preDepth > 0);
        i = lt;
        // A comment is skipped to its "-->"; one that never ends swallows the rest of the input.
        if (QStringView(html).mid(i, 4) == QLatin1String("<!--")) {
            const qsizetype end = html.indexOf(QLatin1String("-->"), i + 4);
            i = end < 0 ? n : end + 3;
            continue;
        }
        // A "<" that starts no tag is text.
        const QChar next = i + 1 < n ? html.at(i + 1) : QChar();
        // In "a < b" the "<" stays text because a blank follows it.
        const bool startsTag = next.isLetter() || next == QLatin1Char('/') || next == QLatin1Char('!')
                               || next == QLatin1Char('?');
        const qsizetype gt = startsTag && i < lastGt ? html.indexOf(QLatin1Char('>'), i + 1) : -1;
        // A "<" with no ">" after it is written as one character and scanning resumes right behind
        // it.
        if (gt < 0) {
            out.text(QStringView(html).mid(i, 1), preDepth > 0);
            ++i;
            continue;
        }
        // Example: "< /P class=x >" trims to "/P class=x", is closing, and names "p".
        QStringView tag = QStringView(html).mid(i + 1, gt - i - 1).trimmed();
        i = gt + 1;
        const bool closing = tag.startsWith(QLatin1Char('/'));
        if (closing)
            tag = tag.mid(1).trimmed();
        const QString name = tagName(tag);
        if (name.isEmpty())
            continue; // a declaration or processing instruction
        // A self-closing form such as "<script/>" has no content, so only an open tag starts a
        // skip.
        const bool selfClosing = tag.endsWith(QLatin1Char('/'));
        if (!closing && !selfClosing && kSkippedElements.contains(name)) {
            // The content is dropped up to the next "</name", matched in any case, and its ">";
            // with none, everything after the open tag is dropped.
            const qsizetype close = html.indexOf(QLatin1String("</") + name, i, Qt::CaseInsensitive);
            const qsizetype closeEnd = close < 0 ? -1 : html.indexOf(QLatin1Char('>'), close);
            i = closeEnd < 0 ? n : closeEnd + 1;
            continue;
        }
        // Other tags, such as span, a or b, vanish without adding a space: "x<b>y</b>" gives "xy".
        if (name == QLatin1String("br")) {
            out.lineBreak();
        } else if (name == QLatin1String("td") || name == QLatin1String("th")) {
            out.space();
        } else if (kBlockElements.contains(name)) {
            out.endBlock();
            if (name == QLatin1String("pre"))
                preDepth = qMax(0, preDepth + (closing ? -1 : 1));
            // Only an opening li writes the bullet; its closing tag just ends the line.
            if (name == QLatin1String("li") && !closing)
                out.literal(QStringLiteral("• "));
        }
    }
    return out.result();
}
