#include "QMAppStyle.h"

#include "QMDoubleClickFilter.h"

#include <QApplication>

namespace {
// The frame sits inside the button's edge, in a colour that stands out on white, grey and the
// theme blue alike.
const QString kFocusFrame = QStringLiteral(
    "QPushButton:focus, QToolButton:focus { outline: 2px solid rgb(255, 149, 0); }");
} // namespace

namespace QMAppStyle {

void installApplicationStyle()
{
    qApp->setStyleSheet(kFocusFrame);
    // Not a look but as application-wide: a double click is one click.
    QMDoubleClickFilter::install();
}

} // namespace QMAppStyle
