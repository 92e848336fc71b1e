/*
 * Styling helpers for account forms that build Qt stylesheets from three-integer RGB arrays. The
 * focus helpers let a tap on a button leave the text field being edited.
 */
#include "QMAccountFormStyle.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>

namespace QMAccountForm {

// For example, {51,102,153} becomes "rgb(51,102,153)".
QString rgb(const int (&c)[3])
{
    return QStringLiteral("rgb(%1,%2,%3)").arg(c[0]).arg(c[1]).arg(c[2]);
}

void styleField(QLineEdit *field)
{
    field->setStyleSheet(QStringLiteral("QLineEdit { border: 1px solid rgb(204,204,204); border-radius: 5px; "
                                        "background: white; }"));
}

void styleFilledButton(QPushButton *button, const int (&background)[3], int fontPixels)
{
    QString sheet = QStringLiteral("background: %1; color: white; border: none; border-radius: 4px;").arg(rgb(background));
    // A size of zero or less adds nothing, leaving the inherited font size.
    if (fontPixels > 0)
        sheet += QStringLiteral(" font-size: %1px;").arg(fontPixels);
    button->setStyleSheet(sheet);
    keepEditingOnTap(button);
}

void styleLinkButton(QPushButton *button, const int (&color)[3], int fontPixels)
{
    button->setFlat(true);
    keepEditingOnTap(button);
    button->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; color: %1; font-size: %2px; }")
                              .arg(rgb(color))
                              .arg(fontPixels));
}

void keepEditingOnTap(QPushButton *button)
{
    button->setCursor(Qt::PointingHandCursor);
    // With TabFocus a mouse click does not take focus, so the field being edited keeps it while
    // the button handles the tap.
    button->setFocusPolicy(Qt::TabFocus);
}

void endEditing(QWidget *screen)
{
    QWidget *focus = QApplication::focusWidget();
    if (focus && screen && screen->isAncestorOf(focus))
        focus->clearFocus();
}

QString text(const QLineEdit *field)
{
    const QString t = field->text();
    // Null text becomes an empty, non-null string.
    return t.isNull() ? QStringLiteral("") : t;
}

} // namespace QMAccountForm
