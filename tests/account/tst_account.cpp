/*
 * Drives the account requests (login, code requests, registrations, balance refresh, password
 * recovery, bindings, real-name check) against the sample server, and checks what each sent, the
 * shared session, the settings file, the keychain, the toasts, the spinner and the log. Each call
 * goes through runCall, which starts it, waits until the server has seen a new request and until
 * all is quiet, then reports which of the call's callbacks ran. The data-driven tests install
 * canned answers for one action before the call, so one test body covers many server replies. Most
 * tests log in first, so each checks what a later answer keeps or clears.
 */
#include "QMBadAnswers.h"
#include "QMScreenTestSupport.h"

#include "Class/My/Support/QMAccountFormStyle.h"
#include "Config/QMConst.h"
#include "Config/FoundationClass/Network/QMHTTPSessionManager.h"
#include "Class/My/M/QMLoignModel.h"
#include "Class/My/APIManager/QMMyAPIManager.h"
#include "Config/FoundationClass/ProgressHUD/QMProgressHUD.h"
#include "Expand/Category/QMStringExtension.h"
#include "Class/My/APIManager/QMUserCenterAPIManager.h"
#include "Class/My/APIManager/QMUserAPIManager.h"
#include "Platform/QMListenerOwner.h"
#include "Platform/QMUserDefaults.h"

#include <QScopeGuard>

#include <unistd.h>

namespace {

// Which of the call's two callbacks ran; both false means the answer was handled with neither, as
// a refusal is in loginRefusedKeepsToken.
struct CallResult
{
    // Set by the success callback that runCall hands to the call.
    bool succeeded = false;
    // Set by the failure callback; the error it gets is not kept.
    bool failed = false;
};

// Runs one account call and waits until its request has been answered and handled.
template<typename Call>
CallResult runCall(QMSampleServer &server, Call call)
{
    // The callbacks share ownership of the result, so one that runs after runCall returned still
    // writes to live memory, not to a gone local.
    auto result = std::make_shared<CallResult>();
    // The count before the call, so the wait below looks for a request this call sent and not one
    // an earlier test left.
    const auto before = server.requests().size();
    call([result] { result->succeeded = true; }, [result](const QMError &) { result->failed = true; });
    // Seeing the request is not enough: its answer is handled later, so the quiet wait follows
    // before the flags are read.
    qmWaitUntil([&] { return server.requests().size() > before; });
    qmWaitUntilQuiet();
    // A copy: a callback that runs after this point no longer changes what the test reads.
    return *result;
}

// The shared login model every test reads its session state from after a call.
QMLoignModel *session()
{
    return QMLoignModel::shareQMLogin();
}

// The stored login status as a bool; a missing key reads false too, which is why
// loginRefusedKeepsToken also checks that the key is there.
bool storedFlag()
{
    return QMUserDefaults::standard()->value(kUserLoginStatus).toBool();
}

} // namespace

// Each test talks to the sample server through `server`, used as `**server` for runCall and
// `(*server)->` for its canned answers and recorded requests.
class AccountRequestsTest : public QMServerTest
{
    Q_OBJECT

    CallResult login(const QString &name, const QString &psw, bool autoLogin = false)
    {
        // The lambda captures by reference; runCall calls it before it returns, so name, psw and
        // autoLogin are still alive when it runs.
        return runCall(**server, [&](auto ok, auto fail) {
            // The login form's feedback: in loginFailureEmptiesToken a typed login shows the
            // spinner once and a silent one (autoLogin) shows none.
            QMUserAPIManager::fetchUserLoginWithAutoLogin(QMCaller(QMAccountForm::kLoginFeedback), autoLogin, name, psw,
                                                          ok, fail);
        });
    }

    // Every test here reads the password back from the keychain, so without one they stop at once
    // with the reason.
    void setUpClass() override
    {
        qmTestWindow();
        QVERIFY2(qmKeychainAvailable(), "the tests run under a private keyring (scripts/test.sh)");
    }

private slots:
    // A good login: one spinner, the form as sent, the session filled from the sample server's
    // account, the login stored, no toast, and the new token on the next request.
    void loginAccepted()
    {
        QMToastRecorder toasts;
        QSignalSpy spinner(QMProgressHUD::shareQMProgressHUD(), &QMProgressHUD::spinnerShown);
        const auto r = login("player1", "123456");
        QVERIFY(r.succeeded);
        QCOMPARE(spinner.count(), 1);
        // The spinnerShown signal's first argument reads as 1 for this login.
        QCOMPARE(spinner.at(0).at(0).toUInt(), 1u);

        const auto sent = (*server)->requestsFor("login").last();
        QCOMPARE(sent.method, QString("POST"));
        QCOMPARE(sent.value("username"), QString("player1"));
        // The password goes out masked, as maskedSecret makes it from the typed one, never as
        // typed.
        QCOMPARE(sent.value("password"), QMSampleServer::maskedSecret("123456"));
        // The sign is the MD5 of the password followed by the sign key; for "123456" it hashes
        // "123456" + kQMSignKey().
        QCOMPARE(sent.value("sign"), stringToMD5("123456" + kQMSignKey()));
        // A login carries no uid; the uid comes back in the answer.
        QVERIFY(!sent.has("uid"));

        QVERIFY(session()->isLogin());
        QCOMPARE(session()->uid(), QString("1000"));
        QCOMPARE(session()->username(), QString("player1"));
        QCOMPARE(session()->money(), QString("120.00"));
        QCOMPARE(session()->ticket(), QString("35.50"));
        QCOMPARE(session()->integral(), QString("80"));
        QCOMPARE(session()->experience(), QString("240"));
        QCOMPARE(session()->isChannel(), QString("0"));
        QVERIFY(!session()->token().isEmpty());
        QVERIFY(storedFlag());
        // The name follows once the keychain holds its password.
        QTRY_COMPARE(QMUserDefaults::standard()->value(kUserName).toString(), QString("player1"));
        // The password goes to the keychain, never to the settings file.
        QVERIFY(!QMUserDefaults::standard()->contains(kUserPsw));
        // Starts false, so a true after the call shows the keychain reported a password.
        bool found = false;
        QCOMPARE(qmStoredPassword(&found), QString("123456"));
        QVERIFY(found);
        // An accepted login shows no toast at all.
        QVERIFY(toasts.messages().isEmpty());

        // Later requests carry the new token.
        QVariantMap p{{"ac", "ping"}};
        // Any later request, here a plain ping, carries the token the login brought.
        qmSend(QMHTTPMethod::GET, p);
        QCOMPARE((*server)->requests().last().value("token"), session()->token());
    }

