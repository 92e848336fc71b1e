#pragma once

#include <QColor>
#include <QPointer>
#include <QTextEdit>

class QLabel;

// A multi-line text view that shows a grey placeholder while it holds no text. The placeholder's
// label is made at the first redraw after the placeholder is set, with the view's font and width
// at that moment; it hides with the first character and shows again when the text is gone.
class ZPPlaceholderTextView : public QTextEdit
{
    Q_OBJECT
public:
    explicit ZPPlaceholderTextView(QWidget *parent = nullptr);

    QString placeholder() const { return m_placeholder; }
    // A new text drops the label; an equal one changes nothing.
    void setPlaceholder(const QString &placeholder);
    QColor placeholderColor() const { return m_placeholderColor; }
    // Takes effect when the label is next made.
    void setPlaceholderColor(const QColor &color) { m_placeholderColor = color; }
    QLabel *placeHolderLabel() const { return m_placeHolderLabel; }

    static constexpr int kPlaceholderTag = 999;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void textChanged();
    void drawPlaceholder();

    QString m_placeholder;
    QColor m_placeholderColor;
    QPointer<QLabel> m_placeHolderLabel;
    bool m_drawQueued = false;
};
