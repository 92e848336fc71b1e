/*
 * Keeps one process-wide share kit that records each set-up call made on it, keeps the platforms
 * registered with their keys, claims return URLs whose scheme matches a registered key, and shares
 * a web page by opening that platform's web share page in the browser. A share checks, in order,
 * that the number is a Platform value, that its family was registered, that a web page exists and
 * that it opened. The result always reaches the completion later, from the event loop. The
 * analytics kit keeps its scenario here and writes through the share kit's log, so that one switch
 * silences both.
 */
#include "Platform/Kits/QMShareKit.h"

#include "Platform/QMLog.h"
#include "Platform/QMURLOpener.h"

#include <QMetaEnum>
#include <QTimer>

namespace {
// The scenario read and written only by the static QMAnalyticsKit methods below; Normal until
// setScenarioType changes it.
QMAnalyticsKit::Scenario g_scenario = QMAnalyticsKit::Normal;

// The return scheme each platform's application uses to come back.
QString returnScheme(QMShareKit::Platform p, const QString &appKey)
{
    // For example, QQ registered with key "123" answers to scheme "tencent123", and all three
    // WeChat targets share the one "wx" scheme.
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

// WeChat's three targets and QQ's two each belong to one registered platform.
int family(QMShareKit::Platform p)
{
    // The numbers mean nothing of their own and are only compared with each other; a number
    // outside the enum gets 0.
    switch (p) {
    case QMShareKit::WechatSession:
    case QMShareKit::WechatTimeLine:
    case QMShareKit::WechatFavorite:
        return 1;
    case QMShareKit::QQ:
    case QMShareKit::Qzone:
        return 2;
    case QMShareKit::Sina:
        return 3;
    }
    return 0;
}

bool isPlatform(int number)
{
    // valueToKey gives null for a number outside Platform, so 6 or -1 is turned away before
    // anything casts it to Platform.
    return QMetaEnum::fromType<QMShareKit::Platform>().valueToKey(number) != nullptr;
}

QString platformName(int number)
{
    const char *key = QMetaEnum::fromType<QMShareKit::Platform>().valueToKey(number);
    // Falls back to the bare number, so an error about platform 9 names it "9".
    return key ? QString::fromLatin1(key) : QString::number(number);
}

// Each value percent-encoded by hand, so "+" and "&" in a title stay what they are.
QUrl pageWithQuery(const QString &base, const QList<QPair<QString, QString>> &items)
{
    // Pairs are joined in the given order. Keys go in unencoded, and each value is
    // percent-encoded, so "a+b&c" becomes "a%2Bb%26c". An empty value still yields "key=".
    QByteArray query;
    for (const auto &item : items) {
        if (!query.isEmpty())
            query += '&';
        query += item.first.toUtf8() + '=' + QUrl::toPercentEncoding(item.second);
    }
    QUrl url(base);
    // StrictMode keeps the already encoded query as it is, without decoding or re-encoding it.
    url.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
    return url;
}

// A failed result whose details carry the message and the platform's name; the response fields
// stay empty.
QMShareResult errorResult(int code, int platform, const QString &message)
{
    QMShareResult r;
    r.isError = true;
    r.errorCode = code;
    r.userInfo.insert(QStringLiteral("message"), message);
    r.userInfo.insert(QStringLiteral("platform"), platformName(platform));
    return r;
}
} // namespace

QMShareKit *QMShareKit::shared()
{
    // Made on the first call and never deleted; it has no parent.
    static QMShareKit *kit = new QMShareKit;
    return kit;
}

void QMShareKit::setLogEnabled(bool enabled)
{
    m_logEnabled = enabled;
    m_calls << QStringLiteral("setLogEnabled(%1)").arg(enabled);
}

void QMShareKit::log(const QString &text) const
{
    if (m_logEnabled)
        QMLog(text);
}

// Only recorded in the set-up log; nothing in the kit reads this flag, nor the next one, nor the
// app key.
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
    // Duplicates are not checked, so a second registration adds another entry, and lookups stop at
    // the first match.
    m_platforms.append({platform, appKey, appSecret, redirectURL});
    m_calls << QStringLiteral("setPlatform(%1,%2,%3,%4)")
                   .arg(QString::fromLatin1(QMetaEnum::fromType<Platform>().valueToKey(platform)), appKey, appSecret, redirectURL);
}

