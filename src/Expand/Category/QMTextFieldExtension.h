#pragma once

#include <QString>

class QLineEdit;
class QWidget;

// The left icon of form fields: a 30 × 20 view at the field's left edge holding the named image
// (20 × 20, 10 points in), shown whatever the field's state.
void zp_SetLeftViewWithImageName(QLineEdit *field, const QString &imageName);

// Amount fields: digits and one decimal point only, no autocorrection or capitals, and while the
// field has focus a 40-point bar at the bottom of its window whose "完成" ends the editing.
void setTextFieldInputAccessoryView(QLineEdit *field);
// The bar made above (none before the call).
QWidget *inputAccessoryView(QLineEdit *field);
// Ends the editing: the field gives up the focus.
void dismissKeyBoard(QLineEdit *field);
