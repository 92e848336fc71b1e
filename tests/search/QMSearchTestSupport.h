#pragma once

#include "QMTestSupport.h"

#include "QMAlertController.h"
#include "QMConst.h"
#include "QMLoignModel.h"
#include "QMProgressHUD.h"
#include "QMRefreshHeader.h"
#include "QMRootNavigationController.h"
#include "QMScreen.h"
#include "QMSearchAPIManager.h"
#include "QMSearchHelper.h"
#include "QMSearchHistory.h"
#include "QMSearchTableViewController.h"
#include "QMSearchViewController.h"
#include "QMSegmentPager.h"
#include "QMSegmentedControl.h"
#include "QMTableView.h"
#include "QMUserAPIManager.h"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>

// What the search tests share: a shown navigation stack of the phone's size, logging in through
// the account call, and a clean history file.

inline QMRootNavigationController *qmSearchNavigation(int height = kQMDefaultWindowHeight)
{
    QMScreen::setMainWindowSize(kQMDefaultWindowWidth, height);
    auto *root = new QMViewController;
    root->setTitle(QStringLiteral("首页"));
    auto *nav = new QMRootNavigationController(root);
    nav->resize(kQMDefaultWindowWidth, height);
    QMProgressHUD::setHostWindow(nav);
    nav->loadViewIfNeeded();
    nav->show();
    nav->beginAppearance(false);
    nav->endAppearance(false);
    if (!QTest::qWaitForWindowExposed(nav))
        qWarning("navigation stack not exposed");
    nav->activateWindow();
    return nav;
}

inline bool qmSearchLogIn(const QString &name = QStringLiteral("player1"), const QString &password = QStringLiteral("123456"))
{
    auto ok = std::make_shared<bool>(false);
    QMUserAPIManager::fetchUserLoginWithAutoLogin(false, name, password, [ok] { *ok = true; }, nullptr);
    qmWaitUntil([&] { return *ok; });
    qmSettle(20);
    return *ok;
}

inline void qmClearSearchHistory()
{
    QFile::remove(QMSearchHistory::filePath());
}

inline QStringList qmTagTexts(const QList<QPushButton *> &tags)
{
    QStringList out;
    for (QPushButton *t : tags)
        out << t->text();
    return out;
}

// The searches the server received, by keyword.
inline QStringList qmSearchesAsked(QMSampleServer &server)
{
    QStringList out;
    for (const auto &r : server.requestsFor(QStringLiteral("searchall")))
        out << r.value(QStringLiteral("keyword"));
    return out;
}
