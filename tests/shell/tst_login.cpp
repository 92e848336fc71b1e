/*
 * Drives the login screen against the test server that QMServerTest supplies: each test types into
 * the name and password fields, taps, double or triple taps the buttons, and then checks where the
 * focus went, which toasts a QMToastRecorder caught, which requests the server recorded, whether
 * QMLoignModel's shared session is logged in and how deep the navigation stack is. setUpCase
 * builds a QMScreenHost, waits for its window to be exposed and pushes one QMLoginViewController
 * onto it. tearDownCase drops the host. The tests share the host and the login pointer, and the
 * double and triple click tests rebuild the stack themselves before they start.
 */
#include "QMScreenTestSupport.h"

#include "Platform/QMAlertController.h"
#include "Config/QMConst.h"
#include "Platform/QMImageLoader.h"
#include "Platform/QMKeyboardManager.h"
#include "Class/My/C/Account/QMLoginViewController.h"
#include "Class/My/M/QMLoignModel.h"
#include "Class/My/C/Mine/QMMyViewController.h"
#include "Config/FoundationClass/ProgressHUD/QMProgressHUD.h"
#include "Config/FoundationClass/Navigation/QMRootNavigationController.h"
#include "Config/FoundationClass/Base/QMRootViewController.h"
#include "Platform/QMUserDefaults.h"

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>

class LoginScreenTest : public QMServerTest
{
    Q_OBJECT
    std::unique_ptr<QMScreenHost> host;
    // A QPointer turns null once the controller is destroyed, so login.isNull() is how the tests
    // see that the screen was popped and deleted.
    QPointer<QMLoginViewController> login;

    void setUpCase() override
    {
        host = std::make_unique<QMScreenHost>();
        // Taps and focus checks need a shown window, so the push waits until the navigation window
        // is exposed.
        QVERIFY(QTest::qWaitForWindowExposed(host->nav));
        // With the host's root underneath, the stack starts two deep, which is the size the
        // refusal tests expect to remain.
        login = host->push(new QMLoginViewController, false);
    }
    void tearDownCase() override { host.reset(); }

private slots:
    void looks()
    {
        // The title, the hidden password, the 74 top constraint and the name field's icon action
        // are all fixed at construction, so no input is needed.
        QCOMPARE(login->title(), QString("登录"));
        QCOMPARE(login->pswTextField()->echoMode(), QLineEdit::Password);
        QCOMPARE(login->topCons(), 74);
        QVERIFY(!login->nameTextField()->actions().isEmpty()); // the left icon
    }

    // A field shows its clear button while it is being edited, and only then.
    void clearButtonWhileEditing()
    {
        QLineEdit *name = login->nameTextField();
        QLineEdit *psw = login->pswTextField();
        // Any focus left over from an earlier test is dropped first, so that only the tap below
        // can put the clear button on a field.
        if (QApplication::focusWidget())
            QApplication::focusWidget()->clearFocus();
        QTest::keyClicks(name, "player1");
        name->clearFocus();
        QVERIFY(!name->isClearButtonEnabled());
        QVERIFY(!psw->isClearButtonEnabled());
        qmTap(name);
        QTRY_VERIFY(name->hasFocus());
        QVERIFY(name->isClearButtonEnabled());
        QVERIFY(!psw->isClearButtonEnabled());
        // Return on the name moves the focus to the password, and the clear button follows the
        // focus to that field.
        QTest::keyClick(name, Qt::Key_Return);
        QTRY_VERIFY(psw->hasFocus());
        QVERIFY(!name->isClearButtonEnabled());
        QVERIFY(psw->isClearButtonEnabled());
    }

