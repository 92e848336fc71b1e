/*
 * Tests the phone and user-name registration screens, reached as a user reaches them: the login
 * screen's register button opens the phone screen, and its "普通注册" button opens the user-name
 * screen. setUpCase moves the server clock on by one code window so that each case registers in an
 * hour of its own, then builds a host with the login screen pushed. The real-name switch is set
 * through the update check before a screen opens, because a screen reads it only when it is made.
 * Successful cases end in checkLoggedInAtRoot. The others cover checks that send nothing, server
 * refusals and failures that keep the screen, double and triple clicks that register once, and
 * navigation between the screens.
 */
#include "QMRegisterTestSupport.h"
#include "QMScreenTestSupport.h"

#include "Class/My/C/Mine/QMAboutCompanyViewController.h"
#include "Class/My/Support/QMAccountFormStyle.h"
#include "Platform/QMAlertController.h"
#include "Expand/Category/QMButtonExtension.h"
#include "Platform/QMDragScrollArea.h"
#include "Config/QMConst.h"
#include "Class/My/C/Account/QMLoginViewController.h"
#include "Class/My/M/QMLoignModel.h"
#include "Class/My/C/Mine/QMMyViewController.h"
#include "Class/My/C/Account/QMNormalRegisterViewController.h"
#include "Expand/Category/QMOnePress.h"
#include "Class/My/C/Account/QMPhoneNumRegisterViewController.h"
#include "Config/FoundationClass/ProgressHUD/QMProgressHUD.h"
#include "Config/FoundationClass/Navigation/QMRootNavigationController.h"
#include "Platform/QMScreen.h"
#include "Expand/Category/QMStringExtension.h"
#include "Class/My/APIManager/QMUserAPIManager.h"
#include "Platform/QMUserDefaults.h"
#include "Expand/Category/QMViewExtension.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>

// Both registration screens, reached from the login screen as a user reaches them.
class RegisterScreensTest : public QMServerTest
{
    Q_OBJECT
    std::unique_ptr<QMScreenHost> host;
    // A QPointer, so checkLoggedInAtRoot can see the login screen destroyed when registration
    // returns to the root.
    QPointer<QMLoginViewController> login;

    QMPhoneNumRegisterViewController *openPhone()
    {
        qmTap(login->registerButton());
        return host->waitForTop<QMPhoneNumRegisterViewController>();
    }
    // Goes through the phone screen, so the stack is root, login, phone and user-name, a depth of
    // 4, which failuresKeepTheScreen checks.
    QMNormalRegisterViewController *openNormal()
    {
        QMPhoneNumRegisterViewController *phone = openPhone();
        if (!phone)
            return nullptr;
        qmTap(phone->normalRegisterBtn());
        return host->waitForTop<QMNormalRegisterViewController>();
    }
    // The recorder starts before the tap. An empty string means the "code sent" toast never came;
    // otherwise the code is read back from the server by phone and registration code type.
    QString requestCode(QMPhoneNumRegisterViewController *vc, const QString &phone)
    {
        QMToastRecorder toasts;
        qmType(vc->phoneTextField(), phone);
        qmTap(vc->codeBtn());
        if (!toasts.waitFor("验证码已发送,请您注意查收!"))
            return {};
        return (*server)->codeFor(phone, kPhoneRegisterGetCodeType);
    }
    // Ends logged in at the tab root, with the stored keys of `name` written.
    void checkLoggedInAtRoot(const QString &storedName, const QString &password)
    {
        // Retried, because the screens leave after the success toast; a depth of 1 leaves only the
        // tab root.
        QTRY_COMPARE(host->depth(), 1);
        QTRY_VERIFY(login.isNull()); // the login and registration screens left together
        QVERIFY(QMLoignModel::shareQMLogin()->isLogin());
        QCOMPARE(QMLoignModel::shareQMLogin()->username(), storedName);
        QVERIFY(QMUserDefaults::standard()->value(kUserLoginStatus).toBool());
        QTRY_COMPARE(QMUserDefaults::standard()->value(kUserName).toString(), storedName);
        // The password is read back through qmStoredPassword, while the user defaults must not
        // hold it under kUserPsw.
        QCOMPARE(qmStoredPassword(), password);
        QVERIFY(!QMUserDefaults::standard()->contains(kUserPsw)); // the password is in the keychain only
    }

