/*
 * Checks the sample server's catalogue rules by sending raw requests as the logged-in player: how
 * follow and unfollow signs are built and checked, the refusal of a uid other than the token's,
 * pack detail hiding another user's code, the category listing, and the contents of the seeded
 * catalogue. setUpCase logs in before the cases send anything. send wraps qmSend and keeps only
 * the JSON object of the answer. The data-driven cases pass the method, form, expected status and
 * msg through QFETCH.
 */
#include "QMCatalogTestSupport.h"

#include "QMSampleCatalog.h"

// The sample server's rules for the catalogue calls that the client tests lean on: signs, the
// tie of `uid` to the token, and the seeded catalogue itself.
class SampleCatalogTest : public QMServerTest
{
    Q_OBJECT

    QJsonObject send(QMHTTPMethod method, QVariantMap form)
    {
        const QMRequestOutcome outcome = qmSend(method, form);
        // An answer that is not a JSON object becomes an empty object, so its status reads as 0,
        // the same as a refusal.
        return outcome.answer.toObject();
    }

    void setUpClass() override { qmTestWindow(); }
    void setUpCase() override
    {
        QVERIFY(qmLogIn()); // player1, uid 1000; the other account is 1001
    }

private slots:
    void followSigns_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QMHTTPMethod>("method");
        QTest::addColumn<QString>("plain");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("msg");
        // This must equal the server's signKey, which followSigns checks again. A follow sign is
        // the MD5 of key, uid and appid run together, e.g. "618273" + "1000" + "112".
        const QString key = QStringLiteral("618273");
        QTest::newRow("follow") << "remind" << QMHTTPMethod::GET << key + "1000" + "112" << 1 << "关注成功";
        // Same layout, but signed with appid 113 while the request sends 112, so the hash no
        // longer matches.
        QTest::newRow("follow, bad sign") << "remind" << QMHTTPMethod::GET << key + "1000" + "113" << 0 << "签名错误";
        // The key is left out of the signed text, and the check refuses it.
        QTest::newRow("followed?, bad sign") << "chkremind" << QMHTTPMethod::GET << "1000112" << 0 << "签名错误";
        QTest::newRow("unfollow from the game page")
            << "delremind" << QMHTTPMethod::GET << key + "1000112" << 1 << "取消关注成功";
        // The followed-games list unfollows with a POST signed "key@uid@appid".
        QTest::newRow("unfollow from the followed list")
            << "delremind" << QMHTTPMethod::POST << key + "@1000@112" << 1 << "取消关注成功";
        // The page's unseparated layout is refused on POST, so each method accepts only its own
        // sign layout.
        QTest::newRow("unfollow, page sign in a POST")
            << "delremind" << QMHTTPMethod::POST << key + "1000112" << 0 << "签名错误";
    }
    void followSigns()
    {
        QFETCH(QString, op);
        QFETCH(QMHTTPMethod, method);
        QFETCH(QString, plain);
        QFETCH(int, status);
        QFETCH(QString, msg);
        QCOMPARE((*server)->signKey(), QString("618273"));
        // Every row sends uid 1000 and appid 112; only op, method and the signed text vary.
        const QJsonObject answer = send(method, {{"ac", "common"}, {"op", op}, {"uid", "1000"}, {"appid", "112"},
                                                 {"sign", QMSampleServer::md5(plain)}});
        QCOMPARE(answer.value("status").toInt(), status);
        QCOMPARE(answer.value("msg").toString(), msg);
    }

    // A token only speaks for its own uid.
    void otherUsersUidIsRefused_data()
    {
        QTest::addColumn<QMHTTPMethod>("method");
        QTest::addColumn<QVariantMap>("form");
        QTest::newRow("follow") << QMHTTPMethod::GET << QVariantMap{{"ac", "common"}, {"op", "remind"}, {"uid", "1001"}, {"appid", "101"},
                                                                    {"sign", QMSampleServer::md5("6182731001101")}};
        QTest::newRow("card box") << QMHTTPMethod::GET << QVariantMap{{"ac", "mypacks"}, {"uid", "1001"}};
        QTest::newRow("claim") << QMHTTPMethod::POST << QVariantMap{{"ac", "getcard"}, {"uid", "1001"}, {"packid", "206"}};
        // Leaving uid out is refused the same way as a foreign uid.
        QTest::newRow("claim without uid") << QMHTTPMethod::POST << QVariantMap{{"ac", "getcard"}, {"packid", "206"}};
        QTest::newRow("comment") << QMHTTPMethod::GET << QVariantMap{{"ac", "appdetail"}, {"uid", "1001"}, {"appid", "101"}, {"message", "别人的评论"}};
    }
    void otherUsersUidIsRefused()
    {
        QFETCH(QMHTTPMethod, method);
        QFETCH(QVariantMap, form);
        const QJsonObject answer = send(method, form);
        QCOMPARE(answer.value("status").toInt(), 0);
        QCOMPARE(answer.value("msg").toString(), QString("请先登录"));
    }

    void detailHidesOtherUsersCode()
    {
        // Claims pack 207 as uid 1000 first, so there is a code to hide.
        QVERIFY(send(QMHTTPMethod::POST, {{"ac", "getcard"}, {"uid", "1000"}, {"packid", "207"}})
                    .value("status")
                    .toInt() == 1);
        const QJsonObject own = send(QMHTTPMethod::GET, {{"ac", "packdetail"}, {"uid", "1000"}, {"packid", "207"}});
        QVERIFY(own.value("content").toObject().value("card").toString().startsWith("ZT207-"));
        // Unlike the refused calls above, packdetail answers a foreign uid with status 1, but
        // blanks the card and reports isget "0".
        const QJsonObject other = send(QMHTTPMethod::GET, {{"ac", "packdetail"}, {"uid", "1001"}, {"packid", "207"}});
        QCOMPARE(other.value("status").toInt(), 1);
        QCOMPARE(other.value("content").toObject().value("card").toString(), QString(""));
        QCOMPARE(other.value("content").toObject().value("isget").toString(), QString("0"));
    }

    void categoriesAndTheirGames()
    {
        const QJsonObject cats = send(QMHTTPMethod::GET, {{"ac", "cate"}, {"op", "catelist"}});
        QCOMPARE(cats.value("status").toInt(), 1);
        QCOMPARE(cats.value("totalpage").toInt(), 1);
        QCOMPARE(cats.value("list").toArray().size(), 6);
        // The second of the six categories.
        const QJsonObject rpg = cats.value("list").toArray().at(1).toObject();
        QCOMPARE(rpg.value("engname").toString(), QString("rpg"));
        QCOMPARE(rpg.value("nums").toString(), QString("5"));
        const QJsonObject games = send(QMHTTPMethod::GET, {{"ac", "cate"}, {"op", "cateinfo"}, {"cname", "rpg"}});
        QCOMPARE(games.value("list").toArray().size(), 5);
        QCOMPARE(games.value("totalpage").toInt(), 1);
        QCOMPARE(send(QMHTTPMethod::GET, {{"ac", "cate"}, {"op", "other"}}).value("status").toInt(), 0);
    }

    // The seed covers what the screens must show: every star count, the download-count edges,
    // an empty size, games not offered, a game without screenshots or related games.
    void seedCoversTheEdges()
    {
        const QMSampleCatalog &catalog = QMSampleCatalog::of(**server);
        QCOMPARE(catalog.games.size(), 30);
        QCOMPARE(catalog.packs.size(), 20);
        QSet<int> stars;
        QSet<QString> counts;
        int notOffered = 0;
        bool emptySize = false, noShots = false, noRelated = false;
        for (const auto &g : catalog.games) {
            // A star value is divided by ten and capped: "47" gives 4, and anything from 50 up
            // counts as 5.
            stars << qMin(5, g.star.toInt() / 10);
            counts << g.downloadcount;
            notOffered += g.isshow == "0";
            emptySize |= g.size.isEmpty();
            noShots |= g.screenshots.isEmpty();
            noRelated |= g.related.isEmpty();
        }
        QCOMPARE(stars, QSet<int>({0, 1, 2, 3, 4, 5}));
        // Values on both sides of 10000 and a six-digit one.
        QVERIFY(counts.contains("9999") && counts.contains("10000") && counts.contains("123456"));
        QVERIFY(notOffered > 0);
        QVERIFY(emptySize && noShots && noRelated);
    }
};

QM_TEST(SampleCatalogTest)
#include "tst_samplecatalog.moc"
