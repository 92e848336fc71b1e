#include "Platform/QMInterimAnswer.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

#include <algorithm>

namespace {
const char kDroppedProperty[] = "qmInterimDropped";
const char kSetAsideProperty[] = "qmInterimSetAside";

bool isInterim(int http)
{
    return http >= 100 && http <= 199;
}

int statusOf(const QNetworkReply *reply)
{
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

// The manager goes once none of its requests runs (those it still answers end first).
void deleteWhenIdle(QNetworkAccessManager *manager)
{
    const auto replies = manager->findChildren<QNetworkReply *>(Qt::FindDirectChildrenOnly);
    if (std::none_of(replies.begin(), replies.end(), [](const QNetworkReply *r) { return r->isRunning(); }))
        manager->deleteLater();
}

void setManagerAside(QNetworkAccessManager *manager, const QNetworkReply *interim)
{
    if (!manager || manager->property(kSetAsideProperty).toBool())
        return;
    manager->setProperty(kSetAsideProperty, true);
    // Marked before any is aborted: an abort ends a reply at once, and what its sender does then
    // (ask a read again) takes a fresh manager.
    QList<QPointer<QNetworkReply>> victims;
    for (QNetworkReply *r : manager->findChildren<QNetworkReply *>(Qt::FindDirectChildrenOnly)) {
        // An answer that began before this interim one was handed over came on another connection.
        if (r == interim || !r->isRunning() || r->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
            continue;
        r->setProperty(kDroppedProperty,
                       QStringLiteral("Request failed: another request on its connections had an interim answer (%1); "
                                      "it is dropped with them")
                           .arg(statusOf(interim)));
        victims.append(r);
    }
    for (const QPointer<QNetworkReply> &r : victims) {
        if (r && r->isRunning())
            r->abort();
    }
    QObject::connect(manager, &QNetworkAccessManager::finished, manager, [manager] { deleteWhenIdle(manager); });
    QTimer::singleShot(0, manager, [manager] { deleteWhenIdle(manager); });
}

void check(QNetworkReply *reply)
{
    const int http = statusOf(reply);
    if (!isInterim(http) || reply->property(kDroppedProperty).isValid())
        return;
    reply->setProperty(kDroppedProperty,
                       QStringLiteral("Request failed: an interim answer (%1) came in place of the answer; its "
                                      "connection is dropped")
                           .arg(http));
    setManagerAside(reply->manager(), reply);
}
} // namespace

void QMInterimAnswer::watch(QNetworkReply *reply)
{
    // The answer's head is the first sign; the end is checked too, should Qt end it without one.
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply] { check(reply); });
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply] { check(reply); });
}

bool QMInterimAnswer::dropped(const QNetworkReply *reply)
{
    return reply->property(kDroppedProperty).isValid() || isInterim(statusOf(reply));
}

QString QMInterimAnswer::droppedMessage(const QNetworkReply *reply)
{
    const QVariant why = reply->property(kDroppedProperty);
    if (why.isValid())
        return why.toString();
    return isInterim(statusOf(reply))
               ? QStringLiteral("Request failed: an interim answer (%1) came in place of the answer").arg(statusOf(reply))
               : QString();
}

bool QMInterimAnswer::setAside(const QNetworkAccessManager *manager)
{
    return manager && manager->property(kSetAsideProperty).toBool();
}
