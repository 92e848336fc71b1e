#include "Platform/QMReplyLimit.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <memory>

namespace {
const char kLimitProperty[] = "qmReplyLimit";
const QString kTooLargeMessage = QStringLiteral("Request failed: the answer is too large");
// Qt sends a request again after a closed connection (twice at most) and after each challenge of a
// proxy it answers, which a proxy that never lets the handshake end (NTLM) repeats thousands of
// times a second.
constexpr int kMostSends = 6;
const QString kProxyKeepsAskingMessage =
    QStringLiteral("Proxy requires authentication: it still asked for credentials (407) after %1 tries").arg(kMostSends);
} // namespace

const QString &QMReplyLimit::timedOutMessage()
{
    static const QString message = QStringLiteral("The request timed out.");
    return message;
}

void QMReplyLimit::limitReply(QNetworkReply *reply, qint64 maxBytes, int totalMs)
{
    const auto cutOff = [reply](const QString &why) {
        if (!reply->isRunning())
            return;
        reply->setProperty(kLimitProperty, why);
        reply->abort();
    };
    // A body that drips a byte at a time never goes silent: the clock runs for the whole request.
    auto *clock = new QTimer(reply);
    clock->setObjectName(QLatin1String(kClockName));
    clock->setSingleShot(true);
    QObject::connect(clock, &QTimer::timeout, reply, [cutOff] { cutOff(timedOutMessage()); });
    clock->start(totalMs);
    // Checked on every piece that arrives (progress signals are thinned out), and on the length
    // the answer announces before its body.
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, cutOff, maxBytes] {
        if (reply->header(QNetworkRequest::ContentLengthHeader).toLongLong() > maxBytes)
            cutOff(kTooLargeMessage);
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, cutOff, maxBytes] {
        if (reply->bytesAvailable() > maxBytes)
            cutOff(kTooLargeMessage);
    });
    auto sends = std::make_shared<int>(0);
    QObject::connect(reply, &QNetworkReply::requestSent, reply, [cutOff, sends] {
        if (++*sends > kMostSends)
            cutOff(kProxyKeepsAskingMessage);
    });
}

QString QMReplyLimit::replyLimitMessage(const QNetworkReply *reply)
{
    const QVariant why = reply->property(kLimitProperty);
    return why.isValid() ? why.toString() : QString();
}
