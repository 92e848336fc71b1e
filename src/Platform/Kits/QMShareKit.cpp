#include "QMShareKit.h"

#include "QMLog.h"

#include <QMetaEnum>

namespace {
QMAnalyticsKit::Scenario g_scenario = QMAnalyticsKit::Normal;

// The return scheme each platform's application uses to come back.
QString returnScheme(QMShareKit::Platform p, const QString &appKey)
{
    switch (p) {
    case QMShareKit::WechatSession:
    case QMShareKit::WechatTimeLine:
    case QMShareKit::WechatFavorite:
        return QStringLiteral("wx") + appKey;
    case QMShareKit::QQ:
    case QMShareKit::Qzone:
        return QStringLiteral("tencent") + appKey;
    case QMShareKit::Sina:
        return QStringLiteral("wb") + appKey;
    }
    return QString();
}
} // namespace

QMShareKit *QMShareKit::shared()
{
    static QMShareKit *kit = new QMShareKit;
    return kit;
}

void QMShareKit::setLogEnabled(bool enabled)
{
    m_calls << QStringLiteral("setLogEnabled(%1)").arg(enabled);
}

void QMShareKit::setClearCacheWhenGetUserInfo(bool clear)
{
    m_calls << QStringLiteral("setClearCacheWhenGetUserInfo(%1)").arg(clear);
}

void QMShareKit::setUseHttpsWhenShareContent(bool https)
{
    m_calls << QStringLiteral("setUseHttpsWhenShareContent(%1)").arg(https);
}

void QMShareKit::initWithAppKey(const QString &appKey, const QString &channel)
{
    m_calls << QStringLiteral("initWithAppKey(%1,%2)").arg(appKey, channel);
}

void QMShareKit::setPlatform(Platform platform, const QString &appKey, const QString &appSecret, const QString &redirectURL)
{
    m_platforms.append({platform, appKey, appSecret, redirectURL});
    m_calls << QStringLiteral("setPlatform(%1,%2,%3,%4)")
                   .arg(QString::fromLatin1(QMetaEnum::fromType<Platform>().valueToKey(platform)), appKey, appSecret, redirectURL);
}

bool QMShareKit::handleOpenURL(const QUrl &url)
{
    // Payment returns share the WeChat scheme; they are not the share kit's.
    if (url.host() == QLatin1String("pay") || url.host() == QLatin1String("safepay")
        || url.host() == QLatin1String("alipayclient"))
        return false;
    for (const Registered &r : m_platforms) {
        if (url.scheme().compare(returnScheme(r.platform, r.appKey), Qt::CaseInsensitive) == 0) {
            QMLog(QStringLiteral("share kit took %1").arg(url.toString()));
            return true;
        }
    }
    return false;
}

void QMShareKit::resetForTesting()
{
    m_platforms.clear();
    m_calls.clear();
}

void QMAnalyticsKit::setScenarioType(Scenario scenario)
{
    g_scenario = scenario;
    QMLog(QStringLiteral("analytics scenario %1").arg(int(scenario)));
}

QMAnalyticsKit::Scenario QMAnalyticsKit::scenario()
{
    return g_scenario;
}
