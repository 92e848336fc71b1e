/*
 * Checks how JSON answers become model records through QMModelFromJSON, QMModelsFromJSON and the
 * QMJson readers. A local gadget record whose property names mix cases is used beside the real
 * gift record. Single objects are read field by field into text. Lists keep only objects that
 * carry at least one of the record's fields, up to a bound. The QMJson helpers pull status, text,
 * objects and arrays out of an answer without failing on wrong types.
 */
#include "QMTestSupport.h"

#include "Class/Common/M/QMGiftModel.h"
#include "Config/FoundationClass/QMRootModel.h"

#include <QJsonDocument>

namespace {
// Properties ID and Description are filled from the lowercase keys "id" and "description", as
// keyTable shows; every field is text, so numbers and booleans arrive converted.
class SampleRecord : public QMRootModel
{
    Q_GADGET
    Q_PROPERTY(QString ID MEMBER ID)
    Q_PROPERTY(QString Description MEMBER Description)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QString star MEMBER star)
    Q_PROPERTY(QString size MEMBER size)
    Q_PROPERTY(QString flag MEMBER flag)
public:
    QString ID, Description, name, star, size, flag;
};

QJsonObject obj(const char *json)
{
    return QJsonDocument::fromJson(json).object();
}
} // namespace

class MapperTest : public QObject
{
    Q_OBJECT
private slots:
    void keyTable()
    {
        // Worked case: 42 becomes "42", 35.5 becomes "35.5", true becomes "1", the unknown key
        // "other" is dropped, and the absent "size" stays a null string.
        const auto r = QMModelFromJSON<SampleRecord>(
            obj(R"({"id": 42, "description": "d", "name": "n", "star": 35.5, "flag": true, "other": 1})"));
        QCOMPARE(r.ID, QString("42"));
        QCOMPARE(r.Description, QString("d"));
        QCOMPARE(r.name, QString("n"));
        QCOMPARE(r.star, QString("35.5"));
        QCOMPARE(r.flag, QString("1"));
        QVERIFY(r.size.isNull());
    }

    void giftRecordReadsItsEightFields()
    {
        // The extra key "name" is not a gift property and must not show up among the fields read.
        const QJsonObject pack{{"hehe", "h"}, {"packid", 7}, {"logo", "http://x/l.png"}, {"packname", "新手礼包"},
                               {"endtime", "1700000000"}, {"isget", 1}, {"nums", 0}, {"addressnum", "全服"}, {"name", "n"}};
        const auto g = QMModelFromJSON<QMGiftModel>(pack);
        QCOMPARE(g.hehe, QString("h"));
        QCOMPARE(g.packid, QString("7"));
        QCOMPARE(g.logo, QString("http://x/l.png"));
        QCOMPARE(g.packname, QString("新手礼包"));
        QCOMPARE(g.endtime, QString("1700000000"));
        QCOMPARE(g.isget, QString("1"));
        QCOMPARE(g.nums, QString("0"));
        QCOMPARE(g.addressnum, QString("全服"));
        QStringList fields;
        // Starting at propertyOffset skips properties inherited from QMRootModel, so the list
        // holds only the gift's own fields in declaration order.
        for (int i = QMGiftModel::staticMetaObject.propertyOffset(); i < QMGiftModel::staticMetaObject.propertyCount(); ++i)
            fields << QString::fromLatin1(QMGiftModel::staticMetaObject.property(i).name());
        QCOMPARE(fields, QStringList({"hehe", "packid", "logo", "packname", "endtime", "isget", "nums", "addressnum"}));
        // An empty object leaves nums null rather than "0".
        QVERIFY(QMModelFromJSON<QMGiftModel>(QJsonObject()).nums.isNull());
    }

    void missingNullAndEmptyStayApart()
    {
        // "" stays an empty but non-null string, while null and an absent key both give null, so
        // callers can tell them apart with isNull.
        const auto r = QMModelFromJSON<SampleRecord>(obj(R"({"name": "", "star": null})"));
        QVERIFY(!r.name.isNull());
        QVERIFY(r.name.isEmpty());
        QVERIFY(r.star.isNull());
        QVERIFY(r.ID.isNull());
    }

    void listsSkipNonObjects()
    {
        // Only the first and last elements are objects; the string, number, null and nested array
        // are skipped without ending the read.
        const auto list = QMModelsFromJSON<SampleRecord>(
            QJsonDocument::fromJson(R"([{"id": 1}, "text", 3, null, [1], {"id": "2"}])").array());
        QCOMPARE(list.size(), 2);
        QCOMPARE(list.at(0).ID, QString("1"));
        QCOMPARE(list.at(1).ID, QString("2"));
    }

    // A list of 400,000 records (a page of 5 MB) is read to its first kQMMaximumRecords records,
    // in order, and no further: reading it all held the window's thread for a second or more.
    void hugeListReadsItsFirstRecords()
    {
        QJsonArray huge;
        // The leading non-object is skipped and does not count toward the bound, so the records
        // kept run from id 0 to id kQMMaximumRecords - 1.
        huge.append("not a record");
        for (int i = 0; i < 400000; ++i)
            huge.append(QJsonObject{{"id", i}});
        const auto list = QMModelsFromJSON<SampleRecord>(huge);
        QCOMPARE(list.size(), kQMMaximumRecords);
        QCOMPARE(list.first().ID, QString("0"));
        QCOMPARE(list.last().ID, QString::number(kQMMaximumRecords - 1));
    }

