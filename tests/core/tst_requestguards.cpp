#include "QMInterimServer.h"
#include "QMScreenTestSupport.h"

#include "Class/My/M/QMLoignModel.h"
#include "Config/FoundationClass/Network/QMHTTPSessionManager.h"
#include "Config/QMConst.h"
#include "Class/Search/APIManager/QMSearchAPIManager.h"
#include "Platform/QMImageLoader.h"
#include "Platform/QMListenerOwner.h"

#include "QMTestProxy.h"

#include <QElapsedTimer>
#include <QHostInfo>
#include <QLabel>
#include <QJsonObject>
#include <QNetworkInterface>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QScopeGuard>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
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

namespace {
// A socket listening as a raw one may: any address of either family, IPv6 only or not, bound to
// a device or not.
class RawListener
{
public:
    explicit RawListener(const QString &address, quint16 port = 0, bool v6only = false, const char *device = nullptr)
    {
        const QHostAddress on(address);
        const bool v6 = on.protocol() == QAbstractSocket::IPv6Protocol;
        m_fd = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (m_fd < 0)
            return;
        const int yes = 1;
        const int only = v6only ? 1 : 0;
        ::setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        if (v6)
            ::setsockopt(m_fd, IPPROTO_IPV6, IPV6_V6ONLY, &only, sizeof only);
        if (device)
            ::setsockopt(m_fd, SOL_SOCKET, SO_BINDTODEVICE, device, socklen_t(std::strlen(device)));
        sockaddr_storage storage{};
        socklen_t length = 0;
        if (v6) {
            auto *a = reinterpret_cast<sockaddr_in6 *>(&storage);
            a->sin6_family = AF_INET6;
            a->sin6_port = htons(port);
            const Q_IPV6ADDR bytes = on.toIPv6Address();
            std::memcpy(&a->sin6_addr, bytes.c, 16);
            length = sizeof *a;
        } else {
            auto *a = reinterpret_cast<sockaddr_in *>(&storage);
            a->sin_family = AF_INET;
            a->sin_port = htons(port);
            a->sin_addr.s_addr = htonl(on.toIPv4Address());
            length = sizeof *a;
        }
        if (::bind(m_fd, reinterpret_cast<sockaddr *>(&storage), length) != 0 || ::listen(m_fd, 8) != 0
            || ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&storage), &length) != 0) {
            ::close(m_fd);
            m_fd = -1;
            return;
        }
        m_port = ntohs(v6 ? reinterpret_cast<sockaddr_in6 *>(&storage)->sin6_port
                          : reinterpret_cast<sockaddr_in *>(&storage)->sin_port);
    }
    ~RawListener()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    RawListener(RawListener &&other) noexcept : m_fd(std::exchange(other.m_fd, -1)), m_port(other.m_port) {}
    bool listening() const { return m_fd >= 0; }
    quint16 port() const { return m_port; }

private:
    int m_fd = -1;
    quint16 m_port = 0;
};

// An interface of this machine other than the loopback, with an IPv4 address: its name and the
// address. None on a machine without one.
std::optional<std::pair<QByteArray, QHostAddress>> interfaceOfThisMachine()
{
    for (const QNetworkInterface &interface : QNetworkInterface::allInterfaces()) {
        if (interface.flags().testFlag(QNetworkInterface::IsLoopBack) || !interface.flags().testFlag(QNetworkInterface::IsUp))
            continue;
        for (const QNetworkAddressEntry &entry : interface.addressEntries()) {
            if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol)
                return std::pair{interface.name().toLatin1(), entry.ip()};
        }
    }
    return std::nullopt;
}

// A free port: one the kernel just gave and took back.
quint16 freePort()
{
    return RawListener("127.0.0.1").port();
}

// A certificate for localhost, 127.0.0.1 and ::1, signed by itself: an https listener's, which the
// client takes while a test trusts it (TrustedCertificate).
const char kLocalhostCertificate[] = R"(-----BEGIN CERTIFICATE-----
MIIBrjCCAVSgAwIBAgIUVX1iy979Erchygb5ckYrq+KWUyAwCgYIKoZIzj0EAwIw
FDESMBAGA1UEAwwJbG9jYWxob3N0MCAXDTI2MTIxNTAwMjgyM1oYDzIxMjYxMTIx
MDAyODIzWjAUMRIwEAYDVQQDDAlsb2NhbGhvc3QwWTATBgcqhkjOPQIBBggqhkjO
PQMBBwNCAAQy3vBxGJTvmmhEgGpcDVgRS0M3rXZZJ2B/C2/B5MjGu7mx7jOeEnmK
h9MbaeWUMbvsvSZXCtHCSthl+xS34tj6o4GBMH8wHQYDVR0OBBYEFJkT6xQp0yDp
wjDXS2HGWy0XoAbnMB8GA1UdIwQYMBaAFJkT6xQp0yDpwjDXS2HGWy0XoAbnMCwG
A1UdEQQlMCOCCWxvY2FsaG9zdIcEfwAAAYcQAAAAAAAAAAAAAAAAAAAAATAPBgNV
HRMBAf8EBTADAQH/MAoGCCqGSM49BAMCA0gAMEUCIBt4KiCyN0wVfmUeej9lGjMF
9tivTGgGsG/2HTdqX1+AAiEAqzQbdnXOIUi/19v99CkexpmEevnVC0aDhmx4bWPI
ouY=
-----END CERTIFICATE-----
)";
const char kLocalhostKey[] = R"(-----BEGIN PRIVATE KEY-----
MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQgVSBWb1WKEVk51AMa
SM12iIv4nS3JTF2auFf17ajdwhqhRANCAAQy3vBxGJTvmmhEgGpcDVgRS0M3rXZZ
J2B/C2/B5MjGu7mx7jOeEnmKh9MbaeWUMbvsvSZXCtHCSthl+xS34tj6
-----END PRIVATE KEY-----
)";

