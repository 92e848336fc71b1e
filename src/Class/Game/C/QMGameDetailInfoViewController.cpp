/*
 * Builds the info tab of a game's detail page from the screenshot URLs, related games and detail
 * model passed in. viewDidLoad runs setupViewsLayout, which makes a horizontal screenshot row, a
 * vertical area with the description and, when related games exist, a 猜你喜欢 strip, plus a bottom
 * bar with follow, share and download buttons. layoutPage places all of these and runs again on
 * each resize. Screenshot thumbnails are created as they scroll into sight, and tapping one opens
 * a photo browser that asks back for pictures by index. The follow state is fetched at load, kept
 * in m_isCollect, and flipped by the follow button.
 */
#include "Class/Game/C/QMGameDetailInfoViewController.h"

#include "Config/QMConst.h"
#include "Platform/QMDragScrollArea.h"
#include "Platform/QMFont.h"
#include "Class/Game/APIManager/QMGameDetailAPIManager.h"
#include "Class/Game/C/QMGameDetailViewController.h"
#include "Class/Share/C/QMGameShareViewController.h"
#include "Platform/QMImage.h"
#include "Platform/QMImageLoader.h"
#include "Class/My/C/Account/QMLoginViewController.h"
#include "Class/My/M/QMLoignModel.h"
#include "Expand/Category/QMOnePress.h"
#include "Platform/QMPopupController.h"
#include "Platform/QMReadableText.h"
#include "Config/FoundationClass/ProgressHUD/QMProgressHUD.h"
#include "Config/FoundationClass/Navigation/QMRootNavigationController.h"
#include "Platform/QMScreen.h"
#include "Class/Share/M/QMShareModel.h"
#include "Expand/Category/QMStringExtension.h"
#include "Platform/QMTheme.h"
#include "Platform/QMURLOpener.h"
#include "Expand/Category/QMViewExtension.h"

#include <QFontMetrics>
#include <QHash>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>

namespace {
constexpr int kMargin = 10;
constexpr int kTitleHeight = 18;
constexpr int kTitleFontPixels = 18;
constexpr int kSummaryTop = 25;
constexpr int kSummaryFontPixels = 16;
constexpr int kLoveIconSide = 45;
constexpr int kLoveIconTop = 28;
constexpr int kLoveNameGap = 2;
constexpr int kLoveNameHeight = 13;
constexpr int kLoveNameFontPixels = 11;
constexpr int kLoveNameSpacing = 6;
constexpr int kBarButtonSide = 30;
constexpr int kBarInset = 5;
constexpr int kDownloadHeight = 40;
const QString kScreenshotPlaceholder = QStringLiteral("adapps_placeholderImage");
// Property names used to attach a related game's id to its button and a thumbnail's slot to its
// label.
const char kAppIDProperty[] = "appID";
const char kThumbIndexProperty[] = "thumbIndex";

QIcon iconNamed(const QString &name)
{
    // Icons are rendered at twice the 30-point button side, 60 by 60.
    return QIcon(QMImage::named(name, QSize(2 * kBarButtonSide, 2 * kBarButtonSide)));
}

} // namespace

QMGameDetailInfoViewController::QMGameDetailInfoViewController(const QStringList &imageArray,
                                                               const QList<QMGameModel> &loveArray,
                                                               const QMGameDetaiModel &gameModel, QWidget *parent)
    : QMRootViewController(parent), m_detailModel(gameModel)
{
    setObjectName(QStringLiteral("QMGameDetailInfoViewController"));
    m_imageArray.append(imageArray);
    m_loveArr.append(loveArray);
}

QScrollArea *QMGameDetailInfoViewController::imageScrollV() const
{
    return m_imageScrollV;
}

QScrollArea *QMGameDetailInfoViewController::gameIntroduceScrollV() const
{
    return m_gameIntroduceScrollV;
}

void QMGameDetailInfoViewController::viewDidLoad()
{
    QMRootViewController::viewDidLoad();
    setupViewsLayout();
}

