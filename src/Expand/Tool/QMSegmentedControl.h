#pragma once

#include <QList>
#include <QWidget>

class QButtonGroup;
class QPushButton;

// A row of segments of which one is selected. A tap that selects another segment emits
// valueChanged; selecting from code does not.
class QMSegmentedControl : public QWidget
{
    Q_OBJECT
public:
    explicit QMSegmentedControl(const QStringList &items, QWidget *parent = nullptr);

    int numberOfSegments() const { return int(m_buttons.size()); }
    int selectedSegmentIndex() const { return m_selected; }
    void setSelectedSegmentIndex(int index);
    QString titleForSegmentAtIndex(int index) const;
    QPushButton *segmentButton(int index) const { return m_buttons.value(index); }

signals:
    void valueChanged(int index);

private:
    void restyle();

    QList<QPushButton *> m_buttons;
    QButtonGroup *m_group;
    int m_selected = -1;
};
