#pragma once

#include "Class/My/M/Wallet/QMBehaviorValueModel.h"
#include "Platform/QMRootTableViewCell.h"

class QLabel;

// A row of the wallet's records (points, experience, coin and voucher income and expense, and the
// channel's earnings): the title and the date on the left, the amount on the right. The record
// fills the amount with its operation and amount ("+ 10"); the money lists show the amount alone.
class QMBehaviorValueTableViewCell : public QMRootTableViewCell
{
    Q_OBJECT
public:
    explicit QMBehaviorValueTableViewCell(QWidget *parent = nullptr);

    void setCellModel(const QVariant &model) override;
    void setCellModel(const QMBehaviorValueModel &model);

    QLabel *titleLabel() const { return m_titleLabel; }
    QLabel *detelineLabel() const { return m_detelineLabel; }
    QLabel *amountLabel() const { return m_amountLabel; }

    static constexpr int kTitleFontSize = 15;
    static constexpr int kDateFontSize = 12;
    static constexpr int kAmountFontSize = 16;

private:
    QLabel *m_titleLabel;
    QLabel *m_detelineLabel;
    QLabel *m_amountLabel;
};
