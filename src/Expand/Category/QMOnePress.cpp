#include "QMOnePress.h"

#include <QObject>

namespace {
// The mark of a hold is a child of its trigger with this name (and the action's), so it goes
// with the trigger.
QString markName(const QString &what)
{
    return QStringLiteral("qmPressHold:") + what;
}
} // namespace

QMPressHold::QMPressHold(QObject *mark) : m_mark(mark) {}

QMPressHold::~QMPressHold()
{
    release();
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
    QMHold hold = qmHoldPress(trigger);
    if (!hold)
        return false;
    if (send)
        send(hold);
    return true;
}
