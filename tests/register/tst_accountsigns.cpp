/*
 * Checks the sign that each account call sends. send() fires one QMUserAPIManager call with fixed
 * arguments, and sendAndWait waits for the matching request to reach the server and for the
 * spinner to hide. The recorded "sign" is compared with the MD5 of the row's pre-image joined with
 * the signing key. The case then stores another key under Config/SignKey and checks that the sign
 * follows it and that the server refuses with the expected toast. tearDownCase removes the stored
 * key so that later cases sign with the built-in key again.
 */
#include "QMRegisterTestSupport.h"

#include "Class/My/Support/QMAccountFormStyle.h"
#include "Config/QMConst.h"
#include "Config/FoundationClass/ProgressHUD/QMProgressHUD.h"
#include "Expand/Category/QMStringExtension.h"
#include "Class/My/APIManager/QMUserAPIManager.h"
#include "Platform/QMUserDefaults.h"

// The signs of the account calls as the server receives them, and the server's refusal of a
// sign made with another key.
class AccountSignsTest : public QMServerTest
{
    Q_OBJECT

    static void send(const QString &call)
    {
        // Maps a row's call name to one API call; the arguments must match the pieces listed in
        // that row's pre-image. A name not listed here sends nothing.
        if (call == "login")
            QMUserAPIManager::fetchUserLoginWithAutoLogin(QMCaller(QMAccountForm::kLoginFeedback), false, "player1",
                                                          "123456", nullptr, nullptr);
        else if (call == "registration code")
            QMUserAPIManager::getPhoneRegisterCodeWithPhone(QMCaller(QMAccountForm::kAccountCallFeedback),
                                                            "13755556666", nullptr, nullptr);
        else if (call == "recovery code")
            QMUserAPIManager::getFindPswPhoneCodeWithPhone(QMCaller(QMAccountForm::kAccountCallFeedback), "13800138000",
                                                           nullptr, nullptr);
        else if (call == "phone registration")
            QMUserAPIManager::phoneRegisterwithPhone(QMCaller(QMAccountForm::kAccountCallFeedback), "13755556666",
                                                     "123456", "secret1", "", "", nullptr, nullptr);
        else if (call == "name registration")
            QMUserAPIManager::registerwithUserName(QMCaller(QMAccountForm::kAccountCallFeedback), "signer",
                                                   "s@example.com", "secret1", "", "", nullptr, nullptr);
        else if (call == "recovery check")
            QMUserAPIManager::fetchNextRessetVCWithPhone(QMCaller(QMAccountForm::kAccountCallFeedback), "13800138000",
                                                         "123456", nullptr, nullptr);
        else if (call == "reset")
            QMUserAPIManager::resetPswWithPhone(QMCaller(QMAccountForm::kAccountCallFeedback), "13800138000", "123456",
                                                "secret1", nullptr, nullptr);
    }
    QMRecordedRequest sendAndWait(const QString &call, const QString &ac)
    {
        // Counts the requests before sending so that the wait ends on the new one. "getcode",
        // "register" and "getpassword" are each shared by two calls, and earlier rows have already
        // recorded some.
        const qsizetype before = (*server)->requestsFor(ac).size();
        send(call);
        qmWaitUntil([&] { return (*server)->requestsFor(ac).size() > before; });
        // Waiting for the spinner to hide lets the client finish handling the answer, toast
        // included, before the next step.
        qmWaitUntil([] { return !QMProgressHUD::isSpinnerVisible(); });
        return (*server)->requestsFor(ac).last();
    }

    void tearDownCase() override { QMUserDefaults::standard()->remove("Config/SignKey"); }

private slots:
    void signs_data()
    {
        // "K" stands for the signing key; an empty pre-image means the call carries no sign.
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("ac");
        QTest::addColumn<QStringList>("preImage");
        QTest::addColumn<QString>("otherKeyToast");
        // For login the expected sign is MD5 of "123456" followed by the key. The code rows add a
        // trailing "3" or "7", which are the type values those two calls send.
        QTest::newRow("login") << "login" << "login" << QStringList{"123456", "K"} << "签名错误";
        QTest::newRow("registration code") << "registration code" << "getcode" << QStringList{"13755556666", "K", "3"} << "签名错误";
        QTest::newRow("recovery code") << "recovery code" << "getcode" << QStringList{"13800138000", "K", "7"} << "签名错误";
        QTest::newRow("phone registration") << "phone registration" << "register" << QStringList{"13755556666", "K"} << "签名错误";
        QTest::newRow("name registration") << "name registration" << "register" << QStringList{"signer", "K"} << "签名错误";
        // The recovery check carries no sign, so a changed key does not affect it; the server
        // still refuses, but with "验证码错误".
        QTest::newRow("recovery check, unsigned") << "recovery check" << "getpassword" << QStringList() << "验证码错误";
        QTest::newRow("reset") << "reset" << "getpassword" << QStringList{"13800138000", "K", "123456"} << "签名错误";
    }
    void signs()
    {
        QFETCH(QString, call);
        QFETCH(QString, ac);
        QFETCH(QStringList, preImage);
        QFETCH(QString, otherKeyToast);
        // Only list items that are exactly "K" become the key, so a "K" inside a longer piece
        // stays as it is.
        auto expected = [&](const QString &key) {
            QStringList parts = preImage;
            parts.replaceInStrings(QRegularExpression("^K$"), key);
            return stringToMD5(parts.join(QString()));
        };

        QMRecordedRequest sent = sendAndWait(call, ac);
        QCOMPARE(sent.method, QString("POST"));
        QVERIFY(!sent.has("uid")); // no account call sends one
        if (preImage.isEmpty())
            QVERIFY(!sent.has("sign"));
        else
            QCOMPARE(sent.value("sign"), expected(kQMSignKey()));

        // Signed with another key: the server refuses it and says why.
        QMUserDefaults::standard()->setValue("Config/SignKey", "111111");
        // Created before the second send so that the refusal toast cannot come before recording
        // starts.
        QMToastRecorder toasts;
        sent = sendAndWait(call, ac);
        if (!preImage.isEmpty())
            QCOMPARE(sent.value("sign"), expected("111111"));
        QVERIFY(toasts.waitFor(otherKeyToast));
    }
};

QM_TEST(AccountSignsTest)
#include "tst_accountsigns.moc"
