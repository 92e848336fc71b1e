#include "QMScreenTestSupport.h"

#include "Class/My/Support/QMAccountFormStyle.h"
#include "Platform/QMAppStyle.h"
#include "Platform/QMDoubleClickFilter.h"
#include "Platform/QMImageLoader.h"
#include "Config/FoundationClass/Network/QMHTTPSessionManager.h"
#include "Config/FoundationClass/ProgressHUD/QMProgressHUD.h"
#include "Config/FoundationClass/Navigation/QMRootNavigationController.h"
#include "Config/FoundationClass/Base/QMRootViewController.h"
#include "Platform/QMScreen.h"
#include "Platform/QMTableView.h"
#include "Class/My/APIManager/QMUserAPIManager.h"
#include "Class/My/Support/QMMoneyOutcomeWatch.h"
#include "Platform/QMAlertController.h"

#include <QAbstractAnimation>
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QElapsedTimer>
#include <QFutureWatcher>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QScrollBar>
#include <QSpontaneKeyEvent>
#include <QStyleHints>
#include <QTimer>
#include <QWheelEvent>

QMRootNavigationController *qmShowInNavigation(QMViewController *root, int height)
{
    QMScreen::setMainWindowSize(kQMDefaultWindowWidth, height);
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

QMScreenHost::QMScreenHost(int height) : QMScreenHost(new QMRootViewController, height)
{
    root->setTitle(QStringLiteral("root"));
}

QMScreenHost::QMScreenHost(QMViewController *rootScreen, int height) : root(rootScreen)
{
    nav = qmShowInNavigation(root, height);
}

QMScreenHost::~QMScreenHost()
{
    delete nav.data();
    // What the screens queued on their way out, and their deferred deletes.
    QTest::qWait(0);
    QMScreen::setMainWindowSize(kQMDefaultWindowWidth, kQMDefaultWindowHeight);
    qmTestWindow();
}

void QMScreenHost::pushAndWait(QMViewController *vc, bool animated)
{
    nav->pushViewController(vc, animated);
    qmWaitUntil([this] { return !transitioning(); });
}

bool QMScreenHost::transitioning() const
{
    return nav && nav->isTransitioning();
}

QMViewController *QMScreenHost::top() const
{
    return nav ? nav->topViewController() : nullptr;
}

int QMScreenHost::depth() const
{
    return nav ? int(nav->viewControllers().size()) : 0;
}

void qmWheel(QWidget *target, int angleY, int afterMs)
{
    // The time the wheel's events carry, moved on by each step as a hand's pace would.
    static quint64 wheelClockMs = 1;
    wheelClockMs += quint64(qMax(0, afterMs));
    const QPointF pos(target->width() / 2.0, target->height() / 2.0);
    QWheelEvent ev(pos, target->mapToGlobal(pos), QPoint(), QPoint(0, angleY), Qt::NoButton, Qt::NoModifier,
                   Qt::NoScrollPhase, false);
    ev.setTimestamp(wheelClockMs);
    // As the platform delivers it (as QtTest delivers keys): a widget that takes no wheel passes
    // it on to its parent.
    QSpontaneKeyEvent::setSpontaneous(&ev);
    qApp->notify(target, &ev);
}

void qmPullUp(QMTableView *table)
{
    table->verticalScrollBar()->setValue(table->verticalScrollBar()->maximum());
    qmWheel(table->viewport(), -120);
}

void qmPullDown(QMTableView *table)
{
    table->verticalScrollBar()->setValue(0);
    qmWheel(table->viewport(), 120);
}

void qmSwipe(QWidget *pager, int dx)
{
    const QPoint from(pager->width() / 2 - dx / 2, pager->height() / 2);
    const QPoint start = pager->mapToGlobal(from);
    QWidget *target = pager->childAt(from);
    if (!target)
        target = pager;
    QTest::mousePress(target, Qt::LeftButton, {}, target->mapFromGlobal(start));
    for (int i = 1; i <= 6; ++i)
        QTest::mouseMove(target, target->mapFromGlobal(start + QPoint(dx * i / 6, 3)), 50);
    QTest::mouseRelease(target, Qt::LeftButton, {}, target->mapFromGlobal(start + QPoint(dx, 3)));
}

bool qmDragUp(QWidget *window, QPoint start, int dy)
{
    if (!qmWaitUntilStill(window, start))
        return false;
    qmStampNextMouseEvent(window, start);
    QTest::mousePress(window->windowHandle(), Qt::LeftButton, {}, start);
    for (int d = 10; d <= dy; d += 10)
        QTest::mouseMove(window->windowHandle(), start - QPoint(0, d));
    QTest::mouseRelease(window->windowHandle(), Qt::LeftButton, {}, start - QPoint(0, dy));
    return true;
}

namespace {
// The pace of a quick hand's clicks in a row.
constexpr int kQuickHandMs = 80;

// QtTest's next mouse event carries `stamp` (it moves its counter on by at least one before it
// stamps).
void stampNext(ulong stamp)
{
    QTest::lastMouseTimestamp = stamp - 1;
}

// Where and when the hand's last click was let go.
struct LastRelease
{
    bool known = false;
    ulong stamp = 0;
    QPoint global;
};
LastRelease &lastRelease()
{
    static LastRelease last;
    return last;
}

// The stamp of a tap the hand makes now at `global`: the time, unless its last click was let go
// there less than the double-click time before, on the clock of the stamps. A tap of its own comes
// after that, however quick the window was: it does not continue the last one. (QtTest keeps its
// clicks apart the same way.)
ulong nextTapStamp(const QPoint &global)
{
    const ulong now = qmMouseStampNow();
    const LastRelease &last = lastRelease();
    const ulong apart = last.stamp + ulong(QTest::mouseDoubleClickInterval) + 1;
    const int distance = QGuiApplication::styleHints()->mouseDoubleClickDistance();
    const bool there = last.known && qAbs(global.x() - last.global.x()) <= distance
                       && qAbs(global.y() - last.global.y()) <= distance;
    return there && now < apart ? apart : now;
}

// Clicks at `windowPos` of `window` through QtTest, which stamps them, and notes the last release.
void clickThrough(QWidget *window, QPoint windowPos, QTest::MouseAction action, int delayMs = -1)
{
    QWidget *top = window->window();
    QTest::mouseEvent(action, top->windowHandle(), Qt::LeftButton, {}, windowPos, delayMs);
    // QtTest moves its clock past the double-click time after each click.
    lastRelease() = {true, QTest::lastMouseTimestamp - ulong(QTest::mouseDoubleClickInterval), top->mapToGlobal(windowPos)};
}

// A tap at a position of `window` (window coordinates), made now.
void clickAt(QWidget *window, QPoint windowPos)
{
    stampNext(nextTapStamp(window->window()->mapToGlobal(windowPos)));
    clickThrough(window, windowPos, QTest::MouseClick);
}

// The hand's next click at a position of `window`, `afterMs` after its last click was let go,
// however long the window took over that one.
void clickAgainAt(QWidget *window, QPoint windowPos, int afterMs = 1)
{
    stampNext(lastRelease().stamp + ulong(afterMs));
    clickThrough(window, windowPos, QTest::MouseClick);
}

// Whether what lies at a position of `window` has stood still for a tap the hand makes there now.
bool stillFor(QWidget *window, QPoint windowPos)
{
    const QPoint global = window->window()->mapToGlobal(windowPos);
    return QMDoubleClickFilter::settled(global, nextTapStamp(global));
}

// Where a finger taps `widget` (at `at` of it), once what lies there has stood still.
QPoint settledSpot(QWidget *widget, QPoint at)
{
    QPointer<QWidget> target(widget);
    QWidget *window = widget->window();
    QPoint pos = widget->mapTo(window, at);
    for (;;) {
        qmWaitUntilStill(window, pos);
        // The wait let the window move on: a screen that slid in stands elsewhere now.
        if (!target || target->mapTo(window, at) == pos)
            return pos;
        pos = target->mapTo(window, at);
    }
}
} // namespace

ulong qmTapStamp(QWidget *window, QPoint windowPos)
{
    return nextTapStamp(window->window()->mapToGlobal(windowPos));
}

void qmStampNextMouseEvent(QWidget *window, QPoint windowPos)
{
    stampNext(qmTapStamp(window, windowPos));
}

ulong qmMouseStampNow()
{
    // A clock that runs as time does, past every stamp QtTest gave before it was first read.
    static QElapsedTimer clock;
    static ulong base = 0;
    if (!clock.isValid()) {
        clock.start();
        base = QTest::lastMouseTimestamp + 1000;
    }
    return base + ulong(clock.elapsed());
}

void qmClickMadeAt(QWidget *window, QPoint windowPos, ulong stamp)
{
    stampNext(stamp);
    clickThrough(window, windowPos, QTest::MouseClick);
}

void qmKeyClickMadeAt(QWidget *window, Qt::Key key, ulong stamp, const QString &typed)
{
    const QString text = typed.isNull() && key == Qt::Key_Space ? QStringLiteral(" ") : typed;
    for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent event(type, key, Qt::NoModifier, text);
        // The key is held for a moment, as a finger holds it.
        event.setTimestamp(type == QEvent::KeyPress ? stamp : stamp + kQuickHandMs / 2);
        // As the window system hands it over (a plain send would take that mark off).
        QSpontaneKeyEvent::setSpontaneous(&event);
        qApp->notify(window->window()->windowHandle(), &event);
    }
}

