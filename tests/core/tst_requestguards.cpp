#include "QMInterimServer.h"
#include "QMScreenTestSupport.h"

#include "Class/My/M/QMLoignModel.h"
#include "Config/FoundationClass/Network/QMHTTPSessionManager.h"
#include "Config/QMConst.h"
#include "Platform/QMListenerOwner.h"

#include <QJsonObject>
#include <QNetworkReply>
#include <QScopeGuard>
#include <QtEndian>

#include <cstring>

#include <unistd.h>

namespace {
// An address as the kernel's socket table prints it: each 32-bit word as the number its bytes
// (in network order) make in this machine's order.
QByteArray tableHex(const QHostAddress &address)
{
    QByteArray bytes;
    if (address.protocol() == QAbstractSocket::IPv4Protocol) {
        bytes.resize(4);
        qToBigEndian(address.toIPv4Address(), bytes.data());
    } else {
        const Q_IPV6ADDR v6 = address.toIPv6Address();
        bytes = QByteArray(reinterpret_cast<const char *>(v6.c), 16);
    }
    QByteArray hex;
    for (qsizetype w = 0; w < bytes.size(); w += 4) {
        quint32 word = 0;
        std::memcpy(&word, bytes.constData() + w, 4);
        hex += QByteArray::number(word, 16).toUpper().rightJustified(8, '0');
    }
    return hex;
}

// One line of the table: a socket on `address`:`port` in `state` ("0A" listens), of user `uid`.
QByteArray tableLine(int n, const QString &address, quint16 port, const char *state, uint uid)
{
    const QHostAddress a(address);
    const QByteArray remote(a.protocol() == QAbstractSocket::IPv4Protocol ? 8 : 32, '0');
    return QByteArray::number(n).rightJustified(4, ' ') + ": " + tableHex(a) + ':'
           + QByteArray::number(port, 16).toUpper().rightJustified(4, '0') + ' ' + remote + ":0000 " + state
           + " 00000000:00000000 00:00000000 00000000 " + QByteArray::number(uid).rightJustified(5, ' ')
           + "        0 " + QByteArray::number(40000 + n) + " 1 0000000000000000 100 0 0 10 0\n";
}

const QByteArray kTableHead = "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout "
                              "inode\n";

struct GuardedOutcome
{
    bool finished = false;
    bool succeeded = false;
    QJsonValue answer;
    QMError error;
};

std::shared_ptr<GuardedOutcome> sendGuarded(QMHTTPMethod method, QVariantMap form)
{
    auto out = std::make_shared<GuardedOutcome>();
    QMHTTPSessionManager::send(
        method, QMCaller(), form,
        [out](const QJsonValue &answer) {
            out->finished = out->succeeded = true;
            out->answer = answer;
        },
        [out](const QMError &error) {
            out->finished = true;
            out->error = error;
        });
    return out;
}
} // namespace

// What the request layer will not do whatever answers at its endpoint: send the login or the
// token to another user's listener, or take an interim answer for the answer.
class RequestGuardsTest : public QMServerTest
{
    Q_OBJECT

    void tearDownCase() override
    {
        QMListenerOwner::setLookupForTesting({});
        QMSetDomainName((*server)->endpoint());
    }

private slots:
    // The owners of the sockets that a connection to an address may reach, read from the kernel's
    // table: that address, any address of its family, and an IPv6 socket that takes IPv4 too.
    void listenersInTheTable_data()
    {
        QTest::addColumn<bool>("ipv6");
        QTest::addColumn<QByteArray>("lines");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QList<uint>>("owners");
        const QByteArray v4 = tableLine(0, "127.0.0.1", 8650, "0A", 1000) + tableLine(1, "0.0.0.0", 8650, "0A", 1001)
                              + tableLine(2, "127.0.0.2", 8650, "0A", 1002) + tableLine(3, "127.0.0.1", 8651, "0A", 1003)
                              + tableLine(4, "127.0.0.1", 8650, "01", 1004) + tableLine(5, "127.0.0.1", 8650, "06", 1005);
        QTest::newRow("IPv4: the address and any address, listening") << false << v4 << "127.0.0.1" << QList<uint>{1000, 1001};
        QTest::newRow("IPv4: another loopback address") << false << v4 << "127.0.0.2" << QList<uint>{1001, 1002};
        const QByteArray v6 = tableLine(0, "::1", 8650, "0A", 2000) + tableLine(1, "::", 8650, "0A", 2001)
                              + tableLine(2, "::ffff:127.0.0.1", 8650, "0A", 2002) + tableLine(3, "::1", 8652, "0A", 2003);
        QTest::newRow("IPv6 table, IPv6 target") << true << v6 << "::1" << QList<uint>{2000, 2001};
        QTest::newRow("IPv6 table, IPv4 target") << true << v6 << "127.0.0.1" << QList<uint>{2001, 2002};
        QTest::newRow("broken lines") << false << QByteArray("   0: zz:1F90 0 0A\n   1: 0100007F 0 0A 0 0 0 1\n")
                                      << "127.0.0.1" << QList<uint>{};
    }
    void listenersInTheTable()
    {
        QFETCH(bool, ipv6);
        QFETCH(QByteArray, lines);
        QFETCH(QString, target);
        QFETCH(QList<uint>, owners);
        QCOMPARE(QMListenerOwner::listenersIn(kTableHead + lines, ipv6, QHostAddress(target), 8650), owners);
    }