void QMGameDetailInfoViewController::setupViewsLayout()
{
    setupImageScrollView();
    m_gameIntroduceScrollV = new QMDragScrollArea(Qt::Vertical, this);
    m_gameIntroduceScrollV->setObjectName(QStringLiteral("gameIntroduceScrollV"));
    m_introduceContent = new QWidget;
    m_introduceContent->setObjectName(QStringLiteral("gameIntroduceContent"));
    setupGameIntroduceView();
    setupDownGameView();
    // The 猜你喜欢 strip is built only when there are related games; m_recommendView stays null
    // otherwise, and the content height and layoutPage both check for that.
    if (!m_loveArr.isEmpty())
        setupRecommendView();

    // The area scrolls over the description and, with related games, their 110 points more.
    const int contentHeight = zp_bottom(m_gameIntroduceView) + (m_recommendView ? kRecommendHeight : 0);
    // For example, a description ending at 300 with related games gives content 300 +
    // kRecommendHeight high, at the screen's full width.
    m_introduceContent->resize(QMScreen::width(), contentHeight);
    m_gameIntroduceScrollV->setWidget(m_introduceContent);
    // The description and the screenshots stand on the page's white.
    m_gameIntroduceScrollV->showBackgroundThrough();
    layoutPage();

    // Whether the game is followed, asked whether or not anyone is logged in.
    QMGameDetailAPIManager::isCollectGameWithGameID(
        this, m_detailModel.ID,
        [this](bool followed) {
            // Only a successful answer changes anything. No failure handler is given, so a failed
            // query leaves the unfollowed icon set at 855.
            m_isCollect = followed;
            setCollectSelected(m_collectBtn, followed);
        },
        {});
}

void QMGameDetailInfoViewController::setupImageScrollView()
{
    // The row is 10 narrower than the screen and a quarter of the screen's height.
    const int rowWidth = QMScreen::width() - kMargin;
    const int rowHeight = QMScreen::height() / 4;
    m_imageScrollV = new QMDragScrollArea(Qt::Horizontal, this);
    m_imageScrollV->setObjectName(QStringLiteral("imageScrollV"));
    m_imageScrollV->setGeometry(0, kMargin, rowWidth, rowHeight);
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("imageScrollContent"));
    // Three thumbnails fit the row. For example, a 375-wide screen gives rowWidth 365, thumbnails
    // (365 − 30) / 3 = 111 wide, and a step of 121.
    m_screenshotWidth = (rowWidth - 3 * kMargin) / 3;
    m_screenshotStep = m_screenshotWidth + kMargin;
    // Each thumbnail is made when it comes into sight.
    m_magnifyImageArray = QList<QLabel *>(m_imageArray.size(), nullptr);
    // Content width is count × step + 10. With the numbers above, 5 screenshots give 5 × 121 + 10
    // = 615.
    content->resize(int(m_imageArray.size()) * m_screenshotStep + kMargin, rowHeight);
    m_imageScrollV->setWidget(content);
    m_imageScrollV->showBackgroundThrough();
    // Each scroll step runs the lazy loader, so thumbnails appear as the row moves.
    connect(m_imageScrollV->horizontalScrollBar(), &QScrollBar::valueChanged, this,
            &QMGameDetailInfoViewController::loadScreenshotsInSight);
    loadScreenshotsInSight();
}

void QMGameDetailInfoViewController::loadScreenshotsInSight()
{
    if (!m_imageScrollV || m_magnifyImageArray.isEmpty())
        return;
    // The thumbnails under the row, and one more on either side.
    const int left = m_imageScrollV->horizontalScrollBar()->value();
    // The larger of the viewport and widget widths is used, so the right edge is still covered
    // before the viewport has its own size.
    const int right = left + qMax(m_imageScrollV->viewport()->width(), m_imageScrollV->width());
    // With step 121, a scroll value of 250 and a width of 365: first = 250 / 121 − 1 = 1, and last
    // = 615 / 121 + 1 = 6, cut to the last index.
    const int first = qMax(0, left / m_screenshotStep - 1);
    const int last = qMin(int(m_magnifyImageArray.size()) - 1, right / m_screenshotStep + 1);
    for (int i = first; i <= last; ++i)
        loadScreenshot(i);
}