void qmTypeAt(QWidget *window, const QString &keys, ulong &stamp, int gapMs)
{
    for (const QChar c : keys) {
        stamp += ulong(gapMs);
        if (c == QLatin1Char('\r'))
            qmKeyClickMadeAt(window, Qt::Key_Return, stamp);
        else if (c == QLatin1Char('\t'))
            qmKeyClickMadeAt(window, Qt::Key_Tab, stamp);
        else
            qmKeyClickMadeAt(window, Qt::Key(c.toUpper().unicode()), stamp, QString(c));
        // Each key is handled before the next comes, as a window that keeps up takes them.
        QCoreApplication::sendPostedEvents();
    }
}

void qmTapNow(QWidget *widget, QPoint at)
{
    if (at == QPoint(-1, -1))
        at = widget->rect().center();
    clickAt(widget->window(), widget->mapTo(widget->window(), at));
}

bool qmWaitUntilStill(QWidget *window, QPoint windowPos)
{
    // A user's next click of their own comes once what lies under the finger has stood still:
    // one sooner was aimed at what lay there before, and reaches nothing.
    return qmWaitUntil([&] { return stillFor(window, windowPos); });
}

void qmTap(QWidget *widget, QPoint at)
{
    if (at == QPoint(-1, -1))
        at = widget->rect().center();
    QWidget *window = widget->window();
    QPointer<QWidget> target(widget);
    QPoint pos;
    do {
        pos = settledSpot(target ? target.data() : window, target ? at : pos);
        // A finger's tap reaches the window after what the window has queued already (a hold let
        // go a turn after its answer, among others); the sample server answers nothing meanwhile,
        // as it only reads its sockets in the event loop. What that changed there is waited out
        // too.
        QCoreApplication::sendPostedEvents();
    } while (!stillFor(window, pos) || (target && target->mapTo(window, at) != pos));
    clickAt(window, pos);
}

