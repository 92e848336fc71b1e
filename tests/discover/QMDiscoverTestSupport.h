#pragma once

#include "QMTestSupport.h"

#include "QMConst.h"
#include "QMProgressHUD.h"
#include "QMRootNavigationController.h"
#include "QMRootViewController.h"
#include "QMScreen.h"
#include "QMTableView.h"

#include <QApplication>
#include <QScrollBar>
#include <QVariantMap>
#include <QWheelEvent>

// What the category and openings tests share: canned answers by table row, the form a call sent
// without the request layer's common keys, a navigation stack on screen, and the user's pulls.

// A canned answer from a table row: an empty body leaves the real sample server, "http 500",
// "drop" and "html" stand for transport failures, anything else is sent as the JSON body.
inline void qmDiscoverCan(QMSampleServer &server, const QString &ac, const QString &op, const QByteArray &body,
                          int times = 0)
{
    if (body.isEmpty())
        return;
    QMCannedAnswer canned;
    if (body == "http 500") {
        canned.httpStatus = 500;
        canned.body = "{}";
    } else if (body == "drop") {
        canned.dropConnection = true;
    } else if (body == "html") {
        canned.contentType = "text/html";
        canned.body = "<html><body>502 Bad Gateway</body></html>";
    } else {
        canned.body = body;
    }
    server.setCannedAnswer(ac, op, canned, times);
}

// The pairs a call sent, without `token`, `from` and `version`.
inline QVariantMap qmDiscoverOwnForm(const QMRecordedRequest &request)
{
    QVariantMap out;
    for (auto it = request.form.cbegin(); it != request.form.cend(); ++it) {
        if (it.key() != QLatin1String("token") && it.key() != QLatin1String("from") && it.key() != QLatin1String("version"))
            out.insert(it.key(), it.value());
    }
    return out;
}

// The `page` of each request, "-" where it was left out.
inline QStringList qmDiscoverPages(const QList<QMRecordedRequest> &requests)
{
    QStringList out;
    for (const auto &r : requests)
        out << (r.has(QStringLiteral("page")) ? r.value(QStringLiteral("page")) : QStringLiteral("-"));
    return out;
}

// A phone-sized navigation stack on screen, with a plain root screen to push onto.
class QMDiscoverHost
{
public:
    explicit QMDiscoverHost(int height = kQMDefaultWindowHeight)
    {
        QMScreen::setMainWindowSize(kQMDefaultWindowWidth, height);
        root = new QMRootViewController;
        nav = std::make_unique<QMRootNavigationController>(root);
        nav->resize(kQMDefaultWindowWidth, height);
        nav->show();
        // Toasts show on this window.
        QMProgressHUD::setHostWindow(nav.get());
    }
    ~QMDiscoverHost()
    {
        nav.reset();
        QMScreen::setMainWindowSize(kQMDefaultWindowWidth, kQMDefaultWindowHeight);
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

    QMRootViewController *root;
    std::unique_ptr<QMRootNavigationController> nav;
};

inline void qmDiscoverWheel(QWidget *target, int angleY)
{
    const QPointF pos(target->width() / 2.0, target->height() / 2.0);
    QWheelEvent ev(pos, target->mapToGlobal(pos), QPoint(), QPoint(0, angleY), Qt::NoButton, Qt::NoModifier,
                   Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &ev);
}

// The user wheels on past the end of a list, or past its top.
inline void qmDiscoverPullUp(QMTableView *table)
{
    table->verticalScrollBar()->setValue(table->verticalScrollBar()->maximum());
    qmDiscoverWheel(table->viewport(), -120);
}

inline void qmDiscoverPullDown(QWidget *viewport)
{
    qmDiscoverWheel(viewport, 120);
}
