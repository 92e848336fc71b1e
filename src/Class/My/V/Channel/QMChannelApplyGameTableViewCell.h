#pragma once

#include "Class/My/M/Channel/QMChannelApplyGameModel.h"
#include "Platform/QMRootTableViewCell.h"

class QLabel;
class QPushButton;

// A game of a channel: icon, name, type, date and size, and a button at the right ("申请" to
// apply for it, or the game's state on the channel, as the list decides).
class QMChannelApplyGameTableViewCell : public QMRootTableViewCell
{
    Q_OBJECT
public:
    explicit QMChannelApplyGameTableViewCell(QWidget *parent = nullptr);

    void setCellModel(const QVariant &model) override;
    void setCellsModel(const QMChannelApplyGameModel &model);

    QLabel *headerImageView() const { return m_headerImageView; }
    QLabel *nameLabel() const { return m_nameLabel; }
    QLabel *typeLabel() const { return m_typeLabel; }
    QLabel *timeLabe() const { return m_timeLabe; }
    QPushButton *applyButton() const { return m_applyButton; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QLabel *m_headerImageView;
    QLabel *m_nameLabel;
    QLabel *m_typeLabel;
    QLabel *m_timeLabe;
    QPushButton *m_applyButton;
};
