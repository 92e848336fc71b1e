/*
 * Fixed RGB values behind the shared colour names, plus css(), which spells a colour as an
 * "rgb(r,g,b)" string for style sheets.
 */
#include "Platform/QMTheme.h"

namespace QMTheme {

QColor blue()
{
    return QColor(0, 114, 193);
}

QColor accentBlue()
{
    return QColor(0, 122, 255);
}

// Lowers each component by the same amount: darker 10 gives rgb(232,232,232).
QColor lineGrey(int darker)
{
    return QColor(242 - darker, 242 - darker, 242 - darker);
}

QColor lightGrey()
{
    return QColor(170, 170, 170);
}

QColor detailGrey()
{
    return QColor(150, 150, 150);
}

QColor barBackground()
{
    return QColor(248, 248, 248);
}

QString css(const QColor &colour)
{
    return QStringLiteral("rgb(%1,%2,%3)").arg(colour.red()).arg(colour.green()).arg(colour.blue());
}

} // namespace QMTheme
