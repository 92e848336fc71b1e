/*
 * Data-driven QtTest cases for the string helpers from QMStringExtension: each *_data slot adds
 * named rows, and its partner slot fetches one row at a time with QFETCH and compares the helper's
 * result with the row's expectation. The cases cover MD5 digests, emptiness, phone, email and ID
 * patterns, leading-number parsing, timestamp formatting, image URLs built against a domain, and
 * sign-string assembly. imagePaths sets the domain name, which is shared state, and sets it back
 * with QString() at its end so that later tests start with no domain.
 */
#include "QMTestSupport.h"

#include "Config/QMConst.h"
#include "Expand/Category/QMStringExtension.h"

#include <QDateTime>

class StringsTest : public QObject
{
    Q_OBJECT
private slots:
    void md5_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("digest");
        QTest::newRow("empty") << "" << "d41d8cd98f00b204e9800998ecf8427e";
        QTest::newRow("ascii") << "123456618273" << "65097fe07ab7b93ca27b32de17758f6f";
        QTest::newRow("chinese") << "中文" << "a7bac2239fcdcb3a067903d8077c4a07";
        // QString::fromUtf8 with an explicit length of 7 keeps the NUL and the three characters
        // after it inside the string, so this row checks how far into the text the digest reaches.
        QTest::newRow("stops at zero byte") << QString::fromUtf8("abc\0def", 7) << "900150983cd24fb0d6963f7d28e17f72";
    }
    void md5()
    {
        QFETCH(QString, text);
        QFETCH(QString, digest);
        QCOMPARE(stringToMD5(text), digest);
    }

    void emptiness_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("empty");
        // A null QString and an empty one are told apart: only empty text and the literal "<null>"
        // count as empty, and a single space does not, so nothing is trimmed first.
        QTest::newRow("missing value") << QString() << false;
        QTest::newRow("empty text") << QString("") << true;
        QTest::newRow("json null") << QString("<null>") << true;
        QTest::newRow("one space") << QString(" ") << false;
        QTest::newRow("word") << QString("a") << false;
    }
    void emptiness()
    {
        QFETCH(QString, text);
        QFETCH(bool, empty);
        QCOMPARE(isEmpty(text), empty);
    }

    void patterns_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("matches");
        // Only eleven-digit numbers with an accepted prefix match: 138, 159 and 147 pass while 154
        // and 148 fail, so more than the leading 1 is checked. The ten-digit and trailing-text
        // rows show the match is anchored at both ends.
        QTest::newRow("phone 138") << "phone" << "13812345678" << true;
        QTest::newRow("phone 159") << "phone" << "15912345678" << true;
        QTest::newRow("phone 147") << "phone" << "14712345678" << true;
        QTest::newRow("phone 154") << "phone" << "15412345678" << false;
        QTest::newRow("phone 148") << "phone" << "14812345678" << false;
        QTest::newRow("phone ten digits") << "phone" << "1381234567" << false;
        QTest::newRow("phone empty") << "phone" << "" << false;
        QTest::newRow("phone trailing text") << "phone" << "13812345678x" << false;
        // Underscores and hyphens are allowed before the @, a plus is not, and the domain needs at
        // least one dot.
        QTest::newRow("email underscore hyphen") << "email" << "a_b-c@mail.example.com" << true;
        QTest::newRow("email no dot") << "email" << "abc@localhost" << false;
        QTest::newRow("email plus") << "email" << "a+b@example.com" << false;
        // ID numbers have 15 or 18 characters; the 18-character form may end in X, and 16 is
        // refused.
        QTest::newRow("id 15") << "id" << "123456789012345" << true;
        QTest::newRow("id 18 X") << "id" << "12345678901234567X" << true;
        QTest::newRow("id 16") << "id" << "1234567890123456" << false;
    }
    void patterns()
    {
        QFETCH(QString, kind);
        QFETCH(QString, text);
        QFETCH(bool, matches);
        // Any kind other than phone or email falls through to checkIdCard, so the id rows need no
        // branch of their own.
        const bool got = kind == "phone" ? checkPhone(text) : kind == "email" ? checkEmail(text) : checkIdCard(text);
        QCOMPARE(got, matches);
    }

    void leadingNumbers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qlonglong>("integer");
        QTest::addColumn<double>("real");
        // Both helpers read only the leading number. "1.2.3" gives 1 and 1.2, "3元" gives 3,
        // leading blanks are skipped, a minus sign is kept, and text with no leading digits or a
        // null string gives 0.
        QTest::newRow("decimal") << "35.9" << 35LL << 35.9;
        QTest::newRow("two dots") << "1.2.3" << 1LL << 1.2;
        QTest::newRow("unit") << "3元" << 3LL << 3.0;
        QTest::newRow("word") << "abc" << 0LL << 0.0;
        QTest::newRow("negative") << "-7" << -7LL << -7.0;
        QTest::newRow("blank first") << "  42" << 42LL << 42.0;
        QTest::newRow("missing") << QString() << 0LL << 0.0;
    }
    void leadingNumbers()
    {
        QFETCH(QString, text);
        QFETCH(qlonglong, integer);
        QFETCH(double, real);
        QCOMPARE(integerValue(text), integer);
        QCOMPARE(floatValue(text), real);
    }

    void timestamps()
    {
        const qint64 t = 1700000000;
        // The expected strings come from QDateTime in local time, so the checks hold in whatever
        // time zone the machine runs.
        const QDateTime local = QDateTime::fromSecsSinceEpoch(t);
        // Type 0 is month-day, type 1 adds the year, and type 2 adds the time of day.
        QCOMPARE(timestampChangeTimeType(QString::number(t), 0), local.toString("MM-dd"));
        QCOMPARE(timestampChangeTimeType(QString::number(t), 1), local.toString("yyyy-MM-dd"));
        QCOMPARE(timestampChangeTimeType(QString::number(t), 2), local.toString("yyyy-MM-dd HH:mm:ss"));
        QCOMPARE(timestampChangeTimeType("0", 1), QDateTime::fromSecsSinceEpoch(0).toString("yyyy-MM-dd"));
        // Text that is not a number is treated as second 0, the same as "0".
        QCOMPARE(timestampChangeTimeType("not a number", 1), QDateTime::fromSecsSinceEpoch(0).toString("yyyy-MM-dd"));
        // An unknown type still yields some non-empty text; only that much is checked.
        QVERIFY(!timestampChangeTimeType(QString::number(t), 9).isEmpty());
        // currentDate returns seconds since the epoch as text; the one-second slack covers a clock
        // tick between the two reads.
        QVERIFY(qAbs(currentDate().toLongLong() - QDateTime::currentSecsSinceEpoch()) <= 1);
    }

    void imagePaths_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("url");
        QTest::newRow("rooted path") << "/uploads/a.png" << "http://img.test:81/uploads/a.png";
        QTest::newRow("plain path") << "uploads/a.png" << "http://img.test:81/uploads/a.png";
        QTest::newRow("http url kept") << "http://cdn.test/a.png" << "http://cdn.test/a.png";
        QTest::newRow("https url kept") << "https://cdn.test/a.png" << "https://cdn.test/a.png";
        // A path starting with // is not taken as another host; it is joined under the set domain
        // like a rooted path.
        QTest::newRow("other host by double slash") << "//evil.test/a.png" << "http://img.test:81/evil.test/a.png";
    }
    void imagePaths()
    {
        QFETCH(QString, path);
        QFETCH(QString, url);
        QMSetDomainName("http://img.test:81/api.php");
        QCOMPARE(imgNameIsDomainName(path), url);
        QMSetDomainName(QString());
    }

    void signText()
    {
        QVariantMap p{{"b", "2"}, {"a10", "x"}, {"a9", "y"}};
        // Keys are sorted so that a9 comes before a10, ac is merged in as one more key, and the
        // pairs are joined as key=value with &.
        QCOMPARE(stringToSignWithAC("cate", p), QString("a9=y&a10=x&ac=cate&b=2"));
        // A null QString signs as the text "(null)" while an empty one stays empty, so the two
        // give different signatures.
        QCOMPARE(signPart(QString()), QString("(null)"));
        QCOMPARE(signPart(""), QString(""));
    }
};

// The moc include after this line is needed because the Q_OBJECT class is declared in a .cpp file.
QM_TEST(StringsTest)
#include "tst_strings.moc"
