#pragma once

#include "QMRootViewController.h"

// The third tab's root, the gifts tab.
class QMGiftViewController : public QMRootViewController
{
    Q_OBJECT
public:
    explicit QMGiftViewController(QWidget *parent = nullptr) : QMRootViewController(parent) {}
};