void QMGameDetailInfoViewController::loadScreenshot(int index)
{
    // A slot that already holds a label is skipped, so each thumbnail is made once however often
    // this runs.
    if (index < 0 || index >= m_magnifyImageArray.size() || m_magnifyImageArray.at(index))
        return;
    auto *thumb = new QLabel(m_imageScrollV->widget());
    thumb->setObjectName(QStringLiteral("screenshot%1").arg(index));
    thumb->setScaledContents(true);
    thumb->setCursor(Qt::PointingHandCursor);
    // Slot index sits at x = 10 + index × step and takes the row's full height; for example, slot
    // 2 is at 10 + 2 × 121 = 252.
    thumb->setGeometry(kMargin + index * m_screenshotStep, 0, m_screenshotWidth, m_imageScrollV->height());
    // The stored index lets eventFilter and the browser map a label back to its slot.
    thumb->setProperty(kThumbIndexProperty, index);
    thumb->installEventFilter(this);
    thumb->show();
    m_magnifyImageArray[index] = thumb;
    // The photo browser shows the thumbnail's picture fitted to the window.
    QMImageLoader::shared()->setImageWithURL(thumb, imgNameIsDomainName(m_imageArray.at(index)), kScreenshotPlaceholder,
                                             QSize(QMScreen::width(), QMScreen::height()));
}

void QMGameDetailInfoViewController::setupGameIntroduceView()
{
    const int screenWidth = QMScreen::width();
    m_gameIntroduceView = new QWidget(m_introduceContent);
    m_gameIntroduceView->setObjectName(QStringLiteral("gameIntroduceView"));
    m_gameIntroduceView->setGeometry(0, 0, screenWidth, 100);

    auto *title = new QLabel(QStringLiteral("游戏介绍"), m_gameIntroduceView);
    title->setObjectName(QStringLiteral("gameIntroduceTitle"));
    title->setTextFormat(Qt::PlainText);
    title->setFont(QMFont::systemFontOfSize(kTitleFontPixels));
    title->setGeometry(kMargin, 0, screenWidth, kTitleHeight);
    title->adjustSize();

    m_summaryLabel = new QLabel(m_gameIntroduceView);
    m_summaryLabel->setObjectName(QStringLiteral("summaryLabel"));
    m_summaryLabel->setTextFormat(Qt::PlainText);
    m_summaryLabel->setWordWrap(true);
    m_summaryLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_summaryLabel->setFont(QMFont::systemFontOfSize(kSummaryFontPixels));
    m_summaryLabel->setStyleSheet(QStringLiteral("color: %1;").arg(QMTheme::css(QMTheme::lightGrey())));
    // A description no one reads whole is not laid out whole (4 MB held the window for seconds).
    m_summaryLabel->setText(qmReadableText(plainTextFromHTML(m_detailModel.summary), kQMScrollingTextLength));
    // The size the text needs at the screen's width less 20, from (10, 25).
    const QRect needed = QFontMetrics(m_summaryLabel->font())
                             .boundingRect(QRect(0, 0, screenWidth - 2 * kMargin, INT_MAX),
                                           Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, m_summaryLabel->text());
    // The label gets exactly the measured text size, placed at (10, 25).
    m_summaryLabel->setGeometry(kMargin, kSummaryTop, needed.width(), needed.height());
    // The view's height, 25 plus the text height, sets the bottom that the content height and the
    // 猜你喜欢 strip are placed from.
    m_gameIntroduceView->resize(screenWidth, kSummaryTop + needed.height());
}

