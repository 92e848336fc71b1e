#include "QMChannelViewController.h"

#include "QMBehaviorCoinExchangeTicketViewController.h"
#include "QMBehaviorCoinRechargeViewController.h"
#include "QMBehaviorCoinViewController.h"
#include "QMBehaviorGameTicketViewController.h"
#include "QMButtonExtension.h"
#include "QMChannelEarningsViewController.h"
#include "QMChannelGeneralizeGameViewController.h"
#include "QMChannelOrderViewController.h"
#include "QMConst.h"
#include "QMLoignModel.h"
#include "QMMyAPIManager.h"
#include "QMMyHeaderView.h"
#include "QMMyTableViewCell.h"
#include "QMProgressHUD.h"
#include "QMRootNavigationController.h"
#include "QMScreen.h"
#include "QMSessionObserver.h"
#include "QMStringExtension.h"
#include "QMTableView.h"
#include "QMUserCentreViewController.h"

#include <QLabel>
#include <QPushButton>

namespace {
const QString kCellIdentifier = QStringLiteral("cell");
const QString kLoggedOutHint = QStringLiteral("登录签到领积分");
// The fields the header shows, in the order the header request assigns them again.
const QStringList kObservedFields = {QStringLiteral("username"), QStringLiteral("isLogin"),  QStringLiteral("logo"),
                                     QStringLiteral("groupName"), QStringLiteral("money"),   QStringLiteral("ticket"),
                                     QStringLiteral("allEarnings"), QStringLiteral("allOrder")};
} // namespace

QMChannelViewController::QMChannelViewController(QWidget *parent)
    : QMRootTableViewController(parent),
      m_dataArray{QStringLiteral("推广游戏"),   QStringLiteral("充值%1").arg(kQMBehaviorCoinName),
                  QStringLiteral("充值游戏券"), QStringLiteral("订单明细"),
                  QStringLiteral("用户明细"),   QStringLiteral("角色明细")},
      m_headerImageArray{QStringLiteral("my_extension"), QStringLiteral("my_transaction-flow"),
                         QStringLiteral("my_exchange"),  QStringLiteral("my_recharge"),
                         QStringLiteral("my_user"),      QStringLiteral("my_role")}
{
    setObjectName(QStringLiteral("QMChannelViewController"));
    setTitle(QStringLiteral("渠道商"));
}

void QMChannelViewController::viewDidLoad()
{
    QMRootTableViewController::viewDidLoad();
    observeSession();
    setStyleSheet(QStringLiteral("QMChannelViewController { background: white; }"));
    QMTableView *table = tableView();
    table->setRowHeight(cellHeight);
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setSeparatorColor(QColor(kQMLineGreyRGB[0], kQMLineGreyRGB[1], kQMLineGreyRGB[2]));
    table->registerClass<QMMyTableViewCell>(kCellIdentifier);
    table->setNumberOfRowsProvider([this] { return int(m_dataArray.size()); });
    table->setCellProvider([this](int row) -> QMRootTableViewCell * {
        auto *cell = static_cast<QMMyTableViewCell *>(tableView()->dequeueReusableCellWithIdentifier(kCellIdentifier));
        cell->setTitle(m_dataArray.value(row));
        cell->setIconName(m_headerImageArray.value(row));
        return cell;
    });
    connect(table, &QMTableView::didSelectRowAtIndexPath, this, &QMChannelViewController::didSelectRowAtIndexPath);
    table->setTableHeaderView(viewForHeaderInSection());
    table->reloadData();
}

QMMyHeaderView *QMChannelViewController::headerView()
{
    if (!m_headerView) {
        m_headerView = new QMMyHeaderView(QRect(0, 0, QMScreen::width(), headerViewHeigth), QStringLiteral("总收益"),
                                          QStringLiteral("总订单"));
        m_headerView->channelBtn()->hide();
        connect(m_headerView->headerImageBtn(), &QPushButton::clicked, this, &QMChannelViewController::headerImageBtnClick);
        connect(m_headerView->loginBtn(), &QPushButton::clicked, this, &QMChannelViewController::headerImageBtnClick);
        connect(m_headerView->updataBtn(), &QPushButton::clicked, this, &QMChannelViewController::updataBtnClick);
        connect(m_headerView->coinBtn(), &QPushButton::clicked, this, &QMChannelViewController::coinBtnClick);
        connect(m_headerView->ticketBtn(), &QPushButton::clicked, this, &QMChannelViewController::ticketBtnClick);
        connect(m_headerView->integralBtn(), &QPushButton::clicked, this, &QMChannelViewController::integralBtnClick);
        connect(m_headerView->experienceBtn(), &QPushButton::clicked, this, &QMChannelViewController::experienceBtnClick);
    }
    return m_headerView;
}

