/*
 * Implements the session singleton and its setters. Each setter stores the new value and then
 * emits the matching signal, with no equality check. Because the store comes first, a slot that
 * reads the getter during the emission sees the new value, as QMSessionObserver::fieldChanged
 * does. resetForTesting is the only member here that changes fields without emitting.
 */
#include "Class/My/M/QMLoignModel.h"

QMLoignModel *QMLoignModel::shareQMLogin()
{
    // A function-local static is initialized once, on the first call, and C++ makes that
    // initialization thread-safe; the object has no parent and is never deleted, so it lives until
    // the process ends.
    static QMLoignModel *session = new QMLoignModel;
    return session;
}

void QMLoignModel::setUid(const QString &value)
{
    m_uid = value;
    emit uidChanged(value);
}

void QMLoignModel::setEmail(const QString &value)
{
    m_email = value;
    emit emailChanged(value);
}

void QMLoignModel::setUsername(const QString &value)
{
    m_username = value;
    emit usernameChanged(value);
}

void QMLoignModel::setGroupName(const QString &value)
{
    m_groupName = value;
    emit groupNameChanged(value);
}

void QMLoignModel::setTell(const QString &value)
{
    m_tell = value;
    emit tellChanged(value);
}

void QMLoignModel::setGroupImg(const QString &value)
{
    m_groupImg = value;
    emit groupImgChanged(value);
}

void QMLoignModel::setToken(const QString &value)
{
    m_token = value;
    emit tokenChanged(value);
}

void QMLoignModel::setLogo(const QString &value)
{
    m_logo = value;
    emit logoChanged(value);
}

void QMLoignModel::setTicket(const QString &value)
{
    m_ticket = value;
    emit ticketChanged(value);
}

void QMLoignModel::setMoney(const QString &value)
{
    m_money = value;
    emit moneyChanged(value);
}

void QMLoignModel::setIntegral(const QString &value)
{
    m_integral = value;
    emit integralChanged(value);
}

void QMLoignModel::setExperience(const QString &value)
{
    m_experience = value;
    emit experienceChanged(value);
}

void QMLoignModel::setIsChannel(const QString &value)
{
    m_isChannel = value;
    emit isChannelChanged(value);
}

void QMLoignModel::setAllOrder(const QString &value)
{
    m_allOrder = value;
    emit allOrderChanged(value);
}

void QMLoignModel::setAllEarnings(const QString &value)
{
    m_allEarnings = value;
    emit allEarningsChanged(value);
}

void QMLoignModel::setIsLogin(bool value)
{
    // Emits even when the flag already holds the value: setIsLogin(false) on a logged-out session
    // still notifies every listener.
    m_isLogin = value;
    emit isLoginChanged(value);
}

void QMLoignModel::setIsShiMingRenZheng(bool value)
{
    m_isShiMingRenZheng = value;
    emit isShiMingRenZhengChanged(value);
}

// Emits no signals, so observers keep what they last heard until a setter or
// QMSessionObserver::reannounce pushes the cleared values to them.
void QMLoignModel::resetForTesting()
{
    m_uid = QString();
    m_email = QString();
    m_username = QString();
    m_groupName = QString();
    m_tell = QString();
    m_groupImg = QString();
    m_token = QString();
    m_logo = QString();
    m_ticket = QString();
    m_money = QString();
    m_integral = QString();
    m_experience = QString();
    m_isChannel = QString();
    m_allOrder = QString();
    m_allEarnings = QString();
    m_isLogin = false;
    m_isShiMingRenZheng = false;
}
