#include "Platform/QMAppStyle.h"

#include "Platform/QMDoubleClickFilter.h"
#include "Platform/QMWidgetCast.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace {
// The platform's focus rectangle is drawn on every focus, clicks too: none, ours instead.
const QString kNoPlatformFocusRect = QStringLiteral("* { outline: none; }");
constexpr int kFrameWidth = 2;

class QMFocusFrame : public QWidget
{
public:
    QMFocusFrame()
    {
        setObjectName(QStringLiteral("qmFocusFrame"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        QPen pen(QMAppStyle::focusFrameColour(), kFrameWidth);
        pen.setJoinStyle(Qt::MiterJoin);
        p.setPen(pen);
        p.drawRect(QRectF(rect()).adjusted(kFrameWidth / 2.0, kFrameWidth / 2.0, -kFrameWidth / 2.0, -kFrameWidth / 2.0));
    }
};

// Follows the focus through the whole application: the frame goes onto a control focused from
// the keyboard, and sizes with it.
class QMFocusVisible : public QObject
{
public:
    QWidget *shown() const { return m_frame && m_frame->isVisible() ? m_frame.data() : nullptr; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress: {
            // Qt also names a focus Tab's when it moves on from a control that went out of
            // sight: only a focus that comes while a Tab key is handled is the keyboard's.
            const int key = static_cast<QKeyEvent *>(event)->key();
            if ((key == Qt::Key_Tab || key == Qt::Key_Backtab) && !m_tabPressed) {
                m_tabPressed = true;
                QTimer::singleShot(0, this, [this] { m_tabPressed = false; });
            }
            break;
        }
        case QEvent::FocusIn:
            if (QWidget *w = qmWidgetCast(watched))
                focusIn(w, static_cast<QFocusEvent *>(event)->reason());
            break;
        case QEvent::FocusOut:
            if (watched == m_target && !keptAcross(static_cast<QFocusEvent *>(event)->reason()))
                hide();
            break;
        case QEvent::Resize:
            if (watched == m_target && m_frame)
                m_frame->setGeometry(m_target->rect());
            break;
        default:
            break;
        }
        return false;
    }

private:
    // The focus leaves and comes back with the window's activation or a popup: it is the same
    // keyboard focus as before.
    static bool keptAcross(Qt::FocusReason reason)
    {
        return reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason;
    }

    void focusIn(QWidget *w, Qt::FocusReason reason)
    {
        if (keptAcross(reason) && w == m_target)
            return;
        const bool fromKeyboard = ((reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason) && m_tabPressed)
                                  || reason == Qt::ShortcutFocusReason;
        // A view over the whole window (an alert, a sheet) holds the focus for its keys; it is
        // no control to mark.
        if (!fromKeyboard || w->isWindow() || w->size() == w->window()->size()) {
            hide();
            return;
        }
        if (!m_frame)
            m_frame = new QMFocusFrame;
        m_target = w;
        m_frame->setParent(w);
        m_frame->setGeometry(w->rect());
        m_frame->raise();
        m_frame->show();
    }

    void hide()
    {
        if (m_frame)
            m_frame->hide();
        m_target = nullptr;
    }

    // The frame is the child of the control it marks, so it moves, clips and goes with it.
    QPointer<QWidget> m_frame;
    QPointer<QWidget> m_target;
    bool m_tabPressed = false;
};

QMFocusVisible *focusVisible()
{
    static QPointer<QMFocusVisible> filter;
    if (!filter) {
        filter = new QMFocusVisible;
        filter->setParent(qApp);
    }
    return filter;
}
} // namespace

namespace QMAppStyle {

void installApplicationStyle()
{
    qApp->setStyleSheet(kNoPlatformFocusRect);
    qApp->installEventFilter(focusVisible());
    // Not a look but as application-wide: a double click is one click.
    QMDoubleClickFilter::install();
}

QColor focusFrameColour()
{
    return QColor(255, 149, 0);
}

QWidget *shownFocusFrame()
{
    return focusVisible()->shown();
}

} // namespace QMAppStyle
