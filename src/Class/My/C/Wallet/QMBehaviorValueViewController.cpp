/*
 * Shows points or experience records page by page, with a rule button in the bar. The constructor
 * picks the titles, the request op and the rule op from the value type, and reads the current
 * value from the session once. The value header is made only when the first page arrives with
 * records, and only from then on does the screen paint the bar through QMBehaviorBalancePage; with
 * no records it resets the bar to its usual background. fetchPage wraps the success callback to
 * catch that first page.
 */
#include "Class/My/C/Wallet/QMBehaviorValueViewController.h"

#include "Class/My/C/Mine/QMAboutCompanyViewController.h"
#include "Class/My/APIManager/QMBehaviorAPIManager.h"
#include "Class/My/C/Wallet/QMBehaviorBalancePage.h"
#include "Class/My/V/Wallet/QMBehaviorHeaderView.h"
#include "Class/My/V/Wallet/QMBehaviorSectionView.h"
#include "Class/My/V/Wallet/QMBehaviorValueTableViewCell.h"
#include "Config/QMConst.h"
#include "Platform/QMImage.h"
#include "Class/My/M/QMLoignModel.h"
#include "Config/FoundationClass/Navigation/QMRootNavigationController.h"
#include "Platform/QMScreen.h"
#include "Platform/QMTableView.h"
#include "Platform/QMTheme.h"

#include <QPushButton>
#include <QScrollBar>

namespace {
const QString kValueCellIdentifier = QStringLiteral("valueCellIdentifier");
constexpr int kRuleIconSize = 22;
} // namespace

QMBehaviorValueViewController::QMBehaviorValueViewController(int valueType, QWidget *parent)
    : QMPagedTableViewController<QMBehaviorValueModel>(parent)
{
    setObjectName(QStringLiteral("QMBehaviorValueViewController"));
    // With records, the value header shows through the clear bar.
    setExtendsUnderNavigationBar(true);
    QMLoignModel *session = QMLoignModel::shareQMLogin();
    // Any other valueType sets none of these fields, leaving the titles, the ops and the value
    // empty.
    if (valueType == kPointsType) {
        m_sectionTitle = QStringLiteral("积分明细");
        m_op = QStringLiteral("credit");
        m_contentTitle = QStringLiteral("积分");
        // Read once here; the header later shows this value unchanged.
        m_contentValue = session->integral();
        m_ruleTitle = QStringLiteral("积分规则");
        m_ruleOP = QStringLiteral("creditrule");
    } else if (valueType == kExperienceType) {
        m_sectionTitle = QStringLiteral("经验值明细");
        m_op = QStringLiteral("experience");
        m_contentTitle = QStringLiteral("经验值");
        m_contentValue = session->experience();
        m_ruleTitle = QStringLiteral("等级规则");
        m_ruleOP = QStringLiteral("graderule");
    }
}

void QMBehaviorValueViewController::viewDidLoad()
{
    setTitle(m_contentTitle);
    auto *rule = new QPushButton;
    rule->setObjectName(QStringLiteral("ruleButton"));
    rule->setFlat(true);
    rule->setStyleSheet(QStringLiteral("QPushButton { border: none; }"));
    rule->setIcon(QMImage::icon(QStringLiteral("ic_explain")));
    rule->setIconSize(QSize(kRuleIconSize, kRuleIconSize));
    rule->setToolTip(m_ruleTitle);
    connect(rule, &QPushButton::clicked, this, &QMBehaviorValueViewController::ruleClick);
    m_ruleButton = rule;
    // The rule button becomes the only right bar item.
    setRightBarItems({rule});
    setupTableView();
    // No pull-down: the list loads once, here.
    setupRefresh(false, true, false);
    headerRefresh();
}

void QMBehaviorValueViewController::setupTableView()
{
    tableView()->setSeparatorColor(QMTheme::lineGrey());
    tableView()->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tableView()->setRowHeight(CellHeight);
    tableView()->registerClass<QMBehaviorValueTableViewCell>(kValueCellIdentifier);
    connect(tableView()->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &QMBehaviorValueViewController::scrollViewDidScroll, Qt::UniqueConnection);
}

QRect QMBehaviorValueViewController::overlayFrame() const
{
    // The screen lies under the bar, which is opaque while there are no records.
    const QRect base = QMPagedTableViewController<QMBehaviorValueModel>::overlayFrame();
    // Shifted down by the bar height: a base frame at y 0 with a bar 64 high starts at 64.
    return base.translated(0, QMScreen::navigationBarHeight());
}

