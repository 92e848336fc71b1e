#pragma once

#include <QScrollArea>

// The list widget under the list screens: a vertical scroll area whose content widget holds the
// rows. Overlays of a list screen sit on the content widget, so they scroll with the list.
class QMTableView : public QScrollArea
{
    Q_OBJECT
public:
    explicit QMTableView(QWidget *parent = nullptr);
    QWidget *contentView() const { return m_content; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *m_content;
};
