#pragma once

#include "Expand/Category/QMOnePress.h"
#include "Platform/QMViewController.h"


class QLabel;
class QLineEdit;
class QMDragScrollArea;
class QPushButton;

// What the two registration screens (by phone number, by user name) share: the scroll view laid
// out in code, the real-name notice and rows that the server's real-name switch decides, the
// agreement box and link, the register, login and switch buttons, and the login that follows an
// accepted registration and ends at the root of the stack. A screen supplies its own top rows.
class QMRegisterFormViewController : public QMViewController
{
    Q_OBJECT
public:
    QMDragScrollArea *contentScrollView() const { return m_contentScrollView; }
    QLineEdit *nameTextField() const { return m_nameTextField; }
    QLineEdit *idCodeTextField() const { return m_idCodeTextField; }
    QPushButton *selectBtn() const { return m_selectBtn; }
    QPushButton *accountProtocolBtn() const { return m_accountProtocolBtn; }
    QPushButton *registerBtn() const { return m_registerBtn; }
    QPushButton *loginBtn() const { return m_loginBtn; }
    QLabel *agreementLabel() const { return m_agreementLabel; }
    QLabel *noticeLabel() const { return m_noticeLabel; }
    // "普通注册" on the phone screen, "手机注册" on the user-name screen.
    QPushButton *switchBtn() const { return m_switchBtn; }

    bool isSelected() const { return m_isSelected; }
    void setIsSelected(bool selected) { m_isSelected = selected; }
    // The check box's image: "check_open" while ticked, else "check_close".
    QString selectBtnImageName() const { return m_selectImageName; }
    // Whether the real-name rows were laid out (the switch as it was when the screen loaded).
    bool showsRealNameRows() const { return m_realNameRows; }

    void selectBtnClick();
    void accountProtocolBtnClick();
    virtual void registerBtnClick() = 0;
    virtual void loginBtnClick() = 0;

    static const QString kNoticeText;
    static const QString kAgreeFirstMsg;

protected:
    QMRegisterFormViewController(const QString &title, const QString &switchTitle, QWidget *parent);

    void viewDidLoad() override;
    void resizeEvent(QResizeEvent *event) override;

    // Makes the screen's own rows (above the notice) in the scroll view, in their order.
    virtual void buildTopRows() = 0;
    // Gives the top rows their frames in a content `width` wide; answers the bottom of the last.
    virtual int layoutTopRows(int width) = 0;
    virtual void switchBtnClick() = 0;
    // The return key in one of the screen's fields: a screen moves down its own rows and hands
    // on its last, where nothing happens; the base leads from the real name to the ID number,
    // which ends editing.
    virtual void textFieldShouldReturn(QLineEdit *field);

    // Placeholder, return key, clear button, border, left icon.
    void setupTFdControlWithTFd(QLineEdit *field, const QString &leftImageName);
    QLineEdit *makeField(const QString &objectName, const QString &placeholder, const QString &leftImageName);
    QWidget *content() const { return m_content; }
    void endEditing();
    // After an accepted registration: logs the account in with the texts of the two fields as
    // they read now; on success "登录成功!" and then the stack goes back to its root. The
    // registration's hold of "注册" lasts until this login has ended.
    void loginAfterRegistration(QLineEdit *nameField, QLineEdit *pswField, const QMHold &hold);

private:
    void setupControl();
    void layoutControls();
    QPushButton *makeLinkButton(const QString &objectName, const QString &title, int fontSize, Qt::Alignment alignment);

    QMDragScrollArea *m_contentScrollView = nullptr;
    QWidget *m_content = nullptr;
    QLineEdit *m_nameTextField = nullptr;
    QLineEdit *m_idCodeTextField = nullptr;
    QPushButton *m_selectBtn = nullptr;
    QPushButton *m_accountProtocolBtn = nullptr;
    QPushButton *m_registerBtn = nullptr;
    QPushButton *m_loginBtn = nullptr;
    QPushButton *m_switchBtn = nullptr;
    QLabel *m_agreementLabel = nullptr;
    QLabel *m_noticeLabel = nullptr;
    QString m_title;
    QString m_switchTitle;
    QString m_selectImageName;
    bool m_isSelected = true;
    bool m_realNameRows = false;
};