void qmTapAt(QWidget *window, QPoint windowPos)
{
    qmWaitUntilStill(window, windowPos);
    clickAt(window, windowPos);
}

void qmDoubleTapAt(QWidget *widget, QPoint at)
{
    // Both clicks come in before the client turns round, as from a quick hand on a busy window.
    const QPoint pos = settledSpot(widget, at);
    stampNext(nextTapStamp(widget->window()->mapToGlobal(pos)));
    clickThrough(widget, pos, QTest::MouseDClick);
}

void qmDoubleTap(QWidget *widget, const std::function<void()> &between)
{
    if (!between) {
        qmDoubleTapAt(widget, widget->rect().center());
        return;
    }
    QWidget *window = widget->window();
    const QPoint at = settledSpot(widget, widget->rect().center());
    clickAt(window, at);
    between();
    clickAgainAt(window, at);
}

bool qmTripleTapAnswered(QWidget *widget, const std::function<bool()> &answered)
{
    QWidget *window = widget->window();
    const QPoint at = settledSpot(widget, widget->rect().center());
    clickAt(window, at);
    const bool came = qmWaitUntil(answered);
    for (int click = 2; click <= 3; ++click) {
        if (click == 3)
            QTest::qWait(kQuickHandMs);
        clickAgainAt(window, at, kQuickHandMs);
    }
    return came;
}

QColor qmInkColour(QWidget *item)
{
    if (!item || !item->isVisible())
        return QColor();
    QWidget *window = item->window();
    const QImage shot = window->grab(QRect(item->mapTo(window, QPoint(0, 0)), item->size())).toImage();
    if (shot.isNull())
        return QColor();
    const QColor behind = shot.pixelColor(0, 0);
    auto distance = [&](const QColor &c) {
        return qAbs(c.red() - behind.red()) + qAbs(c.green() - behind.green()) + qAbs(c.blue() - behind.blue());
    };
    QColor ink = behind;
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            if (distance(c) > distance(ink))
                ink = c;
        }
    }
    return ink;
}