    // Logs in once to hold a token, then sends a wrong password: the refusal clears the user but
    // leaves that token.
    void loginRefusedKeepsToken()
    {
        QVERIFY(login("player1", "123456").succeeded);
        const QString token = session()->token();
        QMToastRecorder toasts;
        const auto r = login("player1", "wrong-password");
        QVERIFY(!r.succeeded);
        // A refusal runs neither callback: it is told by the toast, not as a failure.
        QVERIFY(!r.failed);
        QVERIFY(toasts.waitFor("用户名或密码错误"));
        QVERIFY(!session()->isLogin());
        QCOMPARE(session()->token(), token);
        QCOMPARE(session()->uid(), QString(""));
        QCOMPARE(session()->username(), QString(""));
        // After a refusal every balance field reads "0", not empty.
        for (const QString &v : {session()->money(), session()->ticket(), session()->integral(), session()->experience(), session()->isChannel()})
            QCOMPARE(v, QString("0"));
        QVERIFY(!storedFlag());
        // The status is written as false, not removed: the key stays while storedFlag reads false.
        QVERIFY(QMUserDefaults::standard()->contains(kUserLoginStatus));
        // The stored name is removed, and the keychain entry with it below.
        QVERIFY(!QMUserDefaults::standard()->contains(kUserName));
        // Starts true, so false afterwards shows the keychain reported nothing.
        bool found = true;
        qmStoredPassword(&found);
        QVERIFY(!found);
    }

