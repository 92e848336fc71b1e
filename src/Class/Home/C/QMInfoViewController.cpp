/*
 * Builds the news page as one flat list from the news home answer. fetchData stores the
 * categories, ads and articles per section, makeTableView creates the list once, and
 * reloadSections turns the sections into a table of header-row starts. placeOfRow searches that
 * table to map any list row back to a section and to a header, article or gap. cellForRow fills
 * reused rows from that mapping, and headerForSection keeps up to kKeptHeaders built headers, the
 * one shown last at the end, so a header that returns into sight is reused. Taps come back through
 * the tag on each title bar, the ad callback and the row-selection signal, and each leads to a
 * pushed screen.
 */
#include "Class/Home/C/QMInfoViewController.h"

#include "Platform/QMTapRecognizer.h"

#include "Config/QMConst.h"
#include "Class/Home/APIManager/QMInfoAPIManager.h"
#include "Class/Home/C/QMInfoClassifyViewController.h"
#include "Class/Home/C/QMInfoDetailViewController.h"
#include "Class/Home/V/QMInfoSctionView.h"
#include "Class/Home/V/QMInfoTableViewCell.h"
#include "Config/FoundationClass/Navigation/QMRootNavigationController.h"
#include "Platform/QMRootTableViewCell.h"
#include "Platform/QMTableView.h"
#include "Platform/QMTheme.h"

#include <QMap>
#include <QPainter>
#include <QPointer>
#include <QSet>
#include <algorithm>

namespace {
const QString kNewsTitle = QStringLiteral("资讯");
// Dynamic property on each title bar that holds kSectionTagBase plus the section index;
// secitonTitleClick reads it back.
const char kTagProperty[] = "qmTag";
const QString kHeaderIdentifier = QStringLiteral("infoSectionHeader");

QColor greyColor()
{
    return QMTheme::lineGrey();
}

// The page's article row: the news row with the grey line between rows along its bottom.
class QMInfoPageCell : public QMInfoTableViewCell
{
protected:
    // Paints the row first, then a 1-pixel grey band on its last pixel row; makeTableView gives
    // the list an invalid separator colour, and this band draws the divider.
    void paintEvent(QPaintEvent *event) override
    {
        QMInfoTableViewCell::paintEvent(event);
        QPainter p(this);
        p.fillRect(0, height() - 1, width(), 1, greyColor());
    }
};

// The row of a section's header: it holds the header of the section now in it. The page keeps
// the headers; one that another row took since is no longer this row's.
class QMInfoHeaderCell : public QMRootTableViewCell
{
public:
    // Headers move between rows as rows are reused; once setHeader on another row reparents this
    // header, its parent is no longer this row and null is returned.
    QWidget *header() const { return m_header && m_header->parentWidget() == this ? m_header.data() : nullptr; }
    void setHeader(QWidget *header)
    {
        // The previous header is only hidden, not deleted: the page still holds it in
        // m_keptHeaders and may hand it to another row.
        if (QWidget *old = this->header(); old && old != header)
            old->hide();
        m_header = header;
        header->setParent(this);
        header->setGeometry(rect());
        header->show();
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QMRootTableViewCell::resizeEvent(event);
        // Keeps the header covering the whole row when the list resizes the row.
        if (m_header)
            m_header->setGeometry(rect());
    }

private:
    QPointer<QWidget> m_header;
};

} // namespace

QMInfoViewController::QMInfoViewController(QWidget *parent) : QMRootViewController(parent)
{
    setTitle(kNewsTitle);
}

void QMInfoViewController::viewDidLoad()
{
    QMRootViewController::viewDidLoad();
    setTitle(kNewsTitle);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    fetchData();
}

void QMInfoViewController::resizeEvent(QResizeEvent *event)
{
    QMRootViewController::resizeEvent(event);
    if (m_tableView)
        m_tableView->setGeometry(rect());
}