QColor qmColourAt(QWidget *widget, const QPoint &pos)
{
    if (!widget || !widget->isVisible())
        return QColor();
    QWidget *window = widget->window();
    const QImage shot = window->grab(QRect(widget->mapTo(window, pos), QSize(1, 1))).toImage();
    return shot.isNull() ? QColor() : shot.pixelColor(0, 0);
}

bool qmNearColour(const QColor &a, const QColor &b, int tolerance)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance
           && qAbs(a.blue() - b.blue()) <= tolerance;
}

bool qmDrawsRoundAndSmooth(QLabel *view)
{
    QPixmap opaque(view->size());
    opaque.fill(QColor(40, 90, 200));
    view->setPixmap(opaque);
    QImage drawn(view->size(), QImage::Format_ARGB32);
    drawn.fill(Qt::transparent);
    view->render(&drawn, QPoint(), QRegion(), QWidget::DrawChildren);
    const int last = view->width() - 1;
    const auto alpha = [&](int x, int y) { return qAlpha(drawn.pixel(x, y)); };
    bool partly = false;
    for (int y = 0; y < drawn.height() && !partly; ++y) {
        for (int x = 0; x < drawn.width() && !partly; ++x)
            partly = alpha(x, y) > 0 && alpha(x, y) < 255;
    }
    return alpha(0, 0) == 0 && alpha(last, 0) == 0 && alpha(0, view->height() - 1) == 0
           && alpha(view->width() / 2, view->height() / 2) == 255 && partly;
}

bool qmBarItemsReadIn(QMRootNavigationController *nav, const QColor &colour, QString *off)
{
    QMNavigationBar *bar = nav->navigationBar();
    QList<QWidget *> items{bar->titleLabel()};
    for (QWidget *side : {bar->leftContainer(), bar->rightContainer()}) {
        for (QWidget *w : side->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            if (w->isVisible())
                items << w;
        }
    }
    off->clear();
    for (QWidget *item : items) {
        const QColor ink = qmInkColour(item);
        if (!qmNearColour(ink, colour))
            *off += QStringLiteral("%1 reads in %2; ").arg(item->objectName(), ink.name());
    }
    return items.size() > 1 && off->isEmpty();
}

bool qmTabTo(QWidget *target, bool backwards)
{
    constexpr int kMostPresses = 200;
    for (int i = 0; i < kMostPresses && !target->hasFocus(); ++i) {
        QWidget *focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : target->window(), Qt::Key_Tab, backwards ? Qt::ShiftModifier : Qt::NoModifier);
    }
    return target->hasFocus();
}

bool qmShowsFocusFrame(QWidget *widget)
{
    QWidget *window = widget->window();
    const QImage shot = window->grab(QRect(widget->mapTo(window, QPoint(0, 0)), widget->size())).toImage();
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            if (qmNearColour(shot.pixelColor(x, y), QMAppStyle::focusFrameColour(), 12))
                return true;
        }
    }
    return false;
}

bool qmDoubleTapAnswered(QWidget *widget, const std::function<bool()> &answered)
{
    bool came = false;
    qmDoubleTap(widget, [&] { came = qmWaitUntil(answered); });
    return came;
}

namespace {
// A single-shot timer that runs out within this is work the client still has to do (a wheel's
// pause, a debounce); a toast's stay and the periodic timers (spinners, countdowns) are not.
constexpr int kShortTimerMs = 500;

template<typename T>
QList<T *> clientObjects()
{
    // The request layer, the picture loader and the keychain jobs live under the application,
    // the screens under their windows.
    QList<T *> out = QCoreApplication::instance()->findChildren<T *>();
    for (QWidget *window : QApplication::topLevelWidgets())
        out += window->findChildren<T *>();
    return out;
}

bool shortTimerRunning()
{
    // QTimer::singleShot's timers are children of the event dispatcher.
    QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
    for (QObject *o : dispatcher->children())
        for (const QAbstractEventDispatcher::TimerInfo &t : dispatcher->registeredTimers(o))
            if (t.interval <= kShortTimerMs)
                return true;
    const auto timers = clientObjects<QTimer>();
    return std::any_of(timers.begin(), timers.end(), [](const QTimer *t) {
        return t->isActive() && t->isSingleShot() && t->interval() <= kShortTimerMs;
    });
}

bool clientBusy()
{
    if (QMProgressHUD::isSpinnerVisible() || shortTimerRunning())
        return true;
    // A slide or a page's move (a pager loads its page once it has come to rest); the endless
    // ones (spinners) and a toast's fading, like its stay, are no work to wait for.
    const auto animations = clientObjects<QAbstractAnimation>();
    if (std::any_of(animations.begin(), animations.end(), [](const QAbstractAnimation *a) {
            return a->state() == QAbstractAnimation::Running && a->totalDuration() >= 0
                   && a->parent()->objectName() != QLatin1String("QMToast");
        }))
        return true;
    const auto replies = clientObjects<QNetworkReply>();
    if (std::any_of(replies.begin(), replies.end(), [](const QNetworkReply *r) { return !r->isFinished(); }))
        return true;
    // A call with the login before its reply: its endpoint's check.
    if (QMHTTPSessionManager::hasCallsAwaitingCheck())
        return true;
    // Pictures on their way (the loader's own thread), an avatar encoding.
    if (QMImageLoader::isLoading())
        return true;
    const auto watchers = clientObjects<QFutureWatcherBase>();
    if (std::any_of(watchers.begin(), watchers.end(), [](const QFutureWatcherBase *w) { return !w->isFinished(); }))
        return true;
    // Keychain jobs go once they have answered.
    const auto children = QCoreApplication::instance()->children();
    return std::any_of(children.begin(), children.end(), [](const QObject *o) { return o->inherits("QKeychain::Job"); });
}
} // namespace

