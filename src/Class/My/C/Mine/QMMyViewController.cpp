/*
 * Builds the "我的" tab: a table of entry rows under a header that is made once, with header buttons
 * and row taps leading to screens pushed on the navigation stack. Screens that need an account go
 * through pushLoggedIn, which builds the login screen instead when the session is not logged in.
 * The sign-in, followed-games and logout rows are gated the same way in didSelectRowAtIndexPath.
 * Alerts are built at once but presented by a queued call, after the current event has been
 * handled.
 */
#include "Class/My/C/Mine/QMMyViewController.h"

#include "Class/My/C/Mine/QMAboutCompanyViewController.h"
#include "Platform/QMAlertController.h"
#include "Class/My/C/Wallet/QMBehaviorCoinViewController.h"
#include "Class/My/C/Wallet/QMBehaviorGameTicketViewController.h"
#include "Class/My/C/Wallet/QMBehaviorValueViewController.h"
#include "Class/My/C/Channel/QMChannelViewController.h"
#include "Config/QMConst.h"
#include "Platform/QMFont.h"
#include "Platform/QMImageLoader.h"
#include "Class/My/C/Account/QMLoginViewController.h"
#include "Class/My/M/QMLoignModel.h"
#include "Class/My/APIManager/QMMyAPIManager.h"
#include "Class/My/C/Mine/QMMyAttentionViewController.h"
#include "Class/My/V/Mine/QMMyHeaderBinder.h"
#include "Class/My/V/Mine/QMMyHeaderView.h"
#include "Class/My/V/Mine/QMMyTableViewCell.h"
#include "Expand/Category/QMOnePress.h"
#include "Config/FoundationClass/ProgressHUD/QMProgressHUD.h"
#include "Config/FoundationClass/Navigation/QMRootNavigationController.h"
#include "Platform/QMScreen.h"
#include "Platform/QMTableView.h"
#include "Platform/QMTheme.h"
#include "Class/My/C/UserCentre/QMUserCentreViewController.h"
#include "Class/My/APIManager/QMUserAPIManager.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>

namespace {
// The cache question opens with five characters before the number, so the number starts at index
// 5; 12,345,678 bytes gives "12.35M", exactly six characters.
constexpr int kQuestionSizeFrom = 5;
constexpr int kQuestionSizeLength = 6;
constexpr int kQuestionSizeFont = 24;
constexpr int kQuitTitleFont = 18;

// Row numbers as the table reports them; their order must match the titles and images given in the
// constructor, or a tap would run another row's action.
enum Row { SignIn, Attention, ClearCache, About, Quit };

// The colour is appended to the button's existing style sheet, so its other styling stays; with no
// button of that title nothing changes.
void greyCancel(QMAlertController *alert, const QString &title)
{
    if (QPushButton *b = alert->actionButton(title))
        b->setStyleSheet(b->styleSheet() + QStringLiteral(" QPushButton { color: %1; }")
                                               .arg(QMTheme::css(QMTheme::lightGrey())));
}
} // namespace

// The two lists are parallel, title i with image i, both in Row order.
QMMyViewController::QMMyViewController(QWidget *parent)
    : QMRootTableViewController(parent),
      m_dataArray{QStringLiteral("每日签到"), QStringLiteral("我的关注"), QStringLiteral("清除缓存"),
                  QStringLiteral("关于我们"), QStringLiteral("退出登录")},
      m_headerImageArray{QStringLiteral("my_daily_sign"), QStringLiteral("my_focus"), QStringLiteral("manage_uninstall"),
                         QStringLiteral("my_comment"), QStringLiteral("my_modify_pwd")}
{
    setObjectName(QStringLiteral("QMMyViewController"));
    setTitle(QStringLiteral("我的"));
    // The header is the top of this screen: no navigation bar over it.
    setNavigationBarHidden(true);
}

void QMMyViewController::viewDidLoad()
{
    QMRootTableViewController::viewDidLoad();
    // headerView() makes the header here on first use, so the binder attaches to the same header
    // that viewForHeaderInSection later returns.
    QMMyHeaderBinder::bind(headerView(), this, QMMyHeaderBinder::Figures::Player);
    QMTableView *table = tableView();
    QMMyTableViewCell::serveEntryRows(table, &m_dataArray, &m_headerImageArray, kRowHeight);
    connect(table, &QMTableView::didSelectRowAtIndexPath, this, &QMMyViewController::didSelectRowAtIndexPath);
    // viewForHeaderInSection redraws the header from the session before it is installed.
    table->setTableHeaderView(viewForHeaderInSection());
    table->reloadData();
}