void QMGameDetailInfoViewController::setupRecommendView()
{
    const int screenWidth = QMScreen::width();
    m_recommendView = new QWidget(m_introduceContent);
    m_recommendView->setObjectName(QStringLiteral("recommendView"));
    auto *title = new QLabel(QStringLiteral("猜你喜欢"), m_recommendView);
    title->setObjectName(QStringLiteral("recommendTitle"));
    title->setTextFormat(Qt::PlainText);
    title->setFont(QMFont::systemFontOfSize(kTitleFontPixels));
    title->setGeometry(kMargin, 0, screenWidth, kTitleHeight);

    // No more than kMaxRelatedGames buttons are made, whatever the number of related games.
    const int count = qMin(kMaxRelatedGames, int(m_loveArr.size()));
    // The width left after 20 points at each side and the kMaxRelatedGames icons is split into
    // three gaps.
    const int gap = (screenWidth - 40 - kMaxRelatedGames * kLoveIconSide) / 3;
    for (int i = 0; i < count; ++i) {
        const QMGameModel &game = m_loveArr.at(i);
        auto *button = new QPushButton(m_recommendView);
        button->setObjectName(QStringLiteral("loveApp%1").arg(i));
        button->setCursor(Qt::PointingHandCursor);
        button->setFlat(true);
        button->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"));
        // Column i starts at 20 + i × (gap + 45).
        const int x = 20 + i * (gap + kLoveIconSide);
        button->setGeometry(x, kLoveIconTop, kLoveIconSide, kLoveIconSide);
        button->setIconSize(QSize(kLoveIconSide, kLoveIconSide));
        QMImageLoader::shared()->setImageWithURL(button, game.logo, kQMDefaultPlaceholderImage);
        // The game is opened by its id as the server wrote it.
        button->setProperty(kAppIDProperty, game.ID);
        // The guard keeps a deleted button from being passed to the click handler.
        QPointer<QPushButton> guard(button);
        connect(button, &QPushButton::clicked, this, [this, guard] {
            if (guard)
                loveAppButtoncCLick(guard);
        });
        m_loveButtons << button;

        auto *name = new QLabel(m_recommendView);
        name->setObjectName(QStringLiteral("loveAppName%1").arg(i));
        name->setTextFormat(Qt::PlainText);
        name->setGeometry(x, kLoveIconTop + kLoveIconSide + kLoveNameGap, kLoveIconSide, kLoveNameHeight);
        name->setText(game.name);
        name->adjustSize(); // fitted in the default font, then given the small grey one
        name->setFont(QMFont::systemFontOfSize(kLoveNameFontPixels));
        name->setStyleSheet(QStringLiteral("color: %1;").arg(QMTheme::css(QMTheme::lightGrey())));
        // A long name stays in its column and inside the window, cut with an ellipsis.
        const int room = qMin(gap + kLoveIconSide - kLoveNameSpacing, screenWidth - kMargin - x);
        const QString shown = name->fontMetrics().elidedText(game.name, Qt::ElideRight, room);
        if (shown != game.name) {
            name->setText(shown);
            name->setToolTip(game.name);
        }
        // The label is never wider than its room, even when the default-font adjustSize made it
        // wider.
        name->resize(qMin(name->width(), room), name->height());
    }
}

void QMGameDetailInfoViewController::setupDownGameView()
{
    // The bar's parent is the page, not the scrolling content, so it stays fixed at the bottom
    // while the description scrolls.
    m_downGameView = new QWidget(this);
    m_downGameView->setObjectName(QStringLiteral("downGameView"));
    m_downGameView->setAttribute(Qt::WA_StyledBackground);
    m_downGameView->setStyleSheet(QStringLiteral("#downGameView { background: white; border-top: 1px solid %1; }")
                                      .arg(QMTheme::css(QMTheme::lineGrey())));

    m_collectBtn = new QPushButton(m_downGameView);
    m_collectBtn->setObjectName(QStringLiteral("collectBtn"));
    m_collectBtn->setCursor(Qt::PointingHandCursor);
    m_collectBtn->setFlat(true);
    m_collectBtn->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"));
    m_collectBtn->setIconSize(QSize(kBarButtonSide, kBarButtonSide));
    // The button starts unfollowed until the query sent at load answers.
    setCollectSelected(m_collectBtn, false);
    QPointer<QPushButton> collect(m_collectBtn);
    connect(m_collectBtn, &QPushButton::clicked, this, [this, collect] {
        if (collect)
            collectionButtonClick(collect);
    });

    m_shareBtn = new QPushButton(m_downGameView);
    m_shareBtn->setObjectName(QStringLiteral("shareBtn"));
    m_shareBtn->setCursor(Qt::PointingHandCursor);
    m_shareBtn->setFlat(true);
    m_shareBtn->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"));
    m_shareBtn->setIconSize(QSize(kBarButtonSide, kBarButtonSide));
    m_shareBtn->setIcon(iconNamed(QStringLiteral("icon_share")));
    // Pressing and releasing swap the share icon between its normal and pressed pictures.
    connect(m_shareBtn, &QPushButton::pressed, this, [this] { m_shareBtn->setIcon(iconNamed(QStringLiteral("icon_share_press"))); });
    connect(m_shareBtn, &QPushButton::released, this, [this] { m_shareBtn->setIcon(iconNamed(QStringLiteral("icon_share"))); });
    connect(m_shareBtn, &QPushButton::clicked, this, &QMGameDetailInfoViewController::shareButtonClick);

    m_downloadBtn = new QPushButton(QStringLiteral("下载"), m_downGameView);
    m_downloadBtn->setObjectName(QStringLiteral("downloadBtn"));
    m_downloadBtn->setCursor(Qt::PointingHandCursor);
    QMImage::exists(QStringLiteral("appdownload_Image")); // the style sheet reads the picture from the resources
    m_downloadBtn->setStyleSheet(QStringLiteral("QPushButton { color: %1; border-width: 8px; "
                                                "border-image: url(:/images/appdownload_Image.svg) 8 8 8 8 stretch; }")
                     .arg(QMTheme::css(QMTheme::blue())));
    connect(m_downloadBtn, &QPushButton::clicked, this, &QMGameDetailInfoViewController::downloadButtonClick);
}

