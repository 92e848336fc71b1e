/*
 * Shows one tab of search results for one text and one search type, and reacts to taps on its rows
 * and row buttons. The constructor hands the table its row count, cell factory and selection
 * handler, all backed by this object. viewDidLoad registers the three cell kinds and starts the
 * pull-down refresh, which runs headerRefresh. Each answer replaces the kept list (m_gameArray for
 * packs or games, m_infoArray for news), reloads the table, and shows either the rows or this
 * tab's own no-result view. A failure shows the base class's no-network view, whose retry restarts
 * the refresh, and row buttons reach downBtnClick, which finds their row from the last touch
 * point.
 */
#include "Class/Search/C/QMSearchTableViewController.h"

#include "Config/QMConst.h"
#include "Class/Game/C/QMGameDetailViewController.h"
#include "Class/Common/V/QMGameTableViewCell.h"
#include "Class/Gift/Support/QMGiftClaimFlow.h"
#include "Class/Gift/C/QMGiftDetailViewController.h"
#include "Class/Common/V/QMGiftTableViewCell.h"
#include "Platform/QMImage.h"
#include "Class/Home/C/QMInfoDetailViewController.h"
#include "Class/Home/V/QMInfoTableViewCell.h"
#include "Platform/QMRefreshHeader.h"
#include "Config/FoundationClass/Refresh/QMRefreshTableViewController.h"
#include "Config/FoundationClass/Navigation/QMRootNavigationController.h"
#include "Platform/QMScreen.h"
#include "Class/Search/APIManager/QMSearchAPIManager.h"
#include "Platform/QMTableView.h"
#include "Platform/QMTheme.h"
#include "Platform/QMURLOpener.h"

#include <QLabel>
#include <QPushButton>

namespace {
// Returned by noResultText() and set as the text of the warmLab label in the no-result view.
const QString kNoResultText = QStringLiteral("搜索不到?换个词试试!");
constexpr int kRowHeight = 80;
// The no-result layout is a square picture centred in the table, with the text row placed 10
// pixels below the picture's bottom edge.
constexpr int kNoResultImageSide = 67;
constexpr int kNoResultGap = 10;
constexpr int kNoResultTextHeight = 30;
} // namespace

const QString &QMSearchTableViewController::noResultText()
{
    return kNoResultText;
}

QMSearchTableViewController::QMSearchTableViewController(unsigned long searchType, const QString &searchKey,
                                                         QWidget *parent)
    : QMRootTableViewController(parent), m_searchType(searchType), m_searchKey(searchKey)
{
    // Each type gets its own object name, for example QMSearchTableViewController1 for the games
    // tab, so the three tabs differ in the widget tree.
    setObjectName(QStringLiteral("QMSearchTableViewController%1").arg(searchType));
    // The table holds no data of its own; both providers read the list chosen by m_searchType, so
    // the row count and the cells stay in step.
    tableView()->setNumberOfRowsProvider([this] { return numberOfRows(); });
    tableView()->setCellProvider([this](int row) { return cellForRowAtIndexPath(row); });
    connect(tableView(), &QMTableView::didSelectRowAtIndexPath, this,
            &QMSearchTableViewController::didSelectRowAtIndexPath);
}

int QMSearchTableViewController::numberOfRows() const
{
    // News rows come from m_infoArray; packs and games both use m_gameArray, which headerRefresh
    // fills from the matching part of the answer.
    return int(m_searchType == News ? m_infoArray.size() : m_gameArray.size());
}

QMRefreshHeader *QMSearchTableViewController::refreshHeader() const
{
    return tableView()->refreshHeader();
}

QRect QMSearchTableViewController::overlayFrame() const
{
    return tableView()->rect();
}

