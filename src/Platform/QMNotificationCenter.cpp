/*
 * One shared center, created on first use and never deleted, rebroadcasts each posted name through
 * notified.
 */
#include "Platform/QMNotificationCenter.h"

QMNotificationCenter *QMNotificationCenter::defaultCenter()
{
    static QMNotificationCenter *center = new QMNotificationCenter;
    return center;
}

void QMNotificationCenter::post(const QString &name)
{
    emit notified(name);
}
