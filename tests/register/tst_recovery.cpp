/*
 * Drives password recovery from the login screen through a QMScreenHost, against a fresh
 * QMTestServer for each case, since a reset changes a seeded password. The helpers open the
 * recovery screen through the login screen's button, request a code and read it back from the
 * server, and type a code and tap next, returning the reset screen or null. The cases cover input
 * checks that never reach the server, the code button's countdown, failures that keep the screen,
 * double clicks that act once, and the whole flow back to the login screen, where the new password
 * works and the old one fails.
 */
#include "QMRegisterTestSupport.h"
#include "QMScreenTestSupport.h"

#include "Class/My/Support/QMAccountFormStyle.h"
#include "Config/QMConst.h"
#include "Class/My/C/Account/QMFindPswViewController.h"
#include "Class/My/C/Account/QMLoginViewController.h"
#include "Class/My/M/QMLoignModel.h"
#include "Config/FoundationClass/ProgressHUD/QMProgressHUD.h"
#include "Class/My/C/Account/QMResetViewController.h"
#include "Config/FoundationClass/Navigation/QMRootNavigationController.h"
#include "Expand/Category/QMTextFieldExtension.h"
#include "Class/My/APIManager/QMUserAPIManager.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

// Password recovery from the login screen: the code, the check, the reset, back to the login.
class RecoveryScreensTest : public QObject
{
    Q_OBJECT
    // A fresh server per case: a reset changes a seeded password.
    std::unique_ptr<QMTestServer> server;
    std::unique_ptr<QMScreenHost> host;
    // A QPointer, so that a destroyed login screen shows up as null instead of a dangling pointer.
    QPointer<QMLoginViewController> login;

    // This number is seeded on the server with the password "654321"; failuresKeepTheScreen logs
    // in with it to show that nothing changed.
    const QString phone = QStringLiteral("13800138000");

    QMFindPswViewController *openRecovery()
    {
        qmTap(login->forgetPswButton());
        return host->waitForTop<QMFindPswViewController>();
    }
    QString requestCode(QMFindPswViewController *vc)
    {
        // The recorder starts before the tap. An empty string means the "code sent" toast never
        // came; otherwise the code is read back from the server by phone and recovery code type.
        QMToastRecorder toasts;
        qmType(vc->phoneTextField(), phone);
        qmTap(vc->getCodeButton());
        if (!toasts.waitFor("验证码已发送,请您注意查收!"))
            return {};
        return (*server)->codeFor(phone, kFindPswGetCodeType);
    }
    // Types the code and taps "下一步"; answers the reset screen when the check passes, null
    // when the server refuses the code.
    QMResetViewController *check(QMFindPswViewController *vc, const QString &code)
    {
        // Cleared first so that a second check on the same screen replaces the earlier code
        // instead of appending to it.
        vc->userCodeTextField()->clear();
        qmType(vc->userCodeTextField(), code);
        QMToastRecorder toasts;
        qmTap(vc->nextButton());
        // Ends on whichever comes first: the reset screen on top, or any toast, which is how a
        // refusal shows.
        qmWaitUntil([&] { return qobject_cast<QMResetViewController *>(host->top()) || !toasts.messages().isEmpty(); });
        // After a toast the wait is 0 ms, so a refused code returns null at once; without one the
        // reset screen gets up to 5000 ms.
        return host->waitForTop<QMResetViewController>(toasts.messages().isEmpty() ? 5000 : 0);
    }

private slots:
    void init()
    {
        // Each case starts from a clean client, a new server and host, and the login screen pushed
        // without animation.
        qmResetClientState();
        server = std::make_unique<QMTestServer>();
        host = std::make_unique<QMScreenHost>();
        login = host->push(new QMLoginViewController, false);
    }
    void cleanup()
    {
        host.reset();
        server.reset();
    }

    void looks()
    {
        QMFindPswViewController *vc = openRecovery();
        QVERIFY(vc);
        QCOMPARE(vc->title(), QString("找回密码"));
        QCOMPARE(vc->topCons(), kGlobalMargin + 64);
        QVERIFY(inputAccessoryView(vc->userCodeTextField()) != nullptr); // the decimal pad with "完成"
        // The code field keeps digits only, so "12ab34" becomes "1234".
        QTest::keyClicks(vc->userCodeTextField(), "12ab34");
        QCOMPARE(vc->userCodeTextField()->text(), QString("1234"));
        qmSaveScreenshot(host->nav, "recovery");
    }

