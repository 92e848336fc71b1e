#pragma once

#include "Config/FoundationClass/Base/QMRootViewController.h"

class QLineEdit;
class QPushButton;

// One form for four jobs, by its type: bind a phone number (1), bind an e-mail address (2),
// change the e-mail address (4) and change the phone number (5). A change first proves the old
// target ("下一步"), then binds the new one on a second screen of type 1 or 2 ("确认").
class QMUserBindingViewController : public QMRootViewController
{
    Q_OBJECT
public:
    explicit QMUserBindingViewController(int userType, QWidget *parent = nullptr);

    QLineEdit *phoneTextField() const { return m_phoneTextField; }
    QPushButton *getCodeButton() const { return m_getCodeButton; }
    QLineEdit *userCodeTextField() const { return m_userCodeTextField; }
    QPushButton *enterButton() const { return m_enterBtnClick; }
    QString titleStr() const { return m_titleStr; }
    QString placeholderStr() const { return m_placeholderStr; }
    QString tfdImg() const { return m_tfdImg; }
    QString type() const { return m_type; }
    QString enterTitle() const { return m_enterTitle; }

    void getCodeBtnClick();
    void enterBtnClick();

protected:
    void viewDidLoad() override;
    void setupXIBControlsAttribute() override;

private:
    void setupTFdControlWithTFd(QLineEdit *field, const QString &leftImageName);
    bool textFieldShouldReturn(QLineEdit *field);

    QLineEdit *m_phoneTextField;
    QPushButton *m_getCodeButton;
    QLineEdit *m_userCodeTextField;
    QPushButton *m_enterBtnClick;
    QString m_titleStr;
    QString m_placeholderStr;
    QString m_tfdImg;
    QString m_type;
    QString m_enterTitle;
    int m_topTFdCons = 0;
};
