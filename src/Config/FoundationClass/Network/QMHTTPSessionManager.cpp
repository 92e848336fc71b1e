#include "Config/FoundationClass/Network/QMHTTPSessionManager.h"

#include "Config/QMConst.h"
#include "Platform/QMInterimAnswer.h"
#include "Platform/QMListenerOwner.h"
#include "Platform/QMLog.h"
#include "Platform/QMProxyChoice.h"
#include "Platform/QMReplyLimit.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QIODevice>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkInformation>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <memory>
#include <utility>
#include <optional>

namespace {

constexpr int kDefaultTimeoutMs = 30000;
int g_timeoutMs = kDefaultTimeoutMs;
// Time-outs of single calls, by "ac/op" ("ac/" for every operation of a call).
QHash<QString, int> &callTimeouts()
{
    static QHash<QString, int> timeouts;
    return timeouts;
}

int timeoutOf(const QVariantMap &parameters)
{
    const QHash<QString, int> &timeouts = callTimeouts();
    if (timeouts.isEmpty())
        return g_timeoutMs;
    const QString ac = parameters.value(QStringLiteral("ac")).toString();
    const QString op = parameters.value(QStringLiteral("op")).toString();
    return timeouts.value(ac + QLatin1Char('/') + op, timeouts.value(ac + QLatin1Char('/'), g_timeoutMs));
}

// The body of a request that acts (a POST, or the empty one of an ActionGET), handed out once. Qt's
// HTTP layer sends a request again by itself when its connection closes before the answer has
// begun, rewinding the body to do so, whatever the method; the server may have carried the first
// one out (a payment, a withdrawal). This body cannot be rewound once it was read (an empty one at
// all), so such a request fails (ContentReSendError) rather than reaching the server twice. No
// QBuffer: Qt reads a QBuffer's bytes itself and rewinds them, as it does a ReadPOST's bytes.
// A gate, when set, is asked when Qt first reads the body: Qt does so on the connection it will
// write the request on, once that is made, and writes the head of the request only with the
// body's first bytes. Until the gate opens nothing of the request goes; shut, nothing ever does.
class QMSentOnceBody : public QIODevice
{
public:
    // Asked with the request the body belongs to (its parent).
    using Gate = std::function<void(QObject *request, std::function<void(bool open)> answer)>;

