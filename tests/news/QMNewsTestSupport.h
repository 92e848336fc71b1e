#pragma once

#include "QMTestSupport.h"

#include "QMConst.h"
#include "QMProgressHUD.h"
#include "QMRootNavigationController.h"
#include "QMRootViewController.h"
#include "QMScreen.h"
#include "QMTableView.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScrollBar>
#include <QWheelEvent>

// What the news tests share: canned answers, a navigation stack on screen, and the user's pulls.

// Answers the call with `body` instead of the sample server: "http 500" and "drop" stand for
// transport failures, anything else is the JSON body.
inline void qmNewsCan(QMSampleServer &server, const QString &ac, const QByteArray &body, int times = 0)
{
    QMCannedAnswer canned;
    if (body == "http 500") {
        canned.httpStatus = 500;
        canned.body = "{}";
    } else if (body == "drop") {
        canned.dropConnection = true;
    } else {
        canned.body = body;
    }
    server.setCannedAnswer(ac, QString(), canned, times);
}

inline QByteArray qmNewsJson(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// The `page` of each request, "-" where it was left out.
inline QStringList qmNewsPages(const QList<QMRecordedRequest> &requests)
{
    QStringList out;
    for (const auto &r : requests)
        out << (r.has(QStringLiteral("page")) ? r.value(QStringLiteral("page")) : QStringLiteral("-"));
    return out;
}

// A phone-sized navigation stack on screen, with a plain root screen to push onto.
class QMNewsHost
{
public:
    QMNewsHost()
    {
        QMScreen::setMainWindowSize(kQMDefaultWindowWidth, kQMDefaultWindowHeight);
        root = new QMRootViewController;
        root->setTitle(QStringLiteral("root"));
        nav = std::make_unique<QMRootNavigationController>(root);
        nav->resize(kQMDefaultWindowWidth, kQMDefaultWindowHeight);
        nav->loadViewIfNeeded();
        nav->show();
        nav->beginAppearance(false);
        nav->endAppearance(false);
        QMProgressHUD::setHostWindow(nav.get());
        (void)QTest::qWaitForWindowExposed(nav.get());
        nav->activateWindow();
    }
    ~QMNewsHost()
    {
        nav.reset();
        qmSettle(20);
        qmTestWindow();
    }
    // Pushes `vc` and waits until its slide has ended.
    template<typename T>
    T *push(T *vc)
    {
        nav->pushViewController(vc, true);
        qmWaitUntil([this] { return !nav->isTransitioning(); });
        return vc;
    }
    QMViewController *top() const { return nav->topViewController(); }
    int depth() const { return int(nav->viewControllers().size()); }
    // Waits for a push that a tap started: the new top screen once its slide has ended.
    template<typename T>
    T *waitForTop()
    {
        qmWaitUntil([this] { return qobject_cast<T *>(top()) && !nav->isTransitioning(); });
        return qobject_cast<T *>(top());
    }

    QMRootViewController *root;
    std::unique_ptr<QMRootNavigationController> nav;
};

inline void qmNewsWheel(QWidget *target, int angleY)
{
    const QPointF pos(target->width() / 2.0, target->height() / 2.0);
    QWheelEvent ev(pos, target->mapToGlobal(pos), QPoint(), QPoint(0, angleY), Qt::NoButton, Qt::NoModifier,
                   Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &ev);
}

// The user wheels on past the end of a list, or past its top.
inline void qmNewsPullUp(QMTableView *table)
{
    table->verticalScrollBar()->setValue(table->verticalScrollBar()->maximum());
    qmNewsWheel(table->viewport(), -120);
}

inline void qmNewsPullDown(QMTableView *table)
{
    table->verticalScrollBar()->setValue(0);
    qmNewsWheel(table->viewport(), 120);
}

// A tap where a finger would make it: the centre of `widget`, delivered to whatever lies there.
inline void qmNewsTap(QWidget *widget, QPoint at = QPoint(-1, -1))
{
    if (at == QPoint(-1, -1))
        at = widget->rect().center();
    QWidget *window = widget->window();
    const QPoint inWindow = widget->mapTo(window, at);
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, inWindow);
}
