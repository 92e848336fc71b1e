#include "QMCaller.h"

#include "QMConst.h"
#include "QMProgressHUD.h"

#include <QTimer>

void QMCaller::began() const
{
    if (wants(QMFeedback::BlockingSpinner)) {
        QMProgressHUD::showProgressCircleHUD();
    } else if (wants(QMFeedback::Spinner)) {
        // Queued after the request is handed over: the answer always comes later, so the hide
        // never precedes the show.
        QTimer::singleShot(0, QMProgressHUD::shareQMProgressHUD(), [] { QMProgressHUD::showAnimationHUD(); });
    }
}

void QMCaller::ended() const
{
    if (wants(QMFeedback::BlockingSpinner) || wants(QMFeedback::Spinner))
        QMProgressHUD::hideHUD();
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
