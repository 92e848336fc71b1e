#pragma once

#include "Config/FoundationClass/Network/QMCaller.h"
#include "Platform/QMReplyLimit.h"

#include <QJsonValue>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <utility>

class QNetworkAccessManager;
class QNetworkReply;

// What a failed request reports: the transport's error code, an HTTP status when one came, and a
// readable message. A call that hands a refusal to its failure callback marks it `refused`, with
// the server's message.
struct QMError
{
    int code = 0;
    int httpStatus = 0;
    QString message;
    bool refused = false;
};

using QMSuccessBlock = std::function<void(const QJsonValue &answer)>;
using QMFailureBlock = std::function<void(const QMError &error)>;
// Would hand over a cached answer of the same request before the network's; the layer caches
// nothing, so it is never called.
using QMResponseCacheBlock = std::function<void(const QJsonValue &cachedAnswer)>;

// What a request does decides whether it may be sent twice. GET and ReadPOST only read (a ReadPOST
// is a POST the API asks for a read: the login, a list page, a balance): Qt may send them again
// by itself, after a closed connection or a proxy's challenge. POST and ActionGET act (ActionGET is
// a GET that changes something on the server: a follow, a comment, the daily sign-in; the same
// request on the wire, with an empty body): sent once, never again after a closed connection.
enum class QMHTTPMethod { GET, POST, ActionGET, ReadPOST };

// Whose a call's answer is, which decides what becomes of it when the login that sent it (its
// token) has ended before it came: a logout, another login. The API manager says it call by call.
enum class QMAnswerOwner {
    // The account's own: its figures, records, lists, follows, its user centre; and every call
    // that acts, whatever it is marked. Dropped: it fails with kLoginChangedError, and nothing of
    // it shows in the session that holds the login now.
    Account,
    // Anyone's (the catalogue, news, lists, details, the update check), though the server may
    // colour it with the login (a claimed pack, a comment under review): asked again as the session
    // now stands, its `token` and the `uid` it carried read anew. Such a read signs nothing with
    // the uid.
    Public,
};

// What networkStatusWithBlock reports; a wired link reports as Wi-Fi.
enum class QMNetworkStatus { Unknown, NotReachable, MobileData, WiFi };

// The one road of every web API call: adds the common keys to the caller's form, logs it, sends it
// form-encoded to the endpoint and hands back the decoded JSON answer or the error. It never looks
// inside an answer. A POST or an ActionGET reaches the server at most once: when its connection
// closes before the answer, it fails rather than being sent again (a read, a GET or a ReadPOST, may
// be sent again); a call follows no redirect. An HTTP proxy's challenge (407) to a request that
// acts, to a plain http endpoint, comes back here, which proves the server never saw it: it is sent
// again with the proxy's credentials (Basic, the one scheme this layer answers itself; any other is
// left to Qt; an https request passes the proxy through a tunnel, whose challenge Qt answers before
// the request goes out). A request goes out a few times at most (QMReplyLimit), however often a
// proxy asks. An interim answer (1xx) is never taken for the answer: the connections it came on
// are dropped (QMInterimAnswer); a read is asked once more, as is one whose answer a closed
// connection cut off; a call that acts fails. A call carrying the token or a password to an
// endpoint that may be this machine (any name is resolved) waits for the kernel to name the owner
// of the socket it would reach at each address (QMListenerOwner, off the window's thread, within
// the call's time) and goes only when that is this user, to the address judged (the Host header
// and the TLS name kept), on connections opened after such a check; a form sent as a body goes
// only once the connection it is written on is judged this user's too: else it fails unsent, with
// kCredentialsWithheldError (another user's, or cannot be told) or as a refused connection
// (nothing listens). An endpoint on this machine is never reached through a proxy. The answer to a
// call sent with a login token is handed on only while that login is the session's; otherwise an
// account's answer fails with kLoginChangedError and a public read is asked again (QMAnswerOwner).
class QMHTTPSessionManager
{
public:
    static QNetworkReply *GETWithParameters(QVariantMap &parameters, QMSuccessBlock success, QMFailureBlock failure);
    static QNetworkReply *POSTWithParameters(QVariantMap &parameters, QMSuccessBlock success, QMFailureBlock failure);
    // The same senders with a response-cache callback: the request, its answer and its failure are
    // exactly the plain senders'; no answer is stored or read, so `responseCache` never runs.
    static QNetworkReply *GETWithParameters(QVariantMap &parameters, QMResponseCacheBlock responseCache,
                                            QMSuccessBlock success, QMFailureBlock failure);
    static QNetworkReply *POSTWithParameters(QVariantMap &parameters, QMResponseCacheBlock responseCache,
                                             QMSuccessBlock success, QMFailureBlock failure);
    // The road of an API manager's call: the caller's spinner shows while it is out and its
    // failure feedback when it failed, before `answer` or `failure` (the manager's own) run; a
    // call withheld from another user's listener says so (kQMListenerNotOwnMsg, or
    // kQMListenerUncheckedMsg when the owner cannot be told) instead. The reply is null for a
    // call that waits for the check of its endpoint. An answer dropped for a login that has ended
    // shows nothing; a read's drop reaches `failure` (kLoginChangedError), an act's reaches
    // nobody: its result is the server's, which that account reads at its next login. Nor does
    // the failure of an account's call or an act show once its login has ended.
    static QNetworkReply *send(QMHTTPMethod method, QMAnswerOwner owner, const QMCaller &caller,
                               QVariantMap &parameters, QMSuccessBlock answer, QMFailureBlock failure);
    // A call that names no owner: the account's.
    static QNetworkReply *send(QMHTTPMethod method, const QMCaller &caller, QVariantMap &parameters,
                               QMSuccessBlock answer, QMFailureBlock failure)
    {
        return send(method, QMAnswerOwner::Account, caller, parameters, std::move(answer), std::move(failure));
    }