    void checks_data()
    {
        QTest::addColumn<bool>("codeButton");
        QTest::addColumn<QString>("phoneText");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("focus");
        QTest::addColumn<QString>("toast");
        // With an empty phone, the code button gives no toast and puts the focus in the phone
        // field, while next toasts instead. An empty code with a good phone focuses the code
        // field. None of these rows may send a request.
        QTest::newRow("code, empty phone") << true << "" << "" << "phoneTextField" << "";
        QTest::newRow("code, nine digits") << true << "138001380" << "" << "" << "请输入正确的手机号!";
        QTest::newRow("next, empty phone") << false << "" << "123456" << "" << "请输入正确的手机号!";
        QTest::newRow("next, empty code") << false << "13800138000" << "" << "userCodeTextField" << "";
    }
    void checks()
    {
        QFETCH(bool, codeButton);
        QFETCH(QString, phoneText);
        QFETCH(QString, code);
        QFETCH(QString, focus);
        QFETCH(QString, toast);
        QMFindPswViewController *vc = openRecovery();
        QVERIFY(vc);
        qmType(vc->phoneTextField(), phoneText);
        qmType(vc->userCodeTextField(), code);
        QMToastRecorder toasts;
        qmTap(codeButton ? vc->getCodeButton() : vc->nextButton());
        // Waiting until quiet lets any late request or toast arrive before the checks, so that
        // "nothing sent" really means nothing.
        QVERIFY(qmWaitUntilQuiet());
        QCOMPARE(toasts.messages(), toast.isEmpty() ? QStringList() : QStringList{toast});
        QCOMPARE(qmFocusName(), focus);
        QVERIFY((*server)->requestsFor("getcode").isEmpty());
        QVERIFY((*server)->requestsFor("getpassword").isEmpty());
    }

    void returnKeys()
    {
        QMFindPswViewController *vc = openRecovery();
        qmType(vc->phoneTextField(), phone);
        // Return in the phone field moves to the code field; Return in the code field drops the
        // focus and must not send the check.
        QTest::keyClick(vc->phoneTextField(), Qt::Key_Return);
        QCOMPARE(qmFocusName(), QString("userCodeTextField"));
        QTest::keyClick(vc->userCodeTextField(), Qt::Key_Return);
        QCOMPARE(qmFocusName(), QString());
        QVERIFY((*server)->requestsFor("getpassword").isEmpty());
    }

    // A refused code request leaves the button as it was; an accepted one starts the countdown.
    void codeButton()
    {
        QMFindPswViewController *vc = openRecovery();
        // Sampled before any tap, as the button's own colour to compare with later.
        const QColor blue = qmButtonBackground(vc->getCodeButton());
        QMToastRecorder toasts;
        // This number is not registered, so the server refuses it and the button must keep its
        // text and colour.
        qmType(vc->phoneTextField(), "13912345678");
        qmTap(vc->getCodeButton());
        QVERIFY(toasts.waitFor("该手机号未注册"));
        QVERIFY(qmWaitUntilQuiet());
        QCOMPARE(vc->getCodeButton()->text(), QString("发送验证码"));
        QCOMPARE(qmButtonBackground(vc->getCodeButton()), blue);

        // Cleared so that requestCode's typing replaces the unregistered number instead of
        // appending to it.
        vc->phoneTextField()->clear();
        QVERIFY(!requestCode(vc).isEmpty());
        // Recovery codes are requested with type "7", the same value that ends the recovery-code
        // sign in tst_accountsigns.
        QCOMPARE((*server)->requestsFor("getcode").last().value("type"), QString("7"));
        // Retried, because the countdown text appears only after the answer arrives.
        QTRY_COMPARE(vc->getCodeButton()->text(), QString("重新发送(59)"));
        QCOMPARE(qmButtonBackground(vc->getCodeButton()), QColor(170, 170, 170));
        // A tap during the countdown must send nothing: the two requests are the refused one and
        // the accepted one.
        qmTap(vc->getCodeButton());
        QVERIFY(qmWaitUntilQuiet());
        QCOMPARE((*server)->requestsFor("getcode").size(), 2);
    }

