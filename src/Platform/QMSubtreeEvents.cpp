#include "Platform/QMSubtreeEvents.h"

#include "Platform/QMWidgetCast.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>

namespace {
// The one filter on every watched widget: it keeps itself on the widgets that come into a watched
// part of the tree and hands their input to the views that hold them.
class QMSubtreeHub : public QObject
{
public:
    static QMSubtreeHub *instance()
    {
        static QPointer<QMSubtreeHub> hub;
        if (!hub) {
            hub = new QMSubtreeHub;
            hub->setParent(QCoreApplication::instance());
        }
        return hub;
    }

    void watch(QWidget *root, QObject *owner, QMSubtreeEvents::Handler handler)
    {
        if (!m_roots.contains(root))
            connect(root, &QObject::destroyed, this, [this, root] { m_roots.remove(root); });
        m_roots[root].append({owner ? owner : root, std::move(handler)});
        if (owner && owner != root) {
            connect(owner, &QObject::destroyed, this, [this, root] {
                const auto found = m_roots.find(root);
                if (found != m_roots.end())
                    found->removeIf([](const Entry &entry) { return !entry.owner; });
            });
        }
        installOn(root);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::ChildAdded:
            // A widget that comes in brings the widgets inside it.
            if (QWidget *child = qmWidgetCast(static_cast<QChildEvent *>(event)->child()))
                installOn(child);
            return false;
        case QEvent::ChildPolished:
            // A widget polished as it first shows has its own filters by then: this one goes
            // before them (each widget inside it is polished on its own).
            if (QWidget *child = qmWidgetCast(static_cast<QChildEvent *>(event)->child()))
                child->installEventFilter(this);
            return false;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            return deliver(watched, event);
        default:
            return false;
        }
    }

private:
    struct Entry
    {
        QPointer<QObject> owner;
        QMSubtreeEvents::Handler handler;
    };

    void installOn(QWidget *widget)
    {
        widget->installEventFilter(this);
        const QList<QWidget *> inside = widget->findChildren<QWidget *>();
        for (QWidget *w : inside)
            w->installEventFilter(this);
    }

    bool deliver(QObject *watched, QEvent *event)
    {
        QPointer<QWidget> target = qmWidgetCast(watched);
        // From the widget outwards; a handler may close what holds it.
        for (QPointer<QWidget> at = target.data(); at && target; at = at->parentWidget()) {
            const auto found = m_roots.constFind(at.data());
            if (found == m_roots.constEnd())
                continue;
            const QList<Entry> entries = *found;
            for (const Entry &entry : entries) {
                if (entry.owner && target && entry.handler(target, event))
                    return true;
            }
            if (!at)
                break;
        }
        return false;
    }

    QHash<QWidget *, QList<Entry>> m_roots;
};
} // namespace

void QMSubtreeEvents::watch(QWidget *root, QObject *owner, Handler handler)
{
    if (root && handler)
        QMSubtreeHub::instance()->watch(root, owner, std::move(handler));
}