// The client trusts kLocalhostCertificate while it lives.
class TrustedCertificate
{
public:
    TrustedCertificate() : m_before(QSslConfiguration::defaultConfiguration())
    {
        QSslConfiguration trusting = m_before;
        trusting.addCaCertificate(QSslCertificate(QByteArray(kLocalhostCertificate)));
        QSslConfiguration::setDefaultConfiguration(trusting);
    }
    ~TrustedCertificate() { QSslConfiguration::setDefaultConfiguration(m_before); }

private:
    QSslConfiguration m_before;
};

// An HTTP server (https with `tls`) that answers every request `{"status":1}` on a connection it
// keeps open, and keeps its connections when it stops listening, as a stranger's program may.
class KeptAliveListener : public QObject
{
public:
    explicit KeptAliveListener(const QHostAddress &on = QHostAddress(QHostAddress::LocalHost), quint16 port = 0,
                               bool tls = false)
        : m_on(on), m_tls(tls)
    {
        if (tls) {
            auto *server = new QSslServer(this);
            QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
            configuration.setLocalCertificate(QSslCertificate(QByteArray(kLocalhostCertificate)));
            configuration.setPrivateKey(QSslKey(QByteArray(kLocalhostKey), QSsl::Ec));
            server->setSslConfiguration(configuration);
            m_server = server;
        } else {
            m_server = new QTcpServer(this);
        }
        m_server->listen(m_on, port);
        m_port = m_server->serverPort();
        connect(m_server, &QTcpServer::pendingConnectionAvailable, this, [this] {
            while (QTcpSocket *socket = m_server->nextPendingConnection()) {
                if (stopAfterFirst)
                    m_server->close();
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { read(socket); });
                read(socket);
            }
        });
    }
    bool listen() { return m_server->isListening() || m_server->listen(m_on, m_port); }
    void stopListening() { m_server->close(); }
    bool isListening() const { return m_server->isListening(); }
    quint16 port() const { return m_port; }
    QString endpoint(const QString &host) const
    {
        return QStringLiteral("%1://%2:%3/api.php").arg(m_tls ? "https" : "http", host).arg(m_port);
    }
    // The requests that came, head and body.
    QList<QByteArray> requests;
    qsizetype carrying(const QByteArray &secret) const
    {
        return std::count_if(requests.begin(), requests.end(), [&](const QByteArray &r) { return r.contains(secret); });
    }
    bool stopAfterFirst = false;

private:
    void read(QTcpSocket *socket)
    {
        QByteArray &buffer = m_buffers[socket];
        buffer += socket->readAll();
        for (;;) {
            const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
            if (headEnd < 0)
                return;
            qsizetype length = 0;
            for (const QByteArray &line : buffer.left(headEnd).split('\n')) {
                if (line.toLower().startsWith("content-length:"))
                    length = line.mid(15).trimmed().toLongLong();
            }
            if (buffer.size() < headEnd + 4 + length)
                return;
            requests << buffer.left(headEnd + 4 + length);
            buffer.remove(0, headEnd + 4 + length);
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 12\r\n\r\n{\"status\":1}");
        }
    }

    QTcpServer *m_server = nullptr;
    QHostAddress m_on;
    bool m_tls = false;
    quint16 m_port = 0;
    QHash<QTcpSocket *, QByteArray> m_buffers;
};

// The kernel's own answer, with this user's sockets taken for another user's: the stand-in for a
// listener of another local user (the tests cannot listen as one).
std::optional<QList<uint>> othersInPlaceOfMine(const QHostAddress &address, quint16 port)
{
    std::optional<QList<uint>> owners = QMListenerOwner::kernelLookup(address, port);
    if (owners) {
        for (uint &uid : *owners)
            uid = uid == uint(::geteuid()) ? uid + 1 : uid;
    }
    return owners;
}

const QString kPassword = QStringLiteral("123456");
const QString kToken = QStringLiteral("tok-kept");

// A call with the login: the login itself, or a call with the token.
std::shared_ptr<GuardedOutcome> sendLogin(const QString &carries)
{
    if (carries == "token") {
        QMLoignModel::shareQMLogin()->setToken(kToken);
        return sendGuarded(QMHTTPMethod::GET, {{"ac", "userinfo"}});
    }
    return sendGuarded(QMHTTPMethod::ReadPOST, {{"ac", "login"}, {"username", "player1"}, {"password", kPassword}});
}

