#include "QMOnePress.h"

#include "QMRootNavigationController.h"

#include <QObject>

namespace {
// The mark of a hold is a child of its trigger with this name (and the action's), so it goes
// with the trigger.
QString markName(const QString &what)
{
    return QStringLiteral("qmPressHold:") + what;
}

// The screen of a navigation stack that `trigger` lies on (or is), if any.
QMViewController *pushedScreenOf(const QObject *trigger)
{
    for (const QObject *o = trigger; o; o = o->parent()) {
        auto *screen = qobject_cast<QMViewController *>(const_cast<QObject *>(o));
        if (screen && qobject_cast<QMRootNavigationController *>(screen->parentWidget()))
            return screen;
    }
    return nullptr;
}

// Lets the mark go while its screen is on top. A screen that left the stack is deleted once it
// has slid away, and the mark with it; a screen opened over it takes the mark along when it goes.
void letGoOnTop(QObject *mark)
{
    QMViewController *screen = pushedScreenOf(mark->parent());
    if (!screen) {
        delete mark;
        return;
    }
    const QList<QMViewController *> stack =
        static_cast<QMRootNavigationController *>(screen->parentWidget())->viewControllers();
    const qsizetype at = stack.indexOf(screen);
    if (at < 0)
        return;
    if (at == stack.size() - 1) {
        delete mark;
        return;
    }
    QObject::connect(stack.at(at + 1), &QObject::destroyed, mark, [mark] { delete mark; });
}
} // namespace

QMPressHold::QMPressHold(QObject *mark) : m_mark(mark) {}

QMPressHold::~QMPressHold()
{
    QObject *mark = m_mark.data();
    if (!mark)
        return;
    if (!pushedScreenOf(mark->parent())) {
        delete mark;
        return;
    }
    // A turn later: the answer may close its screen or open another right after it was handled.
    QMetaObject::invokeMethod(
        mark->parent(), [mark = QPointer<QObject>(mark)] {
            if (mark)
                letGoOnTop(mark);
        },
        Qt::QueuedConnection);
}

void QMPressHold::release()
{
    delete m_mark.data();
}

bool qmIsHeld(const QObject *trigger, const QString &what)
{
    return trigger && trigger->findChild<QObject *>(markName(what), Qt::FindDirectChildrenOnly);
}

QMHold qmHoldPress(QObject *trigger, const QString &what)
{
    if (!trigger || qmIsHeld(trigger, what))
        return nullptr;
    auto *mark = new QObject(trigger);
    mark->setObjectName(markName(what));
    return std::make_shared<QMPressHold>(mark);
}

bool qmOnePress(QObject *trigger, const std::function<void(const QMHold &hold)> &send)
{
    return qmOnePress(trigger, QString(), send);
}

bool qmOnePress(QObject *trigger, const QString &what, const std::function<void(const QMHold &hold)> &send)
{
    QMHold hold = qmHoldPress(trigger, what);
    if (!hold)
        return false;
    if (send)
        send(hold);
    return true;
}
