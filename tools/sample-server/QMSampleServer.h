#pragma once

#include "QMSampleConnectionGuard.h"
#include "QMSampleLimits.h"

#include <QHash>
#include <QHostAddress>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <QVariant>
#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <optional>

class QHttpServer;
class QHttpServerResponder;
class QTcpServer;
class QTcpSocket;

// One request as it reached the server; in the record, passwords are masked (see maskedSecret).
struct QMRecordedRequest
{
    QString method;            // "GET" or "POST"
    QString path;
    QByteArray rawQuery;       // as sent, still percent-encoded
    QByteArray rawBody;        // as sent
    QByteArray contentType;
    QMap<QString, QString> form; // query and body pairs, decoded
    QString caller;              // who sent it (see QMCallerOf): its address, or another local user

    QString value(const QString &key) const { return form.value(key); }
    bool has(const QString &key) const { return form.contains(key); }
    QString ac() const { return form.value(QStringLiteral("ac")); }
    QString op() const { return form.value(QStringLiteral("op")); }
};

// A made-up answer for a call, to test how the client takes bad answers.
struct QMCannedAnswer
{
    int httpStatus = 200;
    QByteArray contentType = "application/json";
    QByteArray body;
    int delayMs = 0;
    bool dropConnection = false; // close the connection without answering
    bool carriedOut = false;     // the call is carried out first, as if answered (with a drop: a
                                 // connection lost after the server acted, before its answer)
    int dripMs = 0;              // the body goes out a byte at a time, one every dripMs
    bool endless = false;        // after the body, filler that never ends (until the client closes)
    QByteArray location;         // the Location header, for a redirect
    bool held = false;           // kept back until releaseHeldAnswers(), then sent as above
    bool actsLate = false;       // held, and carried out only when released: a server that takes
                                 // the request (its login checked then) and acts after the client
                                 // gave up, whether or not the connection is still open
};

// The refusal of a call that needs a login, and the longest password kept.
inline const QString kQMSampleLoginFirst = QStringLiteral("请先登录");
inline constexpr qsizetype kQMSampleMaxPasswordLength = 64;
// How the wallet writes an amount ("120.00", "-5.00"), and reads one it wrote.
QString QMSampleWalletMoney(long long cents);
long long QMSampleCentsFromMoney(const QString &money);

// A registered account of the sample server.
struct QMSampleAccount
{
    QString uid;
    QString username;
    QString password;
    QString email;
    bool emailProved = true; // false for an address given at registration, until a code proves it
    QString tell;
    QString token;
    QString money = QStringLiteral("0");
    QString quanmoney = QStringLiteral("0");
    QString credit = QStringLiteral("0");
    QString experience = QStringLiteral("0");
    QString isunion = QStringLiteral("0");
    QString ordernum = QStringLiteral("0"); // a channel member's total orders
    QString earnings = QStringLiteral("0.00"); // a channel member's earnings, "profit" in the answers
    QString logo;
    QString signedInOn; // the day of the last daily sign-in, "yyyy-MM-dd"
    QString realName;
    QString idNumber;   // empty until the real name is verified
    QString provedOld;  // "tell" or "email": the bound target last proved with a code
    qint64 provedOldAt = 0; // when, in ms since the epoch
    QStringList knownCallers; // the callers it last logged in from with its password, latest first
};

// What the server keeps at most of what anyone can make it keep, in all; tests make them small.
struct QMStoreLimits
{
    int accounts = 10000;       // registered, beside the seeded ones
    int pictureNames = 10000;   // whose asks are counted
    qint64 pictureBytes = 32 * 1024 * 1024; // uploaded pictures; the oldest go first
    int comments = 20000;       // awaiting review; the oldest go first
    int orders = 20000;         // cashier orders; the oldest closed ones go first
    int records = 100000;       // wallet records; the oldest go first
    int codes = 20000;          // live text-message codes
    int keys = 20000;           // of each book of tries and sends
};

// The sample web API: serves every call the client makes from seeded data, checks signs, and
// records each request. Areas add their calls with addHandler (see QMSampleRoutes.cpp).
class QMSampleServer : public QObject
{
    Q_OBJECT
public:
    using Handler = std::function<QJsonObject(const QMRecordedRequest &request)>;

    explicit QMSampleServer(QObject *parent = nullptr);
    ~QMSampleServer() override;

    // Listens on loopback; 0 picks a free port. Returns the port, or 0 on failure.
    quint16 listen(quint16 port = 0);
    quint16 port() const { return m_port; }
    QString endpoint() const;
    QString rootURL() const;