    explicit QMSentOnceBody(QByteArray bytes, Gate gate = {})
        : m_bytes(std::move(bytes)), m_read(m_bytes.isEmpty()), m_gate(std::move(gate)),
          m_state(m_gate ? State::Shut : State::Open)
    {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    bool isSequential() const override { return false; }
    qint64 size() const override { return m_bytes.size(); }
    bool seek(qint64 pos) override
    {
        if (m_read && pos < QIODevice::pos())
            return false;
        return QIODevice::seek(pos);
    }
    bool reset() override { return !m_read && seek(0); }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        if (m_state == State::Shut) {
            m_state = State::Asking;
            m_gate(parent(), [self = QPointer<QMSentOnceBody>(this)](bool open) {
                if (!self)
                    return;
                self->m_state = open ? State::Open : State::Refused;
                if (open)
                    emit self->readyRead();
            });
        }
        if (m_state != State::Open)
            return 0;
        const qint64 n = qMin(maxSize, m_bytes.size() - pos());
        if (n <= 0)
            return 0;
        memcpy(data, m_bytes.constData() + pos(), size_t(n));
        m_read = true;
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    enum class State { Shut, Asking, Open, Refused };
    QByteArray m_bytes;
    bool m_read;
    Gate m_gate;
    State m_state;
};

bool acts(QMHTTPMethod method)
{
    return method == QMHTTPMethod::POST || method == QMHTTPMethod::ActionGET;
}

// The mark of a request that acts, in its URL's fragment, which is never sent: QMActsProxyChoice
// gives such a request its HTTP proxy without the credentials. Qt then cannot answer the proxy's
// challenge by sending the request again (which the sent-once body refuses, failing a request the
// server never saw); the challenge comes back as the request's answer, and this layer answers it.
// Only for plain http: an https request passes the proxy through a tunnel, whose challenge Qt
// answers before the request goes out, and a header of the request would reach the server.
const QString kActsMark = QStringLiteral("qm-acts");

bool marksActs(const QUrl &url)
{
    return url.fragment() == kActsMark && url.scheme() == QLatin1String("http");
}

bool isHttpProxy(const QNetworkProxy &proxy)
{
    return proxy.type() == QNetworkProxy::HttpProxy || proxy.type() == QNetworkProxy::HttpCachingProxy;
}

// The proxy rule of every manager (never a proxy to this machine), and a request that acts meets
// its HTTP proxy without the credentials.
class QMActsProxyChoice : public QMProxyChoice
{
public:
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery &query) override
    {
        QList<QNetworkProxy> proxies = QMProxyChoice::queryProxy(query);
        if (marksActs(query.url())) {
            for (QNetworkProxy &proxy : proxies) {
                if (isHttpProxy(proxy)) {
                    proxy.setUser(QString());
                    proxy.setPassword(QString());
                }
            }
        }
        return proxies;
    }
};

// The HTTP proxy of `url` that has credentials, when there is one.
std::optional<QNetworkProxy> credentialedProxy(const QUrl &url)
{
    for (const QNetworkProxy &proxy : QMProxyChoice::proxiesFor(url)) {
        if (isHttpProxy(proxy))
            return proxy.user().isEmpty() ? std::nullopt : std::optional<QNetworkProxy>(proxy);
        if (proxy.type() != QNetworkProxy::DefaultProxy)
            break;
    }
    return std::nullopt;
}

QString proxyKey(const QNetworkProxy &proxy)
{
    return proxy.user() + QLatin1Char('@') + proxy.hostName() + QLatin1Char(':') + QString::number(proxy.port());
}

// The proxies that asked for Basic credentials: a request that acts carries them from then on, as
// Qt does on a connection that was challenged, and meets no challenge.
QSet<QString> &basicProxies()
{
    static QSet<QString> proxies;
    return proxies;
}

// The Proxy-Authorization of a request that acts through the proxy of `url`: once that proxy
// asked for Basic credentials (now, or before); never sent to a proxy that did not ask for them.
QByteArray proxyAuthorization(const QUrl &url, bool askedNow)
{
    const std::optional<QNetworkProxy> proxy = credentialedProxy(url);
    if (!proxy || !(askedNow || basicProxies().contains(proxyKey(*proxy))))
        return {};
    basicProxies().insert(proxyKey(*proxy));
    return "Basic " + (proxy->user() + QLatin1Char(':') + proxy->password()).toUtf8().toBase64();
}

// Whether a proxy refused the request for want of credentials: its server never saw it.
bool proxyChallenged(const QNetworkReply *reply)
{
    return reply->error() == QNetworkReply::ProxyAuthenticationRequiredError ||
           reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 407;
}

bool offersBasic(const QNetworkReply *reply)
{
    static const QRegularExpression basic(QStringLiteral("(^|,)\\s*basic(\\s|$)"),
                                          QRegularExpression::CaseInsensitiveOption);
    return basic.match(QString::fromLatin1(reply->rawHeader("Proxy-Authenticate"))).hasMatch();
}

// Requests running now; only cancelAllRequest reads it.
QList<QPointer<QNetworkReply>> &runningTasks()
{
    static QList<QPointer<QNetworkReply>> tasks;
    return tasks;
}

const QStringList &acceptableContentTypes()
{
    static const QStringList types = {QStringLiteral("application/json"), QStringLiteral("text/html"),
                                      QStringLiteral("text/json"),        QStringLiteral("text/plain"),
                                      QStringLiteral("text/javascript"),  QStringLiteral("text/xml")};
    return types;
}

bool isAcceptableContentType(const QString &header)
{
    const QString mime = header.section(QLatin1Char(';'), 0, 0).trimmed().toLower();
    if (mime.isEmpty())
        return true; // no header: decode and let JSON decide
    return acceptableContentTypes().contains(mime) || mime.startsWith(QLatin1String("image/"));
}

QMHTTPSessionManager::TokenProvider &tokenProvider()
{
    static QMHTTPSessionManager::TokenProvider provider;
    return provider;
}

QMHTTPSessionManager::TokenProvider &uidProvider()
{
    static QMHTTPSessionManager::TokenProvider provider;
    return provider;
}

QString sessionToken()
{
    return tokenProvider() ? tokenProvider()() : QString();
}

void addCommonKeys(QVariantMap &parameters)
{
    const QString token = sessionToken();
    if (token.isNull())
        parameters.remove(QStringLiteral("token"));
    else
        parameters.insert(QStringLiteral("token"), token);
    parameters.insert(QStringLiteral("from"), QStringLiteral("ios"));
    parameters.insert(QStringLiteral("version"), kQMVersion_API);
}

constexpr qsizetype kShortestOverflow = 19;

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Whether the text holds kShortestOverflow digits in a row anywhere. Looks at one byte in
// kShortestOverflow while the text has none: nearly every answer is then handed on untouched
// without a walk through each byte.
bool hasLongDigitRun(const char *p, qsizetype n)
{
    qsizetype from = 0; // no such run starts before `from`
    while (from + kShortestOverflow <= n) {
        qsizetype k = from + kShortestOverflow - 1;
        while (k >= from && isDigit(p[k]))
            --k;
        if (k < from)
            return true;
        from = k + 1; // a run starting at or before k would hold p[k]
    }
    return false;
}

// Qt reads an integer beyond 64 signed bits as a double, and its last digits are lost: such a
// literal (an id of 64 unsigned bits) is kept as its text, which is how records hold it anyway.
QByteArray keepLongIntegers(const QByteArray &json)
{
    const char *p = json.constData();
    const qsizetype n = json.size();
    if (!hasLongDigitRun(p, n))
        return json;
    QByteArray out;
    qsizetype copied = 0;
    bool inString = false;
    for (qsizetype i = 0; i < n; ++i) {
        const char c = p[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
            continue;
        }
        if (c != '-' && (c < '0' || c > '9'))
            continue;
        qsizetype end = c == '-' ? i + 1 : i;
        const qsizetype digitsFrom = end;
        while (end < n && p[end] >= '0' && p[end] <= '9')
            ++end;
        const bool integral = end >= n || (p[end] != '.' && p[end] != 'e' && p[end] != 'E');
        bool fits = true;
        if (integral && end - digitsFrom >= kShortestOverflow)
            QByteArray::fromRawData(p + i, end - i).toLongLong(&fits);
        if (!fits) {
            out.append(p + copied, i - copied);
            out.append('"').append(p + i, end - i).append('"');
            copied = end;
        }
        // The rest of the number (fraction, exponent) is no new token.
        while (end < n && ((p[end] >= '0' && p[end] <= '9') || p[end] == '.' || p[end] == 'e' || p[end] == 'E'
                           || p[end] == '+' || p[end] == '-'))
            ++end;
        i = end - 1;
    }
    if (copied == 0)
        return json;
    out.append(p + copied, n - copied);
    return out;
}

void finish(QNetworkReply *reply, const QMSuccessBlock &success, const QMFailureBlock &failure)
{
    runningTasks().removeAll(QPointer<QNetworkReply>(reply));
    reply->deleteLater();

    QMError error;
    const int http = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    error.httpStatus = http;
    QJsonValue answer;
    bool ok = false;
    if (QMInterimAnswer::dropped(reply)) {
        error.code = QNetworkReply::ProtocolFailure;
        error.message = QMInterimAnswer::droppedMessage(reply) + QStringLiteral("; the request is not sent again");
    } else if (reply->error() != QNetworkReply::NoError && !(reply->error() >= QNetworkReply::ContentAccessDenied && http)) {
        error.code = reply->error();
        error.message = reply->errorString();
        if (reply->error() == QNetworkReply::OperationCanceledError)
            error.message = QMReplyLimit::timedOutMessage();
        else if (http == 407) // a proxy's refusal (a request that acts may not be sent to it again)
            error.message = QStringLiteral("Proxy requires authentication (407 %1)")
                                .arg(QString::fromLatin1(
                                    reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray()));
        else if (reply->error() == QNetworkReply::ContentReSendError)
            error.message = QStringLiteral("The connection closed before the answer came; the request is not sent again");
        const QString limit = QMHTTPSessionManager::replyLimitMessage(reply);
        if (!limit.isNull())
            error.message = limit;
    } else if (http >= 300 && http <= 399) {
        error.code = QNetworkReply::UnknownContentError;
        error.message = QMHTTPSessionManager::redirectedMessage(http);
    } else if (http < 200 || http > 299) {
        error.code = QNetworkReply::UnknownContentError;
        error.message = QStringLiteral("Request failed: unacceptable status (%1)").arg(http);
    } else if (!isAcceptableContentType(reply->header(QNetworkRequest::ContentTypeHeader).toString())) {
        error.code = QNetworkReply::UnknownContentError;
        error.message = QStringLiteral("Request failed: unacceptable content-type: %1")
                            .arg(reply->header(QNetworkRequest::ContentTypeHeader).toString());
    } else {
        QJsonParseError parseError;
        const QJsonDocument doc = QJsonDocument::fromJson(keepLongIntegers(reply->readAll()), &parseError);
        if (parseError.error != QJsonParseError::NoError || doc.isNull()) {
            error.code = QNetworkReply::UnknownContentError;
            error.message = QStringLiteral("JSON text did not start with array or object: %1").arg(parseError.errorString());
        } else {
            ok = true;
            answer = doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(doc.array());
        }
    }

    if (ok) {
        if (success)
            success(answer);
        return;
    }
    if (failure)
        failure(error);
    QMRequestLog(QStringLiteral("** HTTPRequest Error %1 **").arg(error.message));
}

// The endpoint parsed once, and again only when a test or the settings point it elsewhere.
QUrl endpointURL()
{
    static QString parsedFrom;
    static QUrl parsed;
    const QString domain = kQMDomainName();
    if (domain != parsedFrom || parsed.isEmpty()) {
        parsedFrom = domain;
        parsed = QUrl(domain);
    }
    return parsed;
}

// One call, from the form to its callbacks, and what it takes to ask it again.
struct QMOutgoing
{
    QMHTTPMethod method;
    QByteArray form;
    QUrl url; // the endpoint when the call was made
    int timeoutMs;
    QElapsedTimer clock;
    bool askedAgain = false;
    // It carries the login to an endpoint on this machine: it goes only after the check, on
    // connections of its own (see startJudged).
    bool judged = false;
    QHostAddress to; // the address of this machine the check judged: the call goes there alone
    std::weak_ptr<QMOutgoing> self;
    bool ended = false; // its callbacks ran
    QPointer<QNetworkReply> reply; // while it is on the wire
    QMSuccessBlock success;
    QMFailureBlock failure;
};

// The callbacks of a call that ends, let go as it ends (they may hold a button until they go).
std::pair<QMSuccessBlock, QMFailureBlock> end(QMOutgoing &call)
{
    call.ended = true;
    return {std::exchange(call.success, {}), std::exchange(call.failure, {})};
}

void fail(const std::shared_ptr<QMOutgoing> &call, int code, const QString &message)
{
    if (call->ended)
        return;
    const QMFailureBlock failure = end(*call).second;
    QMError error;
    error.code = code;
    error.message = message;
    if (failure)
        failure(error);
    QMRequestLog(QStringLiteral("** HTTPRequest Error %1 **").arg(error.message));
}

qint64 timeLeft(const QMOutgoing &call)
{
    return call.timeoutMs - call.clock.elapsed();
}

// The Host header Qt would write for `url`: its host (an IPv6 address in brackets), and the port
// when the URL names one.
QByteArray hostHeader(const QUrl &url)
{
    QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
    if (QHostAddress(url.host()).protocol() == QAbstractSocket::IPv6Protocol)
        host = '[' + host + ']';
    if (url.port() != -1)
        host += ':' + QByteArray::number(url.port());
    return host;
}

// A call with the login to this machine that is not sent: why, as the user is told.
void withhold(const std::shared_ptr<QMOutgoing> &call, QMListenerOwner::Verdict verdict)
{
    using Verdict = QMListenerOwner::Verdict;
    const QString at = QMLogEndpoint(call->url.toString());
    if (verdict == Verdict::NoListener) {
        // Nobody listening is no licence to send: whoever listens by the time a connection is made
        // would be sent the login. A connection there would be refused now: so is this one.
        fail(call, QNetworkReply::ConnectionRefusedError, QStringLiteral("Connection refused: nothing listens at %1").arg(at));
    } else if (verdict == Verdict::NotFound) {
        fail(call, QNetworkReply::HostNotFoundError, QStringLiteral("Host %1 not found").arg(call->url.host()));
    } else {
        QMWarn(verdict == Verdict::Foreign
                   ? QStringLiteral("The socket listening at %1 is not this user's: the login and token are not sent").arg(at)
                   : QStringLiteral("Whose socket listens at %1 cannot be told: the login and token are not sent").arg(at));
        fail(call, QMHTTPSessionManager::kCredentialsWithheldError,
             verdict == Verdict::Foreign ? kQMListenerNotOwnMsg : kQMListenerUncheckedMsg);
    }
}

// Whether a call with the login may go on the connection Qt made for it, as judged: when not, it
// is withheld and its request aborted before anything of it is written.
bool connectionKept(const std::weak_ptr<QMOutgoing> &weak, QObject *request, QMListenerOwner::Verdict verdict)
{
    if (verdict == QMListenerOwner::Verdict::Own)
        return true;
    if (const std::shared_ptr<QMOutgoing> call = weak.lock())
        withhold(call, verdict);
    if (auto *reply = qobject_cast<QNetworkReply *>(request))
        reply->abort();
    return false;
}

quint16 portOf(const QUrl &url)
{
    return quint16(url.port(url.scheme() == QLatin1String("https") ? 443 : 80));
}

// The gate of a form with the login: Qt has made (or taken) the connection the request is to go
// on and waits for the form's bytes before it writes anything. The connections to the judged
// address are judged now, off the window's thread: the form goes only when the socket at the
// other end of each is this user's. Another's (a listener that took the port after the check):
// the request is aborted unwritten.
QMSentOnceBody::Gate connectionGate(std::weak_ptr<QMOutgoing> weak, const QUrl &url)
{
    const QHostAddress address(url.host());
    const quint16 port = portOf(url);
    return [weak = std::move(weak), address, port](QObject *request, std::function<void(bool)> answer) {
        QMListenerOwner::judgeConnections(
            address, port, [weak, request = QPointer<QObject>(request), answer](QMListenerOwner::Verdict verdict) {
                answer(verdict == QMListenerOwner::Verdict::Own);
                connectionKept(weak, request.data(), verdict);
            });
    };
}

// A GET's head holds its form, and Qt writes it as soon as the connection is made: over plain
// http the application is given no moment before. Over https it is: Qt's HTTP thread waits for
// the reply's `encrypted` before it writes the request, so the connection is judged there (on
// the window's thread, which waits the kernel's few lookups).
void judgeWhenEncrypted(QNetworkReply *reply, std::weak_ptr<QMOutgoing> weak, const QHostAddress &address, quint16 port)
{
    QObject::connect(reply, &QNetworkReply::encrypted, reply, [reply, weak = std::move(weak), address, port] {
        connectionKept(weak, reply, QMListenerOwner::judgeConnectionsNow(address, port));
    });
}

// How a request goes out: as asked; a request that acts, with the proxy's Basic credentials after
// its challenge; or a request that acts on the road of reads, whose proxy Qt answers itself.
enum class Leg { First, WithBasic, Plain };

QNetworkReply *startRequest(const QMOutgoing &call, Leg leg, int timeoutMs)
{
    const QMHTTPMethod method = call.method;
    const QByteArray &form = call.form;
    QUrl url = call.url;
    const bool isPost = method == QMHTTPMethod::POST || method == QMHTTPMethod::ReadPOST;
    if (!isPost)
        url.setQuery(QString::fromLatin1(form), QUrl::StrictMode);
    if (acts(method) && leg != Leg::Plain)
        url.setFragment(kActsMark);
    const QUrl named = url;
    // A call with the login goes to the address that was judged, not to whatever Qt's own lookup
    // of the name would pick; the server still sees the name it was given.
    if (call.judged && !call.to.isNull())
        url.setHost(call.to.toString());
    QNetworkRequest request(url);
    if (call.judged && !call.to.isNull())
        request.setRawHeader("Host", hostHeader(named));
    if (marksActs(url)) {
        const QByteArray authorization = proxyAuthorization(url, leg == Leg::WithBasic);
        if (!authorization.isEmpty())
            request.setRawHeader("Proxy-Authorization", authorization);
    }
    // Qt keeps connections by host, port, proxy and this name (which a plain connection does not
    // use, and which an encrypted one checks the certificate against and names to the server):
    // the login goes only on connections opened after a check, never on one a call without it
    // opened.
    if (call.judged)
        request.setPeerVerifyName(named.host());
    QNetworkAccessManager *client = QMHTTPSessionManager::sharedClient();
    QNetworkReply *reply = nullptr;
    if (isPost) {
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
        request.setHeader(QNetworkRequest::ContentLengthHeader, form.size());
    }
    // A request with the login is never sent again by Qt either: after a closed connection Qt
    // would send it on a new one, opened without a check. The layer asks a read again itself.
    const bool sentOnce = acts(method) || call.judged;
    if (method == QMHTTPMethod::GET && !sentOnce) {
        reply = client->get(request);
    } else if (!isPost) {
        auto *body = new QMSentOnceBody({});
        reply = client->sendCustomRequest(request, "GET", body);
        body->setParent(reply);
    } else if (!sentOnce) {
        reply = client->post(request, form);
    } else {
        // The form of a call with the login waits for the judgement of the connection it is to
        // go on (see connectionGate).
        auto *body = new QMSentOnceBody(form, call.judged && !call.to.isNull() ? connectionGate(call.self, url)
                                                                               : QMSentOnceBody::Gate());
        reply = client->post(request, body);
        body->setParent(reply);
    }
    if (call.judged && !call.to.isNull() && !isPost && url.scheme() == QLatin1String("https"))
        judgeWhenEncrypted(reply, call.self, call.to, portOf(url));
    QMInterimAnswer::watch(reply);
    QMHTTPSessionManager::limitReply(reply, QMHTTPSessionManager::kMaximumAnswerBytes, timeoutMs);
    runningTasks().append(reply);
    return reply;
}

QNetworkReply *issue(const std::shared_ptr<QMOutgoing> &call, Leg leg);
void startJudged(const std::shared_ptr<QMOutgoing> &call, bool first);

// A read whose answer did not come whole is asked once more, in the time it has left: after an
// interim answer (or when dropped for another's), after an answer cut off by a closed connection,
// and, for a call with the login, after a connection closed before its answer (Qt would have sent
// it again on a connection of its own choosing). A call that acts may have reached the server.
bool askAgain(QNetworkReply *reply, const std::shared_ptr<QMOutgoing> &call, Leg leg)
{
    if (acts(call->method) || call->askedAgain || timeLeft(*call) <= 0
        || !QMHTTPSessionManager::replyLimitMessage(reply).isNull())
        return false;
    const bool answerBegan = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
    const bool cut = reply->error() == QNetworkReply::RemoteHostClosedError && answerBegan;
    const bool closedBeforeAnswer = reply->error() == QNetworkReply::ContentReSendError && !answerBegan;
    if (!QMInterimAnswer::dropped(reply) && !cut && !closedBeforeAnswer)
        return false;
    runningTasks().removeAll(QPointer<QNetworkReply>(reply));
    reply->deleteLater();
    call->askedAgain = true;
    if (call->judged)
        startJudged(call, false);
    else
        issue(call, leg);
    return true;
}

// A request that acts and that a proxy challenged never reached the server: it is sent once more,
// within what is left of its time.
bool sendAgainAfterProxyChallenge(QNetworkReply *reply, const std::shared_ptr<QMOutgoing> &call, Leg leg)
{
    if (leg != Leg::First || !marksActs(reply->url()) || !proxyChallenged(reply) || timeLeft(*call) <= 0)
        return false;
    runningTasks().removeAll(QPointer<QNetworkReply>(reply));
    reply->deleteLater();
    const bool basic = offersBasic(reply) && credentialedProxy(reply->url());
    issue(call, basic ? Leg::WithBasic : Leg::Plain);
    return true;
}

void judgedEnded();

QNetworkReply *issue(const std::shared_ptr<QMOutgoing> &call, Leg leg)
{
    const int left = int(qMax<qint64>(1, timeLeft(*call)));
    QNetworkReply *reply = startRequest(*call, leg, left);
    call->reply = reply;
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, call, leg] {
        const bool judged = call->judged;
        if (!askAgain(reply, call, leg) && !sendAgainAfterProxyChallenge(reply, call, leg) && !call->ended) {
            const auto [success, failure] = end(*call);
            finish(reply, success, failure);
        }
        if (judged)
            judgedEnded();
    });
    return reply;
}