QMMyHeaderView *QMChannelViewController::viewForHeaderInSection()
{
    QMSessionObserver::reannounce(kObservedFields);
    return headerView();
}

void QMChannelViewController::observeSession()
{
    QMSessionObserver::observe(this, kObservedFields,
                               [this](const QString &keyPath, const QString &text) { observeValueForKeyPath(keyPath, text); });
}

void QMChannelViewController::observeValueForKeyPath(const QString &keyPath, const QString &text)
{
    // The text (and the uid of the group line) is read now; the views change on the next turn of
    // the event loop, in the order of the assignments.
    QMMyHeaderView *header = headerView();
    std::function<void()> update;
    if (keyPath == QLatin1String("username") || keyPath == QLatin1String("logo")) {
        update = header->sessionRedraw(keyPath, text);
    } else if (keyPath == QLatin1String("isLogin")) {
        const bool loggedIn = boolValue(text);
        update = [header, loggedIn] { header->updataBtn()->setVisible(loggedIn); };
    } else if (keyPath == QLatin1String("groupName")) {
        if (isEmpty(text) || text.isNull())
            return;
        const QString line = text == kLoggedOutHint
                                 ? text
                                 : QStringLiteral("用户ID:%1 %2").arg(QMLoignModel::shareQMLogin()->uid(), text);
        update = [header, line] { header->setLoginWarnText(line); };
    } else {
        QPushButton *button = keyPath == QLatin1String("ticket")        ? header->ticketBtn()
                              : keyPath == QLatin1String("money")       ? header->coinBtn()
                              : keyPath == QLatin1String("allEarnings") ? header->integralBtn()
                              : keyPath == QLatin1String("allOrder")    ? header->experienceBtn()
                                                                        : nullptr;
        if (button)
            update = [button, text] { zp_SetPlainTitle(button, text); };
    }
    if (update)
        QMetaObject::invokeMethod(this, std::move(update), Qt::QueuedConnection);
}

void QMChannelViewController::push(QMViewController *vc)
{
    if (navigationController())
        navigationController()->pushViewController(vc, true);
    else
        delete vc;
}

void QMChannelViewController::headerImageBtnClick()
{
    push(new QMUserCentreViewController);
}

void QMChannelViewController::updataBtnClick()
{
    QMMyAPIManager::userUpdataCompletionHandlerSuccess(
        {this, QMFeedback::RefusalToast | QMFeedback::FailureToast},
        [] { QMProgressHUD::showMsgWithoutView(QStringLiteral("数据更新成功!")); }, nullptr);
}

void QMChannelViewController::coinBtnClick()
{
    push(new QMBehaviorCoinViewController);
}

void QMChannelViewController::ticketBtnClick()
{
    push(new QMBehaviorGameTicketViewController);
}

void QMChannelViewController::integralBtnClick()
{
    push(new QMChannelEarningsViewController);
}

void QMChannelViewController::experienceBtnClick()
{
    push(new QMChannelOrderViewController(QMChannelOrderViewController::Order));
}

void QMChannelViewController::didSelectRowAtIndexPath(int row)
{
    switch (row) {
    case GeneralizeGame:
        push(new QMChannelGeneralizeGameViewController);
        return;
    case CoinRecharge:
        push(new QMBehaviorCoinRechargeViewController);
        return;
    case CoinExchange:
        push(new QMBehaviorCoinExchangeTicketViewController);
        return;
    case OrderDetail:
        push(new QMChannelOrderViewController(QMChannelOrderViewController::Order));
        return;
    case UserDetail:
        push(new QMChannelOrderViewController(QMChannelOrderViewController::User));
        return;
    case RoleDetail:
        push(new QMChannelOrderViewController(QMChannelOrderViewController::Role));
        return;
    default:
        return;
    }
}