    // An object with none of the record's fields is no record, and the bound counts records: a
    // list of blanks cannot hide the records behind it.
    void listsSkipRecordsWithoutFields()
    {
        QJsonArray list;
        for (int i = 0; i < 60000; ++i)
            list.append(i % 3 == 0 ? QJsonObject() : i % 3 == 1 ? QJsonObject{{"x", 1}} : QJsonObject{{"id", QJsonValue()}});
        // An empty string does count as a field, so this object is kept.
        list.append(QJsonObject{{"name", ""}});
        list.append(QJsonObject{{"id", 7}});
        const auto records = QMModelsFromJSON<SampleRecord>(list);
        QCOMPARE(records.size(), 2);
        QVERIFY(!records.at(0).name.isNull());
        QCOMPARE(records.at(1).ID, QString("7"));
    }

    // Records of one list that carry different keys: each reads its own, whatever came before.
    void listRecordsWithDifferentKeys()
    {
        // The fifth object has only "description", which is enough to make it a record with every
        // other field null; the last keeps name and star while its null id stays null.
        const auto list = QMModelsFromJSON<SampleRecord>(QJsonDocument::fromJson(R"([
            {"id": 1, "name": "a", "star": 5},
            {"id": 2, "name": "b", "star": 6},
            {"aa": 0, "id": 3, "star": "7"},
            {"id": 4, "名": "x", "name": "d", "size": ""},
            {"description": "e", "zz": 1},
            {"id": null, "name": "f", "star": 8}
        ])").array());
        QCOMPARE(list.size(), 6);
        const QStringList expected = {"1|a|5|", "2|b|6|", "3||7|", "4|d||", "|||", "|f|8|"};
        for (int i = 0; i < list.size(); ++i) {
            const SampleRecord &r = list.at(i);
            QCOMPARE(QStringList({r.ID, r.name, r.star, r.size}).join('|'), expected.at(i));
        }
        QVERIFY(list.at(2).name.isNull());
        QVERIFY(!list.at(3).size.isNull());
        QVERIFY(list.at(3).star.isNull());
        QCOMPARE(list.at(4).Description, QString("e"));
        QVERIFY(list.at(4).ID.isNull());
        QVERIFY(list.at(5).ID.isNull());
        QVERIFY(list.at(5).Description.isNull());
        // A value of 0 counts as a field, but a null one does not.
        QVERIFY(QMHasAnyField(SampleRecord::staticMetaObject, obj(R"({"x": 1, "size": 0})")));
        QVERIFY(!QMHasAnyField(SampleRecord::staticMetaObject, obj(R"({"x": 1, "id": null})")));
    }

    void storedText_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("formatted");
        QTest::newRow("text") << QByteArray(R"({"v": "abc"})") << "abc" << "abc";
        // Integers beyond 32 bits keep every digit, and 0.1 stays "0.1".
        QTest::newRow("integer") << QByteArray(R"({"v": 1700000000123})") << "1700000000123" << "1700000000123";
        QTest::newRow("decimal") << QByteArray(R"({"v": 0.1})") << "0.1" << "0.1";
        QTest::newRow("negative") << QByteArray(R"({"v": -3})") << "-3" << "-3";
        // stored keeps a JSON null as "<null>", while a missing key stores a null string that text
        // formats as "(null)".
        QTest::newRow("null") << QByteArray(R"({"v": null})") << "<null>" << "<null>";
        QTest::newRow("missing") << QByteArray(R"({})") << QString() << "(null)";
    }
    void storedText()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, stored);
        QFETCH(QString, formatted);
        const QJsonValue v = QJsonDocument::fromJson(json).object().value("v");
        QCOMPARE(QMJson::stored(v), stored);
        QCOMPARE(QMJson::stored(v).isNull(), stored.isNull());
        QCOMPARE(QMJson::text(v), formatted);
    }

    void status_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<qlonglong>("status");
        QTest::newRow("one") << QByteArray(R"({"status": 1})") << 1LL;
        QTest::newRow("zero") << QByteArray(R"({"status": 0})") << 0LL;
        QTest::newRow("other") << QByteArray(R"({"status": 3})") << 3LL;
        QTest::newRow("text one") << QByteArray(R"({"status": "1"})") << 1LL;
        // Text that is not a number, such as "ok", and a missing status both read as 0.
        QTest::newRow("text word") << QByteArray(R"({"status": "ok"})") << 0LL;
        QTest::newRow("missing") << QByteArray(R"({"msg": "x"})") << 0LL;
        // An answer whose top level is an array yields kQMStatusMalformed rather than the status
        // of its first element.
        QTest::newRow("array answer") << QByteArray(R"([{"status": 1}])") << QMJson::kQMStatusMalformed;
    }
    void status()
    {
        QFETCH(QByteArray, json);
        QFETCH(qlonglong, status);
        const QJsonDocument d = QJsonDocument::fromJson(json);
        // Wrapping whichever the document holds lets the array answer reach QMJson::status.
        const QJsonValue v = d.isObject() ? QJsonValue(d.object()) : QJsonValue(d.array());
        QCOMPARE(QMJson::status(v), status);
    }

    void wrongTypesReadAsMissing()
    {
        const QJsonValue answer = QJsonDocument::fromJson(R"({"content": [1, 2], "list": {"a": 1}})").object();
        // A key holding the wrong JSON type reads as an empty object or array, and a non-object
        // answer reads as empty too.
        QVERIFY(QMJson::object(answer, "content").isEmpty());
        QVERIFY(QMJson::array(answer, "list").isEmpty());
        QVERIFY(QMJson::object(QJsonValue(3), "content").isEmpty());
    }
};

QM_TEST(MapperTest)
#include "tst_mapper.moc"