// The stored login and the token go to an endpoint on this machine only on connections opened
// after the kernel named this user as the owner of the socket they reach: another local user may
// listen on the port of a server that has ended, or answer once on a connection kept open and
// stop listening. So such a call waits for that check (off the window's thread), then goes on
// connections kept for such calls alone. At most as many run at once as Qt opens connections to
// a host: then none waits inside Qt for a connection, which Qt would open later, without a check;
// the others wait here, each checked when its turn comes.
constexpr int kJudgedAtOnce = 6;

struct QMJudged
{
    int underWay = 0; // checked or on the wire
    QList<std::shared_ptr<QMOutgoing>> waiting;
    QList<std::shared_ptr<QMOutgoing>> checking; // waiting for the kernel's answer
    // Calls without the login to a name not resolved yet: the proxy choice waits to know whether
    // the name is this machine's (never a proxy then), and the window's thread does not resolve.
    QList<std::shared_ptr<QMOutgoing>> resolving;
};

QMJudged &judgedCalls()
{
    static QMJudged judged;
    return judged;
}

void admitJudged();

void judgedEnded()
{
    --judgedCalls().underWay;
    admitJudged();
}

// The calls that carry the login: the token, or a password under any of the API's names.
bool carriesCredentials(const QVariantMap &parameters)
{
    for (auto it = parameters.constBegin(); it != parameters.constEnd(); ++it) {
        const QString key = it.key().toLower();
        const bool secret = key == QLatin1String("token") || key.contains(QLatin1String("password"))
                            || key.contains(QLatin1String("psw")) || key == QLatin1String("pwd");
        if (secret && !it.value().toString().isEmpty())
            return true;
    }
    return false;
}