void QMGameDetailInfoViewController::layoutPage()
{
    if (!m_imageScrollV)
        return;
    const int screenWidth = QMScreen::width();
    // geometry().bottom() is y + height − 1, so the + 1 gives the row's true bottom edge. A row at
    // y 10 with height 200 puts the description at 10 + 200 + 10 = 220.
    const int introduceTop = m_imageScrollV->geometry().bottom() + 1 + kMargin;
    // The description fills the space between the screenshot row and the bottom bar; on a very
    // short page the height is clamped to 0.
    m_gameIntroduceScrollV->setGeometry(0, introduceTop, screenWidth,
                                        qMax(0, height() - kBottomBarHeight - introduceTop));
    m_gameIntroduceView->move(0, 0);
    if (m_recommendView)
        m_recommendView->setGeometry(0, zp_bottom(m_gameIntroduceView) + 5, screenWidth, kRecommendHeight);
    m_downGameView->setGeometry(0, height() - kBottomBarHeight, screenWidth, kBottomBarHeight);
    // The 30-point follow and share buttons are centred vertically in the bar.
    const int buttonTop = (kBottomBarHeight - kBarButtonSide) / 2;
    m_collectBtn->setGeometry(kBarInset, buttonTop, kBarButtonSide, kBarButtonSide);
    m_shareBtn->setGeometry(screenWidth - kBarInset - kBarButtonSide, buttonTop, kBarButtonSide, kBarButtonSide);
    // The download button spans the space between the two icon buttons. It starts at 5 + 30 + 5 =
    // 40, and on a 375-wide screen it is 375 − 40 − 40 = 295 wide.
    const int downloadLeft = kBarInset + kBarButtonSide + kBarInset;
    m_downloadBtn->setGeometry(downloadLeft, (kBottomBarHeight - kDownloadHeight) / 2,
                               screenWidth - kBarInset - kBarButtonSide - kBarInset - downloadLeft, kDownloadHeight);
}

void QMGameDetailInfoViewController::resizeEvent(QResizeEvent *event)
{
    QMRootViewController::resizeEvent(event);
    layoutPage();
    // A wider page can bring more thumbnails into sight, so the loader runs again.
    loadScreenshotsInSight();
}

void QMGameDetailInfoViewController::setCollectSelected(QPushButton *button, bool selected)
{
    if (!button)
        return;
    // m_collectSelected follows only the follow button. The "selected" property below is set on
    // any button passed in.
    if (button == m_collectBtn)
        m_collectSelected = selected;
    button->setProperty("selected", selected);
    button->setIcon(iconNamed(selected ? QStringLiteral("icon_collection_press") : QStringLiteral("icon_collection")));
}

// A tap on a screenshot: pressed and released on the same one, and not dragged.
bool QMGameDetailInfoViewController::eventFilter(QObject *watched, QEvent *event)
{
    auto *thumb = qobject_cast<QLabel *>(watched);
    const QVariant index = thumb ? thumb->property(kThumbIndexProperty) : QVariant();
    // Only a label that still fills the slot its index names is handled here; every other object
    // goes to the base filter.
    if (index.isValid() && m_magnifyImageArray.value(index.toInt()) == thumb) {
        if (event->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            m_pressedThumb = thumb;
            // The press is swallowed and the thumbnail remembered, so the release can check it is
            // the same one.
            return true;
        }
        if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            // A tap needs the release inside the same thumbnail that took the press; releasing
            // anywhere else clears the press and does nothing.
            const bool tap = m_pressedThumb == thumb && thumb->rect().contains(static_cast<QMouseEvent *>(event)->position().toPoint());
            m_pressedThumb = nullptr;
            if (tap)
                magnifyImage(thumb->property(kThumbIndexProperty).toInt());
            return true;
        }
    }
    return QMRootViewController::eventFilter(watched, event);
}

