#pragma once

#include <QFont>

// The phone's system fonts on the window: a point there is a pixel here, so sizes are pixel sizes.
// Every label, button and field whose size the phone leaves to the system takes it from here.
namespace QMFont {
// The phone label's default size, the application's default font.
inline constexpr qreal kLabelFontSize = 17;

QFont systemFontOfSize(qreal points);
QFont boldSystemFontOfSize(qreal points);
// The label's default font (systemFontOfSize(kLabelFontSize)).
QFont labelFont();
// Makes labelFont() the application's default; start-up and the test main call it once.
void installApplicationFont();
} // namespace QMFont
