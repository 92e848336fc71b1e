#pragma once

#include "Platform/QMRootTableViewCell.h"

class QLabel;
class QMTableView;

// An entry row of the account screens: an icon, a title and the disclosure arrow. The row shows
// no selection.
class QMMyTableViewCell : public QMRootTableViewCell
{
    Q_OBJECT
public:
    explicit QMMyTableViewCell(QWidget *parent = nullptr);

    void setIconName(const QString &name);
    void setTitle(const QString &title);

    // Makes `table` a list of entry rows, `rowHeight` high, one per title with the icon of the
    // same index; the lists belong to the screen and outlive the table.
    static void serveEntryRows(QMTableView *table, const QStringList *titles, const QStringList *icons,
                               int rowHeight);

    QLabel *iconView() const { return m_icon; }
    QLabel *titleLabel() const { return m_title; }

    static constexpr int kIconSize = 24;
    static constexpr int kTitleFontSize = 18;

private:
    QLabel *m_icon;
    QLabel *m_title;
    QLabel *m_arrow;
};
