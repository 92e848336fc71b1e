#include "AppDelegate.h"

#include "QMConst.h"
#include "QMProgressHUD.h"

#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

AppDelegate::AppDelegate(QObject *parent) : QObject(parent) {}

AppDelegate::~AppDelegate()
{
    delete m_window;
}

bool AppDelegate::didFinishLaunching(const QStringList &arguments)
{
    Q_UNUSED(arguments)
    m_window = new QWidget;
    m_window->setWindowTitle(kQMMainTitle_APP);
    m_window->resize(kQMDefaultWindowWidth, kQMDefaultWindowHeight);
    auto *layout = new QVBoxLayout(m_window);
    layout->addWidget(new QLabel(kQMMainTitle_APP, m_window), 0, Qt::AlignCenter);
    QMProgressHUD::setHostWindow(m_window);
    m_window->show();
    return true;
}
