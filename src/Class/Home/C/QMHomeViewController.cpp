/*
 * Builds the home tab: an avatar button and a title in the bar, a banner header with four shortcut
 * buttons, and one flat table whose rows come from the fetched feed. fetchData stores the feed's
 * lists and keeps the kinds that have records in m_sectionArr. rebuildRows then flattens those
 * kinds into title, item and footer rows in m_rows. The table's row count, heights and cells are
 * all read from m_rows, and recordAt, didSelectRow and downBtnClick map a row back to its record
 * through the same list, so m_rows must be rebuilt whenever the lists change.
 */
#include "Class/Home/C/QMHomeViewController.h"

#include "Class/Game/C/QMClassifyViewController.h"
#include "Config/QMConst.h"
#include "Platform/QMFont.h"
#include "Class/Game/C/QMGameDetailViewController.h"
#include "Class/Common/V/QMGameTableViewCell.h"
#include "Class/Game/C/QMGameTableViewController.h"
#include "Class/Gift/Support/QMGiftClaimFlow.h"
#include "Class/Gift/C/QMGiftDetailViewController.h"
#include "Class/Common/V/QMGiftTableViewCell.h"
#include "Class/Home/APIManager/QMHomeAPIManager.h"
#include "Class/Home/V/QMHomeTableHeaderView.h"
#include "Platform/QMImageLoader.h"
#include "Platform/QMRoundImageView.h"
#include "Class/Home/C/QMInfoDetailViewController.h"
#include "Class/Home/V/QMInfoSctionView.h"
#include "Class/Home/V/QMInfoTableViewCell.h"
#include "Class/Home/C/QMInfoViewController.h"
#include "Platform/QMLog.h"
#include "Class/My/C/Account/QMLoginViewController.h"
#include "Class/My/M/QMLoignModel.h"
#include "Class/Home/C/QMOpenViewController.h"
#include "Config/FoundationClass/Navigation/QMRootNavigationController.h"
#include "Config/FoundationClass/Navigation/QMRootTabBarController.h"
#include "Platform/QMScreen.h"
#include "Platform/QMTableView.h"
#include "Platform/QMTapRecognizer.h"
#include "Platform/QMTheme.h"
#include "Platform/QMURLOpener.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Each value is both a section's place in display order and its key in titleOf and countOfKind;
// fetchData walks kNews to kGifts, so the order of the enumerators is the order on screen.
enum Kind { kNews = 0, kRecommended = 1, kNewest = 2, kPopular = 3, kGifts = 4 };
constexpr int kAvatarSide = 30;
// Round, as the My tab's avatar.
constexpr qreal kAvatarCornerRadius = 15;
// Title and footer rows use the same holder class under two identifiers, so each kind of row is
// dequeued from its own pool.
const QString kTitleCellIdentifier = QStringLiteral("homeSectionTitle");
const QString kFooterCellIdentifier = QStringLiteral("homeSectionFooter");

const char *titleOf(int kind)
{
    // Any kind outside 0 to 3, kGifts included, gets the gift pack title.
    switch (kind) {
    case kNews:
        return "头条资讯";
    case kRecommended:
        return "精品推荐";
    case kNewest:
        return "最新上线";
    case kPopular:
        return "热门下载";
    default:
        return "疯抢礼包";
    }
}

// A row that holds a section's title bar, or the grey gap after a section.
class QMHomeHolderCell : public QMRootTableViewCell
{
public:
    // The grey window colour fills the whole row, so a holder with no view shows as a grey gap.
    QMHomeHolderCell()
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        setAutoFillBackground(true);
        QPalette pal = palette();
        pal.setColor(QPalette::Window, QMTheme::lineGrey());
        setPalette(pal);
    }
    // Deletes the widget held before, so a reused holder carries at most one view; a null view
    // leaves it empty, as footers are.
    void hold(QWidget *view)
    {
        if (QLayoutItem *old = layout()->takeAt(0)) {
            delete old->widget();
            delete old;
        }
        if (view)
            layout()->addWidget(view);
    }
};

void onTap(QWidget *w, std::function<void()> tap)
{
    new QMTapRecognizer(w, [tap = std::move(tap)](QWidget *) { tap(); });
}

} // namespace