QMMyHeaderView *QMMyViewController::headerView()
{
    // Made once and kept: the connects below run only on that first call, so each button has a
    // single connection.
    if (!m_headerView) {
        m_headerView = new QMMyHeaderView(QRect(0, 0, QMScreen::width(), headerViewHeigth), QStringLiteral("积分"),
                                          QStringLiteral("经验值"));
        m_headerView->channelBtn()->setText(QStringLiteral("渠道商"));
        connect(m_headerView->headerImageBtn(), &QPushButton::clicked, this, &QMMyViewController::headerImageBtnClick);
        // The avatar and the login button share one action: the user centre when logged in, the
        // login screen otherwise.
        connect(m_headerView->loginBtn(), &QPushButton::clicked, this, &QMMyViewController::headerImageBtnClick);
        connect(m_headerView->updataBtn(), &QPushButton::clicked, this, &QMMyViewController::updataBtnClick);
        connect(m_headerView->channelBtn(), &QPushButton::clicked, this, &QMMyViewController::channelBtnClick);
        connect(m_headerView->coinBtn(), &QPushButton::clicked, this, &QMMyViewController::coinBtnClick);
        connect(m_headerView->ticketBtn(), &QPushButton::clicked, this, &QMMyViewController::ticketBtnClick);
        connect(m_headerView->integralBtn(), &QPushButton::clicked, this, &QMMyViewController::integralBtnClick);
        connect(m_headerView->experienceBtn(), &QPushButton::clicked, this, &QMMyViewController::experienceBtnClick);
    }
    return m_headerView;
}

QMMyHeaderView *QMMyViewController::viewForHeaderInSection()
{
    QMMyHeaderBinder::redraw(QMMyHeaderBinder::Figures::Player);
    return headerView();
}

bool QMMyViewController::loggedIn()
{
    return QMLoignModel::shareQMLogin()->isLogin();
}

void QMMyViewController::push(QMViewController *vc)
{
    // Without a navigation controller the new screen would have no owner, so it is deleted rather
    // than left behind.
    if (navigationController())
        navigationController()->pushViewController(vc, true);
    else
        delete vc;
}

void QMMyViewController::pushLoggedIn(const std::function<QMViewController *()> &make)
{
    // make is called only when logged in, so a gated screen is never built for a logged-out user.
    push(loggedIn() ? make() : new QMLoginViewController);
}

void QMMyViewController::headerImageBtnClick()
{
    pushLoggedIn([] { return new QMUserCentreViewController; });
}

void QMMyViewController::coinBtnClick()
{
    pushLoggedIn([] { return new QMBehaviorCoinViewController; });
}

void QMMyViewController::ticketBtnClick()
{
    pushLoggedIn([] { return new QMBehaviorGameTicketViewController; });
}

void QMMyViewController::integralBtnClick()
{
    pushLoggedIn([] { return new QMBehaviorValueViewController(QMBehaviorValueViewController::kPointsType); });
}

void QMMyViewController::experienceBtnClick()
{
    pushLoggedIn([] { return new QMBehaviorValueViewController(QMBehaviorValueViewController::kExperienceType); });
}

void QMMyViewController::channelBtnClick()
{
    // The channel screen is not gated and opens logged in or not.
    push(new QMChannelViewController);
}

void QMMyViewController::updataBtnClick()
{
    // Both callbacks are null; the outcome is reported only through the three feedback flags.
    QMMyAPIManager::userUpdataCompletionHandlerSuccess(
        {this, QMFeedback::RefusalToast | QMFeedback::FailureToast | QMFeedback::SuccessToast}, nullptr, nullptr);
}

void QMMyViewController::didSelectRowAtIndexPath(int row)
{
    switch (row) {
    case SignIn:
    case Attention:
    case Quit:
        // The three account rows share one gate: when logged out, each opens the login screen
        // instead of its action.
        if (!loggedIn()) {
            push(new QMLoginViewController);
            return;
        }
        if (row == SignIn)
            everydaySingIn();
        else if (row == Attention)
            myAttention();
        else
            userQuit();
        return;
    case ClearCache:
        clearCache();
        return;
    case About:
        aboutUs();
        return;
    // Any row number past Quit does nothing.
    default:
        return;
    }
}

