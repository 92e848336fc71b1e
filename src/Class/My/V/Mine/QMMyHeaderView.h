#pragma once

#include "Platform/QMRootTableViewCell.h"

class QLabel;
class QPushButton;

// The user header of the My tab and of the channel home: background, round avatar, name line,
// hint line, refresh and channel buttons, and a strip of four balance buttons. It only builds and
// lays out its views; QMMyHeaderBinder fills them from the session and the owner attaches the actions.
class QMMyHeaderView : public QMRootView
{
    Q_OBJECT
public:
    // The captions under the third and fourth balance buttons differ between the two owners.
    QMMyHeaderView(const QRect &frame, const QString &integralTitle, const QString &experienceTitle,
                   QWidget *parent = nullptr);

    QPushButton *headerImageBtn() const { return m_headerImageBtn; }
    QPushButton *loginBtn() const { return m_loginBtn; }
    QLabel *loginWarnLab() const { return m_loginWarnLab; }
    QPushButton *updataBtn() const { return m_updataBtn; }
    QPushButton *channelBtn() const { return m_channelBtn; }
    QPushButton *coinBtn() const { return m_coinBtn; }
    QPushButton *ticketBtn() const { return m_ticketBtn; }
    QPushButton *integralBtn() const { return m_integralBtn; }
    QPushButton *experienceBtn() const { return m_experienceBtn; }
    QLabel *backImgView() const { return m_backImgView; }
    QWidget *userBehaviorView() const { return m_userBehaviorView; }
    QString intergralTitle() const { return m_intergralTitle; }
    QString experienceTitle() const { return m_experienceTitle; }

    // The hint line's text; its width follows the text up to the screen's width.
    void setLoginWarnText(const QString &text);
    // A balance button's figure as the server gave it, cut at the right where it is wider than
    // the button.
    static void setBalance(QPushButton *button, const QString &figure);

    static constexpr int kInfoHeight = 120;
    static constexpr int kAvatarSize = 70;
    static constexpr int kStripHeight = 70;
    static constexpr int kBalanceButtonHeight = 60;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void setupViews();
    void layoutViews();
    QPushButton *setBtnControls();
    QLabel *setLabControlsWithText(const QString &text, QWidget *button);
    QWidget *setImgViewControls(QWidget *button);

    QString m_intergralTitle;
    QString m_experienceTitle;
    QLabel *m_backImgView;
    QWidget *m_userBehaviorView;
    QPushButton *m_headerImageBtn;
    QPushButton *m_loginBtn;
    QLabel *m_loginWarnLab;
    QPushButton *m_updataBtn;
    QPushButton *m_channelBtn;
    QPushButton *m_coinBtn;
    QPushButton *m_ticketBtn;
    QPushButton *m_integralBtn;
    QPushButton *m_experienceBtn;
};
