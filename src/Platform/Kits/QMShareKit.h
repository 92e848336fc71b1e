#pragma once

#include <QList>
#include <QObject>
#include <QStringList>
#include <QUrl>

// Our own share kit: the set-up calls the application makes, the platforms it registers, and the
// return URLs of those platforms. A share opens the target's web share page in the browser.
class QMShareKit : public QObject
{
    Q_OBJECT
public:
    enum Platform { WechatSession, WechatTimeLine, WechatFavorite, QQ, Qzone, Sina };
    Q_ENUM(Platform)

    static QMShareKit *shared();

    void setLogEnabled(bool enabled);
    void setClearCacheWhenGetUserInfo(bool clear);
    void setUseHttpsWhenShareContent(bool https);
    // The common kit of the share and analytics kits.
    void initWithAppKey(const QString &appKey, const QString &channel);
    void setPlatform(Platform platform, const QString &appKey, const QString &appSecret, const QString &redirectURL);

    // A return URL of a registered platform (not a payment return) is taken.
    bool handleOpenURL(const QUrl &url);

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
    QList<Registered> m_platforms;
    QStringList m_calls;
};

// Our own analytics kit: events go to the debug log.
class QMAnalyticsKit
{
public:
    enum Scenario { Normal, Game };
    static void setScenarioType(Scenario scenario);
    static Scenario scenario();
};