void QMGameDetailInfoViewController::magnifyImage(int index)
{
    if (index < 0 || index >= m_magnifyImageArray.size())
        return;
    auto *browser = new QMPhotoBrowser;
    browser->setDelegate(this);
    browser->setCurrentImageIndex(index);
    // The count covers every screenshot, including those whose thumbnails are not made yet; the
    // browser gets those through photoBrowserPlaceholderImageForIndex.
    browser->setImageCount(int(m_magnifyImageArray.size()));
    browser->setSourceImagesContainerView(m_imageScrollV);
    browser->present(window());
}

QPixmap QMGameDetailInfoViewController::photoBrowserPlaceholderImageForIndex(QMPhotoBrowser *, int index)
{
    // A picture the browser reaches before the row did starts loading now.
    loadScreenshot(index);
    // value() returns null for an index out of range, which gives an empty pixmap.
    QLabel *thumb = m_magnifyImageArray.value(index);
    return thumb ? thumb->pixmap() : QPixmap();
}

void QMGameDetailInfoViewController::loveAppButtoncCLick(QPushButton *button)
{
    QMRootNavigationController *nav = navigationController();
    if (!button || !nav)
        return;
    // The detail page opens with the id stored on the button at 814.
    nav->pushViewController(new QMGameDetailViewController(button->property(kAppIDProperty).toString()), true);
}

void QMGameDetailInfoViewController::collectionButtonClick(QPushButton *button)
{
    QMRootNavigationController *nav = navigationController();
    // A user who is not logged in is sent to log in, and nothing is sent.
    if (!QMLoignModel::shareQMLogin()->isLogin()) {
        if (nav)
            nav->pushViewController(new QMLoginViewController, true);
        return;
    }
    // The request asks for the opposite of the last known state.
    const bool follow = !m_isCollect;
    QPointer<QPushButton> tapped(button);
    // Held until the new state is shown: a second tap meanwhile would send the same change again.
    qmOnePress(button, [&](const QMHold &hold) {
        QMGameDetailAPIManager::collectGameWithGameID(
            {this, QMFeedback::Spinner | QMFeedback::RefusalToast | QMFeedback::NoNetworkToast}, m_detailModel.ID,
            follow,
            [this, tapped, follow, hold](bool) {
                // Only a successful answer flips m_isCollect and the icon. If the button is gone
                // by then, setCollectSelected returns early on the null pointer.
                m_isCollect = follow;
                setCollectSelected(tapped, follow);
                QMProgressHUD::showMsgWithoutView(follow ? QStringLiteral("关注成功!") : QStringLiteral("已取消关注!"));
            },
            {});
    });
}

void QMGameDetailInfoViewController::shareButtonClick()
{
    // The shared share model is filled before the share screen is built from it.
    QMShareModel *share = QMShareModel::shareModel();
    share->logo = m_detailModel.logo;
    share->name = m_detailModel.name;
    share->shareURL = m_detailModel.wapurl;

    auto *popup = new QMPopupController(new QMGameShareViewController);
    popup->setStyle(QMPopupController::BottomSheet);
    popup->setNavigationBarHidden(true);
    // Tapping the dimmed background closes the popup through closePopView.
    connect(popup->backgroundView(), &QMPopupBackgroundView::tapped, this, &QMGameDetailInfoViewController::closePopView);
    // Kept so closePopView can dismiss the popup later.
    m_popupController = popup;
    popup->presentInViewController(this, true);
}

void QMGameDetailInfoViewController::closePopView()
{
    if (m_popupController)
        m_popupController->popViewControllerAnimated(true);
}

void QMGameDetailInfoViewController::downloadButtonClick()
{
    // Only a web link leaves the application; a missing or malformed one opens nothing.
    const QUrl url(m_detailModel.downurl, QUrl::StrictMode);
    QMURLOpener::openURL(url);
}
