#pragma once

#include <QColor>
#include <QString>

// The colours the screens share, in one place; a style sheet spells them through css().
namespace QMTheme {

// The brand blue: filled buttons, selected tabs and segments, prices and links.
QColor blue();
// The brighter blue of the account forms' buttons, links and notices.
QColor accentBlue();
// Separators and grey page backgrounds; `darker` lowers each component, for lines drawn on it.
QColor lineGrey(int darker = 0);
// Secondary text, hint lines, greyed buttons.
QColor lightGrey();
// The small detail lines of list rows (dates, counts, sizes).
QColor detailGrey();
// The navigation and tab bars.
QColor barBackground();

// A colour as a style sheet writes it: "rgb(r,g,b)".
QString css(const QColor &colour);

} // namespace QMTheme
