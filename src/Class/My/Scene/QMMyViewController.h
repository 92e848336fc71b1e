#pragma once

#include "QMRootTableViewController.h"

// The fourth tab's root, "我的".
class QMMyViewController : public QMRootTableViewController
{
    Q_OBJECT
public:
    explicit QMMyViewController(QWidget *parent = nullptr) : QMRootTableViewController(parent) {}
};
