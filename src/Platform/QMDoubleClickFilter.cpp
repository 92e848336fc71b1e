#include "QMDoubleClickFilter.h"

#include "QMKeyboardManager.h"
#include "QMWidgetCast.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <utility>

namespace {
// Where a double click has a meaning of its own: a text field, or a label whose text can be
// selected.
bool keepsDoubleClick(const QWidget *widget)
{
    if (QMKeyboardManager::isTextInput(widget))
        return true;
    const auto *label = qobject_cast<const QLabel *>(widget);
    return label && (label->textInteractionFlags() & Qt::TextSelectableByMouse);
}
} // namespace

void QMDoubleClickFilter::install()
{
    static QPointer<QMDoubleClickFilter> filter;
    if (filter)
        return;
    filter = new QMDoubleClickFilter;
    filter->setParent(qApp);
    qApp->installEventFilter(filter);
}

bool QMDoubleClickFilter::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick && type != QEvent::MouseButtonRelease)
        return false;
    // The window hands each mouse event on to the widget under it (or to the one that took the
    // press): that widget's is the one to judge.
    QWidget *widget = qmWidgetCast(watched);
    if (!widget)
        return false;
    bool swallow = false;
    if (type == QEvent::MouseButtonDblClick)
        swallow = m_releaseToSwallow = !keepsDoubleClick(widget);
    else if (type == QEvent::MouseButtonRelease)
        swallow = std::exchange(m_releaseToSwallow, false);
    else
        m_releaseToSwallow = false;
    if (swallow)
        event->accept();
    return swallow;
}