void takeVerdict(const std::shared_ptr<QMOutgoing> &call, const QMListenerOwner::Judgement &judgement)
{
    judgedCalls().checking.removeOne(call);
    using Verdict = QMListenerOwner::Verdict;
    if (call->ended) {
        judgedEnded();
        return;
    }
    if (judgement.verdict == Verdict::NotThisMachine) {
        call->judged = false;
        --judgedCalls().underWay;
        issue(call, Leg::First);
        admitJudged();
        return;
    }
    if (judgement.verdict == Verdict::Own) {
        call->to = judgement.address;
        issue(call, Leg::First);
        return;
    }
    withhold(call, judgement.verdict);
    judgedEnded();
}

// A call to a name not resolved yet goes once it is, within its time.
void awaitResolution(const std::shared_ptr<QMOutgoing> &call)
{
    judgedCalls().resolving.append(call);
    QTimer::singleShot(call->timeoutMs, QCoreApplication::instance(), [weak = std::weak_ptr<QMOutgoing>(call)] {
        const std::shared_ptr<QMOutgoing> waited = weak.lock();
        if (waited && !waited->reply)
            fail(waited, QNetworkReply::OperationCanceledError, QMReplyLimit::timedOutMessage());
    });
    QMListenerOwner::resolve(call->url, [call] {
        judgedCalls().resolving.removeOne(call);
        if (!call->ended)
            issue(call, Leg::First);
    });
}

