#pragma once

#include "QMRootViewController.h"

// Password recovery: the phone number and its text-message code.
class QMFindPswViewController : public QMRootViewController
{
    Q_OBJECT
public:
    explicit QMFindPswViewController(QWidget *parent = nullptr) : QMRootViewController(parent) {}

protected:
    void viewDidLoad() override
    {
        QMRootViewController::viewDidLoad();
        setTitle(QStringLiteral("找回密码"));
    }
};
