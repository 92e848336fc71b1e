#pragma once

#include <QLabel>

// A one-line label whose text, when wider than the label, is drawn cut at the right with an
// ellipsis ("1234567…"), so a long figure stays in its cell instead of running off it or losing
// its first digits. text() keeps the whole text; a layout may give it less room than the text.
class QMElidedLabel : public QLabel
{
    Q_OBJECT
public:
    explicit QMElidedLabel(QWidget *parent = nullptr);

    // What is drawn at the label's present width.
    QString shownText() const;

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};
