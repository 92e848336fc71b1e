#pragma once

#include "Class/Home/M/QMInfoListModel.h"
#include "Class/Home/M/QMInfoModel.h"
#include "Platform/QMRootTableViewCell.h"

class QLabel;

// News lists register the row under these identifiers and use this row height.
inline const QString kQMInfoCellIdentifier = QStringLiteral("infoCellIdentifier");
inline const QString kQMInfoClassifyCellIdentifier = QStringLiteral("infoellIdentifier");
inline constexpr int kQMInfoCellHeight = 80;

// The news row: picture, headline, date, view count and the indented summary. It shows the
// news items of the home feed and the search (QMInfoModel) and of the news lists
// (QMInfoListModel) alike; a row has no selection highlight.
class QMInfoTableViewCell : public QMRootTableViewCell
{
    Q_OBJECT
public:
    explicit QMInfoTableViewCell(QWidget *parent = nullptr);

    void setCellModel(const QVariant &model) override;
    void setCellModel(const QMInfoModel &model);
    void setInfoCellModel(const QMInfoListModel &model);

    QLabel *headerImageView() const { return m_headerImageView; }
    QLabel *titleLabel() const { return m_titleLabel; }
    QLabel *timeLabel() const { return m_timeLabel; }
    QLabel *hotLabel() const { return m_hotLabel; }
    QLabel *descriptionLabel() const { return m_descriptionLabel; }

    // The summary as the row shows it: blanks and tabs trimmed from both ends, then an indent of
    // eight blanks.
    static QString descriptionText(const QString &description);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void fill(const QString &logo, const QString &title, const QString &dateline, const QString &viewnum,
              const QString &description);

    QLabel *m_headerImageView;
    QLabel *m_titleLabel;
    QLabel *m_timeLabel;
    QLabel *m_hotLabel;
    QLabel *m_descriptionLabel;
};