void QMSearchTableViewController::viewDidLoad()
{
    QMTableView *table = tableView();
    table->setSeparatorColor(QMTheme::lineGrey());
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setRowHeight(kRowHeight);
    table->setTableFooterView(new QWidget);
    // The empty footer is given zero height, so it adds no space below the last row.
    table->tableFooterView()->setFixedHeight(0);
    table->registerClass<QMGameTableViewCell>(kQMGameCellIdentifier);
    table->registerClass<QMGiftTableViewCell>(kQMGiftCellIdentifier);
    table->registerClass<QMInfoTableViewCell>(kQMInfoCellIdentifier);
    // One page answers everything: a pull-down, no load-more.
    table->setRefreshHeader(QMRefreshHeader::headerWithRefreshingTarget(this, &QMSearchTableViewController::headerRefresh));
    refreshHeader()->beginRefreshing();
}

QMRootTableViewCell *QMSearchTableViewController::cellForRowAtIndexPath(int row)
{
    QMTableView *table = tableView();
    if (m_searchType == News) {
        // Cells are reused, so the model is set only for a row that exists; a row outside the list
        // gets the dequeued cell as it was.
        auto *cell = static_cast<QMInfoTableViewCell *>(table->dequeueReusableCellWithIdentifier(kQMInfoCellIdentifier));
        if (row >= 0 && row < m_infoArray.size())
            cell->setCellModel(m_infoArray.at(row));
        return cell;
    }
    if (m_searchType == Packs) {
        auto *cell = static_cast<QMGiftTableViewCell *>(table->dequeueReusableCellWithIdentifier(kQMGiftCellIdentifier));
        if (row >= 0 && row < m_gameArray.size())
            cell->setCellModel(m_gameArray.at(row));
        // Qt::UniqueConnection keeps a reused cell from gaining another connection each time it is
        // handed out, which would otherwise call downBtnClick several times per click.
        connect(cell->giftButton(), &QPushButton::clicked, this, &QMSearchTableViewController::downBtnClick,
                Qt::UniqueConnection);
        return cell;
    }
    // Any type other than news and packs is drawn as a game row.
    auto *cell = static_cast<QMGameTableViewCell *>(table->dequeueReusableCellWithIdentifier(kQMGameCellIdentifier));
    if (row >= 0 && row < m_gameArray.size())
        cell->setCellModel(m_gameArray.at(row));
    connect(cell->downButton(), &QPushButton::clicked, this, &QMSearchTableViewController::downBtnClick,
            Qt::UniqueConnection);
    return cell;
}

void QMSearchTableViewController::didSelectRowAtIndexPath(int row)
{
    QMRootNavigationController *nav = navigationController();
    // Without a navigation stack, or for a row past the current list, nothing opens; numberOfRows
    // checks the same list that is read below.
    if (!nav || row < 0 || row >= numberOfRows())
        return;
    QMViewController *next = nullptr;
    switch (m_searchType) {
    case Packs:
        next = new QMGiftDetailViewController(m_gameArray.at(row).packid);
        break;
    case Games:
        next = new QMGameDetailViewController(m_gameArray.at(row).ID);
        break;
    // News, and any type other than 0 or 1, opens an article by its newid.
    default:
        next = new QMInfoDetailViewController(m_infoArray.at(row).newid);
        break;
    }
    nav->pushViewController(next, true);
}

void QMSearchTableViewController::headerRefresh()
{
    // One answer carries all three result lists, and this tab keeps only the one for its type, so
    // each tab sends its own request with the same key.
    QMSearchAPIManager::searchWithSearchKey(
        this, m_searchKey,
        [this](const QList<QMGameModel> &packs, const QList<QMGameModel> &games, const QList<QMInfoModel> &news) {
            refreshHeader()->endRefreshing();
            // Both lists are cleared first, so a tab never keeps rows from an earlier answer.
            m_gameArray.clear();
            m_infoArray.clear();
            if (m_searchType == Packs)
                m_gameArray = packs;
            else if (m_searchType == Games)
                m_gameArray = games;
            else
                m_infoArray = news;
            // An answer replaces whatever view the last one left.
            QMRootTableViewController::removeNoContentView();
            tableView()->reloadData();
            // An empty list puts up the no-result view, and any rows take it down.
            if (numberOfRows() > 0)
                removeNoContentViews();
            else
                noContentWarmViews();
        },
        [this](const QMError &error) {
            // When qmEndRefusedRefresh returns true, the error is left to it; otherwise the tab
            // ends the refresh and shows its failure view.
            if (!qmEndRefusedRefresh(refreshHeader(), error))
                searchFailed();
        });
}