    void setUpCase() override
    {
        // The server opens so many accounts a caller an hour: each case registers in an hour of
        // its own.
        (*server)->advanceClock(QMSampleServer::kCodeWindowMs);
        host = std::make_unique<QMScreenHost>();
        login = host->push(new QMLoginViewController, false);
    }
    // Only the host is dropped here; the server belongs to QMServerTest.
    void tearDownCase() override { host.reset(); }

private slots:
    void realNameRows_data()
    {
        QTest::addColumn<bool>("realName");
        QTest::addColumn<bool>("byPhone");
        QTest::newRow("phone, switch on") << true << true;
        QTest::newRow("phone, switch off") << false << true;
        QTest::newRow("user name, switch on") << true << false;
        QTest::newRow("user name, switch off") << false << false;
    }
    // The switch decides the notice and the two rows; without them the check box follows the
    // last password field.
    void realNameRows()
    {
        QFETCH(bool, realName);
        QFETCH(bool, byPhone);
        QVERIFY(qmSetRealNameSwitch(**server, realName));
        QMRegisterFormViewController *vc = byPhone ? static_cast<QMRegisterFormViewController *>(openPhone())
                                                   : openNormal();
        QVERIFY(vc);
        // The last password row is the password on the phone screen and the confirmation on the
        // user-name screen; the real-name block or the check box sits below it.
        QWidget *lastPassword = byPhone ? static_cast<QMPhoneNumRegisterViewController *>(vc)->pswTextField()
                                        : static_cast<QMNormalRegisterViewController *>(vc)->pswAffirmTextField();
        QCOMPARE(vc->title(), byPhone ? QString("手机注册") : QString("普通注册"));
        QCOMPARE(vc->noticeLabel()->isVisible(), realName);
        QCOMPARE(vc->nameTextField()->isVisible(), realName);
        QCOMPARE(vc->idCodeTextField()->isVisible(), realName);
        if (realName) {
            QCOMPARE(vc->noticeLabel()->text(), QMRegisterFormViewController::kNoticeText);
            // The rows form a chain with one margin between each: last password, notice, name,
            // then the ID field, and the check box one margin below that.
            QCOMPARE(zp_y(vc->noticeLabel()), zp_bottom(lastPassword) + kGlobalMargin);
            QCOMPARE(zp_y(vc->nameTextField()), zp_bottom(vc->noticeLabel()) + kGlobalMargin);
            QCOMPARE(zp_y(vc->selectBtn()), zp_bottom(vc->idCodeTextField()) + kGlobalMargin);
            // The notice has to fit inside the screen's width minus a margin on each side.
            QVERIFY(vc->noticeLabel()->width() <= QMScreen::width() - 2 * kGlobalMargin);
        } else {
            QCOMPARE(zp_y(vc->selectBtn()), zp_bottom(lastPassword) + kGlobalMargin);
        }
        // The rows under the box, and the content's end a margin below the last button.
        QCOMPARE(zp_y(vc->registerBtn()), zp_bottom(vc->accountProtocolBtn()) + 2 * kGlobalMargin);
        QCOMPARE(zp_y(vc->loginBtn()), zp_bottom(vc->registerBtn()) + 5);
        QCOMPARE(zp_centerY(vc->switchBtn()), zp_centerY(vc->loginBtn()));
        QCOMPARE(zp_right(vc->switchBtn()), vc->contentScrollView()->width() - kGlobalMargin);
        QCOMPARE(vc->contentScrollView()->widget()->height(), zp_bottom(vc->switchBtn()) + kGlobalMargin);
        // The switch is read when the screen is made: a later answer leaves an open screen alone.
        QVERIFY(qmSetRealNameSwitch(**server, !realName));
        QCOMPARE(vc->nameTextField()->isVisible(), realName);
        qmSaveScreenshot(host->nav, QStringLiteral("register-%1-%2").arg(byPhone ? "phone" : "name", realName ? "realname" : "plain"));
    }

    // On a short window the form scrolls, and its last button can be reached and tapped.
    void scrollsOnAShortWindow()
    {
        QVERIFY(qmSetRealNameSwitch(**server, true));
        // A 480-high host makes the form taller than its viewport, so it has to scroll.
        host = std::make_unique<QMScreenHost>(480);
        login = host->push(new QMLoginViewController, false);
        QMPhoneNumRegisterViewController *vc = openPhone();
        QVERIFY(vc);
        QScrollBar *bar = vc->contentScrollView()->verticalScrollBar();
        QVERIFY(bar->maximum() > 0);
        // The scroll range is exactly the content height minus the viewport height, so nothing
        // below the last button is cut off or padded.
        QCOMPARE(bar->maximum(), vc->contentScrollView()->widget()->height() - vc->contentScrollView()->viewport()->height());
        // Each wheel step is one notch down; at most 10 steps, stopping as soon as the bar reaches
        // its end.
        for (int i = 0; i < 10 && bar->value() < bar->maximum(); ++i)
            qmWheel(vc->contentScrollView()->viewport(), -120);
        QCOMPARE(bar->value(), bar->maximum());
        qmSaveScreenshot(host->nav, "register-phone-scrolled");
        // Tapping the bottom button after scrolling proves it can be reached, since it opens the
        // user-name screen.
        qmTap(vc->normalRegisterBtn());
        QVERIFY(host->waitForTop<QMNormalRegisterViewController>());
    }

