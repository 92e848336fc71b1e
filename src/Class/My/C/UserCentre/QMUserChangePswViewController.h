#pragma once

#include "Config/FoundationClass/Base/QMRootViewController.h"

class QLineEdit;
class QPushButton;

// "修改密码": the old password and the new one twice. An accepted change logs the user out on
// this device and returns to the root, so the next login takes the new password.
class QMUserChangePswViewController : public QMRootViewController
{
    Q_OBJECT
public:
    explicit QMUserChangePswViewController(QWidget *parent = nullptr);

    QLineEdit *oldPswTextField() const { return m_oldPswTextField; }
    QLineEdit *onePswTextField() const { return m_onePswTextField; }
    QLineEdit *twoPswTextField() const { return m_twoPswTextField; }
    QPushButton *changeButton() const { return m_changeButton; }

    void changePswBtnClick();

protected:
    void viewDidLoad() override;
    void setupXIBControlsAttribute() override;

private:
    void setupTFdControlWithTFd(QLineEdit *field, const QString &leftImageName);
    bool textFieldShouldReturn(QLineEdit *field);

    QLineEdit *m_oldPswTextField;
    QLineEdit *m_onePswTextField;
    QLineEdit *m_twoPswTextField;
    QPushButton *m_changeButton;
    int m_topTFdCons = 0;
};
