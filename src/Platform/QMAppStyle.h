#pragma once

#include <QColor>

class QWidget;

// The style rules the whole application shares, on top of each widget's own look.
namespace QMAppStyle {
// A control that takes the focus from the keyboard (Tab, Shift+Tab) draws a frame inside its
// edge, whatever its own look, until the focus leaves it; one focused by a click or by the code
// draws none, and neither does the platform's own focus rectangle. Start-up and the test main
// call it once.
void installApplicationStyle();
// The frame's colour, which stands out on white, grey and the theme blue alike.
QColor focusFrameColour();
// The frame shown now (a child of the control it marks), null when none is shown.
QWidget *shownFocusFrame();
} // namespace QMAppStyle
