#include "AppDelegate.h"

#include "QMConst.h"
#include "QMProgressHUD.h"

#include "QMRootTabBarController.h"
#include "QMScreen.h"

#include <QWidget>

AppDelegate::AppDelegate(QObject *parent) : QObject(parent) {}

AppDelegate::~AppDelegate()
{
    delete m_window;
}

bool AppDelegate::didFinishLaunching(const QStringList &arguments)
{
    Q_UNUSED(arguments)
    auto *root = new QMRootTabBarController;
    m_window = root;
    m_window->setWindowTitle(kQMMainTitle_APP);
    QMScreen::setMainWindowSize(kQMDefaultWindowWidth, kQMDefaultWindowHeight);
    m_window->resize(kQMDefaultWindowWidth, kQMDefaultWindowHeight);
    QMProgressHUD::setHostWindow(m_window);
    root->loadViewIfNeeded();
    m_window->show();
    return true;
}
