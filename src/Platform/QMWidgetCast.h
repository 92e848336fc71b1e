#pragma once

class QObject;
class QWidget;
class QWindow;

// The widget `object` is, or null. The application's event filters see the objects of every
// library, the web engine's too, which is built without type information: the sanitizer's type
// check takes any member call on those for a call on a broken object. Whether an object is a
// widget needs no type information, so this one question is asked without that check.
QWidget *qmWidgetCast(QObject *object);
// The window `object` is, or null; asked the same way.
QWindow *qmWindowCast(QObject *object);
