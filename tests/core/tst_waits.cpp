#include "QMTestSupport.h"

#include "Config/FoundationClass/Network/QMHTTPSessionManager.h"

// The shared waits outlast a slow answer: a loaded machine once took longer than the old five
// seconds, and a wait that ends early fails a test that is right.
class WaitsTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<QMTestServer> server;

private slots:
    void initTestCase() { server = std::make_unique<QMTestServer>(); }
    void cleanupTestCase() { server.reset(); }

    void aSlowAnswerIsWaitedFor()
    {
        qmResetClientState();
        QMCannedAnswer slow;
        slow.body = R"({"status":1})";
        slow.delayMs = 6000;
        (*server)->setCannedAnswer("slow", QString(), slow, 2);
        bool answered = false;
        QVariantMap form{{"ac", "slow"}};
        QMHTTPSessionManager::GETWithParameters(form, [&](const QJsonValue &) { answered = true; }, nullptr);
        QVERIFY(qmWaitUntil([&] { return answered; }));
        // QtTest's own waits have the same limit.
        answered = false;
        QMHTTPSessionManager::GETWithParameters(form, [&](const QJsonValue &) { answered = true; }, nullptr);
        QTRY_VERIFY(answered);
    }
};

QM_TEST(WaitsTest)
#include "tst_waits.moc"
