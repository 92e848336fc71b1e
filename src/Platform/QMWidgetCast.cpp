/*
 * Answers whether an object is a widget or a window from QObject's own type flags, then casts
 * statically, with the sanitizer's vptr check off for both.
 */
#include "Platform/QMWidgetCast.h"

#include <QWidget>
#include <QWindow>

#if defined(__GNUC__) || defined(__clang__)
__attribute__((no_sanitize("vptr")))
#endif
QWidget *qmWidgetCast(QObject *object)
{
    return object && object->isWidgetType() ? static_cast<QWidget *>(object) : nullptr;
}

#if defined(__GNUC__) || defined(__clang__)
__attribute__((no_sanitize("vptr")))
#endif
QWindow *qmWindowCast(QObject *object)
{
    return object && object->isWindowType() ? static_cast<QWindow *>(object) : nullptr;
}
