#pragma once

#include "QMTestSupport.h"

#include "QMConst.h"
#include "QMGameCommentViewController.h"
#include "QMGameDetailInfoViewController.h"
#include "QMGameDetailViewController.h"
#include "QMLoignModel.h"
#include "QMProgressHUD.h"
#include "QMRootNavigationController.h"
#include "QMRootViewController.h"
#include "QMSegmentPager.h"
#include "QMSegmentedControl.h"
#include "QMUserAPIManager.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <memory>

// A navigation stack the size of the phone, hosting the HUD, with a plain root screen; the screens
// under test are pushed onto it as the other screens of the client push them.
class QMDetailHost
{
public:
    QMDetailHost()
    {
        auto *home = new QMRootViewController;
        home->setTitle(QStringLiteral("home"));
        nav = new QMRootNavigationController(home);
        nav->resize(kQMDefaultWindowWidth, kQMDefaultWindowHeight);
        QMProgressHUD::setHostWindow(nav);
        nav->loadViewIfNeeded();
        nav->show();
        nav->beginAppearance(false);
        nav->endAppearance(false);
        if (!QTest::qWaitForWindowExposed(nav))
            qWarning("the test window was not shown");
        nav->activateWindow();
    }
    ~QMDetailHost()
    {
        delete nav.data();
        qmSettle(20);
    }

    // Pushes the detail page of `appID` and waits until it is built (or, with `built` false,
    // until its request has been answered).
    QMGameDetailViewController *openGame(QMSampleServer &server, const QString &appID, bool built = true)
    {
        const qsizetype before = server.requestsFor(QStringLiteral("appdetail")).size();
        auto *page = new QMGameDetailViewController(appID);
        nav->pushViewController(page, false);
        if (built)
            qmWaitUntil([page] { return page->infoViewController() && page->infoViewController()->collectBtn(); }, 8000);
        else
            qmWaitUntil([&] { return server.requestsFor(QStringLiteral("appdetail")).size() > before; }, 8000);
        qmSettle(50);
        return page;
    }

    QMViewController *top() const { return nav->topViewController(); }

    QPointer<QMRootNavigationController> nav;
};

// Logs a sample account in through the account call, as the login screen does.
inline bool qmDetailLogin(const QString &name = QStringLiteral("player1"),
                          const QString &password = QStringLiteral("123456"))
{
    auto ok = std::make_shared<bool>(false);
    QMUserAPIManager::fetchUserLoginWithAutoLogin(false, name, password, [ok] { *ok = true; }, nullptr);
    qmWaitUntil([&] { return *ok; }, 8000);
    qmSettle(20);
    return *ok;
}

// A canned JSON answer for a call.
inline void qmDetailCanned(QMSampleServer &server, const QString &ac, const QString &op, const QJsonObject &body,
                           int times = 0)
{
    QMCannedAnswer canned;
    canned.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    server.setCannedAnswer(ac, op, canned, times);
}

// The pairs a call sent, without the common keys the request layer adds.
inline QVariantMap qmDetailOwnForm(const QMRecordedRequest &request)
{
    QVariantMap out;
    for (auto it = request.form.cbegin(); it != request.form.cend(); ++it) {
        if (it.key() != QLatin1String("token") && it.key() != QLatin1String("from") && it.key() != QLatin1String("version"))
            out.insert(it.key(), it.value());
    }
    return out;
}