    void phoneRegistration_data()
    {
        QTest::addColumn<bool>("realName");
        QTest::newRow("with the real-name rows") << true;
        QTest::newRow("without them") << false;
    }
    // Code, registration, the login it performs, then the tab root; the spent code is refused.
    void phoneRegistration()
    {
        QFETCH(bool, realName);
        QVERIFY(qmSetRealNameSwitch(**server, realName));
        QPointer<QMPhoneNumRegisterViewController> vc = openPhone();
        QVERIFY(vc);
        // A different number for each row, so the second row is not refused as already registered.
        const QString phone = realName ? "13711112222" : "13722223333";
        // The placeholder in bold 13; what is typed in the field's own font.
        QVERIFY(vc->phoneTextField()->font().bold());
        QCOMPARE(vc->phoneTextField()->font().pixelSize(), 13);
        const QString code = requestCode(vc, phone);
        // Once text is typed, the field's own non-bold font applies.
        QVERIFY(!vc->phoneTextField()->font().bold());
        // The clear button shows while a field is edited only.
        QVERIFY(!vc->phoneTextField()->isClearButtonEnabled());
        qmTap(vc->phoneTextField());
        QVERIFY(vc->phoneTextField()->isClearButtonEnabled());
        QVERIFY(!code.isEmpty());
        // The countdown: greyed, deaf to taps, counting from 59.
        QCOMPARE(vc->codeBtn()->text(), QString("重新发送(59)"));
        // The countdown greys the button and makes it ignore taps: the tap below adds no request.
        QCOMPARE(qmButtonBackground(vc->codeBtn()), QColor(170, 170, 170));
        qmTap(vc->codeBtn());
        QVERIFY(qmWaitUntilQuiet());
        QCOMPARE((*server)->requestsFor("getcode").size(), 1);

        qmType(vc->codeTextField(), code);
        qmType(vc->pswTextField(), "secret1");
        if (realName) {
            qmType(vc->nameTextField(), "张三");
            qmType(vc->idCodeTextField(), "110101199003077777");
        }
        qmSaveScreenshot(host->nav, realName ? "register-phone-typed-realname" : "register-phone-typed");
        QMToastRecorder toasts;
        qmTap(vc->registerBtn());
        QVERIFY(toasts.waitFor("登录成功!"));
        QCOMPARE((*server)->requestsFor("register").size(), 1);
        // Registration logs in on its own, with the phone as the stored user name.
        checkLoggedInAtRoot(phone, "secret1");

        const auto sent = (*server)->requestsFor("register").last();
        QCOMPARE(sent.value("username"), phone);
        QCOMPARE(sent.value("verify_code"), code);
        QCOMPARE(sent.value("password"), QMSampleServer::maskedSecret("secret1"));
        QVERIFY(sent.has("realname") && sent.has("idnum")); // empty texts when the rows are not shown
        QCOMPARE(sent.value("realname"), realName ? QString("张三") : QString());
        QCOMPARE(sent.value("idnum"), realName ? QString("110101199003077777") : QString());
        // The login that registration performs sends the same name and the masked password.
        const auto loggedIn = (*server)->requestsFor("login").last();
        QCOMPARE(loggedIn.value("username"), phone);
        QCOMPARE(loggedIn.value("password"), QMSampleServer::maskedSecret("secret1"));

        // The registration spent its code.
        QMToastRecorder again;
        // Called directly with the spent code, so the refusal comes from the server and not from
        // the screen.
        QMUserAPIManager::phoneRegisterwithPhone(QMCaller(QMAccountForm::kAccountCallFeedback), phone, code, "secret2",
                                                 "", "", nullptr, nullptr);
        QVERIFY(again.waitFor("验证码错误"));
    }

    void nameRegistration_data()
    {
        QTest::addColumn<bool>("realName");
        QTest::newRow("with the real-name rows") << true;
        QTest::newRow("without them") << false;
    }
    void nameRegistration()
    {
        QFETCH(bool, realName);
        QVERIFY(qmSetRealNameSwitch(**server, realName));
        QPointer<QMNormalRegisterViewController> vc = openNormal();
        QVERIFY(vc);
        // A different name for each row, so the second row is not refused as taken.
        const QString name = realName ? "newplayer" : "plainplayer";
        qmType(vc->userNameTextField(), name);
        // Return moves the focus down the rows: name, email, password, confirmation. The next
        // fields are filled by key clicks because they already have the focus.
        QTest::keyClick(vc->userNameTextField(), Qt::Key_Return);
        QCOMPARE(qmFocusName(), QString("emailTextField"));
        QTest::keyClicks(vc->emailTextField(), name + "@example.com");
        QTest::keyClick(vc->emailTextField(), Qt::Key_Return);
        QCOMPARE(qmFocusName(), QString("pswTextField"));
        QTest::keyClicks(vc->pswTextField(), "secret1");
        QTest::keyClick(vc->pswTextField(), Qt::Key_Return);
        QCOMPARE(qmFocusName(), QString("pswAffirmTextField"));
        QTest::keyClicks(vc->pswAffirmTextField(), "secret1");
        if (realName) {
            qmType(vc->nameTextField(), "李四");
            qmType(vc->idCodeTextField(), "110101199003078888");
        }
        QMToastRecorder toasts;
        qmTap(vc->registerBtn());
        QVERIFY(toasts.waitFor("登录成功!"));
        QCOMPARE((*server)->requestsFor("register").size(), 1);
        checkLoggedInAtRoot(name, "secret1");
        const auto sent = (*server)->requestsFor("register").last();
        QCOMPARE(sent.value("username"), name);
        QCOMPARE(sent.value("email"), name + "@example.com");
        QVERIFY(!sent.has("verify_code"));
        QCOMPARE(sent.value("realname"), realName ? QString("李四") : QString());
        QVERIFY(sent.has("idnum"));
        QCOMPARE((*server)->requestsFor("login").last().value("username"), name);
    }

