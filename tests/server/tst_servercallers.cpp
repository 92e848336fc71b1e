#include "QMScreenTestSupport.h"

#include "Config/QMConst.h"
#include "Class/My/M/QMLoignModel.h"
#include "QMSampleCatalog.h"
#include "QMSamplePeerUser.h"
#include "Class/My/APIManager/QMUserAPIManager.h"

#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTcpSocket>
#include <QUrlQuery>
#include <algorithm>
#include <atomic>
#include <netinet/in.h>
#include <sys/fsuid.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

// The local user the tests make another user's program: the server is told its sockets are that
// user's in place of the kernel's table of sockets.
constexpr uint kOtherUser = 4242;

// A form posted as a request of its own, on a connection that closes after its answer.
QByteArray posted(const QVariantMap &form)
{
    QByteArray body;
    for (auto it = form.cbegin(); it != form.cend(); ++it)
        body += (body.isEmpty() ? "" : "&") + QUrl::toPercentEncoding(it.key()) + '=' +
                QUrl::toPercentEncoding(it.value().toString());
    return "POST /api.php HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
           "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
           QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

// Someone at a loopback address of the test's choosing, sending the sample server plain HTTP on
// connections of its own, as anyone could send it: a program of the test's own user, or with
// `otherUsers` one of another local user's, whose sockets it names there.
struct Peer
{
    QMSampleServer &server;
    QString from;
    QHash<quint16, uint> *otherUsers = nullptr;
    uint user = kOtherUser; // the other user, with `otherUsers`

    // The raw answer to `request`, once the server has closed the connection.
    QByteArray exchange(const QByteArray &request) const
    {
        QTcpSocket socket;
        QByteArray reply;
        QObject::connect(&socket, &QIODevice::readyRead, &socket, [&] { reply += socket.readAll(); });
        socket.bind(QHostAddress(from), 0);
        // Taken now: a closed socket says port 0.
        const quint16 port = socket.localPort();
        if (otherUsers)
            otherUsers->insert(port, user);
        socket.connectToHost(QHostAddress::LocalHost, server.port());
        socket.write(request);
        qmWaitUntil([&] { return socket.state() == QAbstractSocket::UnconnectedState; });
        if (otherUsers)
            otherUsers->remove(port);
        return reply + socket.readAll();
    }
    QJsonObject send(const QVariantMap &form) const
    {
        const QByteArray reply = exchange(posted(form));
        return QJsonDocument::fromJson(reply.mid(reply.indexOf("\r\n\r\n") + 4)).object();
    }
    QString sign(const QString &text) const { return QMSampleServer::md5(text); }
    QJsonObject logIn(const QString &name, const QString &password) const
    {
        return send({{"ac", "login"}, {"username", name}, {"password", password}, {"sign", sign(password + server.signKey())}});
    }
    QJsonObject askCode(const QString &target, const QString &type) const
    {
        return send({{"ac", "getcode"}, {"email", target}, {"type", type}, {"sign", sign(target + server.signKey() + type)}});
    }
    QJsonObject checkCode(const QString &phone, const QString &code) const
    {
        return send({{"ac", "getpassword"}, {"mobile", phone}, {"verify_code", code}});
    }
    QJsonObject reset(const QString &phone, const QString &code, const QString &password) const
    {
        return send({{"ac", "getpassword"}, {"mobile", phone}, {"verify_code", code}, {"password", password},
                     {"sign", sign(phone + server.signKey() + code)}});
    }
    QJsonObject registerName(const QString &name, const QString &email) const
    {
        return send({{"ac", "register"}, {"username", name}, {"password", "secret1"}, {"email", email}, {"realname", ""},
                     {"idnum", ""}, {"sign", sign(name + server.signKey())}});
    }
    QJsonObject registerPhone(const QString &number, const QString &code) const
    {
        return send({{"ac", "register"}, {"username", number}, {"password", "secret1"}, {"verify_code", code},
                     {"realname", ""}, {"idnum", ""}, {"sign", sign(number + server.signKey())}});
    }
};

// How a peer leaves its connection: once the server has closed it after the answer, or right
// after sending, closing or resetting its socket before the server has taken the connection.
enum class Leaves { AfterAnswer, AtOnce, WithReset };

// The raw answer to `request` sent from `from` on a socket that local user `user` owns, as the
// kernel's table says; the socket is made on a thread of its own, which takes that user's
// file-system identity for the moment it makes it (a root's privilege).
QByteArray exchangeAs(uint user, const QString &from, quint16 port, const QByteArray &request,
                      Leaves leaves = Leaves::AfterAnswer)
{
    std::atomic<bool> done{false};
    QByteArray reply;
    std::thread peer([&] {
        const int own = ::setfsuid(user);
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ::setfsuid(uint(own));
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(QHostAddress(from).toIPv4Address());
        sockaddr_in server{};
        server.sin_family = AF_INET;
        server.sin_port = htons(port);
        server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const timeval patience{60, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
        if (::bind(fd, reinterpret_cast<const sockaddr *>(&local), sizeof local) == 0 &&
            ::connect(fd, reinterpret_cast<const sockaddr *>(&server), sizeof server) == 0 &&
            ::send(fd, request.constData(), size_t(request.size()), MSG_NOSIGNAL) == request.size()) {
            if (leaves == Leaves::WithReset) {
                const linger abrupt{1, 0};
                ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abrupt, sizeof abrupt);
            }
            char chunk[4096];
            for (ssize_t n; leaves == Leaves::AfterAnswer && (n = ::recv(fd, chunk, sizeof chunk, 0)) > 0;)
                reply.append(chunk, qsizetype(n));
        }
        ::close(fd);
        done.store(true, std::memory_order_release);
    });
    // The server runs on this thread: one that leaves at once is gone before it takes the
    // connection, which the system has made meanwhile.
    if (leaves == Leaves::AfterAnswer)
        qmWaitUntil([&] { return done.load(std::memory_order_acquire); });
    peer.join();
    return reply;
}

int status(const QJsonObject &answer)
{
    return answer.value("status").toInt();
}

QString msg(const QJsonObject &answer)
{
    return answer.value("msg").toString();
}

// A form sent by the client, as the logged-in user (from 127.0.0.1).
QJsonObject post(QVariantMap form)
{
    if (QMLoignModel::shareQMLogin()->isLogin() && !form.contains("uid"))
        form.insert("uid", QMLoignModel::shareQMLogin()->uid());
    return qmSend(QMHTTPMethod::POST, form).answer.toObject();
}

QString uid()
{
    return QMLoignModel::shareQMLogin()->uid();
}

QString hashedName()
{
    return QMSampleServer::md5(QMLoignModel::shareQMLogin()->username());
}

// What the browser gets of a page of the sample server's.
struct Page
{
    int status = 0;
    QByteArray body;
};

Page browse(const QUrl &url, const QByteArray &postBody = QByteArray())
{
    static QNetworkAccessManager net;
    QNetworkRequest req(url);
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    req.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
    QNetworkReply *reply = postBody.isNull() ? net.get(req) : net.post(req, postBody);
    qmWaitUntil([reply] { return reply->isFinished(); });
    Page page{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll()};
    reply->deleteLater();
    return page;
}

// The cashier page of an order, by the order text the client carries there.
QUrl cashierOf(const QString &orderText)
{
    QUrl cashier = QUrl(kQMDomainName()).resolved(QUrl("/cashier"));
    cashier.setQuery("order=" + QString::fromLatin1(QUrl::toPercentEncoding(orderText)));
    return cashier;
}

// The user pays at the cashier: the order's page, and its "pay" button. The status of the result.
int payAtCashier(const QString &orderText)
{
    static const QRegularExpression token(R"re(name="token" value="([0-9a-f]+)")re");
    const QUrl cashier = cashierOf(orderText);
    QUrlQuery form;
    form.addQueryItem("order", QString::fromLatin1(QUrl::toPercentEncoding(orderText)));
    form.addQueryItem("token", token.match(QString::fromUtf8(browse(cashier).body)).captured(1));
    form.addQueryItem("result", "pay");
    return browse(cashier.resolved(QUrl("/cashier/result")), form.toString(QUrl::FullyEncoded).toUtf8()).status;
}

// The logged-in user buys `money` coins' worth of game 101's vouchers.
QJsonObject exchangeCoins(const QString &money)
{
    return post({{"ac", "recharge"}, {"op", "exchange"}, {"appid", "101"}, {"money", money},
                 {"sign", QMSampleServer::md5(QMSampleServer::md5(uid() + QMLoignModel::shareQMLogin()->username()) +
                                              "exchange" + money)}});
}

// A picture of one colour as PNG bytes.
QByteArray pngOf(int width, int height, QImage::Format format, Qt::GlobalColor colour)
{
    QImage picture(width, height, format);
    picture.fill(colour);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return png;
}

// A PNG that claims `width` × `height` one-bit pixels, with a data chunk that decodes to nothing.
QByteArray pngHead(quint32 width, quint32 height)
{
    const auto crc = [](const QByteArray &bytes) {
        quint32 c = 0xffffffffu;
        for (const char byte : bytes) {
            c ^= uchar(byte);
            for (int k = 0; k < 8; ++k)
                c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1u)));
        }
        return c ^ 0xffffffffu;
    };
    const auto be = [](quint32 v) {
        const char bytes[] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
        return QByteArray(bytes, 4);
    };
    const auto chunk = [&](const QByteArray &type, const QByteArray &data) {
        return be(quint32(data.size())) + type + data + be(crc(type + data));
    };
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", be(width) + be(height) + QByteArray("\x01\x00\x00\x00\x00", 5)) +
           chunk("IDAT", QByteArray(64, 'x')) + chunk("IEND", QByteArray());
}

