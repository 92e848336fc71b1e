/*
 * Asks for one game's detail by its app id once the view has loaded, and on the first answer that
 * carries a game builds the two child pages, then the bar button, the header, the segment switch
 * and the pager. Any answer without data shows the empty overlay, and a failed request shows the
 * no-network overlay, whose retry calls fetchData again through the base's again-block.
 * `m_gameModel` marks the page as built, so the children must be made before it is set and the
 * layout must run after it. `layoutPage` places the header, the switch and the pager again on
 * every resize.
 */
#include "Class/Game/C/QMGameDetailViewController.h"

#include "Config/QMConst.h"
#include "Platform/QMFont.h"
#include "Class/Game/C/QMGameCommentSubmitsViewController.h"
#include "Class/Game/C/QMGameCommentViewController.h"
#include "Class/Game/APIManager/QMGameDetailAPIManager.h"
#include "Class/Game/V/QMGameDetailHeaderView.h"
#include "Class/Game/C/QMGameDetailInfoViewController.h"
#include "Class/My/C/Account/QMLoginViewController.h"
#include "Class/My/M/QMLoignModel.h"
#include "Config/FoundationClass/Navigation/QMRootNavigationController.h"
#include "Platform/QMScreen.h"
#include "Expand/Tool/QMSegmentPager.h"
#include "Expand/Tool/QMSegmentedControl.h"
#include "Platform/QMTheme.h"
#include "Config/FoundationClass/Base/QMWarnOverlay.h"

#include <QPushButton>

namespace {
const QString kLoadingTitle = QStringLiteral("游戏详情");
const QString kNoContentText = QStringLiteral("暂无数据, 请到别处瞅瞅");
const QString kScreenshotSeparator = QStringLiteral("@@@");
constexpr int kSegmentHeight = 30;
constexpr int kPagerGap = 5;
} // namespace

QMGameDetailViewController::QMGameDetailViewController(const QString &appID, QWidget *parent)
    : QMRootViewController(parent), m_appID(appID), m_warn(new QMWarnOverlay(this))
{
    setObjectName(QStringLiteral("QMGameDetailViewController"));
    setTitle(kLoadingTitle);
    // The page's own overlay stands in for the base screen's: its retry runs the base's callback.
    connect(m_warn, &QMWarnOverlay::againClicked, this, [this] {
        // The overlay is taken down before the retry, so the retried request starts on a bare
        // page.
        m_warn->remove();
        againBtnClick();
    });
}

const QString &QMGameDetailViewController::noContentText()
{
    return kNoContentText;
}

QMSegmentedControl *QMGameDetailViewController::segment() const
{
    // Null until setupControlsLayout has made the pager.
    return m_pager ? m_pager->segmented() : nullptr;
}

QWidget *QMGameDetailViewController::warnView() const
{
    return m_warn->noContentView();
}

void QMGameDetailViewController::viewDidLoad()
{
    QMRootViewController::viewDidLoad();
    // The request is sent as soon as the base has finished loading the view.
    fetchData();
}

void QMGameDetailViewController::fetchData()
{
    QMGameDetailAPIManager::fetchInfoDetailWithGameID(
        {this, QMFeedback::Spinner}, m_appID,
        [this](int state, const std::optional<QMGameDetaiModel> &game, const QList<QMGameModel> &related) {
            // This check comes before the built check, so an answer with no data shows the empty
            // overlay even over a page that is already built.
            if (state != kQMListStateData || !game) {
                setupNoContent();
                return;
            }
            // The page is built once.
            if (m_gameModel)
                return;
            // The children are made before `m_gameModel` is set, and setupControlsLayout, which
            // returns early while the model is unset, runs only after both.
            setupAllChildersWithoveArr(related, *game);
            m_gameModel = *game;
            setupControlsLayout();
        },
        [this](const QMError &) {
            // The retry is stored in the base first, and the overlay's retry button then runs it.
            setAgainBtnClickBlock([this] { fetchData(); });
            m_warn->showNoNetwork(this, warnFrame());
        });
}

