#pragma once

#include "Class/Common/M/QMGameModel.h"
#include "Platform/QMRootTableViewCell.h"

class QLabel;
class QPushButton;

// Lists of gift-pack rows register the cell under this identifier; rows are as high as game rows.
inline const QString kQMGiftCellIdentifier = QStringLiteral("giftCellIdentifier");

// The gift-pack row: icon, pack name, a second line, the end date and the claim button. The screen
// gives `giftButton` its claim action and retitles it after a claim.
class QMGiftTableViewCell : public QMRootTableViewCell
{
    Q_OBJECT
public:
    explicit QMGiftTableViewCell(QWidget *parent = nullptr);

    void setCellModel(const QVariant &model) override;
    void setCellModel(const QMGameModel &model);

    QLabel *heardImageView() const { return m_heardImageView; }
    QLabel *packNameLabel() const { return m_packNameLabel; }
    QLabel *adressLabel() const { return m_adressLabel; }
    QLabel *bottomLabel() const { return m_bottomLabel; }
    QPushButton *giftButton() const { return m_giftButton; }

    // "查 看" once the user holds a code of the pack, else "领 取".
    static QString giftButtonTitle(const QString &isget);
    // "截止:date 剩余:nums", or "截止:date" when the record carries no `nums`.
    static QString bottomText(const QString &endtime, const QString &nums);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QLabel *m_heardImageView;
    QLabel *m_packNameLabel;
    QLabel *m_adressLabel;
    QLabel *m_bottomLabel;
    QPushButton *m_giftButton;
};