QMHomeViewController::QMHomeViewController(QWidget *parent) : QMRootViewController(parent)
{
    setObjectName(QStringLiteral("QMHomeViewController"));
}

void QMHomeViewController::viewDidLoad()
{
    QMRootViewController::viewDidLoad();
    // Every assignment of the avatar redraws it, also one that leaves it as it was.
    connect(QMLoignModel::shareQMLogin(), &QMLoignModel::logoChanged, this, [this](const QString &logo) {
        // The redraw runs later on the event loop, and only while the controller still exists; a
        // null logo is passed on as the text "(null)" rather than as an empty string.
        QPointer<QMHomeViewController> self(this);
        QMetaObject::invokeMethod(
            this,
            [self, logo] {
                if (self)
                    self->showAvatar(logo.isNull() ? QStringLiteral("(null)") : logo);
            },
            Qt::QueuedConnection);
    });

    auto *avatarItem = new QWidget;
    avatarItem->setFixedSize(kAvatarSide, kAvatarSide);
    // The radius is half the 30-point side, so the corners meet in a circle.
    m_userImgView = new QMRoundImageView(kAvatarCornerRadius, avatarItem);
    m_userImgView->setObjectName(QStringLiteral("userImgView"));
    m_userImgView->setGeometry(0, 0, kAvatarSide, kAvatarSide);
    m_userImgView->setCursor(Qt::PointingHandCursor);
    onTap(m_userImgView, [this] { leftMyBarButtonClick(); });
    // Shows the logo already held at load; later ones arrive through logoChanged.
    showAvatar(QMLoignModel::shareQMLogin()->logo());
    setLeftBarItems({avatarItem});

    m_middleLab = new QLabel(kQMMainTitle_APP);
    m_middleLab->setObjectName(QStringLiteral("middleLab"));
    m_middleLab->setFixedSize(200, 22);
    m_middleLab->setAlignment(Qt::AlignCenter);
    m_middleLab->setFont(QMFont::systemFontOfSize(20));
    m_middleLab->setStyleSheet(QStringLiteral("color: %1;")
                                   .arg(QMTheme::css(QMTheme::blue())));
    setTitleView(m_middleLab);

    fetchData();
}

void QMHomeViewController::showAvatar(const QString &logo)
{
    QMImageLoader::shared()->setImageWithURL(m_userImgView, logo, QStringLiteral("icon_homeuser"));
    // A new avatar under the same address must not come from the cache next time.
    QMImageLoader::shared()->removeImageForKey(logo);
}

void QMHomeViewController::fetchData()
{
    QMHomeAPIManager::fetchHomeInfoCompletionHandlerSuccess(
        {this, QMFeedback::Spinner},
        [this](const QMHomeFeed &feed) {
            // The header is made on the first successful load only; a later load reuses it, so its
            // signal and button callback are connected once.
            if (!m_homeTableHeaderView) {
                m_homeTableHeaderView = new QMHomeTableHeaderView(QRect(0, 0, QMScreen::width(), tableHeaderViewHeight));
                connect(m_homeTableHeaderView, &QMHomeTableHeaderView::headerCycleScrollViewDidSelectItemAtIndex, this,
                        &QMHomeViewController::headerCycleScrollViewDidSelectItemAtIndex);
                QPointer<QMHomeViewController> weak(this);
                m_homeTableHeaderView->setHeaderButtonClick([weak](int index) {
                    if (!weak || !weak->navigationController())
                        return;
                    QMViewController *next = nullptr;
                    // Shortcut 0 opens QMClassifyViewController, 1 opens QMInfoViewController, and
                    // 2 and 3 open QMOpenViewController for server openings and test launches; any
                    // other index pushes nothing.
                    switch (index) {
                    case 0:
                        next = new QMClassifyViewController;
                        break;
                    case 1:
                        next = new QMInfoViewController;
                        break;
                    case 2:
                        next = new QMOpenViewController(QMOpeningKind::ServerOpenings);
                        break;
                    case 3:
                        next = new QMOpenViewController(QMOpeningKind::TestLaunches);
                        break;
                    default:
                        return;
                    }
                    weak->navigationController()->pushViewController(next, true);
                });
            }
            m_homeTableHeaderView->setImageURLStringsGroup(feed.bannerPictures);
            m_infoAdArr = feed.newsAds;
            m_infoArr = feed.news;
            m_recomAppsArr = feed.recommended;
            m_newAppsArr = feed.newest;
            m_hotAppsArr = feed.popular;
            m_giftArr = feed.giftPacks;
            m_cycleScrollADArr = feed.bannerGames;
            // Kinds without records are left out: with no news but items in the other four,
            // m_sectionArr becomes {1, 2, 3, 4}, and section 0 is then the recommended games.
            m_sectionArr.clear();
            for (int kind = kNews; kind <= kGifts; ++kind) {
                if (countOfKind(kind) > 0)
                    m_sectionArr << kind;
            }
            // Rows must be rebuilt before the table is made or reloaded, since every table
            // callback reads m_rows; the header exists by now, which buildTableView needs.
            rebuildRows();
            if (!m_tableView)
                m_tableView = buildTableView();
            m_tableView->reloadData();
        },
        [this](const QMError &) {
            noNetworkWarnView();
            setAgainBtnClickBlock([this] { fetchData(); });
        });
}