void admitJudged()
{
    QMJudged &judged = judgedCalls();
    while (judged.underWay < kJudgedAtOnce && !judged.waiting.isEmpty()) {
        const std::shared_ptr<QMOutgoing> call = judged.waiting.takeFirst();
        if (call->ended)
            continue;
        ++judged.underWay;
        judged.checking.append(call);
        QMListenerOwner::judge(call->url,
                               [call](const QMListenerOwner::Judgement &judgement) { takeVerdict(call, judgement); });
    }
}

// A call with the login to this machine: it waits for its check, within its time. Asked again (a
// read), it is checked again, ahead of the calls that wait.
void startJudged(const std::shared_ptr<QMOutgoing> &call, bool first)
{
    call->judged = true;
    if (!first) {
        // Taken up once its reply has let its place go.
        judgedCalls().waiting.prepend(call);
        QMetaObject::invokeMethod(QCoreApplication::instance(), [] { admitJudged(); }, Qt::QueuedConnection);
        return;
    }
    judgedCalls().waiting.append(call);
    QTimer::singleShot(call->timeoutMs, QCoreApplication::instance(), [weak = std::weak_ptr<QMOutgoing>(call)] {
        const std::shared_ptr<QMOutgoing> waited = weak.lock();
        if (waited && !waited->reply)
            fail(waited, QNetworkReply::OperationCanceledError, QMReplyLimit::timedOutMessage());
    });
    admitJudged();
}

