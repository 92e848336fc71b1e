#pragma once

#include "Class/Home/M/QMOpenModel.h"
#include "Platform/QMRootTableViewCell.h"

class QLabel;

// The openings lists register the row under this identifier and use this row height.
inline const QString kQMOpenCellIdentifier = QStringLiteral("gameCellIdentifier");
inline constexpr int kQMOpenCellHeight = 80;

// The row of a server opening or test launch: the game's icon, name, server or area, the date
// line, and the "查看" mark on games that open a detail page.
class QMOpenTableViewCell : public QMRootTableViewCell
{
    Q_OBJECT
public:
    explicit QMOpenTableViewCell(QWidget *parent = nullptr);

    void setCellModel(const QVariant &model) override;
    void setCellModel(const QMOpenModel &model);

    QLabel *heardImageView() const { return m_heardImageView; }
    QLabel *packNameLabel() const { return m_packNameLabel; }
    QLabel *adressLabel() const { return m_adressLabel; }
    QLabel *bottomLabel() const { return m_bottomLabel; }
    QLabel *lookLabel() const { return m_lookLabel; }
    QLabel *lookImageView() const { return m_lookImageView; }

    // "date | testtype", or the date alone when there is no test type.
    static QString bottomText(const QString &starttime, const QString &testtype);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QLabel *m_heardImageView;
    QLabel *m_packNameLabel;
    QLabel *m_adressLabel;
    QLabel *m_bottomLabel;
    QLabel *m_lookLabel;
    QLabel *m_lookImageView;
};
