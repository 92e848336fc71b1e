#pragma once

#include "Class/My/C/Account/QMRegisterFormViewController.h"

// Registration with a mobile phone number, a text-message code and a password; an accepted
// registration logs the account in and returns to the root of the stack.
class QMPhoneNumRegisterViewController : public QMRegisterFormViewController
{
    Q_OBJECT
public:
    explicit QMPhoneNumRegisterViewController(QWidget *parent = nullptr);

    QLineEdit *phoneTextField() const { return m_phoneTextField; }
    QLineEdit *codeTextField() const { return m_codeTextField; }
    QLineEdit *pswTextField() const { return m_pswTextField; }
    QPushButton *codeBtn() const { return m_codeBtn; }
    QPushButton *normalRegisterBtn() const { return switchBtn(); }

    void codeBtnClick();
    void registerBtnClick() override;
    void loginBtnClick() override;
    void normalRegisterBtnClick();

protected:
    void buildTopRows() override;
    int layoutTopRows(int width) override;
    void switchBtnClick() override { normalRegisterBtnClick(); }
    void textFieldShouldReturn(QLineEdit *field) override;

private:
    QPushButton *m_codeBtn = nullptr;
    QLineEdit *m_phoneTextField = nullptr;
    QLineEdit *m_codeTextField = nullptr;
    QLineEdit *m_pswTextField = nullptr;
};
