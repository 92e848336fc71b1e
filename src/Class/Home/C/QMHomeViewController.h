#pragma once

#include "QMRootViewController.h"

// The first tab's root, the home page.
class QMHomeViewController : public QMRootViewController
{
    Q_OBJECT
public:
    explicit QMHomeViewController(QWidget *parent = nullptr) : QMRootViewController(parent) {}
};
