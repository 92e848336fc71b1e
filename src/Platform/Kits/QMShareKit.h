#pragma once

#include <QList>
#include <QObject>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>
#include <functional>

class QWidget;

// The web-page content of a share: the page's title, a description, a thumbnail (a picture URL;
// the caller resolves a server image path) and the page's address.
struct QMShareWebpage
{
    QString title;
    QString descr;
    QString thumbImage;
    QString webpageUrl;
};

// What the kit reports, once per share: an error with its code and details, or the response.
struct QMShareResult
{
    bool isError = false;
    int errorCode = 0;
    QVariantMap userInfo;     // the error's details
    QString message;          // the response's message
    QVariant originalResponse; // what the target gave back: the page that was opened
};

// Our own share kit: the set-up calls the application makes, the platforms it registers, and the
// return URLs of those platforms. A share opens the target's web share page in the browser.
class QMShareKit : public QObject
{
    Q_OBJECT
public:
    // The numbers are the platform numbers the share panel passes.
    enum Platform { Sina = 0, WechatSession = 1, WechatTimeLine = 2, WechatFavorite = 3, QQ = 4, Qzone = 5 };
    Q_ENUM(Platform)
    enum ShareError {
        ErrorNotInstalled = 2001,  // the target has no web share page here
        ErrorNotConfigured = 2002, // the target's platform was never set up
        ErrorOpenFailed = 2003,    // no browser took the share page
        ErrorUnknownPlatform = 2004,
    };
    Q_ENUM(ShareError)
    using ShareCompletion = std::function<void(const QMShareResult &result)>;

    static QMShareKit *shared();

    void setLogEnabled(bool enabled);
    void setClearCacheWhenGetUserInfo(bool clear);
    void setUseHttpsWhenShareContent(bool https);
    // The common kit of the share and analytics kits.
    void initWithAppKey(const QString &appKey, const QString &channel);
    void setPlatform(Platform platform, const QString &appKey, const QString &appSecret, const QString &redirectURL);

    // A return URL of a registered platform (not a payment return) is taken.
    bool handleOpenURL(const QUrl &url);

    // Shares a web page to a platform (its number; see Platform). A target with a web share page
    // opens it in the browser; one without reports an error. `completion` runs once, later, from
    // the event loop. `presenting` is the screen the share comes from.
    void shareToPlatform(int platform, const QMShareWebpage &page, QWidget *presenting, ShareCompletion completion);
    // The web share page of a platform for `page`, or an empty URL when the platform has none.
    static QUrl webSharePageURL(int platform, const QMShareWebpage &page);

    // The kit's own log, written to the debug log while enabled.
    void log(const QString &text) const;
    bool isLogEnabled() const { return m_logEnabled; }

    // What the application set up, in order ("name(args)").
    QStringList setupCalls() const { return m_calls; }
    void resetForTesting();

private:
    QMShareKit() = default;
    struct Registered
    {
        Platform platform;
        QString appKey;
        QString secret;
        QString redirect;
    };
    bool isRegistered(Platform platform) const;

    QList<Registered> m_platforms;
    QStringList m_calls;
    bool m_logEnabled = true;
};

// Our own analytics kit: events go to the debug log while the share kit's log (the common kit's) is on.
class QMAnalyticsKit
{
public:
    enum Scenario { Normal, Game };
    static void setScenarioType(Scenario scenario);
    static Scenario scenario();
};
