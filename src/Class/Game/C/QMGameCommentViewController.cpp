/*
 * Lists one game's comments as a paged table above a fixed bottom bar holding the 评论 button.
 * viewDidLoad subscribes to the notification centre, adds the bar to the page's vertical layout,
 * and only then calls the paged base's viewDidLoad, which starts the first load. fetchPage maps
 * page 0 and later pages onto the two comment API calls. The button opens the comment form for a
 * logged-in user and the login screen otherwise. A kNotificationGameCommentSuccess notification
 * clears the empty view and restarts the refresh, so the first page is fetched again.
 */
#include "Class/Game/C/QMGameCommentViewController.h"

#include "Config/QMConst.h"
#include "Class/Game/C/QMGameCommentSubmitsViewController.h"
#include "Class/Game/V/QMGameCommentTableViewCell.h"
#include "Class/Game/APIManager/QMGameDetailAPIManager.h"
#include "Platform/QMImage.h"
#include "Class/My/C/Account/QMLoginViewController.h"
#include "Class/My/M/QMLoignModel.h"
#include "Platform/QMNotificationCenter.h"
#include "Platform/QMRefreshFooter.h"
#include "Platform/QMRefreshHeader.h"
#include "Config/FoundationClass/Navigation/QMRootNavigationController.h"
#include "Platform/QMTableView.h"
#include "Platform/QMTheme.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace {
const QString kCellIdentifier = QStringLiteral("cell");
const QString kNoCommentText = QStringLiteral("暂无评论,快快抢下沙发!");
constexpr int kButtonHeight = 40;
} // namespace

QMGameCommentViewController::QMGameCommentViewController(const QString &gameID, QWidget *parent)
    : QMPagedTableViewController<QMGameCommentModel>(parent), m_ID(gameID)
{
    setObjectName(QStringLiteral("QMGameCommentViewController"));
}

const QString &QMGameCommentViewController::noContentText()
{
    return kNoCommentText;
}

void QMGameCommentViewController::viewDidLoad()
{
    // With this as the connection's context, the subscription ends when the controller is
    // destroyed. Every other notification name is ignored.
    connect(QMNotificationCenter::defaultCenter(), &QMNotificationCenter::notified, this, [this](const QString &name) {
        if (name == kNotificationGameCommentSuccess)
            gameCommentSuccess();
    });

    // Under the list: a line, and the "评论" button with margins of 10 at the sides and bottom.
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("commentBar"));
    // Fixed at 60 so the list above takes all the remaining height.
    bar->setFixedHeight(kBottomBarHeight);
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setStyleSheet(QStringLiteral("#commentBar { background: white; border-top: 1px solid %1; }")
                           .arg(QMTheme::css(QMTheme::lineGrey())));
    m_commentBtn = new QPushButton(QStringLiteral("评论"), bar);
    m_commentBtn->setObjectName(QStringLiteral("commentBtn"));
    m_commentBtn->setCursor(Qt::PointingHandCursor);
    QMImage::exists(QStringLiteral("appdownload_Image")); // the style sheet reads the picture from the resources
    m_commentBtn->setStyleSheet(QStringLiteral("QPushButton { color: %1; border-width: 8px; "
                                               "border-image: url(:/images/appdownload_Image.svg) 8 8 8 8 stretch; }")
                    .arg(QMTheme::css(QMTheme::blue())));
    auto *barLayout = new QVBoxLayout(bar);
    // The top margin is 60 − 10 − 40 = 10, so the 40-point button has 10 above and below it.
    barLayout->setContentsMargins(kGlobalMargin, kBottomBarHeight - kGlobalMargin - kButtonHeight, kGlobalMargin,
                                  kGlobalMargin);
    m_commentBtn->setFixedHeight(kButtonHeight);
    barLayout->addWidget(m_commentBtn);
    // The cast assumes the base gave the page a QVBoxLayout. The bar is added after the list, so
    // it sits below it, and zero spacing leaves no gap between them.
    auto *pageLayout = static_cast<QVBoxLayout *>(layout());
    pageLayout->setSpacing(0);
    pageLayout->addWidget(bar);
    connect(m_commentBtn, &QPushButton::clicked, this, &QMGameCommentViewController::commentBtnClick);

    // The list, whose pull-down starts at once: the first load.
    QMPagedTableViewController<QMGameCommentModel>::viewDidLoad();
}

void QMGameCommentViewController::setupTableView()
{
    tableView()->setRowHeight(kDefaultRowHeight);
    tableView()->registerClass<QMGameCommentTableViewCell>(kCellIdentifier);
    // A row's height is measured from its comment at the given width. A row with no model yet gets
    // the default 60.
    tableView()->setRowHeightProvider([this](int row, int width) {
        return row < dataArray().size() ? QMGameCommentTableViewCell::heightForModel(dataArray().at(row), width)
                                        : kDefaultRowHeight;
    });
}

QRect QMGameCommentViewController::overlayFrame() const
{
    // The overlay is sized to the table's visible area at the origin, not the whole page.
    return QRect(QPoint(0, 0), tableView()->viewport()->size());
}

void QMGameCommentViewController::noContentWarmView()
{
    WarmViewWithTitle(kNoCommentText);
}

QMRootTableViewCell *QMGameCommentViewController::cellForRowAtIndexPath(int row)
{
    auto *cell = static_cast<QMGameCommentTableViewCell *>(tableView()->dequeueReusableCellWithIdentifier(kCellIdentifier));
    // Unlike the game list, the model is read without an empty check, so row must be within the
    // loaded data.
    cell->setModel(dataArray().at(row));
    return cell;
}

void QMGameCommentViewController::fetchPage(int page, QMListSuccessBlock<QMGameCommentModel> success,
                                            QMFailureBlock failure)
{
    // A refusal fails without an error: it shows as a failure all the same.
    auto fail = [failure = std::move(failure)](const std::optional<QMError> &error) {
        if (failure)
            failure(error.value_or(QMError{}));
    };
    const QMCaller caller(this, QMFeedback::RefusalToast);
    if (page == 0)
        QMGameDetailAPIManager::fetchGameDataCommentWithGameID(caller, m_ID, std::move(success), std::move(fail));
    else
        QMGameDetailAPIManager::fetchMoreGameDataCommentWithGameID(caller, m_ID, (unsigned long)page,
                                                                   std::move(success), std::move(fail));
}

void QMGameCommentViewController::commentBtnClick()
{
    QMRootNavigationController *nav = navigationController();
    if (!nav)
        return;
    // Commenting needs a logged-in user; anyone else is sent to log in first.
    if (QMLoignModel::shareQMLogin()->isLogin())
        nav->pushViewController(new QMGameCommentSubmitsViewController(m_ID), true);
    else
        nav->pushViewController(new QMLoginViewController, true);
}

void QMGameCommentViewController::gameCommentSuccess()
{
    // The empty view is removed first so the new comment is not hidden under "暂无评论".
    removeNoContentView();
    // Before the list has a refresh header, nothing is reloaded.
    if (QMRefreshHeader *header = refreshHeader())
        header->beginRefreshing();
}