void QMInfoViewController::fetchData()
{
    // Loads with a spinner; the failure handler goes straight to the retry view without the empty
    // view.
    QMInfoAPIManager::fetchInfoCompletionHandlerSuccess(
        {this, QMFeedback::Spinner},
        [this](int state, const QList<QMInfoHomeModel> &categories, const QList<QList<QMInfoADModel>> &ads,
               const QList<QList<QMInfoListModel>> &articles) {
            if (state != kQMListStateData) {
                // Nothing to show, or a refusal: the empty view, with the way to ask again.
                noContentWarmView();
                offerRetry();
                return;
            }
            // Appends rather than replaces; index s of each of the three lists belongs to category
            // s.
            m_infoArr += categories;
            m_adArr += ads;
            m_listArr += articles;
            // makeTableView returns the existing list on a later load; reloadSections must follow
            // so the row starts match the data.
            makeTableView();
            reloadSections();
        },
        [this](const QMError &) { offerRetry(); });
}

void QMInfoViewController::offerRetry()
{
    // Arms the warn view's retry button to run the whole load again.
    setAgainBtnClickBlock([this] { fetchData(); });
    noNetworkWarnView();
}

QMTableView *QMInfoViewController::makeTableView()
{
    // Made once; later calls return the same list.
    if (m_tableView)
        return m_tableView;
    m_tableView = new QMTableView(this);
    m_tableView->setObjectName(QStringLiteral("tableView"));
    m_tableView->setSeparatorColor(QColor());
    m_tableView->setAutoFillBackground(true);
    QPalette pal = m_tableView->palette();
    pal.setColor(QPalette::Window, greyColor());
    m_tableView->setPalette(pal);
    m_tableView->viewport()->setAutoFillBackground(true);
    m_tableView->viewport()->setPalette(pal);
    m_tableView->registerCell(kQMInfoCellIdentifier, [] { return new QMInfoPageCell; });
    m_tableView->registerCell(kHeaderIdentifier, [] { return new QMInfoHeaderCell; });
    // The row count is the last entry of m_sectionRows, the total; before reloadSections it is
    // empty and the list has no rows.
    m_tableView->setNumberOfRowsProvider([this] { return m_sectionRows.isEmpty() ? 0 : m_sectionRows.constLast(); });
    m_tableView->setCellProvider([this](int row) { return cellForRow(row); });
    connect(m_tableView, &QMTableView::didSelectRowAtIndexPath, this, &QMInfoViewController::tableRowSelected);
    m_tableView->setGeometry(rect());
    m_tableView->show();
    return m_tableView;
}

bool QMInfoViewController::hasAds(int section) const
{
    // Out-of-range sections and sections with an empty ad list count as having no ads, which picks
    // the 40-point title bar over the 135-point ad header.
    return section >= 0 && section < m_adArr.size() && !m_adArr.at(section).isEmpty();
}

int QMInfoViewController::heightForHeaderInSection(int section) const
{
    return hasAds(section) ? kInfoSectionHeight : kTableSectionTitleHeight;
}

void QMInfoViewController::reloadSections()
{
    // Headers built for the old data are dropped; deleteLater defers their deletion to the event
    // loop.
    for (const KeptHeader &kept : std::as_const(m_keptHeaders)) {
        if (kept.second)
            kept.second->deleteLater();
    }
    m_keptHeaders.clear();
    m_sectionRows.clear();
    m_sectionRows.reserve(m_infoArr.size() + 1);
    int rows = 0;
    // For two sections with 3 and 0 articles: section 0 starts at 0 (header 0, articles 1 to 3,
    // gap 4) and section 1 at 5 (header 5, gap 6), giving [0, 5, 7] and 7 rows. A section with no
    // article list counts 0 articles through value().
    for (int s = 0; s < m_infoArr.size(); ++s) {
        m_sectionRows << rows;
        // The header, the articles, the gap under them.
        rows += 1 + int(m_listArr.value(s).size()) + 1;
    }
    m_sectionRows << rows;
    // Installed here, after the starts exist, because heightOfRow reads them.
    m_tableView->setRowHeightProvider([this](int row, int) { return heightOfRow(row); });
}

QMInfoViewController::RowPlace QMInfoViewController::placeOfRow(int tableRow) const
{
    RowPlace place;
    // Returns the default Footer place with section -1 for a negative row, a row past the end, or
    // when there are no sections.
    if (tableRow < 0 || m_sectionRows.size() < 2 || tableRow >= m_sectionRows.constLast())
        return place;
    // upper_bound finds the first section start greater than the row, and the one before it is the
    // row's section. With [0, 5, 7], row 4 lands before 5: section 0, offset 4, past its 3
    // articles, so a gap. Row 5 lands before 7: section 1, offset 0, so its header.
    const auto after = std::upper_bound(m_sectionRows.cbegin(), m_sectionRows.cend(), tableRow);
    place.section = int(after - m_sectionRows.cbegin()) - 1;
    const int offset = tableRow - m_sectionRows.at(place.section);
    const int articles = int(m_listArr.value(place.section).size());
    if (offset == 0) {
        place.kind = RowPlace::Header;
    } else if (offset <= articles) {
        place.kind = RowPlace::Article;
        place.row = offset - 1;
    }
    return place;
}

