#pragma once

#include "Class/My/C/Account/QMRegisterFormViewController.h"

// Registration with a user name, an e-mail address and a password typed twice; no text-message
// code. An accepted registration logs the account in and returns to the root of the stack.
class QMNormalRegisterViewController : public QMRegisterFormViewController
{
    Q_OBJECT
public:
    explicit QMNormalRegisterViewController(QWidget *parent = nullptr);

    QLineEdit *userNameTextField() const { return m_userNameTextField; }
    QLineEdit *emailTextField() const { return m_emailTextField; }
    QLineEdit *pswTextField() const { return m_pswTextField; }
    QLineEdit *pswAffirmTextField() const { return m_pswAffirmTextField; }
    QPushButton *phoneRegisterBtn() const { return switchBtn(); }

    void registerBtnClick() override;
    void loginBtnClick() override;
    void phoneRegisterBtnClick();

    static const QString kBadEmailMsg;

protected:
    void buildTopRows() override;
    int layoutTopRows(int width) override;
    void switchBtnClick() override { phoneRegisterBtnClick(); }
    void textFieldShouldReturn(QLineEdit *field) override;

private:
    QLineEdit *m_userNameTextField = nullptr;
    QLineEdit *m_emailTextField = nullptr;
    QLineEdit *m_pswTextField = nullptr;
    QLineEdit *m_pswAffirmTextField = nullptr;
};
