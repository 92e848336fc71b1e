/*
 * One shared instance which, while enabled, filters every event of the application; when a mouse
 * press lands outside the focused text field, in the same window, it takes the focus from that
 * field.
 */
#include "Platform/QMKeyboardManager.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextEdit>

bool QMKeyboardManager::isTextInput(const QWidget *w)
{
    // Walks up through the parents, so a widget inside a text field counts as the field itself.
    for (; w; w = w->parentWidget()) {
        if (qobject_cast<const QLineEdit *>(w) || qobject_cast<const QTextEdit *>(w)
            || qobject_cast<const QPlainTextEdit *>(w) || qobject_cast<const QAbstractSpinBox *>(w))
            return true;
    }
    return false;
}

QMKeyboardManager *QMKeyboardManager::sharedManager()
{
    static QMKeyboardManager *manager = new QMKeyboardManager;
    return manager;
}

void QMKeyboardManager::setEnable(bool enable)
{
    // Returning on an unchanged value keeps the filter from being installed twice.
    if (enable == m_enable)
        return;
    m_enable = enable;
    if (enable)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
}

bool QMKeyboardManager::eventFilter(QObject *watched, QEvent *event)
{
    if (m_resignOnTouchOutside && event->type() == QEvent::MouseButtonPress) {
        auto *target = qobject_cast<QWidget *>(watched);
        QWidget *focus = QApplication::focusWidget();
        // A press on another text field is skipped, leaving that field to take focus.
        if (target && focus && isTextInput(focus) && !isTextInput(target) && target->window() == focus->window())
            focus->clearFocus();
    }
    // The press is never consumed and still reaches its target.
    return QObject::eventFilter(watched, event);
}
