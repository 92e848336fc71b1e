#pragma once

#include <QVariant>
#include <QWidget>

// The base of row cells: a row fills itself from a record in setCellModel.
class QMRootTableViewCell : public QWidget
{
    Q_OBJECT
public:
    explicit QMRootTableViewCell(QWidget *parent = nullptr) : QWidget(parent) {}
    virtual void setCellModel(const QVariant &model) { Q_UNUSED(model) }
};

// The base of plain custom views.
class QMRootView : public QWidget
{
    Q_OBJECT
public:
    explicit QMRootView(QWidget *parent = nullptr) : QWidget(parent) {}
};