    void returnKey_data()
    {
        QTest::addColumn<bool>("byPhone");
        QTest::addColumn<bool>("realName");
        QTest::newRow("phone, switch on") << true << true;
        QTest::newRow("phone, switch off") << true << false;
        QTest::newRow("user name, switch on") << false << true;
        QTest::newRow("user name, switch off") << false << false;
    }
    // Return moves down the screen's own rows; in the last of them (the password, the
    // confirmation) nothing happens and the keyboard stays. The real name leads on to the ID
    // number, where Return ends editing. Return never registers, however complete the form.
    void returnKey()
    {
        QFETCH(bool, byPhone);
        QFETCH(bool, realName);
        QVERIFY(qmSetRealNameSwitch(**server, realName));
        QMRegisterFormViewController *vc = nullptr;
        QList<QLineEdit *> rows;
        if (byPhone) {
            QMPhoneNumRegisterViewController *phone = openPhone();
            QVERIFY(phone);
            vc = phone;
            rows = {phone->phoneTextField(), phone->codeTextField(), phone->pswTextField()};
            qmType(phone->phoneTextField(), "13744445555");
            qmType(phone->codeTextField(), "1234");
            qmType(phone->pswTextField(), "secret1");
        } else {
            QMNormalRegisterViewController *name = openNormal();
            QVERIFY(name);
            vc = name;
            rows = {name->userNameTextField(), name->emailTextField(), name->pswTextField(), name->pswAffirmTextField()};
            qmType(name->userNameTextField(), "returner");
            qmType(name->emailTextField(), "r@example.com");
            qmType(name->pswTextField(), "secret1");
            qmType(name->pswAffirmTextField(), "secret1");
        }
        if (realName) {
            qmType(vc->nameTextField(), "王五");
            qmType(vc->idCodeTextField(), "110101199003079999");
        }
        QMToastRecorder toasts;
        // Every row but the last must pass the focus to the next one on Return.
        for (int i = 0; i + 1 < rows.size(); ++i) {
            rows.at(i)->setFocus();
            QTest::keyClick(rows.at(i), Qt::Key_Return);
            QCOMPARE(qmFocusName(), rows.at(i + 1)->objectName());
        }
        // Return in the last row keeps the focus where it is, and the keyboard with it.
        QTest::keyClick(rows.last(), Qt::Key_Return);
        QCOMPARE(qmFocusName(), rows.last()->objectName());
        if (realName) {
            // The real-name rows are tried separately: Return in the name moves to the ID field,
            // and Return in the ID field clears the focus.
            vc->nameTextField()->setFocus();
            QTest::keyClick(vc->nameTextField(), Qt::Key_Return);
            QCOMPARE(qmFocusName(), QString("idCodeTextField"));
            QTest::keyClick(vc->idCodeTextField(), Qt::Key_Return);
            QCOMPARE(qmFocusName(), QString());
        }
        QVERIFY(qmWaitUntilQuiet());
        // Although the form is complete, no registration request, toast or screen change may
        // follow any Return.
        QVERIFY((*server)->requestsFor("register").isEmpty());
        QVERIFY(toasts.messages().isEmpty());
        QCOMPARE(host->top(), static_cast<QMViewController *>(vc));
    }

    // A refused registration shows the server's text, sends no login and leaves the screen.
    void refusedRegistrationStays()
    {
        QPointer<QMNormalRegisterViewController> vc = openNormal();
        // This name is already taken on the test server, which answers "用户名已存在".
        qmType(vc->userNameTextField(), "player1");
        qmType(vc->emailTextField(), "p@example.com");
        qmType(vc->pswTextField(), "secret1");
        qmType(vc->pswAffirmTextField(), "secret1");
        QMToastRecorder toasts;
        qmTap(vc->registerBtn());
        QVERIFY(toasts.waitFor("用户名已存在"));
        QVERIFY(qmWaitUntilQuiet());
        QCOMPARE(host->top(), static_cast<QMViewController *>(vc.data()));
        QVERIFY((*server)->requestsFor("login").isEmpty());
        QCOMPARE(vc->userNameTextField()->text(), QString("player1"));
    }

