#pragma once

#include "QMScreenTestSupport.h"

#include "Class/Game/C/QMGameCommentViewController.h"
#include "Class/Game/C/QMGameDetailInfoViewController.h"
#include "Class/Game/C/QMGameDetailViewController.h"
#include "Class/My/M/QMLoignModel.h"
#include "Config/FoundationClass/Navigation/QMRootNavigationController.h"
#include "Config/FoundationClass/Base/QMRootViewController.h"
#include "Expand/Tool/QMSegmentPager.h"
#include "Expand/Tool/QMSegmentedControl.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>

// The screen host, opening a game's detail page as the game lists do.
class QMDetailHost : public QMScreenHost
{
public:
    // Pushes the detail page of `appID` and waits until it is built (or, with `built` false,
    // until its request has been answered).
    QMGameDetailViewController *openGame(QMSampleServer &server, const QString &appID, bool built = true)
    {
        const qsizetype before = server.requestsFor(QStringLiteral("appdetail")).size();
        auto *page = new QMGameDetailViewController(appID);
        nav->pushViewController(page, false);
        if (built)
            qmWaitUntil([page] { return page->infoViewController() && page->infoViewController()->collectBtn(); });
        else
            qmWaitUntil([&] { return server.requestsFor(QStringLiteral("appdetail")).size() > before; });
        qmWaitUntilQuiet();
        return page;
    }
};

// A canned JSON answer for a call.
inline void qmDetailCanned(QMSampleServer &server, const QString &ac, const QString &op, const QJsonObject &body,
                           int times = 0)
{
    qmCan(server, ac, op, QJsonDocument(body).toJson(QJsonDocument::Compact), times);
}
