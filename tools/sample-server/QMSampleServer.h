#pragma once

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <deque>
#include <functional>
#include <memory>

class QHttpServer;
struct QMConnectionLimits;

// One request as it reached the server; in the record, passwords are masked (see maskedSecret).
struct QMRecordedRequest
{
    QString method;            // "GET" or "POST"
    QString path;
    QByteArray rawQuery;       // as sent, still percent-encoded
    QByteArray rawBody;        // as sent
    QByteArray contentType;
    QMap<QString, QString> form; // query and body pairs, decoded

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
    int dripMs = 0;              // the body goes out a byte at a time, one every dripMs
    bool endless = false;        // after the body, filler that never ends (until the client closes)
    QByteArray location;         // the Location header, for a redirect
};

// A registered account of the sample server.
struct QMSampleAccount
{
    QString uid;
    QString username;
    QString password;
    QString email;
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
    int wrongLogins = 0;        // wrong passwords since the last login that went through
    qint64 loginWaitUntil = 0;  // no login is taken before this time, in ms since the epoch

    // A new password: the session and the wait of the wrong logins end with the old one.
    void changePassword(const QString &newPassword);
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
    // however it is spelled.
    QMSampleAccount *accountHolding(const QString &phoneOrEmail);
    // A phone number or e-mail address in the one spelling the server keeps: white space around it
    // trimmed (Unicode's too), an address's case folded. Every target is taken through this where
    // it enters, so the code budgets, the lookups and the one-account rule see one spelling.
    static QString normalisedTarget(const QString &text);
    // Whole-string patterns, for normalised targets.
    static bool isPhone(const QString &target);
    static bool isAddress(const QString &target);
    // The account whose token the request carries, when it is the one `uid` names.
    QMSampleAccount *authorisedAccount(const QMRecordedRequest &request);
    // Text-message codes, one live code per target (phone or address, normalised) and type. A
    // code is good for kCodeLifetimeMs; a target is sent at most kCodesPerTarget codes and takes
    // kCodeTries wrong tries in kCodeWindowMs, whatever its codes: once they are spent its codes
    // are void and no new one is sent. issueCode answers "" when the target has asked too often.
    enum class CodeCheck { Good, Wrong, Void };
    QString issueCode(const QString &target, const QString &type);
    // A wrong code spends one try of the target's hour; checkCode leaves a good code live,
    // takeCode spends it.
    CodeCheck checkCode(const QString &target, const QString &type, const QString &code);
    CodeCheck takeCode(const QString &target, const QString &type, const QString &code);
    // The refusals of a code that is not good, and of a target that asked too often.
    static QJsonObject codeRefusal(CodeCheck check);
    static QJsonObject tooManyCodes();
    QString codeFor(const QString &target, const QString &type) const;
    // The text message of a code as the server prints it on its standard output for whoever runs
    // it, framed to stand out of everything else on the terminal: ">>> 验证码 for TARGET: CODE <<<".
    static QString codeNotice(const QString &target, const QString &code);
    static void announceCode(const QString &target, const QString &code);
    static constexpr qint64 kCodeLifetimeMs = 10 * 60 * 1000;
    static constexpr int kCodeTries = 5;
    static constexpr int kCodesPerTarget = 5;
    static constexpr qint64 kCodeWindowMs = 60 * 60 * 1000;

    // Logins: kFreeLoginTries wrong passwords, then the account's logins wait kLoginWaitMs, twice
    // as long after each further wrong one, at most kMaxLoginWaitMs. A login that goes through, or
    // a new password, ends the wait. The refusal of a login that comes too soon, or none.
    QJsonObject loginWaitRefusal(const QMSampleAccount &account) const;
    // Counts a wrong password against the account, or ends its wait on the right one.
    void noteLogin(QMSampleAccount &account, bool passwordRight);
    static constexpr int kFreeLoginTries = 5;
    static constexpr qint64 kLoginWaitMs = 60 * 1000;
    static constexpr qint64 kMaxLoginWaitMs = 15 * 60 * 1000;

    // How long a connection may take to send a request (10 s), and stay idle between requests
    // (10 s); tests shorten them.
    void setConnectionLimits(int requestMs, int idleMs);

    // The server's clock in ms since the epoch; tests move it on instead of waiting.
    qint64 now() const;
    void advanceClock(qint64 ms) { m_clockOffset += ms; }

    // Pictures served under /images/NAME.png.
    QString imageURL(const QString &name) const;
    // Serves these PNG bytes as /images/NAME.png from now on (an uploaded picture).
    void storeImage(const QString &name, const QByteArray &png) { m_images.insert(name, png); }
    void dropImage(const QString &name) { m_images.remove(name); }
    // How often /images/NAME.png was asked for.
    int imageRequests(const QString &name) const { return m_imageRequests.value(name); }

signals:
    void requestReceived(const QMRecordedRequest &request);

private:
    struct Canned
    {
        QMCannedAnswer answer;
        int remaining = 0;
    };
    struct Code
    {
        QString code;
        qint64 issuedAt = 0;
    };
    QJsonObject dispatch(const QMRecordedRequest &request);
    void record(const QMRecordedRequest &request);
    void pruneCodes();

    std::unique_ptr<QHttpServer> m_http;
    std::shared_ptr<QMConnectionLimits> m_limits;
    quint16 m_port = 0;
    QString m_signKey;
    QHash<QString, Handler> m_handlers;
    std::deque<QMRecordedRequest> m_requests;
    qsizetype m_recordedBytes = 0;
    int m_recordCount = kDefaultRecordCount;
    qsizetype m_recordBytes = kDefaultRecordBytes;
    QMap<QString, Canned> m_canned;
    QList<std::shared_ptr<QMSampleAccount>> m_accounts;
    QHash<QString, Code> m_codes;             // target/type -> the live code
    QHash<QString, QList<qint64>> m_codesSent; // target -> when its codes went out, in the window
    QHash<QString, QList<qint64>> m_wrongTries; // target -> when wrong codes came, in the window
    int m_issuedSincePrune = 0;
    qint64 m_clockOffset = 0;
    QHash<QString, QByteArray> m_images;
    QHash<QString, int> m_imageRequests;
    int m_nextUid = 1000;
};

// Every call the sample server serves, area by area.
void QMRegisterSampleRoutes(QMSampleServer &server);