    void failuresKeepTheScreen_data()
    {
        QTest::addColumn<QString>("failing");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("toast");
        // A dropped request and an HTML answer give the same timeout toast. A refusal or an answer
        // without a uid shows its "info" text, or "注册失败" when there is none. The two login rows
        // let the registration pass and fail the login that follows it.
        QTest::newRow("registration, no connection") << "register" << QByteArray("drop") << "连接服务器超时,请检查网络!";
        QTest::newRow("registration, html") << "register" << QByteArray("html") << "连接服务器超时,请检查网络!";
        QTest::newRow("registration, status 3") << "register" << QByteArray(R"({"status":3,"info":"稍后再试"})") << "稍后再试";
        // Accepted without naming the new user: the server's word, or a plain failure.
        QTest::newRow("registration, no uid") << "register" << QByteArray(R"({"status":1,"info":"请补全资料","content":{"username":"u"}})") << "请补全资料";
        QTest::newRow("registration, no uid nor info") << "register" << QByteArray(R"({"status":1,"content":{}})") << "注册失败";
        // Registered, but the login after it fails: the new account ends logged out.
        QTest::newRow("login after it, no connection") << "login" << QByteArray("drop") << "连接服务器超时,请检查网络!";
        QTest::newRow("login after it, refused") << "login" << QByteArray(R"({"status":0,"info":"账号被冻结"})") << "账号被冻结";
    }
    void failuresKeepTheScreen()
    {
        QFETCH(QString, failing);
        QFETCH(QByteArray, answer);
        QFETCH(QString, toast);
        QPointer<QMNormalRegisterViewController> vc = openNormal();
        // Static so that each row gets a new name and address; otherwise a later row would hit a
        // duplicate account instead of the canned failure.
        static int serial = 0;
        qmType(vc->userNameTextField(), "failing" + QString::number(++serial));
        qmType(vc->emailTextField(), "f" + QString::number(serial) + "@example.com"); // an address is one account's
        qmType(vc->pswTextField(), "secret1");
        qmType(vc->pswAffirmTextField(), "secret1");
        qmCan(**server, failing, QString(), answer); // a dropped request is sent again once
        QMToastRecorder toasts;
        qmTap(vc->registerBtn());
        QVERIFY(toasts.waitFor(toast));
        QVERIFY(qmWaitUntilQuiet());
        QVERIFY(!toasts.messages().contains("登录成功!"));
        QCOMPARE(host->top(), static_cast<QMViewController *>(vc.data()));
        // Still root, login, phone and user-name, so the failure popped nothing.
        QCOMPARE(host->depth(), 4);
        QVERIFY(!QMLoignModel::shareQMLogin()->isLogin());
        QVERIFY(!QMUserDefaults::standard()->value(kUserLoginStatus).toBool());
        QCOMPARE(vc->pswTextField()->text(), QString("secret1"));
        QVERIFY(!QMProgressHUD::isSpinnerVisible());
        // "注册" takes the next tap again.
        (*server)->clearCannedAnswers();
        // Counted after the failure so that the next tap must add exactly one more request.
        const int sent = int((*server)->requestsFor("register").size());
        qmTap(vc->registerBtn());
        QVERIFY(qmWaitUntil([&] { return (*server)->requestsFor("register").size() == sent + 1; }));
        // Its answer logs the account in: handled here, not in the next case.
        QVERIFY(qmWaitUntilQuiet());
    }

    void doubleClickRegistersOnce_data()
    {
        QTest::addColumn<bool>("byPhone");
        QTest::addColumn<bool>("answerBetween");
        QTest::newRow("by name") << false << false;
        QTest::newRow("by name, answered between the clicks") << false << true;
        QTest::newRow("by phone") << true << false;
        QTest::newRow("by phone, answered between the clicks") << true << true;
    }
    // A double click on "注册" registers once and logs in once, whether its second click comes
    // before the answer or while the screens slide back to the root; the server never answers
    // "用户名已存在" or "验证码错误" to a second registration.
    void doubleClickRegistersOnce()
    {
        QFETCH(bool, byPhone);
        QFETCH(bool, answerBetween);
        QVERIFY(qmSetRealNameSwitch(**server, false));
        // The row picks the suffix 1 or 2, e.g. "13755556662" or "quickhand2" when answered
        // between the clicks, so no row reuses another's account.
        const QString name = QString(byPhone ? "1375555666%1" : "quickhand%1").arg(answerBetween ? 2 : 1);
        QPointer<QMRegisterFormViewController> vc;
        if (byPhone) {
            QMPhoneNumRegisterViewController *phone = openPhone();
            QVERIFY(phone);
            const QString code = requestCode(phone, name);
            QVERIFY(!code.isEmpty());
            qmType(phone->codeTextField(), code);
            qmType(phone->pswTextField(), "secret1");
            vc = phone;
        } else {
            QMNormalRegisterViewController *normal = openNormal();
            QVERIFY(normal);
            qmType(normal->userNameTextField(), name);
            qmType(normal->emailTextField(), name + "@example.com");
            qmType(normal->pswTextField(), "secret1");
            qmType(normal->pswAffirmTextField(), "secret1");
            vc = normal;
        }
        QMToastRecorder toasts;
        if (answerBetween)
            QVERIFY(qmDoubleTapAnswered(vc->registerBtn(), [&] { return toasts.messages().contains("登录成功!") && host->depth() == 1; }));
        else
            qmDoubleTap(vc->registerBtn());
        QVERIFY(toasts.waitFor("登录成功!"));
        checkLoggedInAtRoot(name, "secret1");
        QVERIFY(qmWaitUntilQuiet());
        // Exactly one registration and one login, whatever the timing of the second click.
        QCOMPARE((*server)->requestsFor("register").size(), 1);
        QCOMPARE((*server)->requestsFor("login").size(), 1);
        QVERIFY(!toasts.messages().contains("用户名已存在"));
        QVERIFY(!toasts.messages().contains("验证码错误"));
    }

