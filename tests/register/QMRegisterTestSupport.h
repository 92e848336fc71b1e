#pragma once

#include "QMScreenTestSupport.h"

#include <QColor>

class QAbstractButton;

// What the account-form tests share.

// Sets the server's real-name switch through the update check, as start-up does.
bool qmSetRealNameSwitch(QMSampleServer &server, bool on);
// Types into a field as a user does: a tap on it, then the keys (Chinese through the input method).
void qmType(QWidget *field, const QString &text);
// The name of the widget that has the focus ("" for none).
QString qmFocusName();
// The colour behind a button's title (a point above the text, in the middle).
QColor qmButtonBackground(QAbstractButton *button);
