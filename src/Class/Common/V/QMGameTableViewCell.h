#pragma once

#include "Class/Common/M/QMGameModel.h"
#include "Platform/QMRootTableViewCell.h"

#include <QList>

class QLabel;
class QPushButton;

// Lists of game rows register the cell under this identifier and use this row height.
inline const QString kQMGameCellIdentifier = QStringLiteral("gameCellIdentifier");
inline constexpr int kQMGameCellHeight = 80;

// The game row: icon, name, five rating stars, the download line and a button at the right. The
// row only shows its record; the screen gives `downButton` its action (and its title through
// setDownButtonTitle, when it is not a download) and writes `monyeLab` where a list shows an amount.
class QMGameTableViewCell : public QMRootTableViewCell
{
    Q_OBJECT
public:
    explicit QMGameTableViewCell(QWidget *parent = nullptr);

    void setCellModel(const QVariant &model) override;
    void setCellModel(const QMGameModel &model);

    QLabel *headerImageView() const { return m_headerImageView; }
    QLabel *appNameLabel() const { return m_appNameLabel; }
    QLabel *oneStar() const { return m_starArray.at(0); }
    QLabel *secondStar() const { return m_starArray.at(1); }
    QLabel *thirdStar() const { return m_starArray.at(2); }
    QLabel *fourthStar() const { return m_starArray.at(3); }
    QLabel *fifthStar() const { return m_starArray.at(4); }
    QList<QLabel *> starArray() const { return m_starArray; }
    QLabel *downNumLabel() const { return m_downNumLabel; }
    QPushButton *downButton() const { return m_downButton; }
    QLabel *monyeLab() const { return m_monyeLab; }
    // Another title for `downButton`; the button widens to show it whole, and the name and the
    // download line give way.
    void setDownButtonTitle(const QString &title);

    // Lit stars for a rating of ten units per star: 0 to 5.
    static int litStarCount(const QString &star);
    // "N次下载", or "N万+次下载" from ten thousand on; " | size" follows when there is a size.
    static QString downloadText(const QString &downloadcount, const QString &size);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void layoutRow();
    QLabel *m_headerImageView;
    QLabel *m_appNameLabel;
    QList<QLabel *> m_starArray;
    QLabel *m_downNumLabel;
    QPushButton *m_downButton;
    QLabel *m_monyeLab;
};
