#pragma once

#include "Class/My/M/Channel/QMChannelGeneralizeGameModel.h"
#include "Platform/QMRootTableViewCell.h"

class QLabel;
class QPushButton;

inline constexpr int kQMChannelGeneralizeCellHeight = 160;

// One promotion channel: its name, id, pattern and state under fixed captions, and three
// buttons whose actions the list gives ("申请游戏", "推广游戏", "修改").
class QMChannelGeneralizeGameTableViewCell : public QMRootTableViewCell
{
    Q_OBJECT
public:
    explicit QMChannelGeneralizeGameTableViewCell(QWidget *parent = nullptr);

    void setCellModel(const QVariant &model) override;
    void setCellModel(const QMChannelGeneralizeGameModel &model);
    // The outlined blue style of the channel rows' buttons.
    static void setButtonLayer(QPushButton *button);

    QLabel *channelNameLabel() const { return m_channelNameLabel; }
    QLabel *channelIDLabel() const { return m_channelIDLabel; }
    QLabel *patternLabel() const { return m_patternLabel; }
    QLabel *statusLabel() const { return m_statusLabel; }
    QPushButton *applyGameButton() const { return m_applyGameButton; }
    QPushButton *channelGameButton() const { return m_channelGameButton; }
    QPushButton *changeButton() const { return m_changeButton; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QList<QLabel *> m_captions;
    QLabel *m_channelNameLabel;
    QLabel *m_channelIDLabel;
    QLabel *m_patternLabel;
    QLabel *m_statusLabel;
    QPushButton *m_applyGameButton;
    QPushButton *m_channelGameButton;
    QPushButton *m_changeButton;
};
