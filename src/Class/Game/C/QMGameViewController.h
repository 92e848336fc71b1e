#pragma once

#include "QMRootViewController.h"

// The second tab's root, the games tab.
class QMGameViewController : public QMRootViewController
{
    Q_OBJECT
public:
    explicit QMGameViewController(QWidget *parent = nullptr) : QMRootViewController(parent) {}
};
