/*
 * Declares the real-name form screen. Its widgets are made in the constructor as children, and
 * they are styled and laid out only when viewDidLoad runs.
 */
#pragma once

#include "Config/FoundationClass/Base/QMRootViewController.h"

class QLabel;
class QLineEdit;
class QPushButton;

// "实名认证": the real name and the ID-card number under the notice line; closes when the
// server accepts them.
class QMUserBindingShiMingViewController : public QMRootViewController
{
    Q_OBJECT
public:
    explicit QMUserBindingShiMingViewController(QWidget *parent = nullptr);

    QLabel *noticeLabel() const { return m_noticeLabel; }
    QLineEdit *nameTextField() const { return m_nameTextField; }
    QLineEdit *idCodeTextField() const { return m_idCodeTextField; }
    QPushButton *bindingBtn() const { return m_bindingBtn; }

    // Public slot for the "认证" button; with either field blank it only moves focus.
    void bindingBtnClick();

protected:
    void viewDidLoad() override;

private:
    void setupControl();
    void setupTFdControlWithTFd(QLineEdit *field, const QString &leftImageName);
    bool textFieldShouldReturn(QLineEdit *field);

    // Set in the constructor and owned by this widget, so they are never null afterwards.
    QLabel *m_noticeLabel;
    QLineEdit *m_nameTextField;
    QLineEdit *m_idCodeTextField;
    QPushButton *m_bindingBtn;
};
