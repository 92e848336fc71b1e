#include "QMScreenTestSupport.h"

#include "QMConst.h"
#include "QMKeyboardManager.h"
#include "QMLoginViewController.h"
#include "QMLoignModel.h"
#include "QMRootNavigationController.h"
#include "QMUserDefaults.h"

#include <QLineEdit>
#include <QPushButton>

class LoginScreenTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<QMTestServer> server;
    std::unique_ptr<QMScreenHost> host;
    QPointer<QMLoginViewController> login;

private slots:
    void initTestCase() { server = std::make_unique<QMTestServer>(); }
    void init()
    {
        qmResetClientState();
        (*server)->clearRequests();
        host = std::make_unique<QMScreenHost>();
        QVERIFY(QTest::qWaitForWindowExposed(host->nav));
        login = host->push(new QMLoginViewController, false);
    }
    void cleanup() { host.reset(); }

    void looks()
    {
        QCOMPARE(login->title(), QString("登录"));
        QCOMPARE(login->pswTextField()->echoMode(), QLineEdit::Password);
        QCOMPARE(login->topCons(), 74);
        QVERIFY(!login->nameTextField()->actions().isEmpty()); // the left icon
    }

    void checksBeforeSending_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("focus");
        QTest::addColumn<QString>("toast");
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
        QTest::mouseClick(login->loginButton(), Qt::LeftButton);
        qmSettle(100);
        QCOMPARE(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(), focus);
        QCOMPARE(toasts.messages(), toast.isEmpty() ? QStringList() : QStringList{toast});
        QVERIFY((*server)->requestsFor("login").isEmpty());
    }

    void returnKeyMovesFocus()
    {
        login->nameTextField()->setFocus();
        QTest::keyClick(login->nameTextField(), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), login->pswTextField());
        QTest::keyClicks(login->pswTextField(), "123456");
        QTest::keyClick(login->pswTextField(), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), login->nameTextField());
        qmSettle(50);
        QVERIFY((*server)->requestsFor("login").isEmpty());
    }

    void successPopsBack()
    {
        QMToastRecorder toasts;
        QTest::keyClicks(login->nameTextField(), "player1");
        QTest::keyClicks(login->pswTextField(), "123456");
        QTest::mouseClick(login->loginButton(), Qt::LeftButton);
        QVERIFY(toasts.waitFor("登录成功!"));
        QTRY_VERIFY(login.isNull());
        QCOMPARE(host->nav->viewControllers().size(), 1);
        QVERIFY(QMLoignModel::shareQMLogin()->isLogin());
        QVERIFY(QMUserDefaults::standard()->value(kUserLoginStatus).toBool());
        const auto sent = (*server)->requestsFor("login").first();
        QCOMPARE(sent.value("username"), QString("player1"));
    }

    void refusalKeepsTheTexts()
    {
        QMToastRecorder toasts;
        QTest::keyClicks(login->nameTextField(), "player1");
        QTest::keyClicks(login->pswTextField(), "wrongpass");
        QTest::mouseClick(login->loginButton(), Qt::LeftButton);
        QVERIFY(toasts.waitFor("用户名或密码错误"));
        qmSettle(100);
        QVERIFY(!login.isNull());
        QCOMPARE(login->nameTextField()->text(), QString("player1"));
        QCOMPARE(login->pswTextField()->text(), QString("wrongpass"));
        QCOMPARE(host->nav->viewControllers().size(), 2);
    }

    void tapOutsideEndsEditing()
    {
        QMKeyboardManager::sharedManager()->setShouldResignOnTouchOutside(true);
        QMKeyboardManager::sharedManager()->setEnable(true);
        login->nameTextField()->setFocus();
        QCOMPARE(QApplication::focusWidget(), login->nameTextField());
        // A tap on another field moves the focus; a tap on the screen's background ends editing.
        QTest::mouseClick(login->pswTextField(), Qt::LeftButton);
        QCOMPARE(QApplication::focusWidget(), login->pswTextField());
        QTest::mouseClick(login, Qt::LeftButton, {}, QPoint(5, login->height() - 5));
        QVERIFY(!login->pswTextField()->hasFocus());
        QMKeyboardManager::sharedManager()->setEnable(false);
    }

    void registrationAndRecoveryArePushed()
    {
        QTest::mouseClick(login->registerButton(), Qt::LeftButton);
        QCOMPARE(host->nav->topViewController()->title(), QString("手机注册"));
        host->nav->popViewControllerAnimated(false);
        QTest::mouseClick(login->forgetPswButton(), Qt::LeftButton);
        QCOMPARE(host->nav->topViewController()->title(), QString("找回密码"));
    }
};

QM_TEST(LoginScreenTest)
#include "tst_login.moc"
