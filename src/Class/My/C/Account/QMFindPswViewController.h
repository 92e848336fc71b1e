#pragma once

#include "Config/FoundationClass/Base/QMRootViewController.h"

class QLineEdit;
class QPushButton;

// Password recovery, first step: the phone number and the text-message code sent to it. When the
// server accepts the pair, the reset screen takes the new password.
class QMFindPswViewController : public QMRootViewController
{
    Q_OBJECT
public:
    explicit QMFindPswViewController(QWidget *parent = nullptr);

    QLineEdit *phoneTextField() const { return m_phoneTextField; }
    QPushButton *getCodeButton() const { return m_getCodeButton; }
    QLineEdit *userCodeTextField() const { return m_userCodeTextField; }
    QPushButton *nextButton() const { return m_nextButton; }
    // The form's distance from the top of the screen.
    int topCons() const { return m_topCons; }

    void getCodeButtonClick();
    void nextBtnClick();

protected:
    void viewDidLoad() override;
    void setupXIBControlsAttribute() override;

private:
    void setupTFdControlWithTFd(QLineEdit *field, const QString &leftImageName);
    bool textFieldShouldReturn(QLineEdit *field);
    void endEditing();

    QLineEdit *m_phoneTextField;
    QPushButton *m_getCodeButton;
    QLineEdit *m_userCodeTextField;
    QPushButton *m_nextButton;
    int m_topCons = 0;
};
