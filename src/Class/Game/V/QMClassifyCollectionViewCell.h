#pragma once

#include "Class/Game/M/QMClassifyModel.h"

#include <QWidget>

class QLabel;

// A cell of the category grid: the category's picture, its name and "共有 N 款".
class QMClassifyCollectionViewCell : public QWidget
{
    Q_OBJECT
public:
    explicit QMClassifyCollectionViewCell(QWidget *parent = nullptr);

    void setCellModel(const QMClassifyModel &model);

    QLabel *headerImageView() const { return m_headerImageView; }
    QLabel *nameLabel() const { return m_nameLabel; }
    QLabel *bottomLabel() const { return m_bottomLabel; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_headerImageView;
    QLabel *m_nameLabel;
    QLabel *m_bottomLabel;
};
