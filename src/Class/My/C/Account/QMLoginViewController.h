/*
 * Declares the login screen's widgets, its three click handlers and the top offset of the form,
 * which setupXIBControlsAttribute computes.
 */
#pragma once

#include "Config/FoundationClass/Base/QMRootViewController.h"

class QLineEdit;
class QPushButton;

// The login screen every login gate pushes; a successful login pops it.
class QMLoginViewController : public QMRootViewController
{
    Q_OBJECT
public:
    explicit QMLoginViewController(QWidget *parent = nullptr);

    QLineEdit *nameTextField() const { return m_nameTextField; }
    QLineEdit *pswTextField() const { return m_pswTextField; }
    QPushButton *loginButton() const { return m_loginButton; }
    QPushButton *registerButton() const { return m_registerButton; }
    QPushButton *forgetPswButton() const { return m_forgetPswButton; }
    // The form's distance from the top of the screen.
    int topCons() const { return m_topCons; }

    // These handlers are public, so they can be called directly as well as through the clicked
    // signals connected in the constructor.
    void loginButtonClick();
    void registerButtonClick();
    void forgetPswButtonClick();

protected:
    void viewDidLoad() override;
    void setupXIBControlsAttribute() override;

private:
    void setupTFdControlWithTFd(QLineEdit *field, const QString &leftImageName);
    // Always returns true; it only moves the focus.
    bool textFieldShouldReturn(QLineEdit *field);

    QLineEdit *m_nameTextField;
    QLineEdit *m_pswTextField;
    QPushButton *m_loginButton;
    QPushButton *m_registerButton;
    QPushButton *m_forgetPswButton;
    // Stays 0 until setupXIBControlsAttribute runs.
    int m_topCons = 0;
};