    // Serves a call by its `ac`; with an `op`, only that operation of it (tried first).
    void addHandler(const QString &ac, Handler handler);
    void addHandler(const QString &ac, const QString &op, Handler handler);
    // An answer whose making needs work too long for the server's thread (decoding a picture):
    // `answer` at once when there is no `work`; else `work` runs on the server's worker and
    // `then` makes the answer from what it gave, on the server's thread. The worker does one
    // piece of work at a time, the callers waiting taking turns, and drops the work of a
    // connection that has closed meanwhile: no caller's uploads hold another's login, nor more
    // than one piece of its own ahead of another caller's.
    struct SlowAnswer
    {
        QJsonObject answer;
        std::function<QVariant()> work; // must touch nothing of the server
        std::function<QJsonObject(const QVariant &result)> then;
    };
    using SlowHandler = std::function<SlowAnswer(const QMRecordedRequest &request)>;
    void addSlowHandler(const QString &ac, SlowHandler handler);
    // Serves a web page (not the API) at `path`; the answer's body, type, status and Location.
    using PageHandler = std::function<QMCannedAnswer(const QMRecordedRequest &request)>;
    void addPage(const QString &path, PageHandler handler);

    // The record of the latest requests: at most `count` of them and about `bytes` in all, the
    // oldest dropped first; 0 keeps none.
    void setRecordLimit(int count, qsizetype bytes = kDefaultRecordBytes);
    QList<QMRecordedRequest> requests() const { return {m_requests.cbegin(), m_requests.cend()}; }
    QList<QMRecordedRequest> requestsFor(const QString &ac, const QString &op = QString()) const;
    void clearRequests();
    // What the record holds in place of a password (a keyed digest, the key new each run).
    static QString maskedSecret(const QString &plain);
    static constexpr int kDefaultRecordCount = 10000;
    static constexpr qsizetype kDefaultRecordBytes = 64 * 1024 * 1024;

    // Answers the call (`ac`, and `op` unless empty) with a canned answer until cleared;
    // `times` > 0 limits it to that many requests.
    void setCannedAnswer(const QString &ac, const QString &op, const QMCannedAnswer &answer, int times = 0);
    void clearCannedAnswers() { m_canned.clear(); }
    // Held answers: how many wait now, and sending them all (to the connections still open), so a
    // test lets an answer come once it has done what it does meanwhile.
    qsizetype heldAnswers() const { return m_held.size(); }
    void releaseHeldAnswers();
    // How many pieces of slow work (see addSlowHandler) wait or are under way.
    qsizetype slowWork() const;

    QString signKey() const { return m_signKey; }
    void setSignKey(const QString &key) { m_signKey = key; }
    // The lower-case MD5 that a sign must equal.
    static QString md5(const QString &text);
    // `status` 0 with a message, for a refused call.
    static QJsonObject refusal(const QString &msg);
    // Checks `sign` against the MD5 of the expected text; fills `refused` when it does not match.
    bool signMatches(const QMRecordedRequest &request, const QString &plain, QJsonObject *refused) const;

    // Accounts.
    QMSampleAccount *accountByName(const QString &username);
    QMSampleAccount *accountByUid(const QString &uid);
    QMSampleAccount *accountByToken(const QString &token);
    QMSampleAccount &addAccount(const QString &username, const QString &password);
    // The account a phone number (its name or its bound phone) or an e-mail address belongs to,
    // however it is spelled; with `provedOnly`, an address only where a code has proved it.
    QMSampleAccount *accountHolding(const QString &phoneOrEmail, bool provedOnly = false);
    // A phone number or e-mail address in the one spelling the server keeps: white space around it
    // trimmed (Unicode's too), an address's case folded. Every target is taken through this where
    // it enters, so the code budgets, the lookups and the one-account rule see one spelling.
    static QString normalisedTarget(const QString &text);
    // Whole-string patterns, for normalised targets.
    static bool isPhone(const QString &target);
    static bool isAddress(const QString &target);
    // The account whose token the request carries, when it is the one `uid` names.
    QMSampleAccount *authorisedAccount(const QMRecordedRequest &request);
    // An address that has proved itself by a code: unproved ones are not held against it.
    QMSampleAccount *accountProving(const QString &address);
    // Clears `address` from every account that holds it without proof but `owner`.
    void releaseUnproved(const QString &address, const QMSampleAccount *owner);