int QMInfoViewController::heightOfRow(int tableRow) const
{
    const RowPlace place = placeOfRow(tableRow);
    switch (place.kind) {
    case RowPlace::Header:
        return heightForHeaderInSection(place.section);
    case RowPlace::Article:
        return kQMInfoCellHeight;
    // Any row that placeOfRow calls neither a header nor an article, out-of-range rows included,
    // gets the gap height.
    default:
        return kSectionFooterHeight;
    }
}

int QMInfoViewController::tableRowForHeader(int section) const
{
    // Gives -1 for a section out of range; needs reloadSections to have built m_sectionRows for
    // the current m_infoArr.
    return section >= 0 && section < numberOfSections() ? m_sectionRows.at(section) : -1;
}

int QMInfoViewController::tableRowForArticle(int section, int row) const
{
    if (section < 0 || section >= numberOfSections() || row < 0 || row >= m_listArr.value(section).size())
        return -1;
    // Skips the header row: with starts [0, 5, 7], article 2 of section 0 is list row 3.
    return m_sectionRows.at(section) + 1 + row;
}

QMRootTableViewCell *QMInfoViewController::cellForRow(int tableRow)
{
    const RowPlace place = placeOfRow(tableRow);
    if (place.kind == RowPlace::Article) {
        // The static_cast relies on kQMInfoCellIdentifier being registered with QMInfoPageCell,
        // which is a QMInfoTableViewCell.
        auto *cell = static_cast<QMInfoTableViewCell *>(m_tableView->dequeueReusableCellWithIdentifier(kQMInfoCellIdentifier));
        cell->setInfoCellModel(m_listArr.at(place.section).at(place.row));
        return cell;
    }
    if (place.kind != RowPlace::Header)
        return nullptr; // the gap under a section shows the grey behind the rows
    auto *cell = static_cast<QMInfoHeaderCell *>(m_tableView->dequeueReusableCellWithIdentifier(kHeaderIdentifier));
    // A new header is built with this row as its parent and is then reparented again by setHeader.
    cell->setHeader(headerForSection(place.section, cell));
    return cell;
}

QWidget *QMInfoViewController::headerForSection(int section, QWidget *cell)
{
    // A header that comes back into sight is the one that left it, as it was (its pictures too).
    for (int i = 0; i < m_keptHeaders.size(); ++i) {
        // A found entry is taken out and, if its header still exists, appended again, so the end
        // of the list is the header handed out last; an entry whose header was destroyed is
        // dropped and a new header is built.
        if (m_keptHeaders.at(i).first != section)
            continue;
        const KeptHeader kept = m_keptHeaders.takeAt(i);
        if (!kept.second)
            break;
        m_keptHeaders.append(kept);
        return kept.second;
    }
    const QString title = m_infoArr.at(section).categoryname;
    // Sections with ads get the picture-ad header, others the plain title bar.
    QWidget *header = hasAds(section) ? createInfoSectionTitleViewWithTitle(title, section, cell)
                                      : createSectionTitleViewWithTitle(title, section, cell);
    m_keptHeaders.append({section, header});
    // The page keeps a few: those shown longest ago go first, never one a row shows.
    QSet<QWidget *> shown;
    // Headers now held by visible header rows; these are not evicted.
    for (QMRootTableViewCell *visible : m_tableView->visibleCells()) {
        if (auto *holder = dynamic_cast<QMInfoHeaderCell *>(visible))
            shown.insert(holder->header());
    }
    // Evicts oldest first while more than kKeptHeaders (16) are kept, but never the last entry,
    // the header just made; when every older header is in sight, the loop reaches that entry and
    // stops, leaving more than 16.
    for (int i = 0; m_keptHeaders.size() > kKeptHeaders && i < m_keptHeaders.size() - 1;) {
        QWidget *old = m_keptHeaders.at(i).second;
        if (old && shown.contains(old)) {
            ++i;
            continue;
        }
        m_keptHeaders.removeAt(i);
        if (old) {
            // Later: a press may be on it.
            old->hide();
            old->deleteLater();
        }
    }
    return header;
}

