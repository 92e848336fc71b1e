#include "QMTestSupport.h"

#include "AppDelegate.h"
#include "QMConst.h"
#include "QMRootNavigationController.h"
#include "QMRootTabBarController.h"
#include "QMRootViewController.h"

class ShellTest : public QObject
{
    Q_OBJECT
private slots:
    void screenshot()
    {
        QMTestServer server;
        AppDelegate d;
        QVERIFY(d.didFinishLaunching({}));
        QTest::qWait(300);
        qmSaveScreenshot(d.window(), "shell");
    }
};
QM_TEST(ShellTest)
#include "tst_shell.moc"