    void resetChecks_data()
    {
        QTest::addColumn<QString>("once");
        QTest::addColumn<QString>("twice");
        QTest::addColumn<QString>("toast");
        // The first row is both too short and different, and gets the length toast, so length is
        // checked before equality. Only two equal six-character passwords get past both checks.
        QTest::newRow("first of five, second long") << "12345" << "123456789" << "密码不得少于6位!";
        QTest::newRow("second of five") << "123456" << "12345" << "密码不得少于6位!";
        QTest::newRow("both empty") << "" << "" << "密码不得少于6位!";
        QTest::newRow("different") << "123456" << "123457" << "两次输入的密码不一致!";
    }
    void resetChecks()
    {
        QFETCH(QString, once);
        QFETCH(QString, twice);
        QFETCH(QString, toast);
        QMFindPswViewController *vc = openRecovery();
        const QString code = requestCode(vc);
        QMResetViewController *reset = check(vc, code);
        QVERIFY(reset);
        qmType(reset->onceNewPswTextField(), once);
        qmType(reset->twicePswTextField(), twice);
        QMToastRecorder toasts;
        qmTap(reset->savePswButton());
        QVERIFY(qmWaitUntilQuiet());
        QCOMPARE(toasts.messages(), QStringList{toast});
        QCOMPARE(qmFocusName(), QString());
        // The check and the reset share "getpassword", so a single request means the reset was
        // never sent.
        QCOMPARE((*server)->requestsFor("getpassword").size(), 1); // the check only
        QCOMPARE(host->top(), static_cast<QMViewController *>(reset));
    }

    // A failed check or reset leaves the screen as it was, with its texts.
    void failuresKeepTheScreen_data()
    {
        QTest::addColumn<bool>("atReset");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("toast");
        QTest::newRow("check, no connection") << false << QByteArray("drop") << "连接服务器超时,请检查网络!";
        // A status-2 check shows no toast, while a status-2 reset shows its "msg" text.
        QTest::newRow("check, status 2") << false << QByteArray(R"({"status":2,"info":"?"})") << "";
        QTest::newRow("reset, no connection") << true << QByteArray("drop") << "连接服务器超时,请检查网络!";
        QTest::newRow("reset, status 2") << true << QByteArray(R"({"status":2,"msg":"稍后再试"})") << "稍后再试";
    }
    void failuresKeepTheScreen()
    {
        QFETCH(bool, atReset);
        QFETCH(QByteArray, answer);
        QFETCH(QString, toast);
        QMFindPswViewController *vc = openRecovery();
        const QString code = requestCode(vc);
        // The screen that must stay on top after the failure: the recovery screen, or the reset
        // screen when the failure comes at the reset.
        QMViewController *screen = vc;
        if (atReset) {
            QMResetViewController *reset = check(vc, code);
            QVERIFY(reset);
            qmType(reset->onceNewPswTextField(), "newpass1");
            qmType(reset->twicePswTextField(), "newpass1");
            screen = reset;
        } else {
            qmType(vc->userCodeTextField(), code);
        }
        qmCan(**server, "getpassword", QString(), answer); // a dropped request is sent again once
        QMToastRecorder toasts;
        qmTap(atReset ? static_cast<QMResetViewController *>(screen)->savePswButton() : vc->nextButton());
        if (!toast.isEmpty())
            QVERIFY(toasts.waitFor(toast));
        QVERIFY(qmWaitUntilQuiet());
        QCOMPARE(host->top(), screen);
        QVERIFY(!QMProgressHUD::isSpinnerVisible());
        (*server)->clearCannedAnswers();
        QVERIFY(qmLogIn(phone, "654321")); // nothing was reset
    }

    void doubleClickActsOnce_data()
    {
        QTest::addColumn<bool>("save");
        QTest::addColumn<bool>("answerBetween");
        QTest::newRow("下一步") << false << false;
        QTest::newRow("下一步, answered between the clicks") << false << true;
        QTest::newRow("保存") << true << false;
        QTest::newRow("保存, answered between the clicks") << true << true;
    }
    // A double click on "下一步" checks the code once and opens one reset screen; on "保存" it
    // resets once and goes back to the login screen once. Its second click comes before the
    // answer or while the next screen slides in; no "验证码错误" follows the success.
    void doubleClickActsOnce()
    {
        QFETCH(bool, save);
        QFETCH(bool, answerBetween);
        QMFindPswViewController *vc = openRecovery();
        QVERIFY(vc);
        const QString code = requestCode(vc);
        QVERIFY(!code.isEmpty());
        QPushButton *button = vc->nextButton();
        // After a check the stack is root, login, recovery and reset, a depth of 4; a successful
        // save pops back to the login screen, a depth of 2.
        int depth = 4;
        if (save) {
            QMResetViewController *reset = check(vc, code);
            QVERIFY(reset);
            qmType(reset->onceNewPswTextField(), "newpass1");
            qmType(reset->twicePswTextField(), "newpass1");
            button = reset->savePswButton();
            depth = 2;
        } else {
            qmType(vc->userCodeTextField(), code);
        }
        QMToastRecorder toasts;
        if (answerBetween)
            QVERIFY(qmDoubleTapAnswered(button, [&] { return host->depth() == depth; }));
        else
            qmDoubleTap(button);
        QVERIFY(qmWaitUntil([&] { return host->depth() == depth; }));
        QVERIFY(qmWaitUntilQuiet());
        // One "getpassword" request for the check alone, or two when the reset also ran, which
        // proves the second click added none.
        QCOMPARE((*server)->requestsFor("getpassword").size(), save ? 2 : 1);
        QCOMPARE(host->depth(), depth);
        if (save)
            QCOMPARE(host->waitForTop<QMLoginViewController>(), login.data());
        else
            QVERIFY(host->waitForTop<QMResetViewController>());
        QVERIFY(!toasts.messages().contains("验证码错误"));
    }