void QMInfoViewController::tableRowSelected(int tableRow)
{
    // Headers take their taps on their title bars and ads.
    const RowPlace place = placeOfRow(tableRow);
    if (place.kind == RowPlace::Article)
        didSelectRowAtIndexPath(place.section, place.row);
}

QWidget *QMInfoViewController::createSectionTitleViewWithTitle(const QString &title, int section, QWidget *parent)
{
    QWidget *header = QMInfoSctionView::createTitleBar(title, parent);
    header->setProperty(kTagProperty, kSectionTagBase + section);
    QPointer<QMInfoViewController> self(this);
    // The callback checks the QPointer, so a tap after the page is destroyed does nothing.
    new QMTapRecognizer(header, [self](QWidget *view) {
        if (self)
            self->secitonTitleClick(view);
    });
    return header;
}

QWidget *QMInfoViewController::createInfoSectionTitleViewWithTitle(const QString &title, int section, QWidget *parent)
{
    auto *header = new QMInfoSctionView(title, m_adArr.value(section), parent);
    // m_infoSectionView points at the ad header built last; infoSectionADClick wires ad taps on
    // that header, so it must be set before the call below.
    m_infoSectionView = header;
    QWidget *titleView = header->infoSectionTitleView();
    titleView->setProperty(kTagProperty, kSectionTagBase + section);
    QPointer<QMInfoViewController> self(this);
    new QMTapRecognizer(titleView, [self](QWidget *view) {
        if (self)
            self->secitonTitleClick(view);
    });
    infoSectionADClick();
    return header;
}

void QMInfoViewController::infoSectionADClick()
{
    if (!m_infoSectionView)
        return;
    QPointer<QMInfoViewController> self(this);
    // An ad's id arrives as a number and is turned back into the article id string.
    m_infoSectionView->setInfoAdClick([self](long long newid) {
        if (self)
            self->pushArticle(QString::number(newid));
    });
}

QWidget *QMInfoViewController::headerViewForSection(int section) const
{
    if (!m_tableView)
        return nullptr;
    // Only a header row that still holds its own header yields it; for a section out of range, the
    // lookup is for row -1.
    auto *cell = static_cast<QMInfoHeaderCell *>(m_tableView->cellForRowAtIndexPath(tableRowForHeader(section)));
    return cell ? cell->header() : nullptr;
}

QList<QMInfoTableViewCell *> QMInfoViewController::cellsForSection(int section) const
{
    QMap<int, QMInfoTableViewCell *> byRow;
    if (!m_tableView)
        return {};
    // Each visible row's section and article index come from the row at its top-left corner; the
    // QMap orders the result by article row, whatever order visibleCells uses.
    for (QMRootTableViewCell *cell : m_tableView->visibleCells()) {
        const RowPlace place = placeOfRow(m_tableView->indexPathForRowAtPoint(cell->geometry().topLeft()));
        if (place.kind == RowPlace::Article && place.section == section)
            byRow.insert(place.row, static_cast<QMInfoTableViewCell *>(cell));
    }
    return byRow.values();
}

void QMInfoViewController::secitonTitleClick(QWidget *titleView)
{
    if (!titleView)
        return;
    // Undoes the tag: tag 10088 gives section 2. A view without the property reads as 0 and fails
    // the range check below.
    const int section = titleView->property(kTagProperty).toInt() - kSectionTagBase;
    if (section < 0 || section >= m_infoArr.size())
        return;
    const QMInfoHomeModel &category = m_infoArr.at(section);
    if (QMRootNavigationController *nav = navigationController())
        nav->pushViewController(new QMInfoClassifyViewController(category.categoryid, category.categoryname), true);
}

void QMInfoViewController::didSelectRowAtIndexPath(int section, int row)
{
    // value() yields an empty list for an unknown section, so the row check below rejects it too.
    const QList<QMInfoListModel> articles = m_listArr.value(section);
    if (row < 0 || row >= articles.size())
        return;
    pushArticle(articles.at(row).newid);
}

void QMInfoViewController::pushArticle(const QString &newid)
{
    if (QMRootNavigationController *nav = navigationController())
        nav->pushViewController(new QMInfoDetailViewController(newid), true);
}
