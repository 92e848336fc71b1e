// A client that spends and is then ended by its test, as a user's session ends one:
// `qm-money-run SETTINGS ENDPOINT NAME PASSWORD AMOUNT`. It takes the signals as the client does,
// logs NAME in at ENDPOINT, opens the earnings withdrawal form, types AMOUNT and taps 确认提现,
// says "tapped" on the standard error stream, and runs until it is ended. A clean quit says
// "quit" and returns 0 from main.
#include "AppDelegate/AppDelegate.h"
#include "Class/My/APIManager/QMUserAPIManager.h"
#include "Class/My/C/Earnings/QMChannelEarningsWithdrawViewController.h"
#include "Class/My/Support/QMBehaviorFormSupport.h"
#include "Config/FoundationClass/Navigation/QMRootNavigationController.h"
#include "Config/FoundationClass/ProgressHUD/QMProgressHUD.h"
#include "Config/FoundationClass/Base/QMRootViewController.h"
#include "Config/QMConst.h"
#include "Platform/QMCleanExit.h"
#include "Platform/QMQuitOnSignal.h"
#include "Platform/QMUserDefaults.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>
#include <csignal>
#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc != 6)
        return 2;
    // As the client's main does.
    QMSetEndAtOnceOnExit(true);
    const auto disarm = qScopeGuard([] { QMSetEndAtOnceOnExit(false); });
    if (!QMQuitOnSignal::install({SIGTERM, SIGHUP, SIGINT}))
        return 2;
    QMUserDefaults::setFilePath(QString::fromLocal8Bit(argv[1]));
    QMSetDomainName(QString::fromLocal8Bit(argv[2]));
    const QString name = QString::fromLocal8Bit(argv[3]);
    const QString password = QString::fromLocal8Bit(argv[4]);
    const QString amount = QString::fromLocal8Bit(argv[5]);

    AppDelegate delegate; // hands the layers the session's token
    QMBehaviorForm::watchOpenOutcomes();
    auto *nav = new QMRootNavigationController(new QMRootViewController);
    nav->resize(kQMDefaultWindowWidth, kQMDefaultWindowHeight);
    QMProgressHUD::setHostWindow(nav);
    nav->show();
    QMUserAPIManager::fetchUserLoginWithAutoLogin(
        QMCaller(), false, name, password,
        [nav, amount] {
            auto *form = new QMChannelEarningsWithdrawViewController;
            nav->pushViewController(form, false);
            QTimer::singleShot(200, form, [form, amount] {
                form->moneyTextField()->setText(amount);
                form->withdrawButton()->click();
                std::fputs("tapped\n", stderr);
                std::fflush(stderr);
            });
        },
        [](const QMError &) { std::exit(3); });
    const int code = app.exec();
    delete nav;
    std::fputs("quit\n", stderr);
    return code;
}