QMRootTableViewCell *QMBehaviorValueViewController::cellForRowAtIndexPath(int row)
{
    auto *cell = static_cast<QMBehaviorValueTableViewCell *>(tableView()->dequeueReusableCellWithIdentifier(kValueCellIdentifier));
    if (row >= 0 && row < dataArray().size())
        cell->setCellModel(dataArray().at(row));
    return cell;
}

void QMBehaviorValueViewController::fetchPage(int page, QMListSuccessBlock<QMBehaviorValueModel> success,
                                              QMFailureBlock failure)
{
    // The base's success runs first, so dataArray already holds the page when it is checked below.
    auto shown = [this, page, success = std::move(success)](int state, const QList<QMBehaviorValueModel> &records,
                                                            int totalPage, int nextPage) {
        if (success)
            success(state, records, totalPage, nextPage);
        // Only the first page can create the header; an empty first page leaves it unmade.
        if (page == 0 && !dataArray().isEmpty())
            recordsArrived();
    };
    const QMCaller caller(this, QMFeedback::Spinner);
    if (page == 0)
        QMBehaviorAPIManager::fetchValueDataWithOP(caller, m_op, std::move(shown), std::move(failure));
    else
        QMBehaviorAPIManager::fetchMoreValueDataWithOP(caller, m_op, unsigned(page), std::move(shown),
                                                       std::move(failure));
}

void QMBehaviorValueViewController::recordsArrived()
{
    // A later first page, as after a reload, reuses the header made before.
    if (!m_headerView) {
        // The value header over the section header, made once with the first records.
        auto *top = new QWidget;
        top->setObjectName(QStringLiteral("valueHeader"));
        // The section view is CellHeight tall and placed at HeaderHeight, so the container's
        // height is their sum.
        top->setFixedHeight(HeaderHeight + CellHeight);
        m_headerView = new QMBehaviorHeaderView(QRect(0, 0, QMScreen::width(), HeaderHeight), m_contentValue,
                                                m_contentTitle, top);
        m_sectionView = new QMBehaviorSectionView(QRect(0, HeaderHeight, QMScreen::width(), CellHeight),
                                                  m_sectionTitle, QStringLiteral("icon_gold"), top);
        tableView()->setTableHeaderView(top);
    }
    // The bar is painted only while this screen is on top, so an answer arriving after another
    // screen was pushed leaves that screen's bar alone.
    if (isTop())
        QMBehaviorBalancePage::barWillAppear(this, tableView()->verticalScrollBar()->value());
}

void QMBehaviorValueViewController::noContentWarmView()
{
    // The bar is reset only while this screen is on top, for the same reason as in recordsArrived.
    if (isTop())
        navigationController()->navigationBar()->resetBarBackground();
    QMPagedTableViewController<QMBehaviorValueModel>::noContentWarmView();
}

bool QMBehaviorValueViewController::isTop() const
{
    // False when the screen is not on a navigation stack.
    return navigationController() && navigationController()->topViewController() == this;
}

void QMBehaviorValueViewController::viewWillAppear(bool animated)
{
    QMPagedTableViewController<QMBehaviorValueModel>::viewWillAppear(animated);
    if (!navigationController())
        return;
    // With no records there is no header to show through the bar, so the bar keeps its usual
    // background.
    if (dataArray().isEmpty()) {
        navigationController()->navigationBar()->resetBarBackground();
        return;
    }
    QMBehaviorBalancePage::barWillAppear(this, tableView()->verticalScrollBar()->value());
}

void QMBehaviorValueViewController::viewWillDisappear(bool animated)
{
    QMPagedTableViewController<QMBehaviorValueModel>::viewWillDisappear(animated);
    QMBehaviorBalancePage::barWillDisappear(this);
}

void QMBehaviorValueViewController::scrollViewDidScroll()
{
    // Only with its header does the screen paint the bar.
    if (m_headerView)
        QMBehaviorBalancePage::fadeBar(this, tableView()->verticalScrollBar()->value());
}

void QMBehaviorValueViewController::ruleClick()
{
    // Nothing is pushed without a navigation stack; the rule screen receives the title and op
    // picked in the constructor.
    if (navigationController())
        navigationController()->pushViewController(new QMAboutCompanyViewController(m_ruleTitle, m_ruleOP), true);
}