QNetworkReply *sendForm(QMHTTPMethod method, QMAnswerOwner owner, QVariantMap &parameters, QMSuccessBlock success,
                        QMFailureBlock failure);

// What a call sent with a login token answers belongs to that login. Once the session has logged
// out, or another login holds it, an account's answer (and an act's, whatever it was marked) is
// dropped as a failure that says nothing (kLoginChangedError), so that one account's figures and
// results never reach another's session; a public read is asked again, with the session's token
// and `uid` as they are now, and answers that.
QMSuccessBlock forTheLoginThatAsked(QMHTTPMethod method, QMAnswerOwner owner, const QVariantMap &asked,
                                    const QString &sentToken, QMSuccessBlock success, QMFailureBlock failure)
{
    if (sentToken.isEmpty())
        return success;
    const bool askAgain = owner == QMAnswerOwner::Public && !acts(method);
    return [method, askAgain, asked, sentToken, success = std::move(success),
            failure = std::move(failure)](const QJsonValue &answer) mutable {
        if (sessionToken() == sentToken) {
            if (success)
                success(answer);
            return;
        }
        if (askAgain) {
            QMRequestLog(QStringLiteral("** The login that sent the request has ended; it is asked again **"));
            QVariantMap again = asked;
            if (again.contains(QStringLiteral("uid"))) {
                const QString uid = uidProvider() ? uidProvider()() : QString();
                if (uid.isNull())
                    again.remove(QStringLiteral("uid"));
                else
                    again.insert(QStringLiteral("uid"), uid);
            }
            sendForm(method, QMAnswerOwner::Public, again, std::move(success), std::move(failure));
            return;
        }
        QMError error;
        error.code = QMHTTPSessionManager::kLoginChangedError;
        error.message = QStringLiteral("The login that sent the request has ended; its answer is dropped");
        if (failure)
            failure(error);
        QMRequestLog(QStringLiteral("** HTTPRequest Error %1 **").arg(error.message));
    };
}