QByteArray secretOf(const QString &carries)
{
    return (carries.startsWith("token") ? kToken : kPassword).toLatin1();
}
} // namespace

// What the request layer will not do whatever answers at its endpoint: send the login or the
// token to another user's listener, or on a connection the check did not see; take an interim
// answer for the answer, or give up a read whose answer was cut off.
class RequestGuardsTest : public QMServerTest
{
    Q_OBJECT

    void tearDownCase() override
    {
        QMListenerOwner::setLookupForTesting({});
        QMSetDomainName((*server)->endpoint());
    }

private slots:
    // The kernel names the owner of the socket a connection to one address and port reaches, with
    // real listeners of this user: that address or any address of its family, an IPv6 socket that
    // takes IPv4 too (or not), a v4-mapped one, one bound to a device (the loopback, or the
    // interface that holds the address: a connection to this machine's own interface address
    // arrives on that interface); nothing listening. Each answer is the one a real connection
    // finds.
    void kernelNamesTheListener_data()
    {
        QTest::addColumn<QString>("listenOn");
        QTest::addColumn<bool>("v6only");
        QTest::addColumn<QByteArray>("device"); // "eth": the interface of `target`
        QTest::addColumn<QString>("target");    // "eth": that interface's address
        QTest::addColumn<bool>("found");
        QTest::newRow("IPv4, its address") << "127.0.0.1" << false << QByteArray() << "127.0.0.1" << true;
        QTest::newRow("IPv4, any address") << "0.0.0.0" << false << QByteArray() << "127.0.0.2" << true;
        QTest::newRow("IPv4, another loopback address") << "127.0.0.2" << false << QByteArray() << "127.0.0.1" << false;
        QTest::newRow("IPv6, its address") << "::1" << false << QByteArray() << "::1" << true;
        QTest::newRow("IPv6 ::1, IPv4 target") << "::1" << false << QByteArray() << "127.0.0.1" << false;
        QTest::newRow("IPv6 any, IPv4 target") << "::" << false << QByteArray() << "127.0.0.1" << true;
        QTest::newRow("IPv6 any, IPv6 only, IPv4 target") << "::" << true << QByteArray() << "127.0.0.1" << false;
        QTest::newRow("IPv6 any, IPv6 only, IPv6 target") << "::" << true << QByteArray() << "::1" << true;
        QTest::newRow("v4-mapped") << "::ffff:127.0.0.1" << false << QByteArray() << "127.0.0.1" << true;
        QTest::newRow("bound to the loopback device") << "0.0.0.0" << false << QByteArray("lo") << "127.0.0.1" << true;
        QTest::newRow("interface address") << "0.0.0.0" << false << QByteArray() << "eth" << true;
        QTest::newRow("interface address, bound to its interface") << "0.0.0.0" << false << QByteArray("eth") << "eth" << true;
        QTest::newRow("interface address, bound to the loopback device") << "0.0.0.0" << false << QByteArray("lo") << "eth" << false;
        QTest::newRow("loopback, bound to an interface") << "0.0.0.0" << false << QByteArray("eth") << "127.0.0.1" << false;
        QTest::newRow("nothing listens") << "" << false << QByteArray() << "127.0.0.1" << false;
        QTest::newRow("nothing listens, IPv6") << "" << false << QByteArray() << "::1" << false;
    }
    void kernelNamesTheListener()
    {
        QFETCH(QString, listenOn);
        QFETCH(bool, v6only);
        QFETCH(QByteArray, device);
        QFETCH(QString, target);
        QFETCH(bool, found);
        if (device == "eth" || target == "eth") {
            const auto interface = interfaceOfThisMachine();
            if (!interface)
                QSKIP("no interface but the loopback here");
            if (device == "eth")
                device = interface->first;
            if (target == "eth")
                target = interface->second.toString();
        }
        const quint16 port = freePort();
        std::optional<RawListener> listener;
        if (!listenOn.isEmpty()) {
            listener.emplace(listenOn, port, v6only, device.isEmpty() ? nullptr : device.constData());
            QVERIFY(listener->listening());
        }
        const std::optional<QList<uint>> owners = QMListenerOwner::kernelLookup(QHostAddress(target), port);
        QVERIFY(owners);
        QCOMPARE(*owners, found ? QList<uint>{uint(::geteuid())} : QList<uint>{});
        // The kernel's own connection says the same.
        QTcpSocket connection;
        connection.connectToHost(QHostAddress(target), port);
        QCOMPARE(connection.waitForConnected(kQMTestWaitMs), found);
    }

