#pragma once

#include "Class/My/C/Wallet/QMBehaviorDetailClickViewController.h"
#include "Class/My/C/Wallet/QMBehaviorDetailViewController.h"

class QMBehaviorDetailTableViewController;

// The earnings records: the wallet's income and expense pager over the earnings lists, "收入"
// (op "list") and "支出" (op "spending"); a record opens its earnings detail.
class QMChannelEarningsDetailViewController : public QMBehaviorDetailViewController
{
    Q_OBJECT
public:
    explicit QMChannelEarningsDetailViewController(QWidget *parent = nullptr);

    // One records tab of the earnings, by its op.
    static QMBehaviorDetailTableViewController *makeList(const QString &op);
};

// One earnings record ("明细"), asked with its kind ("income" or "spending") and order id.
class QMChannelEarningsDetailClickViewController : public QMBehaviorDetailClickViewController
{
    Q_OBJECT
public:
    QMChannelEarningsDetailClickViewController(const QString &dataType, const QString &orderID,
                                               QWidget *parent = nullptr);

    QString dataType() const { return m_dataType; }

protected:
    void fetchDetail(std::function<void(const QMBehaviorDetailModel &)> success, QMFailureBlock failure) override;
    void setupView() override;

private:
    QString m_dataType;
};
