// The My tab's calls: the text pages, the daily sign-in and the followed games (the unfollow is
// the follow call of the game routes).
#include "QMSampleCatalog.h"

#include <QDate>

namespace {

// What one day's sign-in brings.
constexpr int kSignInExperience = 5;
// These two numbers are both what qiandao adds to the account and what it reports back in info.
constexpr int kSignInCredit = 10;

// Pairs an `op` value with the HTML the contact call answers for it; html is decoded as UTF-8 when
// sent.
struct TextPage
{
    const char *op;
    const char *html;
};

// Searched in order by contact; an op missing here is answered with status 0.
const TextPage kTextPages[] = {
    {"copyright",
     "<p>Zento 游戏商店是一个手机游戏平台,提供游戏下载、资讯、开服信息和礼包。</p>"
     "<p>客服 QQ: 800012345<br/>客服邮箱: service@example.com</p>"
     "<p>&copy; 2026 Zento 版权所有</p>"},
    {"agreement",
     "<h3>用户协议</h3><p>一、注册用户应提供真实、准确的个人资料。</p>"
     "<p>二、用户应妥善保管账号和密码,因保管不善造成的损失由用户自行承担。</p>"
     "<p>三、用户不得利用本平台从事任何违法活动。</p><p>四、本协议的解释权归 Zento 所有。</p>"},
    {"creditrule",
     "<p>1. 每日签到可获得 10 积分和 5 点经验值。</p><p>2. 积分可在活动中兑换礼品。</p>"
     "<p>3. 积分有效期为一年。</p>"},
    {"graderule",
     "<p>等级由经验值决定:</p><p>青铜玩家 0-499</p><p>白银玩家 500-1999</p><p>黄金玩家 2000 以上</p>"},
};

QString addCount(const QString &current, int increment)
{
    // Counts are kept as decimal text; text that is not a number reads as 0, so "abc" plus 5 gives
    // "5".
    return QString::number(current.toLongLong() + increment);
}

} // namespace

void QMRegisterMyRoutes(QMSampleServer &server)
{
    // The handlers capture server and catalog by reference, so both must live as long as the
    // handlers can run.
    QMSampleCatalog &catalog = QMSampleCatalog::of(server);

    server.addHandler(QStringLiteral("contact"), [](const QMRecordedRequest &r) {
        for (const TextPage &page : kTextPages) {
            // op() picks the page, and the first matching entry wins.
            if (r.op() == QLatin1String(page.op))
                return QJsonObject{{QStringLiteral("status"), 1}, {QStringLiteral("content"), QString::fromUtf8(page.html)}};
        }
        return QJsonObject{{QStringLiteral("status"), 0}, {QStringLiteral("info"), QStringLiteral("页面不存在")}};
    });

    server.addHandler(QStringLiteral("common"), QStringLiteral("qiandao"), [&server](const QMRecordedRequest &r) {
        QJsonObject refused;
        // The sign is checked against the sign key followed by the request's own uid, before any
        // account lookup; a mismatch answers whatever signMatches put in refused.
        if (!server.signMatches(r, server.signKey() + r.value(QStringLiteral("uid")), &refused))
            return refused;
        QMSampleAccount *a = server.authorisedAccount(r);
        if (!a)
            return QMSampleServer::refusal(kQMSampleLoginFirst);
        // One sign-in per calendar day of the server's local clock, compared as ISO date text, so
        // the day turns at local midnight.
        const QString today = QDate::currentDate().toString(Qt::ISODate);
        if (a->signedInOn == today)
            return QMSampleServer::refusal(QStringLiteral("今天已经签到过了"));
        // A second call on the same day is refused above, before any count changes.
        a->signedInOn = today;
        a->experience = addCount(a->experience, kSignInExperience);
        a->credit = addCount(a->credit, kSignInCredit);
        return QJsonObject{{QStringLiteral("status"), 1},
                           {QStringLiteral("msg"), QStringLiteral("签到成功")},
                           {QStringLiteral("info"), QJsonObject{{QStringLiteral("experience"), kSignInExperience},
                                                                {QStringLiteral("credit"), kSignInCredit}}}};
    });

    server.addHandler(QStringLiteral("myremind"), [&server, &catalog](const QMRecordedRequest &r) {
        QMSampleAccount *a = server.authorisedAccount(r);
        if (!a)
            return QMSampleServer::refusal(kQMSampleLoginFirst);
        QJsonArray all;
        // Followed ids whose game the catalogue does not have are skipped, so the list can be
        // shorter than the follows.
        for (const QString &appid : catalog.followedGames(a->uid)) {
            if (const QMSampleGame *g = catalog.game(appid)) {
                QJsonObject item = catalog.gameListItem(*g);
                // The list item also gets an appid field set to the game's id.
                item.insert(QStringLiteral("appid"), g->id);
                all.append(item);
            }
        }
        // The whole list is built first and handed to pageAnswer together with the request.
        return QMSampleCatalog::pageAnswer(all, r);
    });
}
