#pragma once

#include <QString>

class QNetworkReply;

// Bounds on a network reply, shared by the request layer and the image loader.
namespace QMReplyLimit {
// Bounds a reply: it is aborted when it outlasts `totalMs` as a whole, its answer grows past
// `maxBytes`, or the request went out more than a few times (a proxy that keeps asking for
// credentials), and then reads as failed (see replyLimitMessage). The caller reads the answer only
// once the reply has finished.
void limitReply(QNetworkReply *reply, qint64 maxBytes, int totalMs);
// Why a reply bounded by limitReply was cut off; null when it was not.
QString replyLimitMessage(const QNetworkReply *reply);
// The message of a reply that outlasted its time.
const QString &timedOutMessage();
// The object name of the clock a bounded reply holds (tests run it out).
inline constexpr char kClockName[] = "qmReplyClock";
} // namespace QMReplyLimit