bool QMShareKit::handleOpenURL(const QUrl &url)
{
    for (const Registered &r : m_platforms) {
        // Registrations are tried in the order they were set up, and the scheme is compared
        // without regard to case.
        if (url.scheme().compare(returnScheme(r.platform, r.appKey), Qt::CaseInsensitive) == 0) {
            // A WeChat pay return comes back through the same scheme; it is the payment's.
            if (family(r.platform) == family(WechatSession) && url.host() == QLatin1String("pay"))
                return false;
            // This goes straight to QMLog, so it is written even while the kit's own log is off.
            QMLog(QStringLiteral("share kit took %1").arg(url.toString()));
            return true;
        }
    }
    return false;
}

bool QMShareKit::isRegistered(Platform platform) const
{
    for (const Registered &r : m_platforms) {
        // Families are compared, so registering WechatSession also counts WechatTimeLine and
        // WechatFavorite as registered.
        if (family(r.platform) == family(platform))
            return true;
    }
    return false;
}

QUrl QMShareKit::webSharePageURL(int platform, const QMShareWebpage &page)
{
    const QString picture = page.thumbImage.isEmpty() ? QString() : page.thumbImage;
    // Only a web link is shared: any other (script, file, an application's scheme) is left out.
    const QString link = QMURLOpener::isWebURL(QUrl(page.webpageUrl, QUrl::StrictMode)) ? page.webpageUrl : QString();
    switch (platform) {
    case QQ:
        return pageWithQuery(QStringLiteral("https://connect.qq.com/widget/shareqq/index.html"),
                             {{QStringLiteral("url"), link}, {QStringLiteral("title"), page.title},
                              {QStringLiteral("summary"), page.descr}, {QStringLiteral("pics"), picture}});
    case Qzone:
        return pageWithQuery(QStringLiteral("https://sns.qzone.qq.com/cgi-bin/qzshare/cgi_qzshare_onekey"),
                             {{QStringLiteral("url"), link}, {QStringLiteral("title"), page.title},
                              {QStringLiteral("summary"), page.descr}, {QStringLiteral("pics"), picture}});
    case Sina: {
        // A post has one text: the title, then the description.
        QString text = page.title;
        // Title "Hi" and description "there" give "Hi there". With no title, the text is the
        // description alone, with no leading space.
        if (!page.descr.isEmpty())
            text += (text.isEmpty() ? QString() : QStringLiteral(" ")) + page.descr;
        return pageWithQuery(QStringLiteral("https://service.weibo.com/share/share.php"),
                             {{QStringLiteral("url"), link}, {QStringLiteral("title"), text},
                              {QStringLiteral("pic"), picture}});
    }
    default:
        // shareToPlatform turns this empty URL into ErrorNotInstalled.
        return QUrl(); // WeChat shares only from its own application
    }
}

void QMShareKit::shareToPlatform(int platform, const QMShareWebpage &page, QWidget *presenting,
                                 ShareCompletion completion)
{
    Q_UNUSED(presenting) // a web share shows nothing of its own over the screen
    QMShareResult result;
    // The first check that fails decides the error code; later checks never run.
    if (!isPlatform(platform)) {
        result = errorResult(ErrorUnknownPlatform, platform, QStringLiteral("不支持的分享平台"));
    } else if (!isRegistered(Platform(platform))) {
        result = errorResult(ErrorNotConfigured, platform, QStringLiteral("分享平台未配置"));
    } else {
        const QUrl url = webSharePageURL(platform, page);
        if (url.isEmpty()) {
            result = errorResult(ErrorNotInstalled, platform, QStringLiteral("未安装该应用,无法分享"));
        } else if (!QMURLOpener::openURL(url, {}, QMURLOpener::Failure::Quiet)) { // the result says so
            result = errorResult(ErrorOpenFailed, platform, QStringLiteral("无法打开分享页面"));
        } else {
            result.message = QStringLiteral("share page opened");
            // On success the response is the page that was opened, fully encoded.
            result.originalResponse = url.toString(QUrl::FullyEncoded);
        }
    }
    log(QStringLiteral("share to %1: %2").arg(platformName(platform), result.isError ? QStringLiteral("failed")
                                                                                    : QStringLiteral("opened")));
    // The kit answers later, as a target application would.
    QTimer::singleShot(0, this, [completion = std::move(completion), result] {
        if (completion)
            completion(result);
    });
}

void QMShareKit::resetForTesting()
{
    m_platforms.clear();
    m_calls.clear();
    // Logging is back to its default of on, and both the registrations and the set-up log are
    // emptied.
    m_logEnabled = true;
}

void QMAnalyticsKit::setScenarioType(Scenario scenario)
{
    g_scenario = scenario;
    // The common kit's log, which start-up switches off.
    QMShareKit::shared()->log(QStringLiteral("analytics scenario %1").arg(int(scenario)));
}

QMAnalyticsKit::Scenario QMAnalyticsKit::scenario()
{
    return g_scenario;
}