    // The kernel's own table: the sample server of this process is this user's.
    void ownListenerInTheKernel()
    {
        const QUrl endpoint((*server)->endpoint());
        QCOMPARE(QMListenerOwner::judge(endpoint), QMListenerOwner::Verdict::Own);
        QUrl byName = endpoint;
        byName.setHost("localhost");
        QCOMPARE(QMListenerOwner::judge(byName), QMListenerOwner::Verdict::Own);
        QCOMPARE(QMListenerOwner::judge(QUrl("http://example.com/api.php")), QMListenerOwner::Verdict::NotLoopback);
        QCOMPARE(QMListenerOwner::judge(QUrl("http://192.0.2.1:8650/api.php")), QMListenerOwner::Verdict::NotLoopback);
    }

    // The token and a password go to a loopback endpoint only when the socket listening there is
    // this user's: another local user's listener (or one that cannot be told) is sent nothing of
    // them, and the call fails without reaching it. A call that carries neither goes out. (The
    // tests cannot listen as another user: the owner lookup has a stand-in.)
    void credentialsOnlyToOwnListener_data()
    {
        QTest::addColumn<QString>("listener"); // whose socket listens at the endpoint
        QTest::addColumn<QString>("carries");  // what of the login the call carries
        QTest::addColumn<bool>("sent");
        for (const char *carries : {"token", "password", "nothing"}) {
            const bool secret = QByteArray(carries) != "nothing";
            QTest::addRow("another user's, %s", carries) << "another user's" << carries << !secret;
            QTest::addRow("cannot be told, %s", carries) << "cannot be told" << carries << !secret;
            QTest::addRow("this user's, %s", carries) << "this user's" << carries << true;
        }
        // Nothing listens: a connection is refused, whatever it would carry.
        QTest::newRow("nothing, token") << "nothing" << "token" << true;
    }
    void credentialsOnlyToOwnListener()
    {
        QFETCH(QString, listener);
        QFETCH(QString, carries);
        QFETCH(bool, sent);
        const quint16 port = QUrl((*server)->endpoint()).port();
        QList<QHostAddress> asked;
        QMListenerOwner::setLookupForTesting([&](const QHostAddress &address, quint16 at) -> std::optional<QList<uint>> {
            asked << address;
            if (at != port || listener == "cannot be told")
                return std::nullopt;
            if (listener == "nothing")
                return QList<uint>{};
            const uint me = uint(::geteuid());
            return QList<uint>{listener == "this user's" ? me : me + 1};
        });
        if (carries == "token")
            QMLoignModel::shareQMLogin()->setToken("tok-1");
        QVariantMap form{{"ac", "ping"}};
        if (carries == "password")
            form.insert("password", "123456");
        const auto out = sendGuarded(QMHTTPMethod::POST, form);
        QVERIFY(qmWaitUntil([&] { return out->finished; }));
        QVERIFY(qmWaitUntilQuiet());
        QCOMPARE(out->succeeded, sent);
        QCOMPARE((*server)->requestsFor("ping").size(), sent ? 1 : 0);
        if (!sent) {
            QCOMPARE(out->error.code, QMHTTPSessionManager::kCredentialsWithheldError);
            QCOMPARE(out->error.message, kQMListenerNotOwnMsg);
        }
        // Only calls that carry the login are looked at.
        QCOMPARE(asked.isEmpty(), carries == "nothing");
    }