    // A login whose request failed logs this run out and empties the token, but a failure says
    // nothing about the stored login: the name and the password stay for the next start. (A
    // refusal forgets them: loginRefusedKeepsToken.)
    void loginFailureEmptiesToken_data()
    {
        // Whether the failing login is the silent one at start (true) or a typed one.
        QTest::addColumn<bool>("autoLogin");
        // Names the failure; a name that matches no branch of the test is sent as the answer's
        // body.
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("toast"); // the server's `info`, when the answer has one
        // Each row: the login kind, the failure, and the one toast expected, which is
        // kQMTimeoutMsg unless the answer carries a text info.
        QTest::newRow("manual, http 500") << false << "http 500" << kQMTimeoutMsg;
        QTest::newRow("silent, http 500") << true << "http 500" << kQMTimeoutMsg;
        QTest::newRow("silent, http 502") << true << "http 502" << kQMTimeoutMsg;
        QTest::newRow("silent, connection dropped") << true << "dropped" << kQMTimeoutMsg;
        QTest::newRow("silent, not JSON") << true << "not JSON" << kQMTimeoutMsg;
        QTest::newRow("silent, time-out") << true << "time-out" << kQMTimeoutMsg;
        QTest::newRow("manual, time-out") << false << "time-out" << kQMTimeoutMsg;
        // Carried out by the server, and the connection lost before its answer each time: a login
        // only reads, so Qt sent it again, and it failed.
        QTest::newRow("silent, carried out, then dropped") << true << "carried out, then dropped" << kQMTimeoutMsg;
        // Answers that say neither yes nor no are broken answers, not refusals: a maintenance page
        // would otherwise wipe every user's saved login.
        QTest::newRow("silent, {}") << true << "{}" << kQMTimeoutMsg;
        // A null status is neither yes nor no; its info "x" is still shown.
        QTest::newRow("silent, status null") << true << R"({"status":null,"info":"x"})" << QStringLiteral("x");
        QTest::newRow("silent, status a word") << true << R"({"status":"abc","info":"x"})" << QStringLiteral("x");
        // A status of 0.5 is neither 0 nor 1, and counts as broken, not as a refusal.
        QTest::newRow("silent, status 0.5") << true << R"({"status":0.5,"info":"x"})" << QStringLiteral("x");
        // The server's word shows when it gave one; the stored login stays all the same.
        QTest::newRow("silent, no status") << true << R"({"info":"who?"})" << QStringLiteral("who?");
        // With no status, a typed login shows the server's info just as a silent one does.
        QTest::newRow("manual, no status") << false << R"({"info":"who?"})" << QStringLiteral("who?");
        // A JSON list where an object is expected.
        QTest::newRow("silent, a list") << true << "[1,2,3]" << kQMTimeoutMsg;
        // An object that has a code but no status.
        QTest::newRow("silent, maintenance") << true << R"({"code":503})" << kQMTimeoutMsg;
        QTest::newRow("manual, maintenance") << false << R"({"code":503})" << kQMTimeoutMsg;
        // Qt would follow it with a GET without the form, which the server refuses.
        QTest::newRow("silent, redirected within the server") << true << "redirect" << kQMTimeoutMsg;
    }
    // Stores a login first, then fails a second one in the way the row names, and checks the run
    // is logged out with an empty token while the stored name and password stay.
    void loginFailureEmptiesToken()
    {
        QFETCH(bool, autoLogin);
        QFETCH(QString, failure);
        QFETCH(QString, toast);
        // The default answer; "dropped", "carried out, then dropped" and "time-out" only set flags
        // on it, the other names replace it.
        QMCannedAnswer answer = answerBody(R"({"status":1})");
        if (failure == "http 500")
            answer = answerBody("oops", 500, "text/plain");
        else if (failure == "http 502")
            answer = answerBody("<html><body>502 Bad Gateway</body></html>", 502, "text/html");
        else if (failure == "dropped")
            answer.dropConnection = true;
        else if (failure == "carried out, then dropped")
            answer.dropConnection = answer.carriedOut = true;
        else if (failure == "not JSON")
            answer = answerBody("<html><body>Wi-Fi login</body></html>", 200, "text/html");
        else if (failure == "redirect")
            answer = qmRedirect(301, "/api.php?moved=1");
        else if (failure == "time-out")
            answer.held = true;
        else
            answer = answerBody(failure.toUtf8());
        // The first login stores the name and password that the failing one must leave in place.
        QVERIFY(login("player1", "123456").succeeded);
        QTRY_COMPARE(QMUserDefaults::standard()->value(kUserName).toString(), QString("player1"));
        (*server)->setCannedAnswer("login", "", answer);
        // A held answer never comes, so the login's time-out is cut to kQMHeldAnswerWaitMs instead
        // of waiting the full default.
        if (answer.held)
            QMHTTPSessionManager::setTimeoutInterval(kQMHeldAnswerWaitMs, "login");
        (*server)->clearRequests();
        QMToastRecorder toasts;
        QSignalSpy spinner(QMProgressHUD::shareQMProgressHUD(), &QMProgressHUD::spinnerShown);
        // Shared with the failure callback, which may run after this scope's waits.
        auto failed = std::make_shared<bool>(false);
        // No success callback: only the failure is expected.
        QMUserAPIManager::fetchUserLoginWithAutoLogin(QMCaller(QMAccountForm::kLoginFeedback), autoLogin, "player1",
                                                      "123456", nullptr, [failed](const QMError &) { *failed = true; });
        if (answer.held)
            QVERIFY(qmHeldAnswerTimesOut(**server, "login"));
        // The failure callback has to run for every row, silent or typed.
        QVERIFY(qmWaitUntil([&] { return *failed; }));
        // Back to the 30000 ms default for every request before the remaining checks and tests.
        QMHTTPSessionManager::setTimeoutInterval(30000);
        QVERIFY(toasts.waitFor(toast));
        QVERIFY(qmWaitUntilQuiet());
        // Logins alone on the wire, never followed elsewhere: one, or where its connection
        // dropped, the same login sent again by Qt (it only reads).
        const qsizetype logins = (*server)->requestsFor("login").size();
        // Every request on the wire is a login: no other request follows a failed one.
        QCOMPARE((*server)->requests().size(), logins);
        // A dropped connection may make Qt send the login again, so only at least one is required.
        if (answer.dropConnection)
            QVERIFY(logins >= 1);
        else
            QCOMPARE(logins, 1);
        // Exactly one toast, the one the row names.
        QCOMPARE(toasts.messages(), QStringList{toast});
        // Only a typed login shows the spinner; the silent one shows none.
        QCOMPARE(spinner.count(), autoLogin ? 0 : 1);
        // The token is emptied to "", not nulled: the next check tells an empty QString from a
        // null one.
        QCOMPARE(session()->token(), QString(""));
        QVERIFY(!session()->token().isNull());
        QVERIFY(!session()->isLogin());
        QVERIFY(!storedFlag());
        // What the settings file and the keychain hold, not only what this run has in memory.
        QMUserDefaults::reset();
        QVERIFY(!storedFlag());
        // The stored name survives a failure, unlike a refusal.
        QCOMPARE(QMUserDefaults::standard()->value(kUserName).toString(), QString("player1"));
        bool found = false;
        QCOMPARE(qmStoredPassword(&found), QString("123456"));
        QVERIFY(found);

        QVariantMap p{{"ac", "ping"}};
        qmSend(QMHTTPMethod::GET, p);
        // Later requests still carry a token key, with an empty value.
        QVERIFY((*server)->requests().last().has("token"));
        QCOMPARE((*server)->requests().last().value("token"), QString(""));
    }

