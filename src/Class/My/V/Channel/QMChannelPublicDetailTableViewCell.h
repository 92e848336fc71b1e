#pragma once

#include "Class/My/M/Channel/QMChannelPublicDetailModel.h"
#include "Platform/QMRootTableViewCell.h"

class QLabel;

inline constexpr int kQMChannelDetailCellHeight = 80;

// A row of the order, user and role lists: the game's icon and name, and four texts that each
// kind fills its own way. `middleLabel`, and `timeLabel` in a user row, keep their own texts.
class QMChannelPublicDetailTableViewCell : public QMRootTableViewCell
{
    Q_OBJECT
public:
    explicit QMChannelPublicDetailTableViewCell(QWidget *parent = nullptr);

    void setOrderCellModel(const QMChannelPublicDetailModel &model);
    void setUserCellModel(const QMChannelPublicDetailModel &model);
    void setRoleCellModel(const QMChannelPublicDetailModel &model);

    QLabel *headerImageView() const { return m_headerImageView; }
    QLabel *nameLabel() const { return m_nameLabel; }
    QLabel *timeLabel() const { return m_timeLabel; }
    QLabel *moneyLabel() const { return m_moneyLabel; }
    QLabel *accountLabel() const { return m_accountLabel; }
    QLabel *incomeLabel() const { return m_incomeLabel; }
    QLabel *middleLabel() const { return m_middleLabel; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void setLogo(const QMChannelPublicDetailModel &model);

    QLabel *m_headerImageView;
    QLabel *m_nameLabel;
    QLabel *m_timeLabel;
    QLabel *m_moneyLabel;
    QLabel *m_accountLabel;
    QLabel *m_incomeLabel;
    QLabel *m_middleLabel;
};