    // A triple click on "注册" registers and logs in once; its last clicks, which come once the
    // screens have gone back to the My tab, reach nothing there (its logout lies there).
    void tripleClickRegistersOnce()
    {
        QVERIFY(qmSetRealNameSwitch(**server, false));
        // The root here is the My screen, so the last clicks fall where its logout lies.
        host = std::make_unique<QMScreenHost>(new QMMyViewController);
        login = host->push(new QMLoginViewController, false);
        QMNormalRegisterViewController *normal = openNormal();
        QVERIFY(normal);
        qmType(normal->userNameTextField(), "triplehand");
        qmType(normal->emailTextField(), "triplehand@example.com");
        qmType(normal->pswTextField(), "secret1");
        qmType(normal->pswAffirmTextField(), "secret1");
        QMToastRecorder toasts;
        QVERIFY(qmTripleTapAnswered(normal->registerBtn(),
                                    [&] { return toasts.messages().contains("登录成功!") && host->depth() == 1; }));
        checkLoggedInAtRoot("triplehand", "secret1");
        QVERIFY(qmWaitUntilQuiet());
        QCOMPARE((*server)->requestsFor("register").size(), 1);
        QCOMPARE((*server)->requestsFor("login").size(), 1);
        QCOMPARE(host->top(), host->root);
        // No alert may be open, so the stray clicks started nothing on the My screen.
        QVERIFY(QMAlertController::visibleAlerts(host->nav->window()).isEmpty());
    }

    void codeButtonDoubleClick_data()
    {
        QTest::addColumn<bool>("answerBetween");
        QTest::newRow("both clicks before the refusal") << false;
        QTest::newRow("refused between the clicks") << true;
    }
    // A double click on the code button asks one code, also when the first is refused and the
    // button is free again before the second click; a later double click asks one code and
    // starts one countdown, which ends with the button's own look.
    void codeButtonDoubleClick()
    {
        QFETCH(bool, answerBetween);
        QPointer<QMPhoneNumRegisterViewController> vc = openPhone();
        QVERIFY(vc);
        QPushButton *code = vc->codeBtn();
        const QString ownSheet = code->styleSheet();
        qmType(vc->phoneTextField(), answerBetween ? "13733334445" : "13733334444");
        // When both clicks must come before the refusal, it is delayed 300 ms; when it must come
        // between them, it is sent at once. Each row uses its own number.
        QMCannedAnswer refused = qmCanned(R"({"status":0,"msg":"发送过于频繁"})");
        refused.delayMs = answerBetween ? 0 : 300;
        (*server)->setCannedAnswer("getcode", QString(), refused, 1);
        QMToastRecorder toasts;
        if (answerBetween)
            QVERIFY(qmDoubleTapAnswered(code, [&] { return toasts.messages().contains("发送过于频繁") && !qmIsHeld(code); }));
        else
            qmDoubleTap(code);
        QVERIFY(toasts.waitFor("发送过于频繁"));
        QVERIFY(qmWaitUntilQuiet());
        // Both timings must give one request: the second click must not ask again, even when the
        // button is free again before it.
        QCOMPARE((*server)->requestsFor("getcode").size(), 1);
        QCOMPARE(code->text(), QString("发送验证码"));
        QTRY_VERIFY(!qmIsHeld(code));
        // After the refusal, a double click must ask once more and start one countdown, which
        // makes two requests in all.
        qmDoubleTap(code);
        QVERIFY(toasts.waitFor("验证码已发送,请您注意查收!"));
        QVERIFY(qmWaitUntilQuiet());
        QCOMPARE((*server)->requestsFor("getcode").size(), 2);
        const auto countdowns = code->findChildren<QMCodeCountdown *>();
        QCOMPARE(countdowns.size(), 1);
        QCOMPARE(code->text(), QString("重新发送(59)"));
        // Stopping the timer and firing 59 times runs the countdown out at once, without waiting
        // for it in real time; the end must restore the button's text and its own style sheet.
        countdowns.first()->timer()->stop();
        for (int i = 0; i < 59; ++i)
            countdowns.first()->fire();
        QCOMPARE(code->text(), QString("发送验证码"));
        QCOMPARE(code->styleSheet(), ownSheet);
    }