    // Writes the request log's line of a request (when the log is on); secrets are masked.
    static void sendURLLogWithRequestType(QMHTTPMethod method, const QVariantMap &parameters);
    // The debug line's URL text: endpoint, "?", the pairs joined by "&".
    static QString URLStringForLog(const QVariantMap &parameters);

    // Why a call answered with a redirect (a 3xx `http`) failed.
    static QString redirectedMessage(int http);

    // Percent-encoded form of the pairs, keys in ascending order.
    static QByteArray formEncode(const QVariantMap &parameters);

    static bool isNetwork();
    static void networkStatusWithBlock(const std::function<void(QMNetworkStatus)> &block);
    static void cancelAllRequest();
    // Whether a call with the login waits for the check of its endpoint, or a call for the
    // resolution of its endpoint's name (it has no reply yet).
    static bool hasCallsAwaitingCheck();

    // The per-request time-out, 30 seconds unless a test shortens it: for the whole request, not
    // only for silence. Setting it drops the time-outs of single calls.
    static int timeoutInterval();
    static void setTimeoutInterval(int milliseconds);
    // The time-out of one call only (its `ac`, and `op` unless empty; 0 drops it): a test shortens
    // the request under test, not the balance refresh that follows it.
    static void setTimeoutInterval(int milliseconds, const QString &ac, const QString &op = QString());
    // The error code of a call not sent: its endpoint's listener is not this user's, or whose it is
    // cannot be told.
    static constexpr int kCredentialsWithheldError = -2;
    // The error code of an account's answer dropped because the login that sent the call has
    // ended (a logout, another login): it is not the session's any more.
    static constexpr int kLoginChangedError = -3;
    // Whether a failed call may have reached the server: not when it got no connection, a proxy
    // refused it, or the layer withheld it; any other failure may have come after the server had
    // it (a refusal did).
    static bool mayHaveReachedServer(const QMError &error);
    // Whether a call failed by running out of its time.
    static bool timedOut(const QMError &error);
    // The largest answer taken; a longer one is cut off and fails.
    static constexpr qint64 kMaximumAnswerBytes = 5LL * 1024 * 1024;

    // Bounds a reply as QMReplyLimit::limitReply does (its time, its size, how often it is sent).
    static void limitReply(QNetworkReply *reply, qint64 maxBytes, int totalMs)
    {
        QMReplyLimit::limitReply(reply, maxBytes, totalMs);
    }
    // Why a reply bounded by limitReply was cut off; null when it was not.
    static QString replyLimitMessage(const QNetworkReply *reply) { return QMReplyLimit::replyLimitMessage(reply); }

    // The login token every call carries (a null token leaves the key out). The session lives in
    // an area above this layer, so start-up hands in how to read it.
    using TokenProvider = std::function<QString()>;
    static void setTokenProvider(TokenProvider provider);
    // The session's `uid`, which a public read asked again for a new login carries in place of
    // the one it was built with (null: the key is left out, as the managers leave it).
    static void setUidProvider(TokenProvider provider);

    static QNetworkAccessManager *sharedClient();
};