    // User names: trimmed (Unicode's white space too), 2 to 20 letters, digits, "_", "-", "." or
    // Chinese characters; "" when `name` is one, else the refusal.
    static QString userNameRefusal(const QString &name);
    // The form two names share when they look alike: case folded, 0 for o, 1 for l and i, m for
    // rn, w for vv.
    static QString nameLook(const QString &name);
    // The account whose name looks like `name`, or none.
    QMSampleAccount *accountLookingLike(const QString &name);
    // Registrations: a caller opens at most kRegistrationsPerCaller accounts an hour, and the
    // server at most its store limit in all. The refusal, or "" when one more is taken.
    QString registrationRefusal(const QString &caller);
    void noteRegistration(const QString &caller, QMSampleAccount &account);
    static constexpr int kRegistrationsPerCaller = 10;

    // Text-message codes, per target (phone or address, normalised) and type: each code is good
    // for kCodeLifetimeMs, and a newer one leaves the older ones good. Sends: a caller at most
    // kCodesPerCaller an hour; a target at most kCodesPerTarget an hour to one caller and
    // kCodesPerTargetInAll to all strangers, while the owner (a caller the target's account
    // logged in from) has its own kCodesPerTarget an hour, which strangers never spend, and is
    // sent codes even when the live codes are at their cap. Wrong tries: a caller has kCodeTries
    // an hour at a target (then its codes are void to that caller and it is sent no more) and
    // kCodeTriesPerCaller over all targets; all strangers together have kCodeTriesInAll an hour at
    // a target, which no new code gives back, whoever asks it: then the target's codes are void
    // to strangers and for the rest of the hour none is sent them. The owner is held by its own
    // tries alone, so its codes stay good to it. What a guesser spreads over addresses is bounded
    // by the target. issueCode answers "" when the send is refused. An empty caller is the server
    // itself, which no budget holds.
    enum class CodeCheck { Good, Wrong, Void, TooMany };
    QString issueCode(const QString &target, const QString &type, const QString &caller = QString());
    // A wrong code spends one try; checkCode leaves a good code live, takeCode spends the
    // target's codes of that type.
    CodeCheck checkCode(const QString &target, const QString &type, const QString &code,
                        const QString &caller = QString());
    CodeCheck takeCode(const QString &target, const QString &type, const QString &code,
                       const QString &caller = QString());
    // The refusals of a code that is not good, and of a send that is refused.
    static QJsonObject codeRefusal(CodeCheck check);
    static QJsonObject tooManyCodes();
    // The latest code sent to the target for that type.
    QString codeFor(const QString &target, const QString &type) const;
    // The text message of a code as the server prints it on its standard output for whoever runs
    // it, framed to stand out of everything else on the terminal: ">>> 验证码 for TARGET: CODE <<<".
    static QString codeNotice(const QString &target, const QString &code);
    static void announceCode(const QString &target, const QString &code);
    static constexpr qint64 kCodeLifetimeMs = 10 * 60 * 1000;
    static constexpr int kCodeTries = 5;
    static constexpr int kCodeTriesInAll = 10;
    static constexpr int kCodeTriesPerCaller = 20;
    static constexpr int kCodesPerTarget = 5;
    static constexpr int kCodesPerTargetInAll = 10;
    static constexpr int kCodesPerCaller = 20;
    static constexpr qint64 kCodeWindowMs = 60 * 60 * 1000;