    void phoneChecks_data()
    {
        QTest::addColumn<bool>("untick");
        QTest::addColumn<bool>("codeButton");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("focus");
        QTest::addColumn<QString>("toast");
        // The unticked box is checked before the fields, so it toasts even with everything empty.
        // A code of "<null>" counts as empty and only moves the focus to the code field. A
        // five-character password both focuses the password field and toasts.
        QTest::newRow("box unticked, all empty") << true << false << "" << "" << "" << "" << "请阅读并同意协议!";
        QTest::newRow("register, empty phone") << false << false << "" << "1" << "123456" << "" << "请输入正确的手机号!";
        QTest::newRow("code, empty phone") << false << true << "" << "" << "" << "phoneTextField" << "";
        QTest::newRow("code, nine digits") << false << true << "138001380" << "" << "" << "" << "请输入正确的手机号!";
        QTest::newRow("register, 147 is a prefix, 144 is not") << false << false << "14412345678" << "1" << "123456" << "" << "请输入正确的手机号!";
        QTest::newRow("empty code") << false << false << "13911112222" << "" << "123456" << "codeTextField" << "";
        QTest::newRow("<null> code counts as empty") << false << false << "13911112222" << "<null>" << "123456" << "codeTextField" << "";
        QTest::newRow("five-character password") << false << false << "13911112222" << "1" << "12345" << "pswTextField" << "密码不得少于6位!";
    }
    void phoneChecks()
    {
        QFETCH(bool, untick);
        QFETCH(bool, codeButton);
        QFETCH(QString, phone);
        QFETCH(QString, code);
        QFETCH(QString, password);
        QFETCH(QString, focus);
        QFETCH(QString, toast);
        QMPhoneNumRegisterViewController *vc = openPhone();
        QVERIFY(vc);
        if (untick)
            qmTap(vc->selectBtn());
        qmType(vc->phoneTextField(), phone);
        qmType(vc->codeTextField(), code);
        qmType(vc->pswTextField(), password);
        QMToastRecorder toasts;
        qmTap(codeButton ? vc->codeBtn() : vc->registerBtn());
        QVERIFY(qmWaitUntilQuiet());
        QCOMPARE(toasts.messages(), toast.isEmpty() ? QStringList() : QStringList{toast});
        // Focus is checked only where a row names it; an empty value means it is not checked here.
        if (!focus.isEmpty())
            QCOMPARE(qmFocusName(), focus);
        QVERIFY((*server)->requestsFor("getcode").isEmpty());
        QVERIFY((*server)->requestsFor("register").isEmpty());
        // The button never entered the countdown, since no code was requested.
        QCOMPARE(vc->codeBtn()->text(), QString("发送验证码"));
    }

    void nameChecks_data()
    {
        QTest::addColumn<bool>("untick");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("affirm");
        QTest::addColumn<QString>("focus");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<bool>("sent");
        // A dot must come after the at sign and none before it. The underscore-and-hyphen address
        // passes, since its row fails only on the length. A name of spaces gets past the screen
        // and is refused by the server.
        QTest::newRow("box unticked") << true << "" << "" << "" << "" << "" << "请阅读并同意协议!" << false;
        QTest::newRow("empty name") << false << "" << "a@b.cn" << "123456" << "123456" << "userNameTextField" << "" << false;
        QTest::newRow("<null> name") << false << "<null>" << "a@b.cn" << "123456" << "123456" << "userNameTextField" << "" << false;
        QTest::newRow("no dot after the at sign") << false << "nm" << "a@bcn" << "123456" << "123456" << "" << "您输入的邮箱格式有误!" << false;
        QTest::newRow("dot before the at sign") << false << "nm" << "a.b@c.cn" << "123456" << "123456" << "" << "您输入的邮箱格式有误!" << false;
        QTest::newRow("short confirmation") << false << "nm" << "a_b-1@c-d.e_f.cn" << "123456" << "12345" << "" << "密码不得少于6位!" << false;
        QTest::newRow("different passwords") << false << "nm" << "a@b.cn" << "123456" << "123457" << "" << "两次输入的密码不一致!" << false;
        // Blanks are a name to the screen; the server judges it.
        QTest::newRow("name of spaces is sent") << false << "   " << "a@b.cn" << "123456" << "123456" << "" << "用户名或密码不符合要求" << true;
    }
    void nameChecks()
    {
        QFETCH(bool, untick);
        QFETCH(QString, name);
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(QString, affirm);
        QFETCH(QString, focus);
        QFETCH(QString, toast);
        QFETCH(bool, sent);
        QMNormalRegisterViewController *vc = openNormal();
        QVERIFY(vc);
        if (untick)
            qmTap(vc->selectBtn());
        qmType(vc->userNameTextField(), name);
        qmType(vc->emailTextField(), email);
        qmType(vc->pswTextField(), password);
        qmType(vc->pswAffirmTextField(), affirm);
        QMToastRecorder toasts;
        qmTap(vc->registerBtn());
        // Only a row that reaches the server has a toast to wait for; client checks toast at once.
        if (sent)
            QVERIFY(toasts.waitFor(toast));
        QVERIFY(qmWaitUntilQuiet());
        QCOMPARE(toasts.messages(), toast.isEmpty() ? QStringList() : QStringList{toast});
        // Compared even when empty, and then it means that no widget may have the focus.
        QCOMPARE(qmFocusName(), focus);
        QCOMPARE((*server)->requestsFor("register").size(), sent ? 1 : 0);
        QVERIFY((*server)->requestsFor("login").isEmpty());
    }