QNetworkReply *sendForm(QMHTTPMethod method, QMAnswerOwner owner, QVariantMap &parameters, QMSuccessBlock success,
                        QMFailureBlock failure)
{
    // What a public read would ask again: the form as its manager built it.
    const QVariantMap asked = owner == QMAnswerOwner::Public ? parameters : QVariantMap();
    addCommonKeys(parameters);
    QMHTTPSessionManager::sendURLLogWithRequestType(method, parameters);

    auto call = std::make_shared<QMOutgoing>();
    call->self = call;
    call->method = method;
    call->form = QMHTTPSessionManager::formEncode(parameters);
    call->url = endpointURL();
    call->timeoutMs = timeoutOf(parameters);
    call->clock.start();
    call->success = forTheLoginThatAsked(method, owner, asked, parameters.value(QStringLiteral("token")).toString(),
                                         std::move(success), failure);
    call->failure = std::move(failure);
    if (carriesCredentials(parameters) && QMListenerOwner::mayBeThisMachine(call->url)) {
        startJudged(call, true);
        return nullptr;
    }
    if (QMListenerOwner::awaitsResolution(call->url)) {
        awaitResolution(call);
        return nullptr;
    }
    return issue(call, Leg::First);
}

} // namespace

namespace {
// At quit, what is under way is let go unanswered while the application is whole: no callback runs
// (what an answer would have decided is left for the next run, as a killed client leaves it), and
// the managers end their connections and threads now rather than inside the application's
// destructor, which would leave their objects behind.
void letGoAtQuit()
{
    QMJudged &judged = judgedCalls();
    for (const auto &call : judged.waiting + judged.checking + judged.resolving)
        end(*call);
    judged.waiting.clear();
    judged.checking.clear();
    judged.resolving.clear();
    const auto tasks = std::exchange(runningTasks(), {});
    for (const QPointer<QNetworkReply> &reply : tasks) {
        if (!reply)
            continue;
        QObject::disconnect(reply, nullptr, nullptr, nullptr);
        reply->abort();
        delete reply.data();
    }
    const auto managers = QCoreApplication::instance()->findChildren<QNetworkAccessManager *>(
        QString(), Qt::FindDirectChildrenOnly);
    for (QNetworkAccessManager *manager : managers) {
        if (manager->property("qmRequestRoad").toBool())
            delete manager;
    }
}
} // namespace

QNetworkAccessManager *QMHTTPSessionManager::sharedClient()
{
    static QPointer<QNetworkAccessManager> client;
    static const bool letGo = [] {
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, &letGoAtQuit);
        return true;
    }();
    Q_UNUSED(letGo);
    // One that met an interim answer is left to the requests it still answers.
    if (!client || QMInterimAnswer::setAside(client)) {
        client = new QNetworkAccessManager(QCoreApplication::instance());
        client->setProperty("qmRequestRoad", true);
        client->setCache(nullptr);
        // A call follows no redirect: one elsewhere would take the form (and a password in it) to
        // another host, and Qt follows a 301 or 302 of a POST with a GET without the form, whose
        // answer speaks of no request that was made. A redirected call fails.
        client->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
        client->setProxyFactory(new QMActsProxyChoice);
    }
    return client;
}

QString QMHTTPSessionManager::redirectedMessage(int http)
{
    return QStringLiteral("Request failed: redirected (%1), which a call does not follow").arg(http);
}

QByteArray QMHTTPSessionManager::formEncode(const QVariantMap &parameters)
{
    QByteArray out;
    // QVariantMap iterates its keys in ascending order.
    for (auto it = parameters.constBegin(); it != parameters.constEnd(); ++it) {
        if (!out.isEmpty())
            out += '&';
        out += QUrl::toPercentEncoding(it.key());
        out += '=';
        out += QUrl::toPercentEncoding(it.value().toString());
    }
    return out;
}

QString QMHTTPSessionManager::URLStringForLog(const QVariantMap &parameters)
{
    QString url = QMLogEndpoint(kQMDomainName());
    QChar separator = QLatin1Char('?');
    for (const auto &[key, value] : QMLogFormPairs(parameters)) {
        url += separator + key + QLatin1Char('=') + value;
        separator = QLatin1Char('&');
    }
    return url;
}

void QMHTTPSessionManager::sendURLLogWithRequestType(QMHTTPMethod method, const QVariantMap &parameters)
{
    if (method != QMHTTPMethod::POST && method != QMHTTPMethod::ReadPOST)
        QMRequestLog(QStringLiteral(" GET URLString %1").arg(URLStringForLog(parameters)));
    else
        QMRequestLog(QStringLiteral(" POST URLString %1").arg(URLStringForLog(parameters)));
}

QNetworkReply *QMHTTPSessionManager::GETWithParameters(QVariantMap &parameters, QMSuccessBlock success, QMFailureBlock failure)
{
    return sendForm(QMHTTPMethod::GET, QMAnswerOwner::Account, parameters, std::move(success), std::move(failure));
}

QNetworkReply *QMHTTPSessionManager::POSTWithParameters(QVariantMap &parameters, QMSuccessBlock success, QMFailureBlock failure)
{
    return sendForm(QMHTTPMethod::POST, QMAnswerOwner::Account, parameters, std::move(success), std::move(failure));
}

QNetworkReply *QMHTTPSessionManager::GETWithParameters(QVariantMap &parameters, QMResponseCacheBlock,
                                                       QMSuccessBlock success, QMFailureBlock failure)
{
    return sendForm(QMHTTPMethod::GET, QMAnswerOwner::Account, parameters, std::move(success), std::move(failure));
}

