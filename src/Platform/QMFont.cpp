#include "Platform/QMFont.h"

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
    QFont f = labelFont();
    // A phone's system font draws Chinese and Latin alike; with a Latin-only default every size
    // would also load and search a CJK fallback face.
    f.setFamilies({QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Source Han Sans SC"),
                   QStringLiteral("WenQuanYi Zen Hei"), f.defaultFamily()});
    QApplication::setFont(f);
}

} // namespace QMFont