    void checksBeforeSending_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("focus");
        QTest::addColumn<QString>("toast");
        // The focus column holds the objectName of the widget that should hold the focus after the
        // refused tap; an empty toast means that no toast may appear.
        QTest::newRow("empty name") << "" << "abc" << "nameTextField" << "";
        QTest::newRow("null text counts as empty") << "<null>" << "123456" << "nameTextField" << "";
        QTest::newRow("short password") << "player1" << "12345" << "pswTextField" << "密码不得少于6位!";
    }
    void checksBeforeSending()
    {
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(QString, focus);
        QFETCH(QString, toast);
        QMToastRecorder toasts;
        QTest::keyClicks(login->nameTextField(), name);
        QTest::keyClicks(login->pswTextField(), password);
        // Each row breaks one rule, so the tap must fail its local check: the focus goes to the
        // offending field and no login request reaches the server.
        qmTap(login->loginButton());
        QVERIFY(qmWaitUntilQuiet());
        // With no focus widget the comparison uses an empty string, which matches no row.
        QCOMPARE(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(), focus);
        QCOMPARE(toasts.messages(), toast.isEmpty() ? QStringList() : QStringList{toast});
        QVERIFY((*server)->requestsFor("login").isEmpty());
    }

    // Return moves from the name to the password and from the password back to the name; it
    // starts no login, however complete the form.
    void returnKeyMovesFocus()
    {
        login->nameTextField()->setFocus();
        QTest::keyClick(login->nameTextField(), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), login->pswTextField());
        QTest::keyClicks(login->pswTextField(), "123456");
        QTest::keyClick(login->pswTextField(), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), login->nameTextField());

        // The form is complete from here on, yet Return must still only move the focus, with no
        // toast, no request and no change of screen.
        QMToastRecorder toasts;
        QTest::keyClicks(login->nameTextField(), "player1");
        QTest::keyClick(login->nameTextField(), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), login->pswTextField());
        QTest::keyClick(login->pswTextField(), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), login->nameTextField());
        QVERIFY(qmWaitUntilQuiet());
        QVERIFY((*server)->requestsFor("login").isEmpty());
        QVERIFY(toasts.messages().isEmpty());
        QVERIFY(!QMLoignModel::shareQMLogin()->isLogin());
        QCOMPARE(host->nav->topViewController(), static_cast<QMViewController *>(login.data()));
        QCOMPARE(login->nameTextField()->text(), QString("player1"));
        QCOMPARE(login->pswTextField()->text(), QString("123456"));
    }

    // The button the keyboard moves to shows a frame round it.
    void focusedButtonShowsAFrame()
    {
        QPushButton *button = login->loginButton();
        login->pswTextField()->setFocus();
        QTRY_VERIFY(login->pswTextField()->hasFocus());
        // Both grabs are taken after the focus has settled (QTRY_VERIFY), so the only difference
        // between them should be the focus frame.
        const QImage before = button->grab().toImage();
        QTest::keyClick(login->pswTextField(), Qt::Key_Tab);
        QTRY_VERIFY(button->hasFocus());
        const QImage after = button->grab().toImage();
        // The middle of the top edge, on the button's own blue until it has the focus.
        const QColor was = before.pixelColor(before.width() / 2, 1);
        const QColor is = after.pixelColor(after.width() / 2, 1);
        // The sum of the three channel differences must pass 150; a change from (0,122,255) to
        // (255,255,255), for instance, gives 255+133+0=388.
        const int change = qAbs(was.red() - is.red()) + qAbs(was.green() - is.green()) + qAbs(was.blue() - is.blue());
        QVERIFY2(change > 150, qPrintable(QString("%1 -> %2").arg(was.name(), is.name())));
    }

    // "登录成功!" shows first, then the screen pops.
    void successPopsBack()
    {
        QMToastRecorder toasts;
        int depthAtToast = 0;
        QMetaObject::Connection c = connect(QMProgressHUD::shareQMProgressHUD(), &QMProgressHUD::messageShown, this,
                                            [&] { depthAtToast = int(host->nav->viewControllers().size()); });
        QTest::keyClicks(login->nameTextField(), "player1");
        QTest::keyClicks(login->pswTextField(), "123456");
        qmTap(login->loginButton());
        QVERIFY(toasts.waitFor("登录成功!"));
        // The lambda holds references to locals, so it is disconnected before the function returns
        // and they go away.
        disconnect(c);
        QCOMPARE(depthAtToast, 2);
        QTRY_VERIFY(login.isNull());
        QCOMPARE(host->nav->viewControllers().size(), 1);
        QVERIFY(QMLoignModel::shareQMLogin()->isLogin());
        QVERIFY(QMUserDefaults::standard()->value(kUserLoginStatus).toBool());
        // The recorded form of the first login request carries the name that was typed.
        const auto sent = (*server)->requestsFor("login").first();
        QCOMPARE(sent.value("username"), QString("player1"));
        // The avatar is an absolute link that loads as it stands.
        const QString logo = QMLoignModel::shareQMLogin()->logo();
        QVERIFY2(logo.startsWith((*server)->rootURL() + "/"), qPrintable(logo));
        QLabel avatar;
        // imageLoaded carries the URL as its first argument and a success flag as its second; the
        // wait passes only for a successful load of this exact logo.
        QSignalSpy loaded(QMImageLoader::shared(), &QMImageLoader::imageLoaded);
        QMImageLoader::shared()->setImageWithURL(&avatar, logo);
        QTRY_VERIFY(std::any_of(loaded.begin(), loaded.end(), [&](const QList<QVariant> &a) {
            return a.at(0).toString() == logo && a.at(1).toBool();
        }));
    }

    // The server's reason is the toast: a wrong password, or the wait after too many of them.
    void refusalKeepsTheTexts_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("wrongBefore");
        QTest::addColumn<QString>("toast");
        QTest::newRow("wrong password") << "wrongpass" << 0 << "用户名或密码错误";
        // kFreeLoginTries failures noted beforehand put the account into its wait, so even the
        // right password is refused with the wait message.
        QTest::newRow("right one while the account waits") << "123456" << QMSampleServer::kFreeLoginTries
                                                           << "密码错误次数过多,请1分钟后再试";
    }
    void refusalKeepsTheTexts()
    {
        QFETCH(QString, password);
        QFETCH(int, wrongBefore);
        QFETCH(QString, toast);
        QMSampleAccount *account = (*server)->accountByName("player1");
        // The guard notes a successful login on every way out of the test, including a failed
        // check's early return.
        const auto waitOver = qScopeGuard([&] { (*server)->noteLogin(*account, true); });
        // Typed at an address the account has not logged in from: the owner's own never waits.
        account->knownCallers.clear();
        // Zero rounds for the wrong-password row; for the other row, the failures the server
        // allows before the wait.
        for (int i = 0; i < wrongBefore; ++i)
            (*server)->noteLogin(*account, false);
        QMToastRecorder toasts;
        QTest::keyClicks(login->nameTextField(), "player1");
        QTest::keyClicks(login->pswTextField(), password);
        qmTap(login->loginButton());
        QVERIFY(toasts.waitFor(toast));
        QVERIFY(qmWaitUntilQuiet());
        // A refusal leaves the screen on the stack with both typed texts in place, so the user can
        // correct them and retry.
        QVERIFY(!login.isNull());
        QVERIFY(!QMLoignModel::shareQMLogin()->isLogin());
        QCOMPARE(login->nameTextField()->text(), QString("player1"));
        QCOMPARE(login->pswTextField()->text(), password);
        QCOMPARE(host->nav->viewControllers().size(), 2);
    }

    // The login screen closed before the answer: the session is filled and "登录成功!" shows, but
    // nothing is popped, so the screen that was under it stays.
    void answerAfterTheScreenClosed()
    {
        QMCannedAnswer late = qmCanned(R"({"status":1,"content":{"uid":"1000","username":"player1","token":"late-token"}})");
        // The 600 ms delay leaves room to pop the screen after the request is sent and before the
        // answer arrives.
        late.delayMs = 600;
        (*server)->setCannedAnswer("login", "", late, 1);
        QMToastRecorder toasts;
        QTest::keyClicks(login->nameTextField(), "player1");
        QTest::keyClicks(login->pswTextField(), "123456");
        qmTap(login->loginButton());
        // The pop waits until the server has recorded the request, so the screen is closed while
        // the answer is on its way.
        QVERIFY(qmWaitUntil([&] { return !(*server)->requestsFor("login").isEmpty(); }));
        host->nav->popViewControllerAnimated(false);
        QTRY_VERIFY(login.isNull());
        QVERIFY(toasts.waitFor("登录成功!"));
        QVERIFY(QMLoignModel::shareQMLogin()->isLogin());
        QCOMPARE(QMLoignModel::shareQMLogin()->token(), QString("late-token"));
        QVERIFY(qmWaitUntilQuiet());
        QCOMPARE(host->nav->viewControllers().size(), 1);
        // The late answer must pop nothing further: the root stays on top and only one toast
        // shows.
        QCOMPARE(host->nav->topViewController(), static_cast<QMViewController *>(host->root));
        QCOMPARE(toasts.messages(), QStringList{"登录成功!"});
    }

    // An accepted answer that names no user logs nobody in, and says so.
    void acceptedWithoutUserSaysSo_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("toast");
        // Status 1 is an accepted answer, yet no row carries a uid, so none names a user; a given
        // info string becomes the toast, otherwise "登录失败" does.
        QTest::newRow("with info") << QByteArray(R"({"status":1,"info":"账号异常","content":{"username":"p"}})") << "账号异常";
        QTest::newRow("without info") << QByteArray(R"({"status":1,"content":{}})") << "登录失败";
        QTest::newRow("no content") << QByteArray(R"({"status":1})") << "登录失败";
    }
    void acceptedWithoutUserSaysSo()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QString, toast);
        qmCan(**server, "login", QString(), answer);
        QMToastRecorder toasts;
        QTest::keyClicks(login->nameTextField(), "player1");
        QTest::keyClicks(login->pswTextField(), "123456");
        qmTap(login->loginButton());
        QVERIFY(toasts.waitFor(toast));
        QVERIFY(!QMLoignModel::shareQMLogin()->isLogin());
        QVERIFY(!login.isNull());
        QCOMPARE(host->nav->viewControllers().size(), 2);
    }

    void tapOutsideEndsEditing()
    {
        // Both settings are on the shared manager, so they are set here and enable is turned off
        // again at the end.
        QMKeyboardManager::sharedManager()->setShouldResignOnTouchOutside(true);
        QMKeyboardManager::sharedManager()->setEnable(true);
        login->nameTextField()->setFocus();
        QCOMPARE(QApplication::focusWidget(), login->nameTextField());
        // A tap on another field moves the focus; a tap on the screen's background ends editing.
        qmTap(login->pswTextField());
        QCOMPARE(QApplication::focusWidget(), login->pswTextField());
        // The point 5 pixels in from the bottom-left corner lies on the screen's background, away
        // from both fields and the buttons.
        qmTap(login, QPoint(5, login->height() - 5));
        QVERIFY(!login->pswTextField()->hasFocus());
        QMKeyboardManager::sharedManager()->setEnable(false);
    }

    void registrationAndRecoveryArePushed()
    {
        qmTap(login->registerButton());
        QCOMPARE(host->nav->topViewController()->title(), QString("手机注册"));
        // The registration screen is popped before the second tap, so that tap lands on the login
        // screen again.
        host->nav->popViewControllerAnimated(false);
        qmTap(login->forgetPswButton());
        QCOMPARE(host->nav->topViewController()->title(), QString("找回密码"));
    }

    void doubleClickLogsInOnce_data()
    {
        QTest::addColumn<bool>("answerBetween");
        QTest::newRow("both clicks before the answer") << false;
        QTest::newRow("answered between the clicks") << true;
    }
    // A double click on "登录" logs in once and closes the login screen only, whether its second
    // click comes before the answer or while the screen slides away; a double click in a field
    // still selects a word.
    void doubleClickLogsInOnce()
    {
        QFETCH(bool, answerBetween);
        // A screen under the login, which a second pop would close too.
        host->nav->popViewControllerAnimated(false);
        QTRY_VERIFY(login.isNull());
        QMViewController *under = host->push(new QMRootViewController, false);
        login = host->push(new QMLoginViewController, false);
        QTest::keyClicks(login->nameTextField(), "player1");
        QTest::keyClicks(login->pswTextField(), "123456");
        // The double click in the field must still select the typed word and not trigger a login.
        qmDoubleTap(login->nameTextField());
        QCOMPARE(login->nameTextField()->selectedText(), QString("player1"));
        QMToastRecorder toasts;
        if (answerBetween)
            QVERIFY(qmDoubleTapAnswered(login->loginButton(), [&] { return toasts.messages().contains("登录成功!") && host->depth() == 2; }));
        else
            qmDoubleTap(login->loginButton());
        QVERIFY(toasts.waitFor("登录成功!"));
        QTRY_VERIFY(login.isNull());
        QVERIFY(qmWaitUntilQuiet());
        // Exactly one request reached the server, whatever the timing of the second click.
        QCOMPARE((*server)->requestsFor("login").size(), 1);
        QCOMPARE(host->top(), under);
        QCOMPARE(host->depth(), 2);
        QCOMPARE(toasts.messages().count("登录成功!"), 1);
    }

    // A triple click on "登录" logs in once; its last clicks, which come once the login screen has
    // gone and the My tab's rows lie under the pointer, reach nothing: no sign-in.
    void tripleClickLogsInOnce()
    {
        // A new host rooted at the My tab replaces the old one, so after the pop its rows lie
        // under the pointer when the last clicks arrive.
        host = std::make_unique<QMScreenHost>(new QMMyViewController);
        login = host->push(new QMLoginViewController, false);
        QTest::keyClicks(login->nameTextField(), "player1");
        QTest::keyClicks(login->pswTextField(), "123456");
        QMToastRecorder toasts;
        QVERIFY(qmTripleTapAnswered(login->loginButton(),
                                    [&] { return toasts.messages().contains("登录成功!") && host->depth() == 1; }));
        QTRY_VERIFY(login.isNull());
        QVERIFY(qmWaitUntilQuiet());
        QCOMPARE((*server)->requestsFor("login").size(), 1);
        // The stray clicks must not trigger any "common" request with "qiandao", nor leave an
        // alert on the window.
        QVERIFY((*server)->requestsFor("common", "qiandao").isEmpty());
        QCOMPARE(host->top(), host->root);
        QVERIFY(QMAlertController::visibleAlerts(host->nav->window()).isEmpty());
    }
};

QM_TEST(LoginScreenTest)
#include "tst_login.moc"