void QMGameDetailViewController::setupAllChildersWithoveArr(const QList<QMGameModel> &loveArr,
                                                           const QMGameDetaiModel &model)
{
    // A missing `imgurl` has no screenshots; an empty one is one empty path.
    const QStringList images = model.imgurl.isNull() ? QStringList() : model.imgurl.split(kScreenshotSeparator);
    // Both child pages are made with no parent widget; they are given to the pager in
    // setupControlsLayout.
    m_infoVC = new QMGameDetailInfoViewController(images, loveArr, model);
    m_commentVC = new QMGameCommentViewController(m_appID);
    // The child pages push onto this page's stack.
    m_infoVC->setNavigationController(navigationController());
    m_commentVC->setNavigationController(navigationController());
}

void QMGameDetailViewController::setupControlsLayout()
{
    // Does nothing before the detail has arrived, and nothing on a second call once the pager
    // exists.
    if (!m_gameModel || m_pager)
        return;
    m_commentBarBtn = new QPushButton(QStringLiteral("评论"));
    m_commentBarBtn->setObjectName(QStringLiteral("commentBarBtn"));
    m_commentBarBtn->setFlat(true);
    m_commentBarBtn->setCursor(Qt::PointingHandCursor);
    m_commentBarBtn->setFont(QMFont::systemFontOfSize(16));
    m_commentBarBtn->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; "
                                                  "background: transparent; padding: 0 4px; }")
                                       .arg(QMTheme::css(QMTheme::blue())));
    connect(m_commentBarBtn, &QPushButton::clicked, this, &QMGameDetailViewController::commentBtnClick);
    setRightBarItems({m_commentBarBtn});
    setTitle(m_gameModel->name);

    m_headerView = new QMGameDetailHeaderView(QRect(0, 0, width(), QMGameDetailHeaderView::kHeight), *m_gameModel,
                                              true, this);
    m_pager = new QMSegmentPager({QStringLiteral("应用信息"), QStringLiteral("应用评论")}, this);
    m_pager->setObjectName(QStringLiteral("rootScrollView"));
    // The switch is parented to this page, not to the pager, so layoutPage can place it between
    // the header and the pager.
    m_pager->segmented()->setParent(this);
    m_pager->segmented()->setObjectName(QStringLiteral("segment"));
    // The children are held by QPointer, so one that has been destroyed is skipped.
    if (m_infoVC)
        m_pager->addChildViewController(m_infoVC);
    if (m_commentVC)
        m_pager->addChildViewController(m_commentVC);
    layoutPage();
    m_headerView->show();
    m_pager->segmented()->show();
    m_pager->show();
    // Only page 0, the info page, has its view put into the pager now.
    m_pager->addChildVcViewIntoScrollView(0);
}

void QMGameDetailViewController::layoutPage()
{
    if (!m_pager)
        return;
    m_headerView->setGeometry(0, 0, width(), QMGameDetailHeaderView::kHeight);
    m_pager->segmented()->setGeometry(kGlobalMargin, QMGameDetailHeaderView::kHeight, width() - 2 * kGlobalMargin,
                                      kSegmentHeight);
    // The pager starts below the header, the 30-high switch and a 5 gap, which is the header's
    // height plus 35; a window shorter than that gets a pager of height 0 rather than a negative
    // one.
    const int pagerTop = QMGameDetailHeaderView::kHeight + kSegmentHeight + kPagerGap;
    m_pager->setGeometry(0, pagerTop, width(), qMax(0, height() - pagerTop));
}

void QMGameDetailViewController::resizeEvent(QResizeEvent *event)
{
    QMRootViewController::resizeEvent(event);
    layoutPage();
}

// The page's own empty view, the size of a page between the bars.
QRect QMGameDetailViewController::warnFrame() const
{
    // The size is taken from the screen, not from this widget: the full screen width, and the
    // screen height less the tab bar and the navigation bar.
    return QRect(0, 0, QMScreen::width(), QMScreen::height() - QMScreen::tabBarHeight() - QMScreen::navigationBarHeight());
}

void QMGameDetailViewController::setupNoContent()
{
    m_warn->showEmpty(this, warnFrame(), kNoContentText);
}

void QMGameDetailViewController::commentBtnClick()
{
    QMRootNavigationController *nav = navigationController();
    if (!nav)
        return;
    // A logged-in user gets the comment form; anyone else is sent to login instead.
    if (QMLoignModel::shareQMLogin()->isLogin())
        nav->pushViewController(new QMGameCommentSubmitsViewController(m_appID), true);
    else
        nav->pushViewController(new QMLoginViewController, true);
}