void QMMyViewController::everydaySingIn()
{
    // One sign-in at a time: each accepted one adds the day's points to the session.
    const QMHold hold = qmHoldPress(this, QStringLiteral("sign"));
    // An empty hold means a sign-in under the "sign" key is still pending, so this tap is dropped.
    if (!hold)
        return;
    QMMyAPIManager::userSignCompletionHandlerSuccess(
        {this, QMFeedback::Spinner | QMFeedback::RefusalToast | QMFeedback::FailureToast},
        [this, hold] {
            auto *alert = new QMAlertController(QStringLiteral("签到成功!"), QString());
            alert->addAction(QStringLiteral("确定"), QMAlertController::Default);
            alert->present(window());
        },
        nullptr);
}

void QMMyViewController::myAttention()
{
    push(new QMMyAttentionViewController);
}

QString QMMyViewController::cacheQuestion(qint64 bytes)
{
    // Decimal megabytes: 2,500,000 bytes is 2.5, shown with two decimals as "2.50".
    const float megabytes = float(bytes) / 1000000.0f;
    return QStringLiteral("是否清理 %1M 缓存?").arg(double(megabytes), 0, 'f', 2);
}

void QMMyViewController::clearCache()
{
    // The HUD shows while the size is read and the alert is built; the queued call hides it just
    // before the alert appears.
    QMProgressHUD::showAnimationHUD();
    auto *alert = new QMAlertController(QStringLiteral("清理缓存"), QString());
    const QString question = cacheQuestion(QMImageLoader::shared()->getSize());
    // The size stands out in a larger font.
    QLabel *title = alert->titleLabel();
    title->setTextFormat(Qt::RichText);
    // Each piece is escaped on its own, so the text cannot act as markup once the title is rich
    // text. For "是否清理 12.35M 缓存?" the span wraps "12.35M".
    title->setText(question.left(kQuestionSizeFrom).toHtmlEscaped() +
                   QStringLiteral("<span style=\"font-size:%1px\">").arg(kQuestionSizeFont) +
                   question.mid(kQuestionSizeFrom, kQuestionSizeLength).toHtmlEscaped() + QStringLiteral("</span>") +
                   question.mid(kQuestionSizeFrom + kQuestionSizeLength).toHtmlEscaped());
    alert->addAction(QStringLiteral("清理"), QMAlertController::Default, [] {
        // Disk first, then memory; the success message follows both.
        QMImageLoader::shared()->clearDisk();
        QMImageLoader::shared()->clearMemory();
        QMProgressHUD::showMsgWithoutView(QStringLiteral("清理成功!"));
    });
    alert->addAction(QStringLiteral("取消"), QMAlertController::Cancel);
    greyCancel(alert, QStringLiteral("取消"));
    QPointer<QMMyViewController> self(this);
    // The QPointer lets the queued call tell whether the alert was destroyed before it ran; it is
    // presented only if it still exists.
    QPointer<QMAlertController> pending(alert);
    // Queued, so the alert is presented after the tap that opened it has finished being handled.
    QMetaObject::invokeMethod(
        this,
        [self, pending] {
            QMProgressHUD::hideHUD();
            if (pending)
                pending->present(self->window());
        },
        Qt::QueuedConnection);
}

void QMMyViewController::aboutUs()
{
    push(new QMAboutCompanyViewController(QStringLiteral("关于我们"), QStringLiteral("copyright")));
}

void QMMyViewController::userQuit()
{
    auto *alert = new QMAlertController(QStringLiteral("是否退出当前账号?"), QString());
    alert->titleLabel()->setFont(QMFont::systemFontOfSize(kQuitTitleFont));
    // Runs only when "退出" is chosen; "取消" just closes the alert.
    alert->addAction(QStringLiteral("退出"), QMAlertController::Default, [] {
        QMUserAPIManager::logoutLocally();
        QMProgressHUD::showMsgWithoutView(QStringLiteral("注销成功!"));
    });
    alert->addAction(QStringLiteral("取消"), QMAlertController::Cancel);
    greyCancel(alert, QStringLiteral("取消"));
    QPointer<QMMyViewController> self(this);
    // Queued like the clear-cache alert, so it appears after the current tap is handled.
    QMetaObject::invokeMethod(
        this,
        [self, alert] { alert->present(self->window()); },
        Qt::QueuedConnection);
}
