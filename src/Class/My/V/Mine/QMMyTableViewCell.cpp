/*
 * A white menu row: an icon, a title that takes the spare width, and a right arrow, in a
 * horizontal layout with 15-pixel margins and spacing. serveEntryRows sets up a QMTableView to
 * show such rows, with row count and contents taken from two string lists.
 */
#include "Class/My/V/Mine/QMMyTableViewCell.h"

#include "Config/QMConst.h"
#include "Platform/QMFont.h"
#include "Platform/QMImage.h"
#include "Platform/QMTableView.h"
#include "Platform/QMTheme.h"

#include <QHBoxLayout>
#include <QLabel>

QMMyTableViewCell::QMMyTableViewCell(QWidget *parent)
    : QMRootTableViewCell(parent), m_icon(new QLabel(this)), m_title(new QLabel(this)), m_arrow(new QLabel(this))
{
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("QMMyTableViewCell { background: white; }"));
    m_icon->setFixedSize(kIconSize, kIconSize);
    m_title->setObjectName(QStringLiteral("titleLabel"));
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(QMFont::systemFontOfSize(kTitleFontSize));
    m_arrow->setPixmap(QMImage::named(QStringLiteral("icon_more"), QSize(8, 13)));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(15, 0, 15, 0);
    row->setSpacing(15);
    row->addWidget(m_icon);
    row->addWidget(m_title, 1);
    row->addWidget(m_arrow);
    // Taps on the children reach the cell itself.
    for (QLabel *l : {m_icon, m_title, m_arrow})
        l->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void QMMyTableViewCell::setIconName(const QString &name)
{
    m_icon->setPixmap(QMImage::named(name, QSize(kIconSize, kIconSize)));
}

void QMMyTableViewCell::setTitle(const QString &title)
{
    m_title->setText(title);
}

// The providers keep the raw titles and icons pointers, so both lists must outlive the table. The
// row count follows titles alone.
void QMMyTableViewCell::serveEntryRows(QMTableView *table, const QStringList *titles, const QStringList *icons,
                                       int rowHeight)
{
    static const QString identifier = QStringLiteral("entry");
    table->setSeparatorColor(QMTheme::lineGrey());
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setRowHeight(rowHeight);
    table->registerClass<QMMyTableViewCell>(identifier);
    table->setNumberOfRowsProvider([titles] { return int(titles->size()); });
    table->setCellProvider([table, titles, icons](int row) -> QMRootTableViewCell * {
        // The static_cast relies on this identifier having been registered for QMMyTableViewCell
        // just above.
        auto *cell = static_cast<QMMyTableViewCell *>(table->dequeueReusableCellWithIdentifier(identifier));
        cell->setTitle(titles->value(row));
        // QStringList::value gives an empty string when icons is shorter than titles.
        cell->setIconName(icons->value(row));
        return cell;
    });
}
