#include "Expand/Category/QMOnePress.h"

#include "Config/FoundationClass/Navigation/QMRootNavigationController.h"

#include <QAbstractButton>
#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>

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

// A browser may take several seconds to show its window.
int g_awayHoldMs = 15000;

// Keeps a copy of a hold while the user is away from the window (see qmHoldWhileAway). A child of
// the hold's mark, so it goes with the trigger.
class AwayKeeper : public QObject
{
public:
    AwayKeeper(const QMHold &hold, QObject *mark, std::function<void()> unseen, std::function<void()> cameBack)
        : QObject(mark), m_hold(hold), m_unseen(std::move(unseen)), m_cameBack(std::move(cameBack))
    {
        auto *trigger = qobject_cast<QWidget *>(mark->parent());
        m_window = trigger ? trigger->window() : nullptr;
        if (m_window)
            m_window->installEventFilter(this);
        m_timer.setSingleShot(true);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            // The window never lost its activation: nothing shows that the page opened.
            const std::function<void()> unseen = m_unseen;
            letGo();
            if (unseen)
                unseen();
        });
        m_timer.start(g_awayHoldMs);
    }

    void letGo()
    {
        m_timer.stop();
        if (m_window)
            m_window->removeEventFilter(this);
        m_window = nullptr;
        m_hold.reset();
        deleteLater();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_window) {
            // Away once the window lost activation (to the browser, say): no time limit then,
            // only the user's return.
            if (event->type() == QEvent::WindowDeactivate) {
                m_away = true;
                m_timer.stop();
            } else if (event->type() == QEvent::WindowActivate && m_away) {
                const std::function<void()> cameBack = m_cameBack;
                letGo();
                if (cameBack)
                    cameBack();
            }
        }
        return false;
    }

private:
    QMHold m_hold;
    std::function<void()> m_unseen;
    std::function<void()> m_cameBack;
    QPointer<QWidget> m_window;
    QTimer m_timer;
    bool m_away = false;
};
// A held button's look (see qmShowHeld): a child of the button, so it goes with it; the hold's
// mark leaving the button brings the title and the state back.
class HeldLook : public QObject
{
public:
    HeldLook(QObject *mark, QAbstractButton *button, const QString &title)
        : QObject(button), m_mark(mark), m_button(button), m_title(button->text()), m_enabled(button->isEnabled()),
          m_hadFocus(button->window()->focusWidget() == button)
    {
        // A disabled button would pass its focus on, and a key pressed again meanwhile would act on
        // the next control: the focus waits with no control until the button is back.
        if (m_hadFocus)
            button->clearFocus();
        button->setText(title);
        button->setEnabled(false);
        button->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // Only compared: the mark is on its way out.
        if (event->type() == QEvent::ChildRemoved && static_cast<QChildEvent *>(event)->child() == m_mark) {
            m_button->removeEventFilter(this);
            m_button->setText(m_title);
            m_button->setEnabled(m_enabled);
            if (m_hadFocus && !m_button->window()->focusWidget())
                m_button->setFocus(Qt::OtherFocusReason);
            deleteLater();
        }
        return false;
    }

private:
    const QObject *m_mark;
    QAbstractButton *m_button;
    QString m_title;
    bool m_enabled;
    bool m_hadFocus;
};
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

std::function<void()> qmHoldWhileAway(const QMHold &hold, std::function<void()> unseen, std::function<void()> cameBack)
{
    QObject *mark = hold ? hold->mark() : nullptr;
    if (!mark)
        return [] {};
    QPointer<AwayKeeper> keeper(new AwayKeeper(hold, mark, std::move(unseen), std::move(cameBack)));
    return [keeper] {
        if (keeper)
            keeper->letGo();
    };
}

void qmShowHeld(const QMHold &hold, QAbstractButton *button, const QString &title)
{
    QObject *mark = hold ? hold->mark() : nullptr;
    if (button && mark && mark->parent() == button)
        new HeldLook(mark, button, title);
}

int qmAwayHoldMs()
{
    return g_awayHoldMs;
}

void qmSetAwayHoldMs(int milliseconds)
{
    g_awayHoldMs = milliseconds;
}
