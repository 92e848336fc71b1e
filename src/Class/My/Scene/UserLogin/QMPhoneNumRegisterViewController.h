/*
 * A screen whose only own step is setting its title after the base class's viewDidLoad has run.
 */
#pragma once

#include "QMRootViewController.h"

// The registration by phone number.
class QMPhoneNumRegisterViewController : public QMRootViewController
{
    Q_OBJECT
public:
    explicit QMPhoneNumRegisterViewController(QWidget *parent = nullptr) : QMRootViewController(parent) {}

protected:
    void viewDidLoad() override
    {
        QMRootViewController::viewDidLoad();
        setTitle(QStringLiteral("手机注册"));
    }
};