int QMHomeViewController::countOfKind(int kind) const
{
    switch (kind) {
    case kNews:
        return int(m_infoArr.size());
    case kRecommended:
        return int(m_recomAppsArr.size());
    case kNewest:
        return int(m_newAppsArr.size());
    case kPopular:
        return int(m_hotAppsArr.size());
    case kGifts:
        return int(m_giftArr.size());
    default:
        return 0;
    }
}

// Each section gives a title row, one row per record and a footer row. With news holding 2 records
// and gifts 1, the rows are Title(0), Item(0,0), Item(0,1), Footer(0), Title(4), Item(4,0),
// Footer(4): seven in all.
void QMHomeViewController::rebuildRows()
{
    m_rows.clear();
    for (int kind : m_sectionArr) {
        m_rows.append({Row::Title, kind, -1});
        for (int i = 0; i < countOfKind(kind); ++i)
            m_rows.append({Row::Item, kind, i});
        m_rows.append({Row::Footer, kind, -1});
    }
}

// section counts displayed sections, not kinds; in the seven-row example titleRow(1) is 4, and a
// section past the last gives -1.
int QMHomeViewController::titleRow(int section) const
{
    int seen = -1;
    for (int r = 0; r < m_rows.size(); ++r) {
        if (m_rows.at(r).type == Row::Title && ++seen == section)
            return r;
    }
    return -1;
}

int QMHomeViewController::itemRow(int section, int item) const
{
    // Only a missing section gives -1; item is not checked against the section's count, so callers
    // must keep it below that count.
    const int t = titleRow(section);
    return t < 0 ? -1 : t + 1 + item;
}