    // An interim answer (103 Early Hints) comes before the real one. It is never taken for the
    // answer: a read is asked once more on a fresh connection and gets its own answer; a call
    // that acts had reached the server, so it fails and is not sent again.
    void interimAnswerIsNeverTheAnswer_data()
    {
        QTest::addColumn<QMHTTPMethod>("method");
        QTest::addColumn<int>("interims"); // requests answered with 103 first; -1 every one
        QTest::addColumn<bool>("succeeded");
        QTest::addColumn<int>("requests"); // that reach the server
        QTest::newRow("GET, 103 once") << QMHTTPMethod::GET << 1 << true << 2;
        QTest::newRow("GET, 103 every time") << QMHTTPMethod::GET << -1 << false << 2;
        QTest::newRow("POST, 103") << QMHTTPMethod::POST << 1 << false << 1;
        QTest::newRow("acting GET, 103") << QMHTTPMethod::ActionGET << 1 << false << 1;
    }
    void interimAnswerIsNeverTheAnswer()
    {
        QFETCH(QMHTTPMethod, method);
        QFETCH(int, interims);
        QFETCH(bool, succeeded);
        QFETCH(int, requests);
        QMInterimServer interim;
        interim.setInterim("ping", interims);
        QMSetDomainName(interim.endpoint());
        const auto out = sendGuarded(method, {{"ac", "ping"}});
        QVERIFY(qmWaitUntil([&] { return out->finished; }));
        QVERIFY(qmWaitUntilQuiet());
        QCOMPARE(out->succeeded, succeeded);
        if (succeeded) {
            QCOMPARE(out->answer.toObject().value("ac").toString(), QString("ping"));
        } else {
            QCOMPARE(out->error.code, int(QNetworkReply::ProtocolFailure));
            QCOMPARE(out->error.httpStatus, 103);
        }
        QCOMPARE(interim.requestsFor("ping"), requests);

        // The next call is answered as its own.
        const auto next = sendGuarded(QMHTTPMethod::GET, {{"ac", "next"}});
        QVERIFY(qmWaitUntil([&] { return next->finished; }));
        QVERIFY(next->succeeded);
        QCOMPARE(next->answer.toObject().value("ac").toString(), QString("next"));
    }

    // Many calls at once (more than the connections Qt keeps to a host, so some wait for one),
    // the first answered 103 before its answer: the connection it came on is never used again,
    // so no call reads another's answer. Reads all get their own; a call that acts gets its own or
    // fails, and reaches the server at most once.
    void noAnswerIsTakenForAnother_data()
    {
        QTest::addColumn<bool>("actions"); // every other call acts
        QTest::newRow("reads") << false;
        QTest::newRow("reads and actions") << true;
    }
    void noAnswerIsTakenForAnother()
    {
        QFETCH(bool, actions);
        QMInterimServer interim;
        interim.setInterim("a0", 1);
        QMSetDomainName(interim.endpoint());
        constexpr int kCalls = 14;
        QList<std::shared_ptr<GuardedOutcome>> outs;
        for (int i = 0; i < kCalls; ++i) {
            const QMHTTPMethod method = actions && i % 2 ? QMHTTPMethod::POST : QMHTTPMethod::GET;
            outs << sendGuarded(method, {{"ac", QStringLiteral("a%1").arg(i)}});
        }
        QVERIFY(qmWaitUntil([&] { return std::all_of(outs.begin(), outs.end(), [](const auto &o) { return o->finished; }); }));
        QVERIFY(qmWaitUntilQuiet());
        // No call has another's answer.
        for (int i = 0; i < kCalls; ++i) {
            if (outs.at(i)->succeeded)
                QCOMPARE(outs.at(i)->answer.toObject().value("ac").toString(), QStringLiteral("a%1").arg(i));
        }
        for (int i = 0; i < kCalls; ++i) {
            const QString ac = QStringLiteral("a%1").arg(i);
            const bool acts = actions && i % 2;
            QVERIFY2(outs.at(i)->succeeded || acts, qPrintable(ac + ": " + outs.at(i)->error.message));
            if (acts)
                QVERIFY(interim.requestsFor(ac) <= 1);
        }
    }
};

QM_TEST(RequestGuardsTest)
#include "tst_requestguards.moc"