    // A server that closes a kept connection when the next request comes, without acting on it:
    // the silent login at start is sent again on a new connection and logs in.
    void loginSentAgainAfterAClosedConnection()
    {
        // A canned answer that drops the connection, set for one login here: two reach the server
        // and the second logs in.
        QMCannedAnswer dropped;
        dropped.dropConnection = true;
        (*server)->setCannedAnswer("login", "", dropped, 1);
        (*server)->clearRequests();
        // The silent login, as at start.
        QVERIFY(login("player1", "123456", true).succeeded);
        QCOMPARE((*server)->requestsFor("login").size(), 2);
        QVERIFY(session()->isLogin());
        QVERIFY(storedFlag());
    }

    // Answers that log nobody in: a refusal (status 0) forgets the login; any other answer keeps it
    // and says why nothing happened.
    void loginOtherAnswers_data()
    {
        // The answer body the server gives the second login.
        QTest::addColumn<QByteArray>("body");
        // True when the answer forgets the login, as a refusal does.
        QTest::addColumn<bool>("clears");
        // The toasts expected when the login is kept.
        QTest::addColumn<QStringList>("toasts"); // for answers that log nobody in
        // Neither yes nor no: the login stays as it was, and the user reads the server's word, or
        // that the login failed.
        QTest::newRow("status 2") << QByteArray(R"({"status":2,"info":"later"})") << false << QStringList{"later"};
        // Neither yes nor no without an info: the plain failure text is shown.
        QTest::newRow("status -1 without info") << QByteArray(R"({"status":-1})") << false << QStringList{"登录失败"};
        // An info that is not text is not shown; the plain failure text is.
        QTest::newRow("status 2, info not text") << QByteArray(R"({"status":2,"info":{}})") << false
                                                 << QStringList{"登录失败"};
        // A refusal written as text is still a refusal.
        QTest::newRow("status 0 as text") << QByteArray(R"({"status":"0","info":"who?"})") << true << QStringList();
        // Accepted but naming no user: the user hears why nothing happened.
        QTest::newRow("content not an object") << QByteArray(R"({"status":1,"content":[1]})") << false
                                               << QStringList{"登录失败"};
        // Accepted but without a uid: its info is shown and nobody is logged in instead.
        QTest::newRow("content without a user")
            << QByteArray(R"({"status":1,"info":"账号异常","content":{"username":"u","token":"t"}})") << false
            << QStringList{"账号异常"};
        // A null uid counts as no uid.
        QTest::newRow("uid null") << QByteArray(R"({"status":1,"content":{"uid":null,"username":"u"}})") << false
                                  << QStringList{"登录失败"};
    }
    // Logs in, then answers a second login with the row's body, and checks the login is either
    // forgotten or kept as it was.
    void loginOtherAnswers()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, clears);
        QFETCH(QStringList, toasts);
        // Logged in already (a second login, or the one after a registration).
        QVERIFY(login("player1", "123456").succeeded);
        QTRY_COMPARE(QMUserDefaults::standard()->value(kUserName).toString(), QString("player1"));
        // Kept to show a kept login still has the same user.
        const QString uid = session()->uid();
        QMCannedAnswer canned;
        canned.body = body;
        (*server)->setCannedAnswer("login", "", canned);
        QMToastRecorder recorder;
        const auto r = login("player1", "123456");
        // Neither callback runs for these answers.
        QCOMPARE(r.failed, false);
        QVERIFY(!r.succeeded);
        // The spinner is gone once the answer has been handled.
        QVERIFY(!QMProgressHUD::isSpinnerVisible());
        // Only the "status 0 as text" row clears, and its info is "who?".
        if (clears) {
            QVERIFY(recorder.waitFor("who?"));
            QCOMPARE(session()->uid(), QString(""));
            QVERIFY(!QMUserDefaults::standard()->contains(kUserName));
        } else {
            // An answer that logs nobody in leaves the login as it was, the stored one too.
            QCOMPARE(recorder.messages(), toasts);
            QCOMPARE(session()->uid(), uid);
            QVERIFY(session()->isLogin());
            QVERIFY(storedFlag());
            QCOMPARE(QMUserDefaults::standard()->value(kUserName).toString(), QString("player1"));
        }
    }

    // A login answer with a numeric uid, a numeric money and no email or ticket.
    void missingEmailReadsNullText()
    {
        QMCannedAnswer canned;
        canned.body = R"({"status":1,"content":{"uid":7,"username":"u7","token":"t7","money":12.5}})";
        (*server)->setCannedAnswer("login", "", canned);
        QVERIFY(login("u7", "secret1").succeeded);
        // A numeric uid of 7 comes out as the text "7".
        QCOMPARE(session()->uid(), QString("7"));
        // Money 12.5 is kept as the text "12.5", not formatted to two places.
        QCOMPARE(session()->money(), QString("12.5"));
        // An absent email reads as the literal text "(null)".
        QCOMPARE(session()->email(), QString("(null)"));
        // An absent ticket is a null QString, unlike the email.
        QVERIFY(session()->ticket().isNull());
    }

    // Code requests for registration and for recovery, to a phone the sample server knows
    // (13800138000) or one it does not.
    void codeRequests_data()
    {
        QTest::addColumn<bool>("registration");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("message");
        // Registration accepts a new phone and refuses a known one; recovery does the reverse.
        QTest::newRow("register new phone") << true << "13912345678" << true << "验证码已发送,请您注意查收!";
        QTest::newRow("register known phone") << true << "13800138000" << false << "该手机号已注册";
        QTest::newRow("recover known phone") << false << "13800138000" << true << "验证码已发送,请您注意查收!";
        QTest::newRow("recover unknown phone") << false << "13912345678" << false << "该手机号未注册";
    }
    void codeRequests()
    {
        QFETCH(bool, registration);
        QFETCH(QString, phone);
        QFETCH(bool, accepted);
        QFETCH(QString, message);
        QMToastRecorder toasts;
        const auto r = runCall(**server, [&](auto ok, auto fail) {
            if (registration)
                QMUserAPIManager::getPhoneRegisterCodeWithPhone(QMCaller(QMAccountForm::kAccountCallFeedback), phone,
                                                                ok, fail);
            else
                QMUserAPIManager::getFindPswPhoneCodeWithPhone(QMCaller(QMAccountForm::kAccountCallFeedback), phone, ok,
                                                               fail);
        });
        // The code type: "3" for registration, "7" for recovery.
        const QString type = registration ? "3" : "7";
        const auto sent = (*server)->requestsFor("getcode").last();
        QCOMPARE(sent.method, QString("POST"));
        // The phone goes in the "email" field.
        QCOMPARE(sent.value("email"), phone);
        QCOMPARE(sent.value("type"), type);
        // The sign hashes phone, key and type; a registration for 13912345678 hashes "13912345678"
        // + kQMSignKey() + "3".
        QCOMPARE(sent.value("sign"), stringToMD5(phone + kQMSignKey() + type));
        // Only success is compared: a refused request is told by its toast.
        QCOMPARE(r.succeeded, accepted);
        QVERIFY(toasts.waitFor(message));
    }

    void registrations_data()
    {
        // Whether to register by phone, with a code, or by user name and address.
        QTest::addColumn<bool>("byPhone");
        QTest::newRow("user name") << false;
        QTest::newRow("phone") << true;
    }
    // Registers one way or the other and checks the form sent, that the registration logged in,
    // and that its password went to the keychain.
    void registrations()
    {
        QFETCH(bool, byPhone);
        CallResult r;
        if (byPhone) {
            const QString phone = "13711112222";
            runCall(**server, [&](auto ok, auto fail) {
                QMUserAPIManager::getPhoneRegisterCodeWithPhone(QMCaller(QMAccountForm::kAccountCallFeedback), phone,
                                                                ok, fail);
            });
            // The code the sample server issued to this phone for type "3", read back to register
            // with.
            const QString code = (*server)->codeFor(phone, "3");
            r = runCall(**server, [&](auto ok, auto fail) {
                QMUserAPIManager::phoneRegisterwithPhone(QMCaller(QMAccountForm::kAccountCallFeedback), phone, code,
                                                         "pass-word", "张三", "110101199003071234", ok, fail);
            });
            const auto sent = (*server)->requestsFor("register").last();
            QCOMPARE(sent.value("username"), phone);
            QCOMPARE(sent.value("verify_code"), code);
            QCOMPARE(sent.value("realname"), QString("张三"));
            QCOMPARE(sent.value("idnum"), QString("110101199003071234"));
            // The phone registration's sign covers phone and key only, not the code.
            QCOMPARE(sent.value("sign"), stringToMD5(phone + kQMSignKey()));
            // A phone registration sends no email key.
            QVERIFY(!sent.has("email"));
        } else {
            r = runCall(**server, [&](auto ok, auto fail) {
                // Null strings for real name and ID number, which leave their keys out of the
                // form.
                QMUserAPIManager::registerwithUserName(QMCaller(QMAccountForm::kAccountCallFeedback), "newplayer",
                                                       "new@example.com", "pass-word", QString(), QString(), ok, fail);
            });
            const auto sent = (*server)->requestsFor("register").last();
            QCOMPARE(sent.value("username"), QString("newplayer"));
            QCOMPARE(sent.value("email"), QString("new@example.com"));
            QVERIFY(!sent.has("realname")); // a missing argument leaves its key out
            QCOMPARE(sent.value("sign"), stringToMD5("newplayer" + kQMSignKey()));
        }
        // A registration also logs in and stores the login.
        QVERIFY(r.succeeded);
        QVERIFY(session()->isLogin());
        QVERIFY(storedFlag());
        QCOMPARE(qmStoredPassword(), QString("pass-word"));
    }

    // Registration answers that must not replace a logged-in user.
    void refusedRegistrationKeepsLogin_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("toasts");
        QTest::newRow("status 0") << QByteArray(R"({"status":0,"info":"用户名已存在"})") << QStringList{"用户名已存在"};
        // A status of 3 is handled like a refusal: its info is shown.
        QTest::newRow("status 3") << QByteArray(R"({"status":3,"info":"用户名已存在"})") << QStringList{"用户名已存在"};
        // Accepted, but naming no user: nobody is logged in in place of the session, and the user
        // hears the server's info or a plain failure.
        QTest::newRow("accepted, no uid") << QByteArray(R"({"status":1,"content":{"username":"x","token":"t"}})")
                                          << QStringList{"注册失败"};
        // Accepted, a null uid and an info: the info is shown.
        QTest::newRow("accepted, uid null") << QByteArray(R"({"status":1,"info":"资料不全","content":{"uid":null,"username":"x"}})")
                                            << QStringList{"资料不全"};
        // A refusal with a null info shows no toast.
        QTest::newRow("status 0, info null") << QByteArray(R"({"status":0,"info":null})") << QStringList();
    }
    // Logged in as player1 (uid 1000), a registration that fails leaves that session and the
    // stored login as they were.
    void refusedRegistrationKeepsLogin()
    {
        QFETCH(QByteArray, body);
        QFETCH(QStringList, toasts);
        QVERIFY(login("player1", "123456").succeeded);
        QMCannedAnswer canned;
        canned.body = body;
        (*server)->setCannedAnswer("register", "", canned);
        QMToastRecorder recorder;
        const auto r = runCall(**server, [&](auto ok, auto fail) {
            // Empty strings, not null ones, for the real name and ID number.
            QMUserAPIManager::registerwithUserName(QMCaller(QMAccountForm::kAccountCallFeedback), "player1", "a@b.cn",
                                                   "123456", "", "", ok, fail);
        });
        QVERIFY(!r.succeeded);
        QCOMPARE(recorder.messages(), toasts);
        QCOMPARE(session()->username(), QString("player1"));
        QCOMPARE(session()->uid(), QString("1000"));
        QVERIFY(storedFlag());
    }

    // The balance refresh after a payment: an accepted answer without a single balance leaves
    // the session's balances as they were.
    void balanceRefresh_data()
    {
        // The body for the "common"/"recache" request; empty means no canned answer.
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("refreshed");
        QTest::addColumn<QStringList>("toasts");
        // The sample server's own answer refreshes the balances.
        QTest::newRow("sample server") << QByteArray() << true << QStringList();
        QTest::newRow("accepted, no content") << QByteArray(R"({"status":1})") << false << QStringList();
        QTest::newRow("accepted, no balance") << QByteArray(R"({"status":1,"content":{"money":null,"x":1}})") << false
                                              << QStringList();
        // A refusal with a null msg shows nothing.
        QTest::newRow("refused, msg null") << QByteArray(R"({"status":0,"msg":null})") << false << QStringList();
        // The balance refusal's text comes from "msg", not "info".
        QTest::newRow("refused") << QByteArray(R"({"status":0,"msg":"请先登录"})") << false << QStringList{"请先登录"};
    }
    // Marks money with a value no answer holds, runs the refresh, and checks whether money changed
    // against whether the success callback ran.
    void balanceRefresh()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, refreshed);
        QFETCH(QStringList, toasts);
        QVERIFY(login("player1", "123456").succeeded);
        // Money that differs from "marker" afterwards shows a refresh wrote it.
        session()->setMoney("marker");
        if (!body.isEmpty()) {
            QMCannedAnswer canned;
            canned.body = body;
            (*server)->setCannedAnswer("common", "recache", canned);
        }
        QMToastRecorder recorder;
        const auto r = runCall(**server, [&](auto ok, auto fail) {
            // These flags ask for a toast on refusal and on failure.
            QMMyAPIManager::userUpdataCompletionHandlerSuccess(
                QMCaller(QMFeedback::RefusalToast | QMFeedback::FailureToast), ok, fail);
        });
        // Success only when the answer brought balances.
        QCOMPARE(r.succeeded, refreshed);
        QCOMPARE(session()->money() != QString("marker"), refreshed);
        QCOMPARE(recorder.messages(), toasts);
    }

    // Asks a recovery code, tries a code the test expects refused, then the issued one, resets the
    // password and logs in with the new one.
    void passwordRecovery()
    {
        const QString phone = "13800138000";
        runCall(**server, [&](auto ok, auto fail) {
            QMUserAPIManager::getFindPswPhoneCodeWithPhone(QMCaller(QMAccountForm::kAccountCallFeedback), phone, ok,
                                                           fail);
        });
        // The code the server issued for type "7".
        const QString code = (*server)->codeFor(phone, "7");

        QMToastRecorder toasts;
        auto r = runCall(**server, [&](auto ok, auto fail) {
            QMUserAPIManager::fetchNextRessetVCWithPhone(QMCaller(QMAccountForm::kAccountCallFeedback), phone, "000000",
                                                         ok, fail);
        });
        QVERIFY(!r.succeeded);
        QVERIFY(toasts.waitFor("验证码错误"));
        auto sent = (*server)->requestsFor("getpassword").last();
        // The code check is sent without a sign, the phone in "mobile".
        QVERIFY(!sent.has("sign"));
        QCOMPARE(sent.value("mobile"), phone);

        r = runCall(**server, [&](auto ok, auto fail) {
            QMUserAPIManager::fetchNextRessetVCWithPhone(QMCaller(QMAccountForm::kAccountCallFeedback), phone, code, ok,
                                                         fail);
        });
        QVERIFY(r.succeeded);

        // The reset calls success first, then shows the server's message.
        QStringList order;
        // Records each toast in the same list as the success callback, to see their order.
        auto conn = QObject::connect(QMProgressHUD::shareQMProgressHUD(), &QMProgressHUD::messageShown,
                                     [&](const QString &m) { order << "toast:" + m; });
        // The success lambda writes to the local list by reference; runCall waits for the answer
        // before returning.
        runCall(**server, [&](auto, auto fail) {
            QMUserAPIManager::resetPswWithPhone(
                QMCaller(QMAccountForm::kAccountCallFeedback), phone, code, "brand-new", [&] { order << "success"; },
                fail);
        });
        // Disconnected before the list goes out of scope, so later toasts do not write into it.
        QObject::disconnect(conn);
        QCOMPARE(order, QStringList({"success", "toast:密码重置成功"}));
        sent = (*server)->requestsFor("getpassword").last();
        // The new password goes out masked, like a login's.
        QCOMPARE(sent.value("password"), QMSampleServer::maskedSecret("brand-new"));
        // The reset's sign hashes phone, key and code.
        QCOMPARE(sent.value("sign"), stringToMD5(phone + kQMSignKey() + code));
        // The new password now logs in.
        QVERIFY(login(phone, "brand-new").succeeded);
    }

    // Points the requests at loopback port 1, which the test expects closed, so the request fails,
    // then checks the time-out toast and the spinner.
    void failuresShowTimeout()
    {
        QMSetDomainName("http://127.0.0.1:1/api.php");
        QMToastRecorder toasts;
        bool failed = false;
        QMUserAPIManager::getPhoneRegisterCodeWithPhone(QMCaller(QMAccountForm::kAccountCallFeedback), "13912345678",
                                                        nullptr, [&](const QMError &) { failed = true; });
        // Polls while events run, since the failure comes asynchronously.
        QTRY_VERIFY(failed);
        QVERIFY(toasts.waitFor(kQMTimeoutMsg));
        QTRY_VERIFY(!QMProgressHUD::isSpinnerVisible());
        // The sample server's endpoint again, for the tests that follow.
        QMSetDomainName((*server)->endpoint());
    }

    // The sign key is read from the settings, falling back to kQMDefaultSignKey.
    void signKeyIsASetting()
    {
        QCOMPARE(kQMSignKey(), kQMDefaultSignKey);
        // Stored under Config/SignKey, it replaces the built-in key in every sign made after.
        QMUserDefaults::standard()->setValue("Config/SignKey", "111111");
        QCOMPARE(kQMSignKey(), QString("111111"));
        // The server still uses the built-in key: the sign no longer matches and login is refused.
        QMToastRecorder toasts;
        // The server keeps the built-in key, so the sign no longer matches and the login is
        // refused.
        QVERIFY(!login("player1", "123456").succeeded);
        QVERIFY(toasts.waitFor("签名错误"));
    }

    // Captures what a login writes to stderr: the request and answer are logged, the password and
    // token are not.
    void logNeverHoldsSecrets()
    {
        const QString log = qmCaptureStderr([&] { login("player1", "123456"); });
        QVERIFY(log.contains("*** Login HTTPRequest ***"));
        QVERIFY(log.contains(" login return Parameter"));
        QVERIFY(!log.contains("123456"));
        // The token read after the login, the one its answer brought.
        QVERIFY(!log.contains(session()->token()));
    }

    // A recovery, a phone binding and a real-name check: the log keeps the codes, the ID number and
    // the real name out, and the phone numbers to their first three and last four digits.
    void logKeepsPersonalDataOut()
    {
        (*server)->addAccount("quietplayer", "secret1");
        // Logs in to the account just added, so its names are searched for in the log.
        QVERIFY(login("quietplayer", "secret1").succeeded);
        const QString recoveryPhone = "13800138000";
        const QString newPhone = "13712345678";
        const QString newAddress = "quiet.player@example.org";
        const QString realName = "林晓梅";
        const QString idNumber = "11010519491231002X";
        // Every code issued on the way, to search the log for each.
        QStringList codes;
        QString shownIDNumber;
        // The whole flow runs inside the capture, so everything it logs is in `log`.
        const QString log = qmCaptureStderr([&] {
            runCall(**server, [&](auto ok, auto fail) {
                QMUserAPIManager::getFindPswPhoneCodeWithPhone(QMCaller(QMAccountForm::kAccountCallFeedback),
                                                               recoveryPhone, ok, fail);
            });
            codes << (*server)->codeFor(recoveryPhone, "7");
            runCall(**server, [&](auto ok, auto fail) {
                QMUserAPIManager::fetchNextRessetVCWithPhone(QMCaller(QMAccountForm::kAccountCallFeedback),
                                                             recoveryPhone, codes.last(), ok, fail);
            });
            runCall(**server, [&](auto ok, auto fail) {
                QMUserAPIManager::resetPswWithPhone(QMCaller(QMAccountForm::kAccountCallFeedback), recoveryPhone,
                                                    codes.last(), "brand-new", ok, fail);
            });

            runCall(**server, [&](auto ok, auto fail) {
                // Code type "1" goes to a phone number.
                QMUserCenterAPIManager::userGetCodeWithCodeType(QMCaller(QMAccountForm::kUserCentreCallFeedback), "1",
                                                                newPhone, ok, fail);
            });
            codes << (*server)->codeFor(newPhone, "1");
            const auto bound = runCall(**server, [&](auto ok, auto fail) {
                QMUserCenterAPIManager::userBindingWithPhone(QMCaller(QMAccountForm::kUserCentreCallFeedback), newPhone,
                                                             codes.last(), "checknew", ok, fail);
            });
            QVERIFY(bound.succeeded);

            runCall(**server, [&](auto ok, auto fail) {
                // Code type "2" goes to an address.
                QMUserCenterAPIManager::userGetCodeWithCodeType(QMCaller(QMAccountForm::kUserCentreCallFeedback), "2",
                                                                newAddress, ok, fail);
            });
            codes << (*server)->codeFor(newAddress, "2");
            const auto boundAddress = runCall(**server, [&](auto ok, auto fail) {
                // An address is bound through the same binding call as a phone.
                QMUserCenterAPIManager::userBindingWithPhone(QMCaller(QMAccountForm::kUserCentreCallFeedback),
                                                             newAddress, codes.last(), "checknew", ok, fail);
            });
            QVERIFY(boundAddress.succeeded);

            const auto checked = runCall(**server, [&](auto ok, auto fail) {
                QMUserCenterAPIManager::userBindingShiMingWithName(QMCaller(QMAccountForm::kUserCentreCallFeedback),
                                                                   realName, idNumber, ok, fail);
            });
            QVERIFY(checked.succeeded);
            runCall(**server, [&](auto, auto fail) {
                // Reads the user centre back, to check the screen gets the ID number unmasked.
                QMUserCenterAPIManager::fetchUserCenterWithCompletionHandler(
                    QMCaller(QMFeedback::RefusalToast), [&](const QMUserCenterModel &m) { shownIDNumber = m.idnumber; },
                    fail);
            });
        });
        QCOMPARE(shownIDNumber, idNumber); // the screen still gets the number; only the log masks it
        // Each code was found, so the searches below look for real values.
        QVERIFY(!codes.contains(QString()));
        for (const QString &code : codes)
            QVERIFY2(!log.contains(code), qPrintable(code));
        // The address's local part is searched alone, since its masked form keeps the domain.
        for (const QString &hidden : {idNumber, realName, recoveryPhone, newPhone, QString("quiet.player")})
            QVERIFY2(!log.contains(hidden), qPrintable(hidden));
        for (const QString &shown : {QString("verify_code=******"), QString("sfz=******"), QString("name=******"),
                                     QString("mobile=138****8000"), QString("mobile=137****5678"),
                                     QString("\"tell\": \"137****5678\""), QString("email=q***@example.org"),
                                     QString("mobile=q***@example.org")})
            QVERIFY2(log.contains(shown), qPrintable(shown));
        // A sign over a masked value gives it back by trying (the key ships in the client): every
        // code request and binding shows its sign masked.
        int signedLines = 0;
        // Line by line, since each request URL is logged on a line of its own.
        for (const QString &line : log.split('\n')) {
            // Only the logged URLs of code requests and bindings.
            if (!line.contains("URLString") || !(line.contains("ac=getcode") || line.contains("op=bangding")))
                continue;
            ++signedLines;
            QVERIFY2(line.contains("sign=******"), qPrintable(line));
        }
        QCOMPARE(signedLines, 5);
    }

    // A login to a loopback endpoint whose listening socket is another user's is not sent (a
    // server that ended, and another user listening on its port): the user is told why, this run
    // stays logged out, and the stored login stays for a start against this user's own server.
    // (The tests cannot listen as another user: the owner lookup has a stand-in.)
    void loginWithheldFromAnotherUsersListener_data()
    {
        QTest::addColumn<bool>("autoLogin");
        QTest::newRow("silent") << true;
        QTest::newRow("typed") << false;
    }
    // Logs in, makes the listener on the server's port look like another user's, and checks a
    // second login is never sent and that the stored login stays.
    void loginWithheldFromAnotherUsersListener()
    {
        QFETCH(bool, autoLogin);
        QVERIFY(login("player1", "123456").succeeded);
        QTRY_COMPARE(QMUserDefaults::standard()->value(kUserName).toString(), QString("player1"));
        QVERIFY(qmWaitUntilQuiet());
        // Gives the port one owner, the effective user id plus one, never this process's user.
        QMListenerOwner::setLookupForTesting([](const QHostAddress &, quint16) -> std::optional<QList<uint>> {
            return QList<uint>{uint(::geteuid()) + 1};
        });
        // Puts the lookup back on any exit, a failed check's early return too.
        const auto back = qScopeGuard([] { QMListenerOwner::setLookupForTesting({}); });
        (*server)->clearRequests();
        QMToastRecorder toasts;
        auto failed = std::make_shared<bool>(false);
        QMUserAPIManager::fetchUserLoginWithAutoLogin(QMCaller(QMAccountForm::kLoginFeedback), autoLogin, "player1",
                                                      "123456", nullptr, [failed](const QMError &) { *failed = true; });
        QVERIFY(qmWaitUntil([&] { return *failed; }));
        QVERIFY(qmWaitUntilQuiet());
        // The withheld login never reached the server.
        QVERIFY((*server)->requests().isEmpty());
        QCOMPARE(toasts.messages(), QStringList{kQMListenerNotOwnMsg});
        QVERIFY(!session()->isLogin());
        // Reloads the settings from storage, so the name and password checked are the kept ones.
        QMUserDefaults::reset();
        QCOMPARE(QMUserDefaults::standard()->value(kUserName).toString(), QString("player1"));
        bool found = false;
        QCOMPARE(qmStoredPassword(&found), QString("123456"));
        QVERIFY(found);
    }
};

QM_TEST(AccountRequestsTest)
#include "tst_account.moc"