const QString kTooManyCodes = QStringLiteral("验证码发送过于频繁,请稍后再试");
const QString kWrongPassword = QStringLiteral("用户名或密码错误");

QString loginWait(int minutes)
{
    return QStringLiteral("密码错误次数过多,请%1分钟后再试").arg(minutes);
}

} // namespace

// The sample server's guards against strangers, met from two or more addresses (as many as a
// guesser with every loopback address would use): a stranger's wrong passwords and codes slow the
// stranger; guesses spread over addresses are bounded by the account and by the number's codes,
// while the owner's own address goes on; codes are sent only of the kinds the client asks and
// within budgets that no stranger spends for the owner; registrations have a rate and one clear
// spelling of a user name, and an address is held only once a code proves it; what anyone can
// make the server keep stays within its limits, and a full store or book keeps the owner and
// forgets no live count; an avatar's size is bounded before it is decoded; unpaid orders expire;
// a passed real-name check stays; amounts are whole texts; wallet records come newest first with
// a line for every movement.
class ServerCallersTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<QMTestServer> server;
    const QString phone = QStringLiteral("13800138000"); // the seeded phone account
    QHash<quint16, uint> otherUsers; // by port, the sockets of another local user's programs

    QMSampleServer &sample() { return **server; }
    Peer at(const QString &address) { return Peer{sample(), address}; }
    // Another local user's program, sending from `address` (any, 127.0.0.1 included).
    Peer otherUser(const QString &address, uint user = kOtherUser) { return Peer{sample(), address, &otherUsers, user}; }
    // A new account "payer", logged in, holding 15.00 vouchers of game 101 (bought for 12.00 coins).
    QMSampleAccount *payerHoldingVouchers()
    {
        QMSampleAccount &payer = sample().addAccount("payer", "123456");
        payer.money = "100";
        if (!qmLogIn("payer", "123456") || status(exchangeCoins("15")) != 1)
            return nullptr;
        return &payer;
    }

