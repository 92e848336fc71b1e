/*
 * Resolves the client's configuration at run time. The endpoint comes from an in-memory override
 * set by QMSetDomainName, with the built-in default behind it. The signing key, the cashier page
 * and the share keys are read from QMUserDefaults under "Config/…" keys on every call, with
 * built-in values as defaults. The endpoint checks judge a URL text on three points: whether it
 * may serve as the API endpoint, whether it carries user info, and whether it travels as plain
 * http off this machine.
 */
#include "Config/QMConst.h"

#include "Platform/QMLog.h"
#include "Platform/QMURLOpener.h"
#include "Platform/QMUserDefaults.h"

#include <QHostAddress>
#include <QUrl>

namespace {
QString &domainOverride()
{
    // A function-local static, so it exists before its first use whatever the order of static
    // initialisation; it stays empty until QMSetDomainName is called.
    static QString value;
    return value;
}
} // namespace

QString kQMDomainName()
{
    const QString &o = domainOverride();
    // An empty override, including one set explicitly, means the built-in default.
    return o.isEmpty() ? kQMDefaultDomainName : o;
}

bool QMIsValidEndpoint(const QString &endpoint)
{
    const QUrl url(endpoint, QUrl::StrictMode);
    return QMURLOpener::isWebURL(url) && endpoint.endsWith(QLatin1String("/api.php"))
           && url.path().endsWith(QLatin1String("/api.php")) && !url.hasQuery() && !url.hasFragment()
           && !QMEndpointHasUserInfo(endpoint);
}

bool QMEndpointHasUserInfo(const QString &endpoint)
{
    // An '@' in the authority, even with nothing before it, is refused as it stands.
    return !QUrl(endpoint).userInfo().isEmpty() || QMLogEndpoint(endpoint) != endpoint;
}

bool QMEndpointIsPlainRemote(const QString &endpoint)
{
    const QUrl url(endpoint);
    // Only the http scheme, in any letter case, can be plain; https or any other scheme returns
    // false.
    if (url.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) != 0)
        return false;
    const QString host = url.host();
    const QHostAddress address(host);
    const bool loopback = host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0
                          || host.endsWith(QLatin1String(".localhost"), Qt::CaseInsensitive)
                          || (!address.isNull() && address.isLoopback());
    return !loopback;
}

void QMSetDomainName(const QString &endpoint)
{
    // Stored as given; QMIsValidEndpoint is not applied here.
    domainOverride() = endpoint;
}

QString kQMSignKey()
{
    return QMUserDefaults::standard()->value(QStringLiteral("Config/SignKey"), kQMDefaultSignKey).toString();
}

QString kQMCashierURL()
{
    const QString builtIn = QUrl(kQMDomainName()).resolved(QUrl(QStringLiteral("/cashier"))).toString();
    return QMUserDefaults::standard()->value(QStringLiteral("Config/CashierURL"), builtIn).toString();
}

namespace {
QString setting(const char *name, const QString &builtIn)
{
    // The key is "Config/" plus the name, e.g. "Config/ShareAppKey"; it is read on each call, and
    // nothing is cached here.
    return QMUserDefaults::standard()->value(QStringLiteral("Config/") + QLatin1String(name), builtIn).toString();
}
} // namespace

QString kQMShareAppKey() { return setting("ShareAppKey", QStringLiteral("5a478844c20265f10e56d317")); }
QString kQMShareWxAppKey() { return setting("ShareWxAppKey", QString(QLatin1String(""))); }
QString kQMShareWxSecret() { return setting("ShareWxSecret", QString(QLatin1String(""))); }
QString kQMShareWxRedirectURL() { return setting("ShareWxRedirectURL", QString(QLatin1String(""))); }
QString kQMShareQQAppKey() { return setting("ShareQQAppKey", QString(QLatin1String(""))); }
QString kQMShareSinaAppKey() { return setting("ShareSinaAppKey", QString(QLatin1String(""))); }
QString kQMShareSinaSecret() { return setting("ShareSinaSecret", QString(QLatin1String(""))); }
QString kQMShareSinaRedirectURL() { return setting("ShareSinaRedirectURL", QStringLiteral("http://open.weibo.com/apps/3921700954/privilegesetting")); }