    // Logins. The owner's callers are those the account last logged in from with its password (at
    // most 8; forgotten with the password): they never wait, and their wrong passwords count
    // nowhere, so no one else's guesses keep the owner out of its account. Told apart by their
    // local user (see QMCallerOf), strangers on the machine are never the owner's callers, though
    // they send from 127.0.0.1. Every other caller has kFreeLoginTries wrong passwords for an
    // account, then its logins to it wait kLoginWaitMs, twice as long at each further wait, at
    // most kMaxLoginWaitMs; the count starts again when a wait ends. It has kFreeCallerLoginTries
    // wrong passwords over all accounts on the same terms. An account has kAccountFreeTries wrong
    // passwords from the callers of the server's own local user (its addresses) and as many from
    // all others together (other users, and those the system does not say); then each caller of
    // that side waits kLoginWaitMs, and after each wait one more wrong password starts the next,
    // twice as long, at most kMaxLoginWaitMs; forgotten after an hour without one. So another
    // user's guesses never make the owner wait, not even before its first login (after a start
    // of the server). The right password, or a new one, ends the caller's own wait.
    // The answer to a login from `caller` that comes too soon, or none: kLoginWaitStatus, which
    // is no refusal of the password (the client forgets its stored login only on status 0).
    QJsonObject loginWaitRefusal(const QMSampleAccount &account, const QString &caller = kLocalCaller) const;
    // Counts a wrong password from `caller`, or ends its wait on the right one.
    void noteLogin(QMSampleAccount &account, bool passwordRight, const QString &caller = kLocalCaller);
    // A change of password checks the old one, whoever holds the account's session: an account
    // has kFreeLoginTries wrong ones, then its changes wait kLoginWaitMs, and after each wait one
    // more wrong one starts the next, twice as long, at most kMaxLoginWaitMs; forgotten after an
    // hour without one. The owner's callers wait too: a change is not a login. The refusal, or
    // none when `oldPassword` is the account's.
    QJsonObject oldPasswordRefusal(QMSampleAccount &account, const QString &oldPassword);
    // A new password: the session, every wait for the account and its callers end with the old one.
    void changePassword(QMSampleAccount &account, const QString &newPassword);
    static constexpr int kFreeLoginTries = 5;
    static constexpr int kFreeCallerLoginTries = 20;
    static constexpr int kAccountFreeTries = 10;
    static constexpr int kLoginWaitStatus = 2;
    static constexpr qint64 kLoginWaitMs = 60 * 1000;
    static constexpr qint64 kMaxLoginWaitMs = 15 * 60 * 1000;
    // Where the tests' client and the run command's client connect from.
    static inline const QString kLocalCaller = QStringLiteral("127.0.0.1");

    // What the server keeps, store by store (accounts, codes, comments, orders...): the sizes a
    // flood would grow. Areas add their stores.
    QMap<QString, qsizetype> storeSizes() const;
    void addStore(const QString &name, std::function<qsizetype()> size);
    const QMStoreLimits &storeLimits() const { return m_storeLimits; }
    void setStoreLimits(const QMStoreLimits &limits);

    // How long a connection may take to send a request (10 s), and stay idle (10 s); how many may
    // be open from one caller (64) and in all (256), and how long a request may be coming, or an
    // answer going out, before its connection may be closed for a new one (1 s). Tests shorten and
    // lower them.
    void setConnectionLimits(int requestMs, int idleMs);
    void setConnectionCaps(int perCaller, int total);
    void setSlowRequestLimit(int ms);
    // Who is at the other end of a connection, in place of the kernel's table of sockets: tests
    // stand in another local user.
    void setPeerUserLookup(std::function<QMPeerUser(const QTcpSocket &socket)> lookup);
    // The connections open from `caller` (all of them when it is null).
    int openConnections(const QHostAddress &caller = QHostAddress()) const;
    // What the connections hold: their number, the large bodies counted, the answers unsent.
    QMConnectionUse connectionUse() const;

    // The server's clock in ms since the epoch; tests move it on instead of waiting.
    qint64 now() const;
    void advanceClock(qint64 ms) { m_clockOffset += ms; }

    // Pictures served under /images/NAME.png.
    QString imageURL(const QString &name) const;
    // Serves these PNG bytes as /images/NAME.png from now on (an uploaded picture); past the
    // store limit the oldest pictures go, and their names serve a drawn one again.
    void storeImage(const QString &name, const QByteArray &png);
    void dropImage(const QString &name);
    // How often /images/NAME.png was asked for (the first names asked, up to the store limit, of
    // at most kMaxPictureName characters).
    int imageRequests(const QString &name) const { return m_imageRequests.value(name); }
    static constexpr int kMaxPictureName = 64;

signals:
    void requestReceived(const QMRecordedRequest &request);

private:
    struct Canned
    {
        QMCannedAnswer answer;
        int remaining = 0;
    };
    struct Held
    {
        std::shared_ptr<QHttpServerResponder> responder;
        QPointer<QTcpSocket> socket;
        QMCannedAnswer answer;
        QMRecordedRequest request;
    };
    struct Code
    {
        QString code;
        qint64 issuedAt = 0;
    };
    // A piece of slow work, and the connection waiting for its answer (none for a call carried
    // out whose answer is canned).
    struct Work
    {
        std::function<QVariant()> work;
        std::function<void(const QVariant &result)> done;
        QPointer<QTcpSocket> socket;
        bool waitedFor = false;
    };
    // The live codes of a target and type.
    struct Codes
    {
        QList<Code> codes;
    };
    // Runs the call, and hands its answer to `answered` (at once, or once its slow work is done);
    // `waiting` is the connection that waits for it, if one does.
    void dispatch(const QMRecordedRequest &request, QTcpSocket *waiting = nullptr,
                  std::function<void(const QJsonObject &answer)> answered = {});
    // Starts the next caller's next piece of slow work, when the worker is free.
    void startWork();
    // Drops the waiting work of connections that have closed.
    void dropWorkOfTheGone();
    // Records `request`, its raw texts in their masked forms where they are not empty.
    void record(const QMRecordedRequest &request, const QByteArray &maskedQuery, const QByteArray &maskedBody);
    void pruneCodes();
    Codes &liveCodes(const QString &target, const QString &type);
    // Whether `caller` is one the account logged in from with its password.
    static bool ownersCaller(const QMSampleAccount *account, const QString &caller);
    // The key of the account's wrong passwords from the side `caller` is on: the server's own
    // local user, or everyone else.
    static QString accountSide(const QMSampleAccount &account, const QString &caller);