    // The whole flow: a wrong code is refused, the good one opens the reset screen, the reset
    // returns to the login screen, the old password fails and the new one works, and the code
    // once spent is refused.
    void recoveryResetsThePassword()
    {
        // Text typed on the login screen before recovery must still be there when the flow comes
        // back to it.
        login->nameTextField()->setText("typed before");
        QMFindPswViewController *vc = openRecovery();
        const QString code = requestCode(vc);
        QVERIFY(!code.isEmpty());

        QMToastRecorder refused;
        // Uses whichever of two fixed codes differs from the issued one, so this check is always
        // wrong.
        QVERIFY(!check(vc, code == "000000" ? "111111" : "000000"));
        QVERIFY(refused.waitFor("验证码错误"));
        QCOMPARE(host->top(), static_cast<QMViewController *>(vc));

        QPointer<QMResetViewController> reset = check(vc, code);
        QVERIFY(reset);
        QCOMPARE(reset->title(), QString("重置密码"));
        QCOMPARE(reset->phoneStr(), phone);
        QCOMPARE(reset->codeStr(), code);
        QCOMPARE(reset->currentAccountLabel()->text(), "当前手机号:" + phone);
        QCOMPARE(reset->onceNewPswTextField()->echoMode(), QLineEdit::Password);
        QCOMPARE(reset->twicePswTextField()->echoMode(), QLineEdit::Password);
        qmSaveScreenshot(host->nav, "reset");

        qmType(reset->onceNewPswTextField(), "newpass1");
        QTest::keyClick(reset->onceNewPswTextField(), Qt::Key_Return); // does nothing
        QCOMPARE(qmFocusName(), QString("onceNewPswTextField"));
        qmType(reset->twicePswTextField(), "newpass1");
        QMToastRecorder done;
        // The stack is back at the login screen when the server's word shows.
        QMStackAtToast atWord(host->nav, "密码重置成功");
        qmTap(reset->savePswButton());
        QVERIFY(done.waitFor("密码重置成功"));
        // The toast is recorded with the stack already down to root and login.
        QCOMPARE(atWord.depth(), 2);
        QCOMPARE(host->waitForTop<QMLoginViewController>(), login.data());
        QCOMPARE(host->depth(), 2);
        // Retried, since the popped reset screen is deleted later rather than at once.
        QTRY_VERIFY(reset.isNull());
        QCOMPARE(login->nameTextField()->text(), QString("typed before"));
        const auto sent = (*server)->requestsFor("getpassword").last();
        QCOMPARE(sent.value("mobile"), phone);
        QCOMPARE(sent.value("verify_code"), code);
        // The new password travels masked; maskedSecret gives the form the server expects.
        QCOMPARE(sent.value("password"), QMSampleServer::maskedSecret("newpass1"));
        // Recovery itself logs nobody in.
        QVERIFY(!QMLoignModel::shareQMLogin()->isLogin());

        QMToastRecorder oldPassword;
        // Called directly with the seeded password, which the reset must have replaced.
        QMUserAPIManager::fetchUserLoginWithAutoLogin(QMCaller(QMAccountForm::kLoginFeedback), false, phone, "654321",
                                                      nullptr, nullptr);
        QVERIFY(oldPassword.waitFor("用户名或密码错误"));
        QVERIFY(!QMLoignModel::shareQMLogin()->isLogin());
        QVERIFY(qmLogIn(phone, "newpass1"));

        // The spent code: the check and the reset both refuse it.
        vc = openRecovery();
        qmType(vc->phoneTextField(), phone);
        QMToastRecorder reused;
        QVERIFY(!check(vc, code));
        QVERIFY(reused.waitFor("验证码错误"));
        QMToastRecorder resetAgain;
        // Sent directly, past the screen, to show that the server itself refuses a spent code at
        // the reset too.
        QMUserAPIManager::resetPswWithPhone(QMCaller(QMAccountForm::kAccountCallFeedback), phone, code, "another1",
                                            nullptr, nullptr);
        QVERIFY(resetAgain.waitFor("验证码错误"));
        QVERIFY(qmLogIn(phone, "newpass1"));
    }
};

QM_TEST(RecoveryScreensTest)
#include "tst_recovery.moc"
