#include "QMFont.h"

#include <QApplication>
#include <QtMath>

namespace QMFont {

QFont systemFontOfSize(qreal points)
{
    // Built on the application's family so a later default does not drop it.
    QFont f = QGuiApplication::font();
    f.setPixelSize(qMax(1, qRound(points)));
    f.setBold(false);
    return f;
}

QFont boldSystemFontOfSize(qreal points)
{
    QFont f = systemFontOfSize(points);
    f.setBold(true);
    return f;
}

QFont labelFont()
{
    return systemFontOfSize(kLabelFontSize);
}

void installApplicationFont()
{
    QApplication::setFont(labelFont());
}

} // namespace QMFont