    std::unique_ptr<QHttpServer> m_http;
    QTcpServer *m_listener = nullptr;
    std::shared_ptr<QMConnectionLimits> m_limits;
    QMStoreLimits m_storeLimits;
    quint16 m_port = 0;
    QString m_signKey;
    QHash<QString, SlowHandler> m_handlers;
    // Slow work waiting, by caller, and the callers in their turn.
    QHash<QString, std::deque<Work>> m_work;
    QStringList m_workTurns;
    bool m_working = false;
    QThreadPool m_worker;
    std::deque<QMRecordedRequest> m_requests;
    qsizetype m_recordedBytes = 0;
    int m_recordCount = kDefaultRecordCount;
    qsizetype m_recordBytes = kDefaultRecordBytes;
    QMap<QString, Canned> m_canned;
    QList<Held> m_held;
    QList<std::shared_ptr<QMSampleAccount>> m_accounts;
    QHash<QString, QMSampleAccount *> m_looks; // the look of each name, to its account
    QHash<QString, Codes> m_codes; // target/type -> its live codes, oldest first
    qsizetype m_liveCodes = 0;
    int m_issuedSincePrune = 0;
    // Code sends by target and caller, by target (strangers), by caller, by target (its owner's);
    // wrong codes by target and caller (the owner's callers kept past the cap), by caller, by
    // target (strangers). The owner's book and the account book are keyed by what accounts hold,
    // so they fill no faster than accounts do.
    QMRateLimit m_sentToTarget{kCodesPerTarget, kCodeWindowMs, 20000};
    QMRateLimit m_sentToTargetInAll{kCodesPerTargetInAll, kCodeWindowMs, 20000};
    QMRateLimit m_sentByCaller{kCodesPerCaller, kCodeWindowMs, 20000};
    QMRateLimit m_sentByOwner{kCodesPerTarget, kCodeWindowMs, std::numeric_limits<qsizetype>::max()};
    QMRateLimit m_wrongForTarget{kCodeTries, kCodeWindowMs, 20000};
    QMRateLimit m_wrongByCaller{kCodeTriesPerCaller, kCodeWindowMs, 20000};
    QMRateLimit m_wrongAtTarget{kCodeTriesInAll, kCodeWindowMs, 20000};
    // Wrong passwords by account and caller, by caller, by account and side (see accountSide);
    // wrong old passwords of changes by account.
    QMTryLimit m_loginTries{kFreeLoginTries, kLoginWaitMs, kMaxLoginWaitMs, kCodeWindowMs, 20000};
    QMTryLimit m_callerLogins{kFreeCallerLoginTries, kLoginWaitMs, kMaxLoginWaitMs, kCodeWindowMs, 20000};
    QMTryLimit m_accountLogins{kAccountFreeTries, kLoginWaitMs, kMaxLoginWaitMs, kCodeWindowMs,
                               std::numeric_limits<qsizetype>::max(), 1};
    QMTryLimit m_passwordChanges{kFreeLoginTries, kLoginWaitMs, kMaxLoginWaitMs, kCodeWindowMs,
                                 std::numeric_limits<qsizetype>::max(), 1};
    QMRateLimit m_registrations{kRegistrationsPerCaller, kCodeWindowMs, 20000};
    int m_registered = 0;
    qint64 m_clockOffset = 0;
    QHash<QString, QByteArray> m_images;
    QStringList m_imageOrder; // uploaded pictures, oldest first
    qint64 m_imageBytes = 0;
    QHash<QString, int> m_imageRequests;
    QMap<QString, std::function<qsizetype()>> m_stores;
    int m_nextUid = 1000;
};

// Every call the sample server serves, area by area.
void QMRegisterSampleRoutes(QMSampleServer &server);