void QMSearchTableViewController::searchFailed()
{
    refreshHeader()->endRefreshing();
    noNetworkWarnView();
    // This tab's overlays show its own picture.
    if (QWidget *overlay = QMRootTableViewController::noContentView()) {
        if (auto *image = overlay->findChild<QLabel *>(QStringLiteral("warmImgV")))
            image->setPixmap(QMImage::named(QStringLiteral("no_search"), image->size()));
    }
    // The retry block holds a QPointer, so a click after this tab is destroyed does nothing
    // instead of reaching a deleted object.
    QPointer<QMSearchTableViewController> self(this);
    setAgainBtnClickBlock([self] {
        if (self && self->refreshHeader())
            self->refreshHeader()->beginRefreshing();
    });
}

void QMSearchTableViewController::downBtnClick()
{
    QMTableView *table = tableView();
    // The clicked signal carries no row, so the row is taken from where the table was last
    // touched.
    const int row = table->indexPathForRowAtPoint(table->lastTouchLocation());
    if (row < 0 || row >= numberOfRows())
        return;
    if (m_searchType == Packs) {
        // The claim flow reaches rows through this lambda, which returns a pointer into
        // m_gameArray, or null for a row out of range.
        QMGiftClaimFlow::claimGiftInTable(this, table, [this](int at) -> QMGameModel * {
            if (at < 0 || at >= m_gameArray.size())
                return nullptr;
            return &m_gameArray[at];
        });
        return;
    }
    if (m_searchType == Games)
        QMURLOpener::openURL(QUrl(m_gameArray.at(row).downurl, QUrl::StrictMode));
}

void QMSearchTableViewController::noContentWarmViews()
{
    // Any earlier no-result view is removed first, so at most one is up at a time.
    removeNoContentViews();
    QMTableView *table = tableView();
    const QRect bounds = table->rect();
    auto *view = new QWidget(table->contentView());
    view->setObjectName(QStringLiteral("noContentView"));
    view->setAutoFillBackground(true);
    QPalette pal = view->palette();
    pal.setColor(QPalette::Window, Qt::white);
    view->setPalette(pal);
    view->setGeometry(bounds);

    auto *image = new QLabel(view);
    image->setObjectName(QStringLiteral("warmImgV"));
    image->setPixmap(QMImage::named(QStringLiteral("no_search"), QSize(kNoResultImageSide, kNoResultImageSide)));
    // The picture is centred; in a 375×600 table it goes to x (375-67)/2 = 154 and y (600-67)/2 =
    // 266.
    image->setGeometry((bounds.width() - kNoResultImageSide) / 2, (bounds.height() - kNoResultImageSide) / 2,
                       kNoResultImageSide, kNoResultImageSide);

    auto *label = new QLabel(view);
    label->setObjectName(QStringLiteral("warmLab"));
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(QMTheme::css(QMTheme::lightGrey())));
    label->setText(kNoResultText);
    // bottom() is the picture's last pixel row, so +1 gives the first row under it. With the
    // picture at y 266, bottom is 332 and the text starts at 343.
    label->setGeometry(0, image->geometry().bottom() + 1 + kNoResultGap, QMScreen::width(), kNoResultTextHeight);

    // The QPointers let the getters report null once the view has been deleted.
    m_noContentView = view;
    m_warmImgV = image;
    m_warmLab = label;
    view->show();
    // raise puts the view above the rows in the content view.
    view->raise();
}

void QMSearchTableViewController::removeNoContentViews()
{
    if (!m_noContentView)
        return;
    // Deleting the view also deletes its two labels, and the QPointers to them become null.
    delete m_noContentView.data();
    m_noContentView = nullptr;
}