bool qmWaitUntilQuiet(int timeoutMs)
{
    // Quiet on three turns of the event loop in a row, each after what the last one queued (a
    // hold let go a turn after its answer, a deferred delete, an update that sends again).
    int calmTurns = 0;
    return qmWaitUntil(
        [&] {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            calmTurns = clientBusy() ? 0 : calmTurns + 1;
            return calmTurns >= 3;
        },
        timeoutMs);
}

bool qmLogIn(const QString &name, const QString &password)
{
    auto ok = std::make_shared<bool>(false);
    QMUserAPIManager::fetchUserLoginWithAutoLogin(
        QMCaller(QMAccountForm::kLoginFeedback), false, name, password, [ok] { *ok = true; }, nullptr);
    qmWaitUntil([&] { return *ok; });
    // The password stored, the session's follow-up calls answered.
    qmWaitUntilQuiet();
    return *ok;
}

QString qmMoneyNoticeShown()
{
    QMAlertController *alert = QMMoneyNotice::shown();
    return alert && alert->isVisible() ? alert->message() : QString();
}

void qmReadMoneyNotice()
{
    QPointer<QMAlertController> alert = QMMoneyNotice::shown();
    QVERIFY(alert);
    qmTap(alert->actionButton(kOutcomeReadTitle));
    QTRY_VERIFY(!alert || !alert->isVisible());
}

QMCannedAnswer qmCanned(const QByteArray &cell)
{
    QMCannedAnswer canned;
    if (cell == "http 500") {
        canned.httpStatus = 500;
        canned.body = "{}";
    } else if (cell == "drop") {
        canned.dropConnection = true;
    } else if (cell == "carried out, drop") {
        canned.dropConnection = canned.carriedOut = true;
    } else if (cell == "html") {
        canned.contentType = "text/html";
        canned.body = "<html><body>502 Bad Gateway</body></html>";
    } else {
        canned.body = cell;
    }
    return canned;
}

void qmCan(QMSampleServer &server, const QString &ac, const QString &op, const QByteArray &cell, int times)
{
    if (!cell.isEmpty())
        server.setCannedAnswer(ac, op, qmCanned(cell), times);
}

QVariantMap qmOwnForm(const QMRecordedRequest &request)
{
    QVariantMap out;
    for (auto it = request.form.cbegin(); it != request.form.cend(); ++it) {
        if (it.key() != QLatin1String("token") && it.key() != QLatin1String("from") && it.key() != QLatin1String("version"))
            out.insert(it.key(), it.value());
    }
    return out;
}

QStringList qmPagesAsked(const QList<QMRecordedRequest> &requests)
{
    QStringList out;
    for (const auto &r : requests)
        out << (r.has(QStringLiteral("page")) ? r.value(QStringLiteral("page")) : QStringLiteral("-"));
    return out;
}

QMStackAtToast::QMStackAtToast(QMRootNavigationController *nav, const QString &message)
{
    QPointer<QMRootNavigationController> stack(nav);
    m_connection = QObject::connect(QMProgressHUD::shareQMProgressHUD(), &QMProgressHUD::messageShown,
                                    [this, stack, message](const QString &shown) {
                                        if (shown == message && m_depth < 0 && stack)
                                            m_depth = int(stack->viewControllers().size());
                                    });
}

QMStackAtToast::~QMStackAtToast()
{
    QObject::disconnect(m_connection);
}
