/*
 * Shows the channel's earnings records by reusing the wallet's income and expense pager. The
 * constructor passes the base a factory that builds the list for each tab. Each list pages through
 * the earnings API with its op, and a tapped record opens
 * QMChannelEarningsDetailClickViewController. That screen fetches one record by kind and order id,
 * hides the payer row, and fills its labels from the loaded model.
 */
#include "Class/My/C/Earnings/QMChannelEarningsDetailViewController.h"

#include "Class/My/C/Wallet/QMBehaviorDetailTableViewController.h"
#include "Class/My/APIManager/Channel/QMChannelEarningsAPIManager.h"

#include <QLabel>

QMChannelEarningsDetailViewController::QMChannelEarningsDetailViewController(QWidget *parent)
    : QMBehaviorDetailViewController(
          [](int index) {
              // The kIncomeIndex tab gets op "list"; every other tab gets "spending".
              return makeList(index == kIncomeIndex ? QStringLiteral("list") : QStringLiteral("spending"));
          },
          parent)
{
    setObjectName(QStringLiteral("QMChannelEarningsDetailViewController"));
}

QMBehaviorDetailTableViewController *QMChannelEarningsDetailViewController::makeList(const QString &op)
{
    auto *list = new QMBehaviorDetailTableViewController(
        [op](const QMCaller &caller, int page, QMListSuccessBlock<QMBehaviorValueModel> success,
             QMFailureBlock failure) {
            // Page 0 is the first load and a later page goes through the "more" call, both with
            // this tab's op.
            if (page == 0)
                QMChannelEarningsAPIManager::fetchDetailDataWithOP(caller, op, std::move(success),
                                                                   std::move(failure));
            else
                QMChannelEarningsAPIManager::fetchMoreDetailDataWithOP(caller, op, unsigned(page),
                                                                       std::move(success), std::move(failure));
        },
        [op](const QMBehaviorValueModel &record) {
            // The income op "list" is sent on as the detail kind "income", while "spending" passes
            // through unchanged.
            const QString dataType = op == QLatin1String("list") ? QStringLiteral("income") : op;
            return new QMChannelEarningsDetailClickViewController(dataType, record.orderid);
        });
    list->setTitle(QStringLiteral("收益明细"));
    return list;
}

QMChannelEarningsDetailClickViewController::QMChannelEarningsDetailClickViewController(const QString &dataType,
                                                                                       const QString &orderID,
                                                                                       QWidget *parent)
    : QMBehaviorDetailClickViewController(orderID, parent), m_dataType(dataType)
{
    setObjectName(QStringLiteral("QMChannelEarningsDetailClickViewController"));
    // An earnings record names no paying account: that row goes, caption and all.
    setRowHidden(payNameLabel(), true);
}

void QMChannelEarningsDetailClickViewController::fetchDetail(std::function<void(const QMBehaviorDetailModel &)> success,
                                                             QMFailureBlock failure)
{
    // Asks for the record of this kind with the order id kept by the base.
    QMChannelEarningsAPIManager::fetchDetailClickDataWithDataType(
        {this, QMFeedback::Spinner | QMFeedback::RefusalToast}, m_dataType, orderID(), std::move(success),
        std::move(failure));
}

void QMChannelEarningsDetailClickViewController::setupView()
{
    // Until a model is loaded, the labels keep whatever they showed.
    if (!model())
        return;
    // The record's title fills both the name row and the type row.
    nameLabel()->setText(model()->title);
    timeLabel()->setText(model()->dateline);
    typeLabel()->setText(model()->title);
    orderLabel()->setText(model()->orderid);
    acountLabel()->setText(model()->amount);
}
