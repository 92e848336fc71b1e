#include "QMChannelTestSupport.h"

#include "Class/My/APIManager/Channel/QMChannelGeneralizeGameAPIManager.h"
#include "Class/My/APIManager/Channel/QMChannelOrderAPIManager.h"
#include "Expand/Category/QMStringExtension.h"

#include <optional>

// The channel calls as the server takes them: only members, only their own records, every sign
// checked.
class ChannelRequestsTest : public QMServerTest
{
    Q_OBJECT

    // One channel call sent as the client sends it; the answer as decoded.
    QJsonObject send(QVariantMap form, const QString &op, bool goodSign = true)
    {
        form.insert("ac", "channel");
        form.insert("op", op);
        form.insert("uid", QMLoignModel::shareQMLogin()->uid());
        form.insert("sign", goodSign ? qmChannelSign(op) : QMSampleServer::md5("x"));
        const QMRequestOutcome out = qmSend(QMHTTPMethod::POST, form);
        return out.answer.toObject();
    }

private slots:
    void calls_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QVariantMap>("form");
        QTest::newRow("channels") << "list" << QVariantMap{};
        QTest::newRow("games open") << "applygame" << QVariantMap{{"cid", "301"}};
        QTest::newRow("games promoted") << "mygame" << QVariantMap{{"cid", "301"}};
        QTest::newRow("apply") << "apply" << QVariantMap{{"cid", "301"}, {"gid", "130"}};
        QTest::newRow("orders") << "charge" << QVariantMap{};
        QTest::newRow("users") << "user" << QVariantMap{};
        QTest::newRow("roles") << "char" << QVariantMap{};
        QTest::newRow("order") << "chargedetail" << QVariantMap{{"orderid", "CO2026001"}};
        QTest::newRow("user") << "userdetail" << QVariantMap{{"channeluid", "5001"}};
        QTest::newRow("role") << "chardetail" << QVariantMap{{"roleid", "7001"}};
    }
    // A plain account is refused with a message; a member with a wrong sign too; a second member
    // sees none of the first one's records.
    void calls()
    {
        QFETCH(QString, op);
        QFETCH(QVariantMap, form);
        QVERIFY(qmLogIn());
        QJsonObject a = send(form, op);
        QCOMPARE(a.value("status").toInt(), 0);
        QCOMPARE(a.value("msg").toString(), QString("您还不是渠道商,无权查看"));

        QVERIFY(qmLogInChannelMember());
        a = send(form, op, false);
        QCOMPARE(a.value("status").toInt(), 0);
        QCOMPARE(a.value("msg").toString(), QString("签名错误"));

        QMSampleAccount *other = (*server)->accountByName("13800138000");
        other->isunion = "1";
        QVERIFY(qmLogIn("13800138000", "654321"));
        a = send(form, op);
        other->isunion = "0";
        if (op == "list" || op == "charge" || op == "user" || op == "char") {
            QCOMPARE(a.value("status").toInt(), 1);
            QCOMPARE(a.value("totalpage").toInt(), 0);
            QVERIFY(a.value("content").toArray().isEmpty());
        } else {
            QCOMPARE(a.value("status").toInt(), 0);
            QVERIFY(!a.value("msg").toString().isEmpty());
        }
    }

    // The client side of a refusal: the list's failure hears it as refused, with the server's
    // message for the list to show; no page arrives.
    void nonMemberSeesTheMessage()
    {
        QVERIFY(qmLogIn());
        bool paged = false;
        std::optional<QMError> failed;
        QMChannelGeneralizeGameAPIManager::fetchGameDataWithCompletionHandlerSuccess(
            QMCaller(QMFeedback::RefusalToast),
            [&](int, const QList<QMChannelGeneralizeGameModel> &, int, int) { paged = true; },
            [&](const QMError &e) { failed = e; });
        QTRY_VERIFY(failed.has_value());
        QVERIFY(failed->refused);
        QCOMPARE(failed->message, QString("您还不是渠道商,无权查看"));
        QVERIFY(!paged);
    }

    // With nobody logged in no `uid` goes out, and the sign stands "(null)" for each missing value.
    void signWithoutASession()
    {
        const QVariantMap form = QMChannelGeneralizeGameAPIManager::channelForm("charge");
        QVERIFY(!form.contains("uid"));
        QCOMPARE(form.value("sign").toString(), stringToMD5("(null)(null)charge"));
        QCOMPARE(form.value("ac").toString(), QString("channel"));
    }

    // A detail answer accepted without a record (no `totalpage`) hands over none.
    void detailWithoutTotalpage()
    {
        QVERIFY(qmLogInChannelMember());
        qmCan(**server, "channel", "chargedetail", R"({"status":1,"content":{"orderid":"CO1"}})", 1);
        int calls = 0;
        bool hadRecord = true;
        QMChannelOrderAPIManager::fetchDetailClickWihtOP(
            QMCaller(), "chargedetail", "orderid", "CO1",
            [&](const std::optional<QMChannelPublicDetailModel> &r) {
                ++calls;
                hadRecord = r.has_value();
            },
            nullptr);
        QTRY_COMPARE(calls, 1);
        QVERIFY(!hadRecord);
        (*server)->clearCannedAnswers();
    }
};

QM_TEST(ChannelRequestsTest)
#include "tst_channelrequests.moc"