    // The connections this process made are judged by the socket at their other end, not by what
    // listens now: one a program of this user took (whether its listener is still there or not),
    // one still queued in this user's listener; a queued connection whose listener has gone was
    // reset and reaches nobody.
    void connectionsAreJudged_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<bool>("listenerStays");
        QTest::addColumn<QMListenerOwner::Verdict>("verdict");
        const auto own = QMListenerOwner::Verdict::Own;
        const auto none = QMListenerOwner::Verdict::NoListener;
        QTest::newRow("taken by this user's program") << "127.0.0.1" << true << true << own;
        QTest::newRow("queued in this user's listener") << "127.0.0.1" << false << true << own;
        QTest::newRow("taken, its listener closed since") << "127.0.0.1" << true << false << own;
        QTest::newRow("listener gone, queued connection reset") << "127.0.0.1" << false << false << none;
        QTest::newRow("IPv6, taken") << "::1" << true << true << own;
        QTest::newRow("interface address, taken") << "eth" << true << true << own;
    }
    void connectionsAreJudged()
    {
        QFETCH(QString, address);
        QFETCH(bool, accepted);
        QFETCH(bool, listenerStays);
        QFETCH(QMListenerOwner::Verdict, verdict);
        if (address == "eth") {
            const auto interface = interfaceOfThisMachine();
            if (!interface)
                QSKIP("no interface but the loopback here");
            address = interface->second.toString();
        }
        QTcpServer server;
        if (!server.listen(QHostAddress(address)))
            QSKIP("cannot listen there");
        const quint16 port = server.serverPort();
        QTcpSocket connection;
        connection.connectToHost(QHostAddress(address), port);
        QVERIFY(connection.waitForConnected(kQMTestWaitMs));
        if (accepted)
            QVERIFY(qmWaitUntil([&] { return server.hasPendingConnections(); }));
        std::unique_ptr<QTcpSocket> taken(accepted ? server.nextPendingConnection() : nullptr);
        if (!listenerStays)
            server.close();
        QCOMPARE(QMListenerOwner::judgeConnectionsNow(QHostAddress(address), port), verdict);
    }

    // The addresses of this machine a connection to an endpoint reaches, by its spelling: each
    // spelling of this machine is judged, other addresses are not (other names are resolved by
    // the check itself).
    void endpointsOfThisMachine_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QStringList>("targets");
        QTest::newRow("127.0.0.1") << "127.0.0.1" << QStringList{"127.0.0.1"};
        QTest::newRow("127/8") << "127.1.2.3" << QStringList{"127.1.2.3"};
        QTest::newRow("127.1") << "127.1" << QStringList{"127.0.0.1"};
        QTest::newRow("0x7f000001") << "0x7f000001" << QStringList{"127.0.0.1"};
        QTest::newRow("0.0.0.0") << "0.0.0.0" << QStringList{"127.0.0.1"};
        QTest::newRow("[::]") << "[::]" << QStringList{"::1"};
        QTest::newRow("[::1]") << "[::1]" << QStringList{"::1"};
        QTest::newRow("[::ffff:127.0.0.1]") << "[::ffff:127.0.0.1]" << QStringList{"127.0.0.1"};
        QTest::newRow("[::ffff:7f00:2]") << "[::ffff:7f00:2]" << QStringList{"127.0.0.2"};
        QTest::newRow("[::ffff:0.0.0.0]") << "[::ffff:0.0.0.0]" << QStringList{"127.0.0.1"};
        QTest::newRow("localhost") << "LocalHost" << QStringList{"127.0.0.1", "::1"};
        QTest::newRow("localhost.") << "localhost." << QStringList{"127.0.0.1", "::1"};
        QTest::newRow("a name under localhost") << "zento.localhost" << QStringList{"127.0.0.1", "::1"};
        QTest::newRow("another machine") << "192.0.2.1" << QStringList{};
        QTest::newRow("another machine, IPv6") << "[2001:db8::1]" << QStringList{};
        QTest::newRow("a name") << "store.example.com" << QStringList{};
        QTest::newRow("a name that starts like localhost") << "localhost.example.com" << QStringList{};
        for (const QHostAddress &own : QNetworkInterface::allAddresses()) {
            if (own.isLoopback() || own.protocol() != QAbstractSocket::IPv4Protocol)
                continue;
            QTest::newRow("this machine's interface address") << own.toString() << QStringList{own.toString()};
            break;
        }
    }
    void endpointsOfThisMachine()
    {
        QFETCH(QString, host);
        QFETCH(QStringList, targets);
        const QUrl url(QStringLiteral("http://%1:8650/api.php").arg(host));
        QVERIFY(url.isValid());
        QStringList found;
        for (const QHostAddress &target : QMListenerOwner::targetsOnThisMachine(url))
            found << target.toString();
        QCOMPARE(found, targets);
        if (!QHostAddress(url.host()).isNull())
            QCOMPARE(QMListenerOwner::judgeNow(url).verdict == QMListenerOwner::Verdict::NotThisMachine, targets.isEmpty());
    }

    // The token and a password go to an endpoint on this machine only when the socket a connection
    // there reaches is this user's: another local user's (or one that cannot be told) is sent
    // nothing of them and the call fails unsent, saying why; where nothing listens the call fails
    // as a refused connection, unsent too (whoever listens by the time a connection is made would
    // get it). A call that carries neither goes out unchecked.
    void credentialsOnlyToOwnListener_data()
    {
        QTest::addColumn<QString>("listener"); // whose socket listens at the endpoint
        QTest::addColumn<QString>("carries");  // what of the login the call carries
        QTest::addColumn<bool>("sent");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        const int withheld = QMHTTPSessionManager::kCredentialsWithheldError;
        const int refused = QNetworkReply::ConnectionRefusedError;
        for (const char *carries : {"token", "password", "nothing"}) {
            const bool secret = QByteArray(carries) != "nothing";
            QTest::addRow("another user's, %s", carries)
                << "another user's" << carries << !secret << withheld << kQMListenerNotOwnMsg;
            QTest::addRow("cannot be told, %s", carries)
                << "cannot be told" << carries << !secret << withheld << kQMListenerUncheckedMsg;
            QTest::addRow("nothing, %s", carries) << "nothing" << carries << !secret << refused << QString();
            QTest::addRow("this user's, %s", carries) << "this user's" << carries << true << 0 << QString();
        }
    }
    void credentialsOnlyToOwnListener()
    {
        QFETCH(QString, listener);
        QFETCH(QString, carries);
        QFETCH(bool, sent);
        QFETCH(int, code);
        QFETCH(QString, message);
        const quint16 port = QUrl((*server)->endpoint()).port();
        std::atomic<int> asked = 0;
        QMListenerOwner::setLookupForTesting([&](const QHostAddress &, quint16 at) -> std::optional<QList<uint>> {
            ++asked;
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
        QMToastRecorder toasts;
        const auto out = sendGuarded(QMHTTPMethod::POST, form);
        QVERIFY(qmWaitUntil([&] { return out->finished; }));
        QVERIFY(qmWaitUntilQuiet());
        QCOMPARE(out->succeeded, sent);
        QCOMPARE((*server)->requestsFor("ping").size(), sent ? 1 : 0);
        if (!sent) {
            QCOMPARE(out->error.code, code);
            if (!message.isEmpty()) {
                QCOMPARE(out->error.message, message);
                QCOMPARE(toasts.messages(), QStringList{message});
            }
        }
        // Only calls that carry the login are looked at.
        QCOMPARE(asked == 0, carries == "nothing");
    }

    // A stranger's program answers a call without the login on a connection it keeps, then stops
    // listening and keeps that connection. The login (silent at start-up, or typed) and a call
    // with the token never go over it: not while nothing listens, not while the stranger listens
    // again (after its "withheld" message, typed again), and not once the user's own server has
    // the port back, which gets the login on a connection of its own.
    void keptConnectionNeverCarriesTheLogin_data()
    {
        QTest::addColumn<QString>("carries");
        QTest::newRow("password") << "password";
        QTest::newRow("token") << "token";
    }
    void keptConnectionNeverCarriesTheLogin()
    {
        QFETCH(QString, carries);
        KeptAliveListener stranger;
        stranger.stopAfterFirst = true;
        QMSetDomainName(stranger.endpoint("127.0.0.1"));
        const auto feed = sendGuarded(QMHTTPMethod::GET, {{"ac", "index"}});
        QVERIFY(qmWaitUntil([&] { return feed->finished; }));
        QVERIFY(feed->succeeded);
        QVERIFY(!stranger.isListening());

        const auto whileNobodyListens = sendLogin(carries);
        QVERIFY(qmWaitUntil([&] { return whileNobodyListens->finished; }));
        QCOMPARE(whileNobodyListens->error.code, int(QNetworkReply::ConnectionRefusedError));

        QMListenerOwner::setLookupForTesting(othersInPlaceOfMine);
        QVERIFY(stranger.listen());
        for (int typed = 0; typed < 2; ++typed) {
            const auto withheld = sendLogin(carries);
            QVERIFY(qmWaitUntil([&] { return withheld->finished; }));
            QCOMPARE(withheld->error.code, QMHTTPSessionManager::kCredentialsWithheldError);
            QCOMPARE(withheld->error.message, kQMListenerNotOwnMsg);
        }
        stranger.stopListening();
        QMListenerOwner::setLookupForTesting({});

        QMSampleServer own;
        QCOMPARE(own.listen(stranger.port()), stranger.port());
        const auto toOwnServer = sendLogin(carries);
        QVERIFY(qmWaitUntil([&] { return toOwnServer->finished; }));
        QVERIFY2(toOwnServer->succeeded, qPrintable(toOwnServer->error.message));
        QCOMPARE(own.requests().size(), 1);
        QVERIFY(qmWaitUntilQuiet());
        QCOMPARE(stranger.requests.size(), 1);
        QCOMPARE(stranger.carrying(secretOf(carries)), 0);
    }

    // A stranger's listener that comes and goes every millisecond gets no login: a check that
    // finds it says so, one that finds nothing sends nothing either.
    void blinkingListenerGetsNoLogin()
    {
        KeptAliveListener stranger;
        QMSetDomainName(stranger.endpoint("127.0.0.1"));
        QMListenerOwner::setLookupForTesting(othersInPlaceOfMine);
        QTimer blink;
        connect(&blink, &QTimer::timeout, &stranger, [&] {
            if (stranger.isListening())
                stranger.stopListening();
            else
                stranger.listen();
        });
        blink.start(1);
        QList<std::shared_ptr<GuardedOutcome>> outs;
        for (int i = 0; i < 30; ++i)
            outs << sendLogin(i % 2 ? "token" : "password");
        QVERIFY(qmWaitUntil([&] { return std::all_of(outs.begin(), outs.end(), [](const auto &o) { return o->finished; }); }));
        blink.stop();
        QVERIFY(qmWaitUntilQuiet());
        for (const auto &out : std::as_const(outs)) {
            QVERIFY(!out->succeeded);
            QVERIFY(out->error.code == QMHTTPSessionManager::kCredentialsWithheldError
                    || out->error.code == QNetworkReply::ConnectionRefusedError);
        }
        QCOMPARE(stranger.requests.size(), 0);
    }

    // Every spelling of this machine is judged: another user's listener on any address (it takes
    // IPv4 and IPv6) gets no login by any of them, and this user's gets it, directly, whatever
    // proxy the application names.
    void everySpellingOfThisMachineIsJudged_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("another");
        for (const char *host : {"127.0.0.1", "0.0.0.0", "[::]", "[::1]", "[::ffff:127.0.0.1]", "localhost"}) {
            QTest::addRow("%s, another user's", host) << host << true;
            QTest::addRow("%s, this user's", host) << host << false;
        }
    }
    void everySpellingOfThisMachineIsJudged()
    {
        QFETCH(QString, host);
        QFETCH(bool, another);
        if (!RawListener("::1").listening())
            QSKIP("no IPv6 loopback here");
        KeptAliveListener listener(QHostAddress::Any);
        QMTestProxy proxy(listener.port(), "zento", "s3cret");
        const QNetworkProxy before = QNetworkProxy::applicationProxy();
        QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::HttpProxy, "127.0.0.1", proxy.port(), "zento", "s3cret"));
        const auto restore = qScopeGuard([&] { QNetworkProxy::setApplicationProxy(before); });
        if (another)
            QMListenerOwner::setLookupForTesting(othersInPlaceOfMine);
        QMSetDomainName(listener.endpoint(host));
        const auto out = sendLogin("password");
        QVERIFY(qmWaitUntil([&] { return out->finished; }));
        QVERIFY(qmWaitUntilQuiet());
        QCOMPARE(out->succeeded, !another);
        QCOMPARE(listener.carrying(secretOf("password")), another ? 0 : 1);
        QCOMPARE(proxy.challenged + proxy.forwarded, 0);
    }

    // Another user's listener appears after the check, before the connection: on the other
    // loopback of "localhost" (the call goes to the address that was judged, never where Qt's own
    // lookup of the name would lead), or in place of the user's own server, at a literal address
    // or at a name of this machine (the form waits for the judgement of the connection that was
    // made). The login and a form with the token reach no one but this user's server.
    void listenerAfterTheCheckGetsNothing_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("ownOn");      // where the user's own server listens
        QTest::addColumn<QString>("strangerOn"); // where the other user's listener appears
        QTest::addColumn<bool>("tls");
        QTest::addColumn<QString>("carries");
        QTest::addColumn<bool>("sent");
        const QString name = QHostInfo::localHostName();
        const QList<QHostAddress> named = QHostInfo::fromName(name).addresses();
        const bool nameOfThisMachine = !named.isEmpty() && std::all_of(named.begin(), named.end(), [](const QHostAddress &a) {
            return a.isLoopback() || QNetworkInterface::allAddresses().contains(a);
        });
        // A GET over plain http has no moment between its connection and its head: over https, it
        // has the handshake.
        for (const char *carries : {"password", "token", "token, GET"}) {
            const bool tls = QByteArray(carries) == "token, GET";
            const char *scheme = tls ? "https" : "http";
            QTest::addRow("%s localhost, ::1 after the check, %s", scheme, carries)
                << "localhost" << "127.0.0.1" << "::1" << tls << carries << true;
            QTest::addRow("%s literal, own server replaced, %s", scheme, carries)
                << "127.0.0.1" << "127.0.0.1" << "127.0.0.1" << tls << carries << false;
            if (nameOfThisMachine && !tls)
                QTest::addRow("%s name of this machine, own server replaced, %s", scheme, carries)
                    << name << named.first().toString() << named.first().toString() << tls << carries << false;
        }
    }
    void listenerAfterTheCheckGetsNothing()
    {
        QFETCH(QString, host);
        QFETCH(QString, ownOn);
        QFETCH(QString, strangerOn);
        QFETCH(bool, tls);
        QFETCH(QString, carries);
        QFETCH(bool, sent);
        if (!RawListener("::1").listening())
            QSKIP("no IPv6 loopback here");
        const TrustedCertificate trusted;
        auto own = std::make_unique<KeptAliveListener>(QHostAddress(ownOn), 0, tls);
        const quint16 port = own->port();
        std::unique_ptr<KeptAliveListener> stranger;
        std::atomic<bool> appeared = false;
        const int checkLookups = host == "localhost" ? 2 : 1;
        std::atomic<int> lookups = 0;
        QMListenerOwner::setLookupForTesting([&](const QHostAddress &address, quint16 at) {
            std::optional<QList<uint>> owners = QMListenerOwner::kernelLookup(address, at);
            // The stranger's socket (this user's here) stands for another user's.
            if (appeared && owners && address == QHostAddress(strangerOn))
                owners = othersInPlaceOfMine(address, at);
            if (++lookups == checkLookups) {
                // The check has its answer: the stranger comes before the call goes.
                QMetaObject::invokeMethod(
                    this,
                    [&] {
                        if (ownOn == strangerOn)
                            own->stopListening();
                        stranger = std::make_unique<KeptAliveListener>(QHostAddress(strangerOn), port, tls);
                        appeared = stranger->isListening();
                    },
                    Qt::BlockingQueuedConnection);
            }
            return owners;
        });
        QMSetDomainName(own->endpoint(host));
        const QByteArray secret = secretOf(carries);
        std::shared_ptr<GuardedOutcome> out;
        if (carries.startsWith("token")) {
            QMLoignModel::shareQMLogin()->setToken(kToken);
            out = sendGuarded(carries == "token" ? QMHTTPMethod::POST : QMHTTPMethod::GET, {{"ac", "comment"}});
        } else {
            out = sendLogin(carries);
        }
        QVERIFY(qmWaitUntil([&] { return out->finished; }));
        QVERIFY(qmWaitUntilQuiet());
        QVERIFY(appeared);
        QCOMPARE(stranger->requests.size(), 0);
        QVERIFY2(out->succeeded == sent, qPrintable(out->error.message));
        QCOMPARE(own->carrying(secret), sent ? 1 : 0);
        if (sent) // to the name the call was given
            QVERIFY(own->requests.value(0).contains("\r\nHost: " + host.toLatin1() + ':' + QByteArray::number(port) + "\r\n"));
        else
            QCOMPARE(out->error.code, QMHTTPSessionManager::kCredentialsWithheldError);
    }

    // Every network manager of the client goes to this machine directly, whatever proxy the
    // application names: the calls, the hot words and the pictures, at this machine's interface
    // address or by a name of this machine not resolved before (Qt itself passes by the proxy
    // only for loopback addresses and "localhost").
    void noProxyToThisMachine_data()
    {
        QTest::addColumn<QString>("manager");
        QTest::addColumn<QString>("host");
        const auto interface = interfaceOfThisMachine();
        const QString name = QHostInfo::localHostName();
        const QList<QHostAddress> named = QHostInfo::fromName(name).addresses();
        const bool nameOfThisMachine = !named.isEmpty() && std::all_of(named.begin(), named.end(), [](const QHostAddress &a) {
            return QHostAddress(a.toIPv4Address()) == a && (a.isLoopback() || QNetworkInterface::allAddresses().contains(a));
        });
        for (const char *manager : {"calls", "hot words", "pictures"}) {
            if (interface)
                QTest::addRow("%s, interface address", manager) << manager << interface->second.toString();
            if (nameOfThisMachine)
                QTest::addRow("%s, name of this machine", manager) << manager << name;
        }
        if (!interface && !nameOfThisMachine)
            QTest::newRow("none here") << "" << "";
    }
    void noProxyToThisMachine()
    {
        QFETCH(QString, manager);
        QFETCH(QString, host);
        if (host.isEmpty())
            QSKIP("no interface but the loopback, and no name of this machine, here");
        QMListenerOwner::forgetNamesForTesting();
        KeptAliveListener listener(QHostAddress::AnyIPv4);
        QVERIFY(listener.isListening());
        QMTestProxy proxy(listener.port(), "zento", "s3cret");
        const QNetworkProxy before = QNetworkProxy::applicationProxy();
        QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::HttpProxy, "127.0.0.1", proxy.port(), "zento", "s3cret"));
        const auto restore = qScopeGuard([&] { QNetworkProxy::setApplicationProxy(before); });
        QMSetDomainName(listener.endpoint(host));
        bool done = false;
        if (manager == "calls") {
            const auto out = sendGuarded(QMHTTPMethod::GET, {{"ac", "index"}});
            QVERIFY(qmWaitUntil([&] { return out->finished; }));
            QVERIFY(out->succeeded);
        } else if (manager == "hot words") {
            QMSearchAPIManager::searchHotWithCompletionHandlerSuccess([&](const QList<QMSearchModel> &) { done = true; },
                                                                      [&](const QMError &) { done = true; });
            QVERIFY(qmWaitUntil([&] { return done; }));
        } else {
            const QString picture = QStringLiteral("http://%1:%2/upload/direct.png").arg(host).arg(listener.port());
            QMImageLoader::shared()->removeImageForKey(picture);
            QLabel view;
            connect(QMImageLoader::shared(), &QMImageLoader::imageLoaded, this, [&](const QString &url, bool) {
                done = done || url == picture;
            });
            QMImageLoader::shared()->setImageWithURL(&view, picture, QString(), QSize(40, 40));
            QVERIFY(qmWaitUntil([&] { return done; }));
        }
        QVERIFY(qmWaitUntilQuiet());
        QCOMPARE(listener.requests.size(), 1);
        QCOMPARE(proxy.challenged + proxy.forwarded, 0);
    }

    // The check runs on a thread of its own: the window's thread turns meanwhile, and a check that
    // hangs ends with the call's time (nothing sent). The next call goes once its check answers.
    void checkLeavesTheWindowFree()
    {
        QThread *window = QThread::currentThread();
        std::atomic<bool> release = false;
        std::atomic<bool> onWindowThread = false;
        QMListenerOwner::setLookupForTesting([&](const QHostAddress &address, quint16 port) {
            onWindowThread = onWindowThread || QThread::currentThread() == window;
            QElapsedTimer waited;
            waited.start();
            while (!release && waited.elapsed() < kQMTestWaitMs)
                QThread::msleep(1);
            return QMListenerOwner::kernelLookup(address, port);
        });
        QMLoignModel::shareQMLogin()->setToken("tok-1");
        QMHTTPSessionManager::setTimeoutInterval(300, "ping");
        int turns = 0;
        QTimer turning;
        connect(&turning, &QTimer::timeout, this, [&] { ++turns; });
        turning.start(5);
        const auto hung = sendGuarded(QMHTTPMethod::GET, {{"ac", "ping"}});
        QVERIFY(qmWaitUntil([&] { return hung->finished; }));
        QVERIFY(turns > 0);
        QCOMPARE(hung->error.code, int(QNetworkReply::OperationCanceledError));
        release = true;
        QMHTTPSessionManager::setTimeoutInterval(30000);
        const auto next = sendGuarded(QMHTTPMethod::GET, {{"ac", "ping"}});
        QVERIFY(qmWaitUntil([&] { return next->finished; }));
        QVERIFY(qmWaitUntilQuiet());
        QVERIFY(next->succeeded);
        QCOMPARE((*server)->requestsFor("ping").size(), 1);
        QVERIFY(!onWindowThread);
    }

    // The check asks the kernel about one address and port: thousands of other listening sockets
    // on the machine cost it nothing more (the processor time of the checks, as a ratio).
    void checkCostsTheSameWithManySockets()
    {
        const QUrl endpoint((*server)->endpoint());
        const auto checks = [&] {
            for (int i = 0; i < 200; ++i)
                QMListenerOwner::judgeNow(endpoint);
        };
        const qint64 few = qmThreadCpuNs(checks);
        rlimit files{};
        ::getrlimit(RLIMIT_NOFILE, &files);
        files.rlim_cur = files.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &files);
        const bool v6 = RawListener("::1").listening();
        std::vector<RawListener> many;
        for (int i = 0; i < 3000; ++i) {
            RawListener listener(v6 && i % 2 ? "::1" : "127.0.0.1");
            if (!listener.listening())
                break;
            many.push_back(std::move(listener));
        }
        if (many.size() < 500)
            QSKIP("too few sockets may be opened here");
        const qint64 busy = qmThreadCpuNs(checks);
        QVERIFY2(busy < 3 * few, qPrintable(QStringLiteral("%1 ns with %2 more sockets, %3 ns without")
                                                  .arg(busy).arg(many.size()).arg(few)));
        QCOMPARE(QMListenerOwner::judgeNow(endpoint).verdict, QMListenerOwner::Verdict::Own);
    }

    // An answer cut off half-way (its head and half its body, then the connection closes): a read
    // is asked once more, with the login too (checked again); a call that acts is not.
    void cutAnswerIsAskedOnceMore_data()
    {
        QTest::addColumn<QMHTTPMethod>("method");
        QTest::addColumn<int>("cuts"); // -1 every answer
        QTest::addColumn<bool>("token");
        QTest::addColumn<bool>("succeeded");
        QTest::addColumn<int>("requests"); // that reach the server
        QTest::newRow("GET, cut once") << QMHTTPMethod::GET << 1 << false << true << 2;
        QTest::newRow("GET, cut every time") << QMHTTPMethod::GET << -1 << false << false << 2;
        QTest::newRow("reading POST, cut once") << QMHTTPMethod::ReadPOST << 1 << false << true << 2;
        QTest::newRow("POST, cut") << QMHTTPMethod::POST << 1 << false << false << 1;
        QTest::newRow("acting GET, cut") << QMHTTPMethod::ActionGET << 1 << false << false << 1;
        QTest::newRow("GET with the token, cut once") << QMHTTPMethod::GET << 1 << true << true << 2;
        QTest::newRow("POST with the token, cut") << QMHTTPMethod::POST << 1 << true << false << 1;
    }
    void cutAnswerIsAskedOnceMore()
    {
        QFETCH(QMHTTPMethod, method);
        QFETCH(int, cuts);
        QFETCH(bool, token);
        QFETCH(bool, succeeded);
        QFETCH(int, requests);
        QMInterimServer cutting;
        cutting.setCut("ping", cuts);
        QMSetDomainName(cutting.endpoint());
        if (token)
            QMLoignModel::shareQMLogin()->setToken("tok-1");
        int checks = 0;
        QMListenerOwner::setLookupForTesting([&](const QHostAddress &address, quint16 port) {
            ++checks;
            return QMListenerOwner::kernelLookup(address, port);
        });
        const auto out = sendGuarded(method, {{"ac", "ping"}});
        QVERIFY(qmWaitUntil([&] { return out->finished; }));
        QVERIFY(qmWaitUntilQuiet());
        QCOMPARE(out->succeeded, succeeded);
        if (succeeded)
            QCOMPARE(out->answer.toObject().value("ac").toString(), QString("ping"));
        QCOMPARE(cutting.requestsFor("ping"), requests);
        // A form with the token is checked before it goes and once more on its connection.
        QCOMPARE(checks, token ? requests * (method == QMHTTPMethod::GET ? 1 : 2) : 0);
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
