/*
 * Declares the process-wide login session as a QObject whose every field is a Q_PROPERTY with
 * READ, WRITE and NOTIFY. That is what lets QMSessionObserver find a field, its setter and its
 * signal from a key-path string. Fifteen fields are text and two are flags, and the constructor is
 * private, so shareQMLogin is the only way to reach an instance. Property names are the key paths
 * callers pass, so renaming one breaks any observer that still uses the old name.
 */
#pragma once

#include <QObject>
#include <QString>

// The login session: one per process. Every assignment notifies the field's observers, also one
// that leaves the value unchanged: the user headers re-assign values to redraw, and the gift lists
// reload on each assignment of isLogin.
class QMLoignModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString uid READ uid WRITE setUid NOTIFY uidChanged)
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY emailChanged)
    Q_PROPERTY(QString username READ username WRITE setUsername NOTIFY usernameChanged)
    Q_PROPERTY(QString groupName READ groupName WRITE setGroupName NOTIFY groupNameChanged)
    Q_PROPERTY(QString tell READ tell WRITE setTell NOTIFY tellChanged)
    Q_PROPERTY(QString groupImg READ groupImg WRITE setGroupImg NOTIFY groupImgChanged)
    Q_PROPERTY(QString token READ token WRITE setToken NOTIFY tokenChanged)
    Q_PROPERTY(QString logo READ logo WRITE setLogo NOTIFY logoChanged)
    Q_PROPERTY(QString ticket READ ticket WRITE setTicket NOTIFY ticketChanged)
    Q_PROPERTY(QString money READ money WRITE setMoney NOTIFY moneyChanged)
    Q_PROPERTY(QString integral READ integral WRITE setIntegral NOTIFY integralChanged)
    Q_PROPERTY(QString experience READ experience WRITE setExperience NOTIFY experienceChanged)
    Q_PROPERTY(QString isChannel READ isChannel WRITE setIsChannel NOTIFY isChannelChanged)
    Q_PROPERTY(QString allOrder READ allOrder WRITE setAllOrder NOTIFY allOrderChanged)
    Q_PROPERTY(QString allEarnings READ allEarnings WRITE setAllEarnings NOTIFY allEarningsChanged)
    Q_PROPERTY(bool isLogin READ isLogin WRITE setIsLogin NOTIFY isLoginChanged)
    Q_PROPERTY(bool isShiMingRenZheng READ isShiMingRenZheng WRITE setIsShiMingRenZheng NOTIFY isShiMingRenZhengChanged)
public:
    // Returns the single instance, creating it on the first call; callers never own or delete it.
    static QMLoignModel *shareQMLogin();

    QString uid() const { return m_uid; }
    QString email() const { return m_email; }
    QString username() const { return m_username; }
    QString groupName() const { return m_groupName; }
    QString tell() const { return m_tell; }
    QString groupImg() const { return m_groupImg; }
    QString token() const { return m_token; }
    QString logo() const { return m_logo; }
    QString ticket() const { return m_ticket; }
    // The coin screen's balance header reads this once, when the header is first built.
    QString money() const { return m_money; }
    QString integral() const { return m_integral; }
    QString experience() const { return m_experience; }
    // isChannel is text, not a flag: observers get the string exactly as stored, while isLogin
    // reaches them as "1" or "0".
    QString isChannel() const { return m_isChannel; }
    QString allOrder() const { return m_allOrder; }
    QString allEarnings() const { return m_allEarnings; }
    bool isLogin() const { return m_isLogin; }
    bool isShiMingRenZheng() const { return m_isShiMingRenZheng; }

    void setUid(const QString &value);
    void setEmail(const QString &value);
    void setUsername(const QString &value);
    void setGroupName(const QString &value);
    void setTell(const QString &value);
    void setGroupImg(const QString &value);
    void setToken(const QString &value);
    void setLogo(const QString &value);
    void setTicket(const QString &value);
    void setMoney(const QString &value);
    void setIntegral(const QString &value);
    void setExperience(const QString &value);
    void setIsChannel(const QString &value);
    void setAllOrder(const QString &value);
    void setAllEarnings(const QString &value);
    void setIsLogin(bool value);
    void setIsShiMingRenZheng(bool value);

    // Back to the state of a new process (tests use it between cases).
    void resetForTesting();

signals:
    // Each signal carries the stored value, but QMSessionObserver ignores that argument and reads
    // the property back, so one slot serves both text and flag signals.
    void uidChanged(const QString &value);
    void emailChanged(const QString &value);
    void usernameChanged(const QString &value);
    void groupNameChanged(const QString &value);
    void tellChanged(const QString &value);
    void groupImgChanged(const QString &value);
    void tokenChanged(const QString &value);
    void logoChanged(const QString &value);
    void ticketChanged(const QString &value);
    void moneyChanged(const QString &value);
    void integralChanged(const QString &value);
    void experienceChanged(const QString &value);
    void isChannelChanged(const QString &value);
    void allOrderChanged(const QString &value);
    void allEarningsChanged(const QString &value);
    void isLoginChanged(bool value);
    void isShiMingRenZhengChanged(bool value);

private:
    // Private so that no second session can be built; the instance gets no QObject parent.
    QMLoignModel() = default;
    QString m_uid;
    QString m_email;
    QString m_username;
    QString m_groupName;
    QString m_tell;
    QString m_groupImg;
    QString m_token;
    QString m_logo;
    QString m_ticket;
    QString m_money;
    QString m_integral;
    QString m_experience;
    QString m_isChannel;
    QString m_allOrder;
    QString m_allEarnings;
    // Both flags start false, as in a fresh process and after resetForTesting.
    bool m_isLogin = false;
    bool m_isShiMingRenZheng = false;
};