QNetworkReply *QMHTTPSessionManager::POSTWithParameters(QVariantMap &parameters, QMResponseCacheBlock,
                                                        QMSuccessBlock success, QMFailureBlock failure)
{
    return sendForm(QMHTTPMethod::POST, QMAnswerOwner::Account, parameters, std::move(success), std::move(failure));
}

QNetworkReply *QMHTTPSessionManager::send(QMHTTPMethod method, QMAnswerOwner owner, const QMCaller &caller,
                                          QVariantMap &parameters, QMSuccessBlock answer, QMFailureBlock failure)
{
    auto onAnswer = [caller, answer = std::move(answer)](const QJsonValue &value) {
        caller.ended();
        if (answer)
            answer(value);
        caller.settle(true);
    };
    const bool accounts = acts(method) || owner == QMAnswerOwner::Account;
    auto onFailure = [caller, acted = acts(method), accounts, sentToken = sessionToken(),
                      failure = std::move(failure)](const QMError &error) {
        caller.ended();
        // Not a network failure: the user learns why nothing was sent, whatever the caller chose;
        // an answer dropped for a login that has ended says nothing, nor does the failure of an
        // account's call once another login (or none) holds the session.
        const bool loginEnded = accounts && !sentToken.isEmpty() && sessionToken() != sentToken;
        if (error.code == kCredentialsWithheldError)
            QMCaller::notice(error.message);
        else if (error.code != kLoginChangedError && !loginEnded)
            caller.failed();
        // What an act of a login that has ended brought is that account's: the server keeps it
        // (its figures, its records) for that account's next login, and no screen hears of it.
        if (acted && error.code == kLoginChangedError) {
            caller.settle(true); // answered all the same
            return;
        }
        if (failure)
            failure(error);
        caller.settle(false);
    };
    QNetworkReply *reply = sendForm(method, owner, parameters, std::move(onAnswer), std::move(onFailure));
    caller.began();
    return reply;
}

bool QMHTTPSessionManager::hasCallsAwaitingCheck()
{
    const QMJudged &judged = judgedCalls();
    const auto open = [](const std::shared_ptr<QMOutgoing> &call) { return !call->ended; };
    return std::any_of(judged.waiting.begin(), judged.waiting.end(), open)
           || std::any_of(judged.checking.begin(), judged.checking.end(), open)
           || std::any_of(judged.resolving.begin(), judged.resolving.end(), open);
}

bool QMHTTPSessionManager::isNetwork()
{
    if (!QNetworkInformation::instance() && !QNetworkInformation::loadDefaultBackend())
        return true; // nothing can tell: assume reachable and let the request decide
    return QNetworkInformation::instance()->reachability() != QNetworkInformation::Reachability::Disconnected;
}

void QMHTTPSessionManager::networkStatusWithBlock(const std::function<void(QMNetworkStatus)> &block)
{
    if (!block)
        return;
    if (!QNetworkInformation::instance() && !QNetworkInformation::loadDefaultBackend()) {
        block(QMNetworkStatus::Unknown);
        return;
    }
    auto *info = QNetworkInformation::instance();
    switch (info->reachability()) {
    case QNetworkInformation::Reachability::Unknown:
        block(QMNetworkStatus::Unknown);
        break;
    case QNetworkInformation::Reachability::Disconnected:
        block(QMNetworkStatus::NotReachable);
        break;
    default:
        block(info->transportMedium() == QNetworkInformation::TransportMedium::Cellular ? QMNetworkStatus::MobileData
                                                                                         : QMNetworkStatus::WiFi);
        break;
    }
}

bool QMHTTPSessionManager::mayHaveReachedServer(const QMError &error)
{
    if (error.refused)
        return true;
    switch (error.code) {
    case kCredentialsWithheldError:
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyAuthenticationRequiredError:
        return false;
    default:
        return error.httpStatus != 407;
    }
}

bool QMHTTPSessionManager::timedOut(const QMError &error)
{
    return error.code == QNetworkReply::OperationCanceledError && error.message == QMReplyLimit::timedOutMessage();
}

void QMHTTPSessionManager::cancelAllRequest()
{
    // Calls waiting for their check end as a cancelled request does.
    QMJudged &judged = judgedCalls();
    const auto unsent = judged.waiting + judged.checking + judged.resolving;
    judged.waiting.clear();
    for (const auto &call : unsent)
        fail(call, QNetworkReply::OperationCanceledError, QMReplyLimit::timedOutMessage());
    const auto tasks = runningTasks();
    for (const auto &reply : tasks) {
        if (reply)
            reply->abort();
    }
}

void QMHTTPSessionManager::setTokenProvider(TokenProvider provider)
{
    tokenProvider() = std::move(provider);
}

void QMHTTPSessionManager::setUidProvider(TokenProvider provider)
{
    uidProvider() = std::move(provider);
}

int QMHTTPSessionManager::timeoutInterval()
{
    return g_timeoutMs;
}

void QMHTTPSessionManager::setTimeoutInterval(int milliseconds)
{
    g_timeoutMs = milliseconds > 0 ? milliseconds : kDefaultTimeoutMs;
    callTimeouts().clear();
}

void QMHTTPSessionManager::setTimeoutInterval(int milliseconds, const QString &ac, const QString &op)
{
    const QString key = ac + QLatin1Char('/') + op;
    if (milliseconds > 0)
        callTimeouts().insert(key, milliseconds);
    else
        callTimeouts().remove(key);
}
