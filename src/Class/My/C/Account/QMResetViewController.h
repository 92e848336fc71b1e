/*
 * Declares the second password-recovery screen, which holds the phone number and accepted code set
 * by its caller, along with the widgets its constructor creates.
 */
#pragma once

#include "Config/FoundationClass/Base/QMRootViewController.h"

class QLabel;
class QLineEdit;
class QPushButton;

// Password recovery, second step: the new password, typed twice, sent with the phone number and
// the code that the server has just accepted.
class QMResetViewController : public QMRootViewController
{
    Q_OBJECT
public:
    explicit QMResetViewController(QWidget *parent = nullptr);

    QString phoneStr() const { return m_phoneStr; }
    // Must be set before the view is set up, because the account label reads it only once, in
    // setupXIBControlsAttribute.
    void setPhoneStr(const QString &phone) { m_phoneStr = phone; }
    QString codeStr() const { return m_codeStr; }
    // Sent unchanged with the new password; nothing here checks it.
    void setCodeStr(const QString &code) { m_codeStr = code; }

    QLabel *currentAccountLabel() const { return m_currentAccountLabel; }
    QLineEdit *onceNewPswTextField() const { return m_onceNewPswTextField; }
    QLineEdit *twicePswTextField() const { return m_twicePswTextField; }
    QPushButton *savePswButton() const { return m_savePswButton; }
    // Margin plus navigation bar height, set in setupXIBControlsAttribute; it is zero before that.
    int topCons() const { return m_topCons; }

    void savePswButtonClick();

protected:
    void viewDidLoad() override;
    void setupXIBControlsAttribute() override;

private:
    void setupTFdControlWithTFd(QLineEdit *field, const QString &leftImageName);

    QString m_phoneStr;
    QString m_codeStr;
    QLabel *m_currentAccountLabel;
    QLineEdit *m_onceNewPswTextField;
    QLineEdit *m_twicePswTextField;
    QPushButton *m_savePswButton;
    int m_topCons = 0;
};
