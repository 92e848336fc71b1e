#include "Config/FoundationClass/Network/QMCaller.h"

#include "Config/QMConst.h"
#include "Config/FoundationClass/ProgressHUD/QMProgressHUD.h"

#include <QCoreApplication>

void QMCaller::began() const
{
    // The show is queued now, in one step as the hide is: the hide, which only the answer's
    // handling calls, always runs after it, however soon the answer comes.
    if (wants(QMFeedback::BlockingSpinner) || wants(QMFeedback::Spinner))
        QMProgressHUD::callBegan(wants(QMFeedback::BlockingSpinner));
}

void QMCaller::ended() const
{
    if (wants(QMFeedback::BlockingSpinner) || wants(QMFeedback::Spinner))
        QMProgressHUD::callEnded(wants(QMFeedback::BlockingSpinner));
}

void QMCaller::refused(const QString &message) const
{
    if (wants(QMFeedback::RefusalToast))
        QMProgressHUD::showMsgWithoutView(message);
}

void QMCaller::failed() const
{
    if (wants(QMFeedback::FailureToast))
        QMProgressHUD::showMsgWithoutView(kQMTimeoutMsg);
    if (wants(QMFeedback::NoNetworkToast))
        QMProgressHUD::showNoNetworkMsg();
}

void QMCaller::succeeded(const QString &message) const
{
    if (wants(QMFeedback::SuccessToast))
        QMProgressHUD::showMsgWithoutView(message);
}

void QMCaller::succeededAfterCallbacks(const QString &message) const
{
    if (!wants(QMFeedback::SuccessToast))
        return;
    if (!m_hasContext) {
        QMProgressHUD::showMsgWithoutView(message);
        return;
    }
    QMetaObject::invokeMethod(
        QMProgressHUD::shareQMProgressHUD(), [message] { QMProgressHUD::showMsgWithoutView(message); },
        Qt::QueuedConnection);
}

void QMCaller::notice(const QString &message)
{
    QMProgressHUD::showMsgWithoutView(message);
}

void QMCaller::settle(bool answered) const
{
    if (!m_settled || !*m_settled)
        return;
    // Queued: callbacks delivered through a context are queued too, and run first.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [settled = m_settled, answered] { (*settled)(answered); }, Qt::QueuedConnection);
}
