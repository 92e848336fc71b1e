#pragma once

#include "Platform/QMRootTableViewCell.h"

class QLabel;

// A row of the user centre: the title at the left, a detail text at the right, an optional
// disclosure arrow, and on the avatar row a round picture. Each drawing sets all of them.
class QMUserCentreCell : public QMRootTableViewCell
{
    Q_OBJECT
public:
    explicit QMUserCentreCell(QWidget *parent = nullptr);

    QLabel *textLabel() const { return m_title; }
    QLabel *detailTextLabel() const { return m_detail; }
    QLabel *accessoryView() const { return m_arrow; }
    // The avatar picture, shown only on the avatar row.
    QLabel *avatarView() const { return m_avatar; }

    void setDisclosure(bool shown);

    static constexpr int kAvatarSide = 30;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QLabel *m_title;
    QLabel *m_detail;
    QLabel *m_arrow;
    QLabel *m_avatar;
};