QMTableView *QMHomeViewController::buildTableView()
{
    auto *table = new QMTableView(this);
    table->setObjectName(QStringLiteral("homeTableView"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(table);
    table->setStyleSheet(QStringLiteral("QMTableView { background: %1; }").arg(QMTheme::css(QMTheme::lineGrey())));
    table->setRowHeight(CellHeight);
    table->setSeparatorColor(QMTheme::lineGrey());
    // Heights follow the row type: 80 for a record and kGlobalMargin for a footer gap. A title
    // gets 135 when it is the news title with ads, else 40, which createSectionTitleView matches
    // when sizing its views.
    table->setRowHeightProvider([this](int row, int) {
        const Row &r = m_rows.at(row);
        if (r.type == Row::Title)
            return r.kind == kNews && !m_infoAdArr.isEmpty() ? infoSectionHeight : tableSectionTitleHeight;
        if (r.type == Row::Footer)
            return kGlobalMargin;
        return CellHeight;
    });
    // The banner header must exist before this call; fetchData creates it first.
    table->setTableHeaderView(m_homeTableHeaderView);
    table->registerClass<QMInfoTableViewCell>(kQMInfoCellIdentifier);
    table->registerClass<QMGameTableViewCell>(kQMGameCellIdentifier);
    table->registerClass<QMGiftTableViewCell>(kQMGiftCellIdentifier);
    table->registerClass<QMHomeHolderCell>(kTitleCellIdentifier);
    table->registerClass<QMHomeHolderCell>(kFooterCellIdentifier);
    table->setNumberOfRowsProvider([this] { return int(m_rows.size()); });
    // The table asks for rows by index only; cellForRow and the other callbacks resolve the index
    // through m_rows.
    table->setCellProvider([this](int row) { return cellForRow(row); });
    connect(table, &QMTableView::didSelectRowAtIndexPath, this, &QMHomeViewController::didSelectRow);
    table->show();
    return table;
}

QMRootTableViewCell *QMHomeViewController::cellForRow(int row)
{
    const Row &r = m_rows.at(row);
    if (r.type != Row::Item) {
        // Title and footer rows share the holder class, so the cast holds for both identifiers.
        auto *holder = static_cast<QMHomeHolderCell *>(
            m_tableView->dequeueReusableCellWithIdentifier(r.type == Row::Title ? kTitleCellIdentifier : kFooterCellIdentifier));
        // Title bars are built anew each time the list asks for them.
        holder->hold(r.type == Row::Title ? createSectionTitleView(r.kind) : nullptr);
        return holder;
    }
    switch (r.kind) {
    case kNews: {
        auto *cell = static_cast<QMInfoTableViewCell *>(m_tableView->dequeueReusableCellWithIdentifier(kQMInfoCellIdentifier));
        cell->setCellModel(m_infoArr.at(r.item));
        return cell;
    }
    case kGifts: {
        auto *cell = static_cast<QMGiftTableViewCell *>(m_tableView->dequeueReusableCellWithIdentifier(kQMGiftCellIdentifier));
        cell->setCellModel(m_giftArr.at(r.item));
        // Cells are reused, so without the unique connection a button would gain one more
        // connection per reuse and call downBtnClick several times per click.
        connect(cell->giftButton(), &QPushButton::clicked, this, &QMHomeViewController::downBtnClick, Qt::UniqueConnection);
        return cell;
    }
    default: {
        auto *cell = static_cast<QMGameTableViewCell *>(m_tableView->dequeueReusableCellWithIdentifier(kQMGameCellIdentifier));
        // Only recommended, newest and popular rows reach here, and recordAt gives a record for
        // each of them.
        cell->setCellModel(*recordAt(row));
        connect(cell->downButton(), &QPushButton::clicked, this, &QMHomeViewController::downBtnClick, Qt::UniqueConnection);
        return cell;
    }
    }
}

// Returns a pointer into one of the stored lists, valid until the next load replaces them; news
// rows, non-item rows and rows out of range give nullptr.
QMGameModel *QMHomeViewController::recordAt(int row)
{
    if (row < 0 || row >= m_rows.size() || m_rows.at(row).type != Row::Item)
        return nullptr;
    const Row &r = m_rows.at(row);
    switch (r.kind) {
    case kRecommended:
        return &m_recomAppsArr[r.item];
    case kNewest:
        return &m_newAppsArr[r.item];
    case kPopular:
        return &m_hotAppsArr[r.item];
    case kGifts:
        return &m_giftArr[r.item];
    default:
        return nullptr;
    }
}

QWidget *QMHomeViewController::createSectionTitleView(int kind)
{
    const QString title = QString::fromUtf8(titleOf(kind));
    // The news title also carries the ad strip, so it is 135 high with ads and 40 without,
    // matching the row height.
    if (kind == kNews) {
        auto *view = new QMInfoSctionView(title, m_infoAdArr);
        view->resize(QMScreen::width(), m_infoAdArr.isEmpty() ? tableSectionTitleHeight : infoSectionHeight);
        onTap(view->infoSectionTitleView(), [this] { sectionTitleClick(kNews); });
        QPointer<QMHomeViewController> self(this);
        // An ad's id is turned into the string the detail screen takes.
        view->setInfoAdClick([self](long long newid) {
            if (self && self->navigationController())
                self->navigationController()->pushViewController(new QMInfoDetailViewController(QString::number(newid)), true);
        });
        // m_infoSectionView tracks the newest news title; being a QPointer, it becomes null when
        // hold deletes that view.
        m_infoSectionView = view;
        return view;
    }
    // Other sections get a plain title bar whose object name carries its title.
    QWidget *bar = QMInfoSctionView::createTitleBar(title, nullptr);
    bar->setObjectName(QStringLiteral("sectionTitle_") + title);
    onTap(bar, [this, kind] { sectionTitleClick(kind); });
    return bar;
}

void QMHomeViewController::sectionTitleClick(int kind)
{
    QMRootNavigationController *nav = navigationController();
    // Game sections push a game list in the matching order; the gift section switches to the gift
    // tab instead of pushing.
    switch (kind) {
    case kNews:
        if (nav)
            nav->pushViewController(new QMInfoViewController, true);
        break;
    case kRecommended:
        if (nav)
            nav->pushViewController(new QMGameTableViewController(QMGameOrder::Recommended), true);
        break;
    case kNewest:
        if (nav)
            nav->pushViewController(new QMGameTableViewController(QMGameOrder::Newest), true);
        break;
    case kPopular:
        if (nav)
            nav->pushViewController(new QMGameTableViewController(QMGameOrder::Popular), true);
        break;
    case kGifts:
        if (QMRootTabBarController *tabs = tabBarController())
            tabs->setSelectedIndex(QMRootTabBarController::GiftTab);
        break;
    default:
        break;
    }
}

void QMHomeViewController::didSelectRow(int row)
{
    // Only record rows open a screen; titles, footers and out-of-range rows do nothing.
    if (row < 0 || row >= m_rows.size() || m_rows.at(row).type != Row::Item || !navigationController())
        return;
    const Row &r = m_rows.at(row);
    QMViewController *next = nullptr;
    // Each kind opens its own detail: news by newid, gifts by packid, games by ID.
    if (r.kind == kNews)
        next = new QMInfoDetailViewController(m_infoArr.at(r.item).newid);
    else if (r.kind == kGifts)
        next = new QMGiftDetailViewController(m_giftArr.at(r.item).packid);
    else
        next = new QMGameDetailViewController(recordAt(row)->ID);
    navigationController()->pushViewController(next, true);
}

void QMHomeViewController::downBtnClick()
{
    // The button's signal carries no row, so the row is found from the table's last touch point; a
    // touch outside any record row does nothing.
    const int row = m_tableView->indexPathForRowAtPoint(m_tableView->lastTouchLocation());
    if (row < 0 || m_rows.at(row).type != Row::Item)
        return;
    if (m_rows.at(row).kind == kGifts) {
        // The claim flow gets a lookup that yields a record only for gift rows, so it cannot claim
        // a game row.
        QMGiftClaimFlow::claimGiftInTable(this, m_tableView, [this](int at) {
            QMGameModel *g = recordAt(at);
            return g && m_rows.at(at).kind == kGifts ? g : nullptr;
        });
        return;
    }
    if (QMGameModel *game = recordAt(row))
        QMURLOpener::openURL(QUrl(game->downurl, QUrl::StrictMode));
}

void QMHomeViewController::headerCycleScrollViewDidSelectItemAtIndex(int index)
{
    // The banner index is checked against the banner games, which fetchData stores apart from the
    // pictures.
    if (index < 0 || index >= m_cycleScrollADArr.size() || !navigationController())
        return;
    const QMGameModel &game = m_cycleScrollADArr.at(index);
    QMLog(QStringLiteral("--- modele %1").arg(game.ID));
    navigationController()->pushViewController(new QMGameDetailViewController(game.ID), true);
}

void QMHomeViewController::leftMyBarButtonClick()
{
    // A logged-in user is taken to the My tab; anyone else gets the login screen.
    if (QMLoignModel::shareQMLogin()->isLogin()) {
        if (QMRootTabBarController *tabs = tabBarController())
            tabs->setSelectedIndex(QMRootTabBarController::MyTab);
        return;
    }
    if (navigationController())
        navigationController()->pushViewController(new QMLoginViewController, true);
}