    void passwordFieldsHideText()
    {
        QMNormalRegisterViewController *normal = openNormal();
        QVERIFY(normal);
        QCOMPARE(normal->pswTextField()->echoMode(), QLineEdit::Password);
        QCOMPARE(normal->pswAffirmTextField()->echoMode(), QLineEdit::Password);
        // Popping the user-name screen shows the phone screen that was left under it.
        host->nav->popViewControllerAnimated(false);
        auto *phone = qobject_cast<QMPhoneNumRegisterViewController *>(host->top());
        QVERIFY(phone);
        QCOMPARE(phone->pswTextField()->echoMode(), QLineEdit::Password);
        QCOMPARE(phone->phoneTextField()->echoMode(), QLineEdit::Normal);
    }

    void checkBoxToggles()
    {
        QMPhoneNumRegisterViewController *vc = openPhone();
        // A new phone screen starts ticked, and its image name follows each tap.
        QVERIFY(vc->isSelected());
        QCOMPARE(vc->selectBtnImageName(), QString("check_open"));
        qmTap(vc->selectBtn());
        QVERIFY(!vc->isSelected());
        QCOMPARE(vc->selectBtnImageName(), QString("check_close"));
        qmTap(vc->selectBtn());
        QVERIFY(vc->isSelected());
        QCOMPARE(vc->selectBtnImageName(), QString("check_open"));
        // A fresh screen starts ticked.
        qmTap(vc->selectBtn());
        qmTap(vc->normalRegisterBtn());
        auto *normal = host->waitForTop<QMNormalRegisterViewController>();
        QVERIFY(normal && normal->isSelected());
    }

    void navigationButtons()
    {
        // The agreement opens the text page "agreement".
        QMPhoneNumRegisterViewController *phone = openPhone();
        qmTap(phone->accountProtocolBtn());
        auto *page = host->waitForTop<QMAboutCompanyViewController>();
        QVERIFY(page);
        QCOMPARE(page->title(), QString("用户协议"));
        QCOMPARE(page->OP(), QString("agreement"));
        host->nav->popViewControllerAnimated(false);

        // "手机注册" goes back to the phone screen as it was left; "普通注册" makes a fresh one.
        qmType(phone->phoneTextField(), "13911112222");
        qmTap(phone->normalRegisterBtn());
        QPointer<QMNormalRegisterViewController> normal = host->waitForTop<QMNormalRegisterViewController>();
        qmType(normal->userNameTextField(), "typed");
        qmTap(normal->phoneRegisterBtn());
        // The same phone screen object comes back with its typed number, while the user-name
        // screen it left is destroyed.
        QCOMPARE(host->waitForTop<QMPhoneNumRegisterViewController>(), phone);
        QCOMPARE(phone->phoneTextField()->text(), QString("13911112222"));
        QTRY_VERIFY(normal.isNull());
        qmTap(phone->normalRegisterBtn());
        normal = host->waitForTop<QMNormalRegisterViewController>();
        QCOMPARE(normal->userNameTextField()->text(), QString());

        // "立即登录" on the user-name screen goes straight to the login screen.
        qmTap(normal->loginBtn());
        QCOMPARE(host->waitForTop<QMLoginViewController>(), login.data());
        QCOMPARE(host->depth(), 2);

        // ... and on the phone screen one step back, to it.
        qmTap(login->registerButton());
        phone = host->waitForTop<QMPhoneNumRegisterViewController>();
        qmTap(phone->loginBtn());
        QCOMPARE(host->waitForTop<QMLoginViewController>(), login.data());
    }
};

QM_TEST(RegisterScreensTest)
#include "tst_register.moc"