private slots:
    void init()
    {
        qmResetClientState();
        server = std::make_unique<QMTestServer>();
        otherUsers.clear();
        sample().setPeerUserLookup([this](const QTcpSocket &socket) -> QMPeerUser {
            if (const auto it = otherUsers.constFind(socket.peerPort()); it != otherUsers.cend())
                return {*it};
            return QMLocalPeerUser(socket);
        });
    }
    void cleanup() { server.reset(); }

    // A stranger's wrong passwords make the stranger wait: a minute after five, twice as long at
    // each further wait; while waiting even the right password is refused. The count starts again
    // when a wait ends. The owner at another address, and the client's own login, go through.
    void loginsSlowTheCaller()
    {
        const Peer stranger = at("127.0.0.2");
        for (int i = 0; i < QMSampleServer::kFreeLoginTries; ++i)
            QCOMPARE(msg(stranger.logIn("player1", "000000")), kWrongPassword);
        for (int i = 0; i < 10; ++i)
            QCOMPARE(msg(stranger.logIn("player1", i % 2 ? "123456" : "000000")), loginWait(1));
        QCOMPARE(status(at("127.0.0.3").logIn("player1", "123456")), 1);
        QVERIFY(qmLogIn());

        sample().advanceClock(QMSampleServer::kLoginWaitMs);
        for (int i = 0; i < QMSampleServer::kFreeLoginTries; ++i)
            QCOMPARE(msg(stranger.logIn("player1", "000000")), kWrongPassword);
        QCOMPARE(msg(stranger.logIn("player1", "123456")), loginWait(2));
        sample().advanceClock(2 * QMSampleServer::kLoginWaitMs);
        QCOMPARE(status(stranger.logIn("player1", "123456")), 1);
    }

    // Wrong passwords for an account spread over many callers, one each, as a guesser with every
    // loopback address (or many local users) would send them: after so many from one side (the
    // server's own user at its addresses, or all other users) every caller of that side waits, the
    // right password included, a minute, and after each wait one more wrong one starts the next,
    // twice as long. The other side goes on: other users' guesses never make the owner wait, not
    // even at its first login after the server started (its silent login from 127.0.0.1, an
    // address the account never logged in from). The address the owner logged in from never
    // waits, and what is typed wrong there counts nowhere: it neither makes the owner wait nor
    // draws out the guessers' wait.
    void passwordGuessesSpreadOverAddresses_data()
    {
        QTest::addColumn<bool>("otherUsers"); // who guesses: other local users, else the test's own
        QTest::newRow("the server's own user, many addresses") << false;
        QTest::newRow("other local users") << true;
    }
    void passwordGuessesSpreadOverAddresses()
    {
        QFETCH(bool, otherUsers);
        if (!otherUsers)
            QVERIFY(qmLogIn()); // the owner, from 127.0.0.1
        int n = 0;
        const auto guesser = [&] {
            ++n;
            const QString address = QStringLiteral("127.1.%1.%2").arg(n / 250).arg(1 + n % 250);
            return otherUsers ? otherUser(address, kOtherUser + uint(n)) : at(address);
        };
        for (int i = 0; i < QMSampleServer::kAccountFreeTries; ++i)
            QCOMPARE(msg(guesser().logIn("player1", "000000")), kWrongPassword);
        for (int i = 0; i < 100; ++i)
            QCOMPARE(msg(guesser().logIn("player1", i % 2 ? "123456" : "000000")), loginWait(1));
        // The other side: another user at the owner's address, or the owner's own user at one.
        const Peer otherSide = otherUsers ? at("127.0.0.9") : otherUser("127.0.0.1");
        QCOMPARE(status(otherSide.logIn("player1", "123456")), 1);
        bool loggedIn = false;
        QMUserAPIManager::fetchUserLoginWithAutoLogin(QMCaller(), true, "player1", "123456", [&] { loggedIn = true; }, nullptr);
        QVERIFY(qmWaitUntil([&] { return loggedIn; }));
        for (int i = 0; i < 4 * QMSampleServer::kFreeLoginTries; ++i)
            QCOMPARE(msg(at("127.0.0.1").logIn("player1", "000000")), kWrongPassword);
        QCOMPARE(status(at("127.0.0.1").logIn("player1", "123456")), 1);

        sample().advanceClock(QMSampleServer::kLoginWaitMs);
        QCOMPARE(msg(guesser().logIn("player1", "000000")), kWrongPassword);
        QCOMPARE(msg(guesser().logIn("player1", "123456")), loginWait(2));
        sample().advanceClock(2 * QMSampleServer::kLoginWaitMs);
        QCOMPARE(status(guesser().logIn("player1", "123456")), 1);
    }

    // A caller has so many wrong passwords over all accounts; then it waits for every account but
    // the ones it logged in to (where what it types wrong counts nowhere), while other callers do
    // not. Another local user is one caller from every address, 127.0.0.1 included: the owner's
    // client there, a caller of its own, logs in to every account.
    void callerOverAllAccounts_data()
    {
        QTest::addColumn<bool>("otherUser");
        QTest::newRow("another address") << false;
        QTest::newRow("another user at the owner's address") << true;
    }
    void callerOverAllAccounts()
    {
        QFETCH(bool, otherUser);
        QStringList names{"player1", "channel1", phone};
        for (int i = 0; names.size() < 6; ++i) {
            names << QStringLiteral("spray%1").arg(i);
            sample().addAccount(names.last(), "secret1");
        }
        QVERIFY(qmLogIn()); // the owner, from 127.0.0.1
        const Peer stranger = otherUser ? this->otherUser("127.0.0.1") : at("127.0.0.2");
        sample().addAccount("own", "secret1");
        QCOMPARE(status(stranger.logIn("own", "secret1")), 1);
        for (int i = 0; i < QMSampleServer::kFreeLoginTries; ++i)
            QCOMPARE(msg(stranger.logIn("own", "000000")), kWrongPassword);
        for (int i = 0; i < QMSampleServer::kFreeCallerLoginTries; ++i) {
            const Peer from = otherUser ? this->otherUser(QStringLiteral("127.0.%1.1").arg(1 + i)) : stranger;
            QCOMPARE(msg(from.logIn(names.at(i % names.size()), "000000")), kWrongPassword);
        }
        QCOMPARE(msg(stranger.logIn("spray2", "secret1")), loginWait(1));
        QCOMPARE(status(stranger.logIn("own", "secret1")), 1);
        QCOMPARE(status(at("127.0.0.3").logIn("spray2", "secret1")), 1);
        QCOMPARE(status(at("127.0.0.1").logIn("player1", "123456")), 1);
        QCOMPARE(status(at("127.0.0.1").logIn("channel1", "888888")), 1);
    }

    // Callers are told apart by the kernel's table of sockets: the test's own user by its address,
    // another local user by that user alone, from whichever address it sends (127.0.0.1 too). A
    // caller whose user the system does not say is marked so, and its login never makes it one of
    // the owner's callers.
    void callersAreLocalUsers_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<int>("user"); // 0 the test's own, -1 not told
        QTest::addColumn<QString>("caller");
        QTest::newRow("own user, 127.0.0.1") << "127.0.0.1" << 0 << "127.0.0.1";
        QTest::newRow("own user, 127.0.0.9") << "127.0.0.9" << 0 << "127.0.0.9";
        QTest::newRow("another user, 127.0.0.1") << "127.0.0.1" << int(kOtherUser) << "user 4242";
        QTest::newRow("another user, 127.0.0.9") << "127.0.0.9" << int(kOtherUser) << "user 4242";
        QTest::newRow("not told") << "127.0.0.1" << -1 << "127.0.0.1 (user unknown)";
    }
    void callersAreLocalUsers()
    {
        QFETCH(QString, from);
        QFETCH(int, user);
        QFETCH(QString, caller);
        if (user < 0)
            sample().setPeerUserLookup([](const QTcpSocket &) { return QMPeerUser{}; });
        else
            sample().setPeerUserLookup(nullptr);
        if (user > 0 && ::geteuid() != 0)
            QSKIP("a socket of another local user takes root to make");
        const QByteArray body = "ac=login&username=player1&password=123456&sign=" +
                                QMSampleServer::md5("123456" + sample().signKey()).toLatin1();
        const QByteArray reply = exchangeAs(user > 0 ? uint(user) : ::geteuid(), from, sample().port(),
                                            "POST /api.php HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
                                            "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                                                QByteArray::number(body.size()) + "\r\n\r\n" + body);
        QVERIFY2(reply.contains("\"status\":1"), reply.constData());
        QCOMPARE(sample().requests().size(), 1);
        QCOMPARE(sample().requests().last().caller, caller);
        QCOMPARE(sample().accountByName("player1")->knownCallers, user < 0 ? QStringList() : QStringList{caller});
    }

    // A request whose sender closed or reset its socket before the server took the connection is
    // not served: whose it was can no longer be told (the kernel lists what is left of the socket
    // as the superuser's, the server's own user when it runs as root). Another local user's code
    // requests sent so from the owner's address spend nothing of the owner's, who is sent its code.
    void goneBeforeTakenIsNotServed_data()
    {
        QTest::addColumn<bool>("reset");
        QTest::newRow("closed") << false;
        QTest::newRow("reset") << true;
    }
    void goneBeforeTakenIsNotServed()
    {
        QFETCH(bool, reset);
        QCOMPARE(status(at("127.0.0.1").logIn(phone, "654321")), 1);
        // Without root, a socket of the test's own user: once closed it is no one's all the same.
        const uint stranger = ::geteuid() == 0 ? kOtherUser : ::geteuid();
        const QByteArray ask = posted({{"ac", "getcode"}, {"email", phone}, {"type", "7"},
                                       {"sign", QMSampleServer::md5(phone + sample().signKey() + "7")}});
        for (int i = 0; i < QMSampleServer::kCodesPerTarget; ++i)
            exchangeAs(stranger, "127.0.0.1", sample().port(), ask, reset ? Leaves::WithReset : Leaves::AtOnce);
        QCOMPARE(status(at("127.0.0.1").askCode(phone, "7")), 1);
        QCOMPARE(sample().requestsFor("getcode").size(), 1);
    }

    // A stranger asks codes for the owner's number and guesses: its sends and tries are its own.
    // The owner's code stays good, the owner is sent more, and resets the password with it.
    void strangerCannotSpendOwnersCodes()
    {
        const Peer owner = at("127.0.0.1"), stranger = at("127.0.0.2");
        QCOMPARE(status(owner.askCode(phone, "7")), 1);
        const QString ownersCode = sample().codeFor(phone, "7");
        for (int i = 0; i < QMSampleServer::kCodesPerTarget; ++i)
            QCOMPARE(status(stranger.askCode(phone, "7")), 1);
        QCOMPARE(msg(stranger.askCode(phone, "7")), kTooManyCodes);
        for (int i = 0; i < QMSampleServer::kCodeTries; ++i)
            QCOMPARE(msg(stranger.checkCode(phone, "000000")), QString("验证码错误"));
        QCOMPARE(msg(stranger.checkCode(phone, sample().codeFor(phone, "7"))), QString("验证码已失效,请重新获取"));

        QCOMPARE(msg(owner.checkCode(phone, ownersCode)), QString("验证通过"));
        QCOMPARE(status(owner.askCode(phone, "7")), 1);
        QCOMPARE(status(owner.reset(phone, ownersCode, "fresh-secret")), 1);
        QCOMPARE(status(owner.logIn(phone, "fresh-secret")), 1);
    }

    // A number is sent so many codes an hour in all, whoever asks; the owner asking from an
    // address the account logged in from is not counted, and still gets them. A caller is sent
    // so many codes an hour over all numbers.
    void codeSendBudgets()
    {
        QVERIFY(qmLogIn(phone, "654321"));
        for (int address = 2; address < 4; ++address) {
            for (int i = 0; i < QMSampleServer::kCodesPerTarget; ++i)
                QCOMPARE(status(at(QStringLiteral("127.0.0.%1").arg(address)).askCode(phone, "7")), 1);
        }
        QCOMPARE(QMSampleServer::kCodesPerTargetInAll, 2 * QMSampleServer::kCodesPerTarget);
        QCOMPARE(msg(at("127.0.0.4").askCode(phone, "7")), kTooManyCodes);
        QCOMPARE(status(at("127.0.0.1").askCode(phone, "7")), 1);

        const Peer asker = at("127.0.0.5");
        for (int i = 0; i < QMSampleServer::kCodesPerCaller; ++i)
            QCOMPARE(status(asker.askCode(QStringLiteral("139000000%1").arg(i, 2, 10, QLatin1Char('0')), "3")), 1);
        QCOMPARE(msg(asker.askCode("13900000099", "3")), kTooManyCodes);
        QCOMPARE(status(at("127.0.0.6").askCode("13900000099", "3")), 1);
    }

    // Only the kinds of code the client asks are sent: a registration's and a recovery's to
    // anyone, the binding ones to a logged-in account.
    void onlyTheClientsCodeTypes_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("answer");
        for (const char *type : {"0", "6", "8", "9", "10", "33", "3 ", "abc", ""})
            QTest::addRow("type \"%s\"", type) << type << "13900000001" << "验证码类型不正确";
        QTest::newRow("registration") << "3" << "13900000001" << "验证码已发送";
        QTest::newRow("recovery") << "7" << phone << "验证码已发送";
        QTest::newRow("binding, not logged in") << "1" << "13900000001" << "请先登录";
    }
    void onlyTheClientsCodeTypes()
    {
        QFETCH(QString, type);
        QFETCH(QString, target);
        QFETCH(QString, answer);
        QCOMPARE(msg(at("127.0.0.2").askCode(target, type)), answer);
        QCOMPARE(sample().codeFor(target, type).isEmpty(), answer != "验证码已发送");
    }

    // Codes asked from two addresses, then one guess from each of many more, as a guesser with
    // every loopback address would send them: the number's codes take so many wrong guesses from
    // strangers in an hour, then they are void to strangers, and for the rest of the hour no
    // stranger is sent another; the owner's new codes give them no more tries. The owner (at the
    // address its account logged in from) is held by its own tries alone: its codes stay good to
    // it, and it is sent more. Another local user sending from that address is a stranger. A
    // number no account holds has no owner: its codes wait for the hour to pass.
    void codeGuessesSpreadOverAddresses_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("number");
        QTest::newRow("recovery") << "7" << phone;
        QTest::newRow("registration") << "3" << "13900000321";
    }
    void codeGuessesSpreadOverAddresses()
    {
        QFETCH(QString, type);
        QFETCH(QString, number);
        const bool recovery = type == "7";
        if (recovery)
            QVERIFY(qmLogIn(phone, "654321"));
        const auto guess = [&](const Peer &from, const QString &code) {
            return msg(recovery ? from.checkCode(number, code) : from.registerPhone(number, code));
        };
        for (int address = 2; address < 4; ++address) {
            for (int i = 0; i < QMSampleServer::kCodesPerTarget; ++i)
                QCOMPARE(status(at(QStringLiteral("127.0.0.%1").arg(address)).askCode(number, type)), 1);
        }
        const QString code = sample().codeFor(number, type);
        QStringList answers;
        const int guessers = 60;
        for (int i = 0; i < guessers; ++i) {
            // A leading 0: no code is ever that.
            answers << guess(at(QStringLiteral("127.2.0.%1").arg(1 + i)), QStringLiteral("0%1").arg(i, 5, 10, QLatin1Char('0')));
        }
        const QString wrong = QStringLiteral("验证码错误"), spent = QStringLiteral("验证码已失效,请重新获取");
        QCOMPARE(answers.count(wrong), QMSampleServer::kCodeTriesInAll);
        QCOMPARE(answers.count(spent), guessers - QMSampleServer::kCodeTriesInAll);
        QCOMPARE(guess(at("127.3.0.1"), code), spent);
        QCOMPARE(guess(otherUser("127.0.0.1"), code), spent);
        QCOMPARE(msg(at("127.3.0.2").askCode(number, type)), kTooManyCodes);
        QCOMPARE(msg(otherUser("127.0.0.1").askCode(number, type)), kTooManyCodes);
        if (recovery) {
            for (int i = 0; i < QMSampleServer::kCodesPerTarget; ++i)
                QCOMPARE(status(at("127.0.0.1").askCode(number, type)), 1);
            for (int i = 0; i < guessers; ++i)
                QCOMPARE(guess(at(QStringLiteral("127.2.1.%1").arg(1 + i)), QStringLiteral("0%1").arg(i, 5, 10, QLatin1Char('0'))), spent);
            QCOMPARE(guess(at("127.0.0.1"), code), QString("验证通过"));
            QCOMPARE(guess(at("127.0.0.1"), sample().codeFor(number, type)), QString("验证通过"));
        } else {
            QCOMPARE(guess(at("127.0.0.1"), code), spent);
            QCOMPARE(msg(at("127.0.0.1").askCode(number, type)), kTooManyCodes);
        }
        sample().advanceClock(QMSampleServer::kCodeWindowMs);
        QCOMPARE(status(at("127.3.0.3").askCode(number, type)), 1);
    }

    // A caller has so many wrong codes an hour over all numbers; another caller is not held up.
    void codeGuessesOfOneCaller()
    {
        QStringList numbers;
        for (int i = 0; i < QMSampleServer::kCodeTriesPerCaller / (QMSampleServer::kCodeTries - 1); ++i) {
            numbers << QStringLiteral("1390000010%1").arg(i);
            QCOMPARE(status(at("127.0.0.1").askCode(numbers.last(), "3")), 1);
        }
        const Peer guesser = at("127.0.0.21");
        for (int i = 0; i < QMSampleServer::kCodeTriesPerCaller; ++i)
            QCOMPARE(msg(guesser.registerPhone(numbers.at(i % numbers.size()), "000000")), QString("验证码错误"));
        QCOMPARE(msg(guesser.registerPhone(numbers.first(), sample().codeFor(numbers.first(), "3"))),
                 QString("验证码错误次数过多,请稍后再试"));
        QCOMPARE(status(at("127.0.0.22").registerPhone(numbers.first(), sample().codeFor(numbers.first(), "3"))), 1);
    }

    // A caller opens so many accounts an hour; others are not held up.
    void registrationsPerCaller()
    {
        const Peer caller = at("127.0.0.2");
        for (int i = 0; i < QMSampleServer::kRegistrationsPerCaller; ++i)
            QCOMPARE(status(caller.registerName(QStringLiteral("reg%1").arg(i), QStringLiteral("reg%1@example.com").arg(i))), 1);
        QCOMPARE(msg(caller.registerName("regmore", "regmore@example.com")), QString("注册过于频繁,请稍后再试"));
        QCOMPARE(status(at("127.0.0.3").registerName("regother", "regother@example.com")), 1);
        sample().advanceClock(QMSampleServer::kCodeWindowMs);
        QCOMPARE(status(caller.registerName("regmore", "regmore@example.com")), 1);
    }

    // A user name is trimmed and of a sane length and set of characters; none that looks like a
    // held one (by case, 1, l and i) is taken.
    void userNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("answer"); // the refusal, or the name kept
        const QString shape = QStringLiteral("用户名只能由字母、数字、“_”“-”“.”和汉字组成");
        const QString length = QStringLiteral("用户名长度须为2-20个字符");
        const QString alike = QStringLiteral("用户名与已有账号过于相似,请换一个");
        QTest::newRow("held, space after") << "player1 " << "用户名已存在";
        QTest::newRow("held, ideographic space before") << "\u3000player1" << "用户名已存在";
        QTest::newRow("Cyrillic a") << "pl\u0430yer1" << shape;
        QTest::newRow("zero-width space") << "player1\u200b" << shape;
        QTest::newRow("full-width digit") << "player\uff11" << shape;
        QTest::newRow("soft hyphen") << "play\u00ader1" << shape;
        QTest::newRow("NUL") << QString::fromUtf8("play\0er1", 8) << shape;
        QTest::newRow("CR LF") << "play\r\ner1" << shape;
        QTest::newRow("markup") << "<b>me</b>" << shape;
        QTest::newRow("address") << "someone@example.com" << shape;
        QTest::newRow("a million characters") << QString(1000000, QLatin1Char('a')) << length;
        QTest::newRow("one character") << "a" << length;
        QTest::newRow("21 characters") << QString(21, QLatin1Char('a')) << length;
        QTest::newRow("capitals") << "PLAYER1" << alike;
        QTest::newRow("1 for l") << "p1ayer1" << alike;
        QTest::newRow("I for l") << "pIayer1" << alike;
        QTest::newRow("1 for l, after") << "channe11" << alike;
        QTest::newRow("capital I for l") << "channeI1" << alike;
        QTest::newRow("Chinese") << "玩家小明" << "玩家小明";
        QTest::newRow("trimmed") << "  newbie\t" << "newbie";
        QTest::newRow("marks") << "good_name-1.x" << "good_name-1.x";
    }
    void userNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, answer);
        const qsizetype before = sample().storeSizes().value("accounts");
        const QJsonObject reply = at("127.0.0.2").registerName(name, "someone@example.com");
        const bool taken = status(reply) == 1;
        QCOMPARE(taken ? reply.value("content").toObject().value("username").toString() : msg(reply), answer);
        QCOMPARE(sample().storeSizes().value("accounts"), before + (taken ? 1 : 0));
        if (taken)
            QCOMPARE(status(at("127.0.0.3").logIn(answer, "secret1")), 1);
    }

    // An address given at registration without a code is not held against the one who proves it:
    // the owner binds it with its code and the unproved claim goes; once proved, no registration
    // takes it.
    void unprovedAddressIsNotHeld()
    {
        const QString address = QStringLiteral("victim@example.org");
        QCOMPARE(status(at("127.0.0.2").registerName("squatter", address)), 1);
        QVERIFY(!sample().accountByName("squatter")->emailProved);
        QVERIFY(qmLogIn(phone, "654321"));
        QCOMPARE(msg(post({{"ac", "getcode"}, {"email", address}, {"type", "2"},
                           {"sign", QMSampleServer::md5(address + sample().signKey() + "2")}})),
                 QString("验证码已发送"));
        QCOMPARE(msg(post({{"ac", "userdata"}, {"op", "bangding"}, {"mobile", address},
                           {"verify_code", sample().codeFor(address, "2")}, {"cz", "checknew"},
                           {"sign", QMSampleServer::md5(uid() + hashedName() + "bangding")}})),
                 QString("绑定成功"));
        QCOMPARE(sample().accountByName(phone)->email, address);
        QCOMPARE(sample().accountByName("squatter")->email, QString());
        QCOMPARE(msg(at("127.0.0.3").registerName("latecomer", address)), QString("该邮箱已被其他账号绑定"));
    }

    // Whatever a flood makes the server keep stays within its limits: picture names asked,
    // comments, accounts, live codes, the books of tries, orders and records.
    void storesStayBounded_data()
    {
        QTest::addColumn<QString>("store");
        for (const char *store : {"picture names", "comments", "accounts", "codes", "login books", "orders", "records"})
            QTest::newRow(store) << store;
    }
    void storesStayBounded()
    {
        QFETCH(QString, store);
        QMStoreLimits limits;
        limits.pictureNames = 20;
        limits.comments = 15;
        limits.accounts = 5;
        limits.codes = 8;
        limits.keys = 30;
        limits.orders = 10;
        limits.records = 150;
        sample().setStoreLimits(limits);
        const qsizetype before = sample().storeSizes().value(store);
        qsizetype most = 0; // what the flood may add
        if (store == "picture names") {
            for (int i = 0; i < 40; ++i)
                QVERIFY(at("127.0.0.2").exchange(QStringLiteral("GET /images/flood%1.png HTTP/1.1\r\nConnection: close\r\n\r\n")
                                                    .arg(i).toLatin1()).startsWith("HTTP/1.1 200"));
            QVERIFY(at("127.0.0.2").exchange("GET /images/" + QByteArray(65, 'n') + ".png HTTP/1.1\r\nConnection: close\r\n\r\n")
                        .startsWith("HTTP/1.1 404"));
            most = limits.pictureNames;
        } else if (store == "comments") {
            for (int a = 0; a < 3; ++a) {
                const QString name = QStringLiteral("talker%1").arg(a);
                sample().addAccount(name, "secret1");
                QVERIFY(qmLogIn(name, "secret1"));
                for (int i = 0; i < 10; ++i)
                    QCOMPARE(status(post({{"ac", "appdetail"}, {"appid", "103"}, {"message", QString("第%1条").arg(i)}})), 1);
            }
            most = limits.comments;
        } else if (store == "accounts") {
            for (int i = 0; i < 8; ++i) {
                const QJsonObject reply = at(QStringLiteral("127.0.0.%1").arg(2 + i))
                                              .registerName(QStringLiteral("many%1").arg(i), QStringLiteral("many%1@example.com").arg(i));
                QCOMPARE(msg(reply), i < limits.accounts ? QString("登录成功") : QString("注册人数已满,请稍后再试"));
            }
            most = limits.accounts;
        } else if (store == "codes") {
            for (int i = 0; i < 20; ++i)
                at(QStringLiteral("127.0.0.%1").arg(2 + i / 5)).askCode(QStringLiteral("139000002%1").arg(i, 2, 10, QLatin1Char('0')), "3");
            most = limits.codes;
        } else if (store == "login books") {
            // Spread over accounts, each within its own free tries.
            for (int a = 0; a < 6; ++a)
                sample().addAccount(QStringLiteral("book%1").arg(a), "secret1");
            for (int i = 0; i < 60; ++i)
                QCOMPARE(msg(at(QStringLiteral("127.0.1.%1").arg(1 + i)).logIn(QStringLiteral("book%1").arg(i % 6), "000000")),
                         kWrongPassword);
            most = limits.keys;
        } else if (store == "orders") {
            QVERIFY(qmLogIn());
            for (int i = 0; i < 12; ++i) {
                const QJsonObject reply = post({{"ac", "order"}, {"op", "pay"}, {"toUserName", "player1"}, {"amount", "1"},
                                                {"type", "alipay-kj"}, {"sign", QMSampleServer::md5(uid() + "player1pay")}});
                QCOMPARE(msg(reply), i < limits.orders ? QString() : QString("系统繁忙,请稍后再试"));
            }
            most = limits.orders;
        } else {
            QVERIFY(qmLogIn());
            for (int i = 0; i < 40; ++i)
                QCOMPARE(status(exchangeCoins("1")), 1);
            most = limits.records;
        }
        const qsizetype after = sample().storeSizes().value(store);
        QVERIFY2(after <= (store == "comments" || store == "accounts" ? before : 0) + most,
                 qPrintable(QString("%1 -> %2").arg(before).arg(after)));
        QVERIFY(after > 0);
    }

    // A flood of other numbers fills the books of sends, and a number's count is never forgotten
    // to make room: strangers are still refused past its "to all", new numbers find no room, and
    // its owner is still sent codes from its own address.
    void fullBooksForgetNoLiveCount()
    {
        QVERIFY(qmLogIn(phone, "654321"));
        QMStoreLimits limits;
        limits.keys = 30;
        sample().setStoreLimits(limits);
        for (int address = 2; address < 4; ++address) {
            for (int i = 0; i < QMSampleServer::kCodesPerTarget; ++i)
                QCOMPARE(status(at(QStringLiteral("127.0.0.%1").arg(address)).askCode(phone, "7")), 1);
        }
        QCOMPARE(msg(at("127.0.0.4").askCode(phone, "7")), kTooManyCodes);
        int sent = 0;
        for (int i = 0; i < 2 * limits.keys; ++i)
            sent += status(at(QStringLiteral("127.5.0.%1").arg(1 + i / 4)).askCode(QStringLiteral("139000005%1").arg(i, 2, 10, QLatin1Char('0')), "3"));
        QVERIFY2(sent > 0 && sent < limits.keys, qPrintable(QString::number(sent)));
        QCOMPARE(msg(at("127.6.0.1").askCode(phone, "7")), kTooManyCodes);
        QCOMPARE(status(at("127.0.0.1").askCode(phone, "7")), 1);
    }

    // A store at its cap is not handed to whoever filled it: the owner is still sent a code from
    // its own address, every account still opens its first orders, and past the cap of comments
    // under review and of wallet records the oldest of whoever holds the most go, so that a flood
    // pushes out its own.
    void fullStoresKeepTheOwner_data()
    {
        QTest::addColumn<QString>("store");
        for (const char *store : {"codes", "orders", "comments", "records"})
            QTest::newRow(store) << store;
    }
    void fullStoresKeepTheOwner()
    {
        QFETCH(QString, store);
        QMStoreLimits limits;
        limits.codes = 8;
        limits.orders = 10;
        limits.comments = 15;
        limits.records = 150;
        sample().setStoreLimits(limits);
        sample().addAccount("flooder", "secret1").money = "1000";
        sample().addAccount("owner", "secret1").money = "100";
        const auto order = [] {
            return post({{"ac", "order"}, {"op", "pay"}, {"toUserName", "owner"}, {"amount", "1"}, {"type", "alipay-kj"},
                         {"sign", QMSampleServer::md5(uid() + QMLoignModel::shareQMLogin()->username() + "pay")}});
        };
        const auto comment = [](int n) { return post({{"ac", "appdetail"}, {"appid", "103"}, {"message", QString("第%1条").arg(n)}}); };
        const auto ownRecords = [&] {
            const QJsonObject page = post({{"ac", "recharge"}, {"op", "list"}, {"datatype", "consume"}, {"page", 1},
                                           {"sign", QMSampleServer::md5(QMSampleServer::md5(uid() + "owner") + "list")}});
            return page.value("list").toArray().size();
        };
        if (store == "codes") {
            QVERIFY(qmLogIn(phone, "654321"));
            for (int i = 0; i < 20; ++i)
                at(QStringLiteral("127.4.0.%1").arg(1 + i / 5)).askCode(QStringLiteral("139000004%1").arg(i, 2, 10, QLatin1Char('0')), "3");
            QCOMPARE(msg(at("127.4.1.1").askCode("13900000499", "3")), kTooManyCodes);
            QCOMPARE(status(at("127.0.0.1").askCode(phone, "7")), 1);
        } else if (store == "orders") {
            QVERIFY(qmLogIn("flooder", "secret1"));
            for (int i = 0; i < limits.orders; ++i)
                QCOMPARE(status(order()), 1);
            QCOMPARE(msg(order()), QString("系统繁忙,请稍后再试"));
            QVERIFY(qmLogIn("owner", "secret1"));
            QCOMPARE(status(order()), 1);
            QCOMPARE(status(order()), 1);
            QCOMPARE(msg(order()), QString("系统繁忙,请稍后再试"));
        } else if (store == "comments") {
            QVERIFY(qmLogIn("owner", "secret1"));
            QCOMPARE(status(comment(0)), 1);
            QVERIFY(qmLogIn("flooder", "secret1"));
            for (int i = 0; i < QMSampleCatalog::kCommentsPerHour; ++i)
                QCOMPARE(status(comment(i)), 1);
            const QMSampleAccount *owner = sample().accountByName("owner");
            QCOMPARE(std::count_if(QMSampleCatalog::of(sample()).comments.cbegin(), QMSampleCatalog::of(sample()).comments.cend(),
                                   [&](const QMSampleComment &c) { return !c.approved && c.uid == owner->uid; }),
                     1);
        } else {
            QVERIFY(qmLogIn("owner", "secret1"));
            QCOMPARE(status(exchangeCoins("1")), 1);
            QCOMPARE(ownRecords(), 1);
            QVERIFY(qmLogIn("flooder", "secret1"));
            for (int i = 0; i < limits.records; ++i)
                QCOMPARE(status(exchangeCoins("1")), 1);
            QVERIFY(qmLogIn("owner", "secret1"));
            QCOMPARE(ownRecords(), 1);
            QVERIFY(sample().storeSizes().value("records") <= limits.records);
        }
    }

    // An avatar's size is read from its head before anything of it is decoded: a small file that
    // claims a picture of gigabytes is refused without decoding it (its data is not even a
    // picture's), and one at the largest size taken goes through.
    void avatarSizeBounded_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("drawn"); // a real picture, else a head over data that decodes to nothing
        QTest::addColumn<QString>("answer");
        const QString tooLarge = QStringLiteral("图片尺寸不能超过2048×2048");
        QTest::newRow("30000 × 30000, a head alone") << 30000 << 30000 << false << tooLarge;
        QTest::newRow("2049 × 1") << 2049 << 1 << true << tooLarge;
        QTest::newRow("1 × 2049") << 1 << 2049 << true << tooLarge;
        QTest::newRow("2048 × 2048") << 2048 << 2048 << true << QStringLiteral("上传成功");
        QTest::newRow("2048 × 2048, a head alone") << 2048 << 2048 << false << QStringLiteral("图片格式不正确");
    }
    void avatarSizeBounded()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(bool, drawn);
        QFETCH(QString, answer);
        const QByteArray png = drawn ? pngOf(width, height, QImage::Format_Mono, Qt::color0) : pngHead(width, height);
        QVERIFY(!png.isEmpty() && png.size() < 64 * 1024);
        QVERIFY(qmLogIn());
        const QJsonObject reply = post({{"ac", "uploadlogo"}, {"uploadedfile", QString::fromLatin1(png.toBase64())},
                                        {"sign", QMSampleServer::md5(uid() + sample().signKey())}});
        QCOMPARE(reply.value("status").toInt() == 1 ? reply.value("msg").toString()
                                                    : reply.value("content").toObject().value("msg").toString(),
                 answer);
    }

    // Decoding the largest avatar takes its time, on the server's worker, callers in turn: another
    // user's uploads of it on many connections at once hold neither the owner's login nor the
    // owner's own upload, which are answered while most of them still wait; and once that user
    // closes its connections, what they still waited for is never decoded.
    void uploadsHoldNoOneElse_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::newRow("the owner logs in") << "login";
        QTest::newRow("the owner uploads") << "upload";
        QTest::newRow("the uploader leaves") << "leave";
    }
    void uploadsHoldNoOneElse()
    {
        QFETCH(QString, meanwhile);
        // Uploads are numbered in turn, whoever sends them: the number of a stored one's link.
        const auto uploadNumber = [](const QString &logo) {
            static const QRegularExpression number(R"(-(\d+)\.png$)");
            return number.match(logo).captured(1).toInt();
        };
        // The owner's upload, and its number.
        const auto ownUpload = [&] {
            const QByteArray mine = pngOf(60, 60, QImage::Format_RGB32, Qt::darkRed);
            const QJsonObject answer = post({{"ac", "uploadlogo"}, {"uploadedfile", QString::fromLatin1(mine.toBase64())},
                                             {"sign", QMSampleServer::md5(uid() + sample().signKey())}});
            return status(answer) == 1 ? uploadNumber(answer.value("content").toObject().value("logo").toString()) : -1;
        };
        int before = 0;
        if (meanwhile != "login") {
            QVERIFY(qmLogIn());
            QVERIFY((before = ownUpload()) > 0);
        }
        sample().addAccount("stranger", "secret1");
        const QJsonObject in = otherUser("127.0.0.5").logIn("stranger", "secret1");
        QCOMPARE(status(in), 1);
        const QString strangerUid = in.value("content").toObject().value("uid").toString();
        const QByteArray png = pngOf(2048, 2048, QImage::Format_RGB32, Qt::darkCyan);
        QVERIFY(!png.isEmpty());
        const QByteArray upload = posted({{"ac", "uploadlogo"}, {"uid", strangerUid},
                                          {"token", in.value("content").toObject().value("token").toString()},
                                          {"uploadedfile", QString::fromLatin1(png.toBase64())},
                                          {"sign", QMSampleServer::md5(strangerUid + sample().signKey())}});
        constexpr int kUploads = 16;
        std::vector<std::unique_ptr<QTcpSocket>> sockets;
        QList<quint16> ports;
        const auto cleanUp = qScopeGuard([&] {
            for (const quint16 port : std::as_const(ports))
                otherUsers.remove(port);
        });
        QList<QByteArray> replies(kUploads);
        for (int i = 0; i < kUploads; ++i) {
            auto socket = std::make_unique<QTcpSocket>();
            QTcpSocket *raw = socket.get();
            QObject::connect(raw, &QIODevice::readyRead, raw, [raw, &replies, i] { replies[i] += raw->readAll(); });
            raw->bind(QHostAddress("127.0.0.5"), 0);
            ports.append(raw->localPort());
            otherUsers.insert(ports.last(), kOtherUser);
            raw->connectToHost(QHostAddress::LocalHost, sample().port());
            raw->write(upload);
            sockets.push_back(std::move(socket));
        }
        const auto answered = [&] {
            return std::count_if(replies.cbegin(), replies.cend(), [](const QByteArray &r) { return r.contains("\"status\":1"); });
        };
        QVERIFY(qmWaitUntil([&] { return sample().requestsFor("uploadlogo").size() - (before > 0) == kUploads; }));
        if (meanwhile == "leave") {
            for (const auto &socket : sockets)
                socket->close();
            QVERIFY(qmWaitUntil([&] { return sample().slowWork() == 0; }));
            // The stranger's uploads stored, each numbered after the owner's.
            const int decoded = uploadNumber(sample().accountByName("stranger")->logo) - before;
            QVERIFY2(decoded < kUploads / 2, qPrintable(QStringLiteral("%1 decoded").arg(decoded)));
            return;
        }
        if (meanwhile == "upload")
            QVERIFY(ownUpload() > before);
        else
            QVERIFY(qmLogIn());
        QVERIFY2(answered() < kUploads / 2, qPrintable(QString::number(answered())));
        QVERIFY(qmWaitUntil([&] { return answered() == kUploads; }));
    }

    // An account posts so many comments an hour, and keeps so many under review: its oldest go.
    void commentsPerAccount()
    {
        QVERIFY(qmLogIn());
        auto comment = [](int n) { return post({{"ac", "appdetail"}, {"appid", "103"}, {"message", QString("第%1条").arg(n)}}); };
        auto ownComments = [&] {
            QVariantMap form{{"ac", "comment"}, {"appid", "103"}, {"page", 1}};
            const QJsonObject first = qmSend(QMHTTPMethod::GET, form).answer.toObject();
            return first.value("totalpage").toInt();
        };
        int posted = 0;
        for (int hour = 0; hour < 4; ++hour) {
            for (int i = 0; i < QMSampleCatalog::kCommentsPerHour; ++i)
                QCOMPARE(msg(comment(posted++)), QString("评论已提交,等待审核"));
            QCOMPARE(msg(comment(posted)), QString("评论过于频繁,请稍后再试"));
            sample().advanceClock(60 * 60 * 1000);
        }
        QCOMPARE(ownComments(), QMSampleCatalog::kCommentsUnderReview / QMSampleCatalog::kPageSize);
    }

    // An order left unpaid expires: its page says so, the held vouchers it set aside are
    // spendable again, and it no longer counts among the account's open orders.
    void unpaidOrdersExpire()
    {
        QVERIFY(payerHoldingVouchers());
        auto voucherOrder = [&] {
            return post({{"ac", "channel"}, {"op", "daibicharge"}, {"toUserName", "channel1"}, {"amount", "20"}, {"money", "1"},
                         {"appid", "101"}, {"paytype", "alipay-kj"},
                         {"sign", QMSampleServer::md5(uid() + hashedName() + "daibicharge")}})
                .value("content")
                .toString();
        };
        auto payable = [](const QString &order) { return QUrlQuery(order).queryItemValue("total_fee"); };
        auto page = [](const QString &order) { return browse(cashierOf(order)); };
        const QString first = voucherOrder();
        QCOMPARE(payable(first), QString("4.00"));   // 5.00 after the held 15.00, at 0.8
        QCOMPARE(payable(voucherOrder()), QString("16.00"));
        sample().advanceClock(14 * 60 * 1000);
        QCOMPARE(page(first).status, 200);
        sample().advanceClock(60 * 1000);
        const Page expired = page(first);
        QCOMPARE(expired.status, 409);
        QVERIFY(QString::fromUtf8(expired.body).contains("订单已过期"));
        QCOMPARE(payable(voucherOrder()), QString("4.00"));

        for (int i = 0; i < 49; ++i)
            QVERIFY(!voucherOrder().isEmpty());
        QCOMPARE(voucherOrder(), QString());
        sample().advanceClock(15 * 60 * 1000);
        QVERIFY(!voucherOrder().isEmpty());
    }

    // A passed real-name check stays: the same name and number pass again, others are refused.
    void realNameStays_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("answer");
        QTest::newRow("the same") << "张三" << "110101199003077777" << "认证成功";
        QTest::newRow("another name") << "李四" << "110101199003077777" << "已完成实名认证,不能更改";
        QTest::newRow("another number") << "张三" << "110101199003078888" << "已完成实名认证,不能更改";
    }
    void realNameStays()
    {
        QFETCH(QString, name);
        QFETCH(QString, number);
        QFETCH(QString, answer);
        QVERIFY(qmLogIn());
        QCOMPARE(msg(post({{"ac", "shiming"}, {"name", "张三"}, {"sfz", "110101199003077777"}})), QString("认证成功"));
        QCOMPARE(msg(post({{"ac", "shiming"}, {"name", name}, {"sfz", number}})), answer);
        QCOMPARE(sample().accountByName("player1")->realName, QString("张三"));
        QCOMPARE(sample().accountByName("player1")->idNumber, QString("110101199003077777"));
    }

    // An amount is the whole text: nothing before or after it, not even a newline.
    void amountsAreWholeTexts_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<bool>("taken");
        for (const char *amount : {"100\n", "100\r\n", "\n100", " 100", "100 ", "1e2", "100.5\n", "0.00", "100.001"})
            QTest::addRow("%s", QByteArray(amount).toPercentEncoding().constData()) << amount << false;
        QTest::newRow("full-width digits") << "\uff11\uff10\uff10" << false;
        QTest::newRow("100") << "100" << true;
        QTest::newRow("100.5") << "100.5" << true;
    }
    void amountsAreWholeTexts()
    {
        QFETCH(QString, amount);
        QFETCH(bool, taken);
        QVERIFY(qmLogIn());
        const QJsonObject order = post({{"ac", "order"}, {"op", "pay"}, {"toUserName", "player1"}, {"amount", amount},
                                        {"type", "alipay-kj"}, {"sign", QMSampleServer::md5(uid() + "player1pay")}});
        QCOMPARE(msg(order), taken ? QString() : QString("充值金额不正确"));
        QCOMPARE(msg(exchangeCoins(amount)), taken ? QString() : QString("兑换金额不正确"));
        QVERIFY(qmLogIn("channel1", "888888"));
        const QJsonObject withdrawal = post({{"ac", "profit"}, {"op", "withdrawalsub"}, {"money", amount},
                                             {"sign", QMSampleServer::md5(QMSampleServer::md5(uid()) + sample().signKey() + "withdrawalsub")}});
        QCOMPARE(msg(withdrawal), taken ? QString("提现申请已提交") : QString("金额不正确"));
    }

    // Coin records come newest first, however the orders were opened and paid: four recharges
    // paid in another order than they were opened in show by when they were paid, above the older
    // records.
    void recordsNewestFirst()
    {
        QVERIFY(qmLogIn());
        QStringList orders;
        for (int i = 1; i <= 4; ++i) {
            orders << post({{"ac", "order"}, {"op", "pay"}, {"toUserName", "player1"}, {"amount", QString::number(i)},
                            {"type", "alipay-kj"}, {"sign", QMSampleServer::md5(uid() + "player1pay")}})
                          .value("content")
                          .toString();
            sample().advanceClock(60 * 1000);
        }
        for (const int i : {1, 3, 0, 2}) {
            QCOMPARE(payAtCashier(orders.at(i)), 302);
            sample().advanceClock(60 * 1000);
        }
        for (const auto &[ac, op, key] : {std::tuple{"recharge", "list", "list"}, std::tuple{"userdata", "youbi", "content"}}) {
            QVariantMap form{{"ac", ac}, {"op", op}, {"datatype", "pay"}, {"type", "1"}, {"page", 1}};
            form.insert("sign", QString(ac) == "recharge" ? QMSampleServer::md5(QMSampleServer::md5(uid() + "player1") + "list")
                                                          : QMSampleServer::md5(uid() + hashedName() + "youbi"));
            const QJsonArray rows = post(form).value(key).toArray();
            QVERIFY(rows.size() >= 5);
            QStringList amounts;
            for (int i = 0; i < 4; ++i)
                amounts << rows.at(i).toObject().value("amount").toString();
            QCOMPARE(amounts, (QStringList{"3.00", "1.00", "4.00", "2.00"}));
            for (int i = 1; i < rows.size(); ++i)
                QVERIFY(rows.at(i - 1).toObject().value("dateline").toString() >= rows.at(i).toObject().value("dateline").toString());
        }
    }

    // A voucher recharge that the payer's held vouchers pay for in part or whole has both lines:
    // the vouchers given (支出) and those credited (收入).
    void heldVouchersHaveTheirLine_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("payType");
        QTest::addColumn<QString>("given");
        QTest::newRow("held vouchers cover it") << "10" << "wx" << "10.00";
        QTest::newRow("held vouchers and the cashier") << "20" << "alipay-kj" << "15.00";
    }
    void heldVouchersHaveTheirLine()
    {
        QFETCH(QString, amount);
        QFETCH(QString, payType);
        QFETCH(QString, given);
        QMSampleAccount *payer = payerHoldingVouchers();
        QVERIFY(payer);
        sample().advanceClock(60 * 1000);
        const QJsonObject order = post({{"ac", "channel"}, {"op", "daibicharge"}, {"toUserName", "payer"}, {"amount", amount},
                                        {"money", "1"}, {"appid", "101"}, {"paytype", payType},
                                        {"sign", QMSampleServer::md5(uid() + hashedName() + "daibicharge")}});
        QCOMPARE(status(order), 1);
        if (payType != "wx")
            QCOMPARE(payAtCashier(order.value("content").toString()), 302);
        auto latest = [&](const QString &datatype) {
            return post({{"ac", "quanrecharge"}, {"op", "list"}, {"datatype", datatype}, {"page", 1},
                         {"sign", QMSampleServer::md5(QMSampleServer::md5(uid() + "payer") + "list")}})
                .value("list")
                .toArray()
                .first()
                .toObject();
        };
        QCOMPARE(latest("consume").value("amount").toString(), given);
        QCOMPARE(latest("consume").value("operation").toString(), QString("-"));
        QCOMPARE(latest("pay").value("amount").toString(), QString("%1.00").arg(amount));
        QCOMPARE(payer->quanmoney, QString("%1.00").arg(15 + amount.toInt() - given.toDouble(), 0, 'f', 0));
    }

    // The games a channel may apply for name their category as the category list does.
    void applyGameCategories()
    {
        QVERIFY(qmLogIn("channel1", "888888"));
        const QJsonArray games = post({{"ac", "channel"}, {"op", "applygame"}, {"cid", "301"}, {"page", 1},
                                       {"sign", QMSampleServer::md5(uid() + hashedName() + "applygame")}})
                                     .value("content")
                                     .toArray();
        QVERIFY(!games.isEmpty());
        const QStringList names{"动作", "角色扮演", "策略", "休闲", "赛车", "益智"};
        for (const QJsonValue &game : games)
            QVERIFY2(names.contains(game.toObject().value("type").toString()), qPrintable(game.toObject().value("type").toString()));
    }
};

QM_TEST(ServerCallersTest)
#include "tst_servercallers.moc"
