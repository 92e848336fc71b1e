/*
 * Builds and serves the sample server's fixed catalogue of games, categories, gift packs with
 * their codes, comments and news articles, all made once by seed() from the tables below, so every
 * run gives the same data. Look-ups hand out pointers into the stored lists, the order and
 * category queries return lists of such pointers, and the item builders turn records into the JSON
 * objects the routes send, with pageAnswer cutting any array into pages. Past the seed, the
 * catalogue keeps follows, claimed codes and comments under review, the last bounded by the
 * server's store limits. of() finds or creates the one catalogue owned by a server.
 */
#include "QMSampleCatalog.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <algorithm>

namespace {

// Fixed times, so every run serves the same catalogue.
constexpr qint64 kSeedTime = 1735689600;      // the newest item
constexpr qint64 kPackEndTime = 1924963200;   // the latest end of a pack
// Earlier than kSeedTime, so the one pack given this end is already past it and claim() refuses
// it.
constexpr qint64 kExpiredEndTime = 1704067200;
constexpr qint64 kDay = 86400;

// The game count comes from this list, and seed() reads kStars at the same index, so both lists
// must keep the same length.
const QStringList kGameNames = {
    QStringLiteral("星河远征"), QStringLiteral("铁骑守城"), QStringLiteral("云端牧场"), QStringLiteral("极速漂移"),
    QStringLiteral("战旗三国"), QStringLiteral("糖果消消乐"), QStringLiteral("海岛物语"), QStringLiteral("暗影刺客"),
    QStringLiteral("龙脊山谷"), QStringLiteral("机甲风暴"), QStringLiteral("御剑青云"), QStringLiteral("末日求生"),
    QStringLiteral("萌宠乐园"), QStringLiteral("指尖足球"), QStringLiteral("方块迷城"), QStringLiteral("深海探险"),
    QStringLiteral("魔法学院"), QStringLiteral("荒野猎人"), QStringLiteral("像素勇士"), QStringLiteral("王座争霸"),
    QStringLiteral("城市赛道"), QStringLiteral("数独大师"), QStringLiteral("古墓秘宝"), QStringLiteral("星际矿工"),
    QStringLiteral("武林风云"), QStringLiteral("泡泡射手"), QStringLiteral("钢铁舰队"), QStringLiteral("花园小镇"),
    QStringLiteral("时空裂隙"), QStringLiteral("弹珠物理"),
};
// Ratings cover no star (0), every count of stars, and more than five (60).
const QStringList kStars = {
    QStringLiteral("45"), QStringLiteral("38"), QStringLiteral("50"), QStringLiteral("30"), QStringLiteral("42"),
    QStringLiteral("25"), QStringLiteral("35"), QStringLiteral("48"), QStringLiteral("20"), QStringLiteral("40"),
    QStringLiteral("33"), QStringLiteral("46"), QStringLiteral("15"), QStringLiteral("39"), QStringLiteral("44"),
    QStringLiteral("28"), QStringLiteral("50"), QStringLiteral("36"), QStringLiteral("41"), QStringLiteral("22"),
    QStringLiteral("47"), QStringLiteral("31"), QStringLiteral("0"),  QStringLiteral("43"), QStringLiteral("37"),
    QStringLiteral("26"), QStringLiteral("49"), QStringLiteral("34"), QStringLiteral("18"), QStringLiteral("60"),
};
// Game i takes category i % 6, and engname is the key that games, gamesInCategory and categoryName
// match on.
const QList<QMSampleGameCategory> kCategories = {
    {QStringLiteral("1"), QStringLiteral("action"), QStringLiteral("动作")},
    {QStringLiteral("2"), QStringLiteral("rpg"), QStringLiteral("角色扮演")},
    {QStringLiteral("3"), QStringLiteral("strategy"), QStringLiteral("策略")},
    {QStringLiteral("4"), QStringLiteral("casual"), QStringLiteral("休闲")},
    {QStringLiteral("5"), QStringLiteral("racing"), QStringLiteral("赛车")},
    {QStringLiteral("6"), QStringLiteral("puzzle"), QStringLiteral("益智")},
};
// Pack i appends kind i % 4 to its game's name, giving for instance the first game's 新手礼包.
const QStringList kPackKinds = {QStringLiteral("新手礼包"), QStringLiteral("豪华礼包"), QStringLiteral("节日礼包"),
                                QStringLiteral("独家礼包")};
// Comment n takes name n % 7 and uid 500 + n % 7, so each name always comes with the same uid.
const QStringList kCommenters = {QStringLiteral("风之子"), QStringLiteral("小明同学"), QStringLiteral("tom"),
                                 QStringLiteral("星空下的猫咪"), QStringLiteral("abcde"), QStringLiteral("玩家9527"),
                                 QStringLiteral("夜行者")};
const QStringList kCommentTexts = {
    QStringLiteral("画面很精致,操作也流畅,推荐!"),  QStringLiteral("新版本的活动奖励太丰富了"),
    QStringLiteral("希望多出一些新地图,玩了一个月了"), QStringLiteral("客服回复很快,问题当天就解决了"),
    QStringLiteral("有点耗电,其他都挺好"),            QStringLiteral("和朋友组队开黑特别开心"),
    QStringLiteral("新手引导做得很清楚,上手很快"),    QStringLiteral("充值活动能不能再多一点? <b>不是HTML</b>"),
};
// perCategory in seed() is indexed by position here and kNewsTitles by the same index, so all
// three must keep four entries.
const QList<QMSampleNewsCategory> kNewsCategories = {
    {QStringLiteral("1"), QStringLiteral("新闻")},
    {QStringLiteral("2"), QStringLiteral("攻略")},
    {QStringLiteral("3"), QStringLiteral("评测")},
    {QStringLiteral("4"), QStringLiteral("活动")},
};
const QStringList kNewsTitles = {QStringLiteral("《%1》版本更新公告"), QStringLiteral("《%1》新手入门攻略"),
                                 QStringLiteral("《%1》深度评测:值得一玩吗"), QStringLiteral("《%1》周末狂欢活动开启")};

// Makes a pack's nth code from the upper-case hex MD5 of "packid#n", keeping its first 8
// characters behind "ZT" and the pack id, so the same pack and number always give the same code.
QString code(const QString &packid, int n)
{
    const QByteArray h = QCryptographicHash::hash((packid + QLatin1Char('#') + QString::number(n)).toUtf8(),
                                                  QCryptographicHash::Md5)
                             .toHex()
                             .toUpper();
    return QStringLiteral("ZT%1-%2").arg(packid, QString::fromLatin1(h.left(8)));
}

} // namespace

// The server is the parent, so the catalogue lives and dies with it; the object name is what of()
// searches for, and the two stores report the comment count and the posting book's size.
QMSampleCatalog::QMSampleCatalog(QMSampleServer &server) : QObject(&server), m_server(server)
{
    setObjectName(QStringLiteral("QMSampleCatalog"));
    seed();
    server.addStore(QStringLiteral("comments"), [this] { return comments.size(); });
    server.addStore(QStringLiteral("comment books"), [this] { return m_posted.size(); });
}

// Looks only at direct children, so the first call creates the catalogue and every later call on
// the same server returns that one.
QMSampleCatalog &QMSampleCatalog::of(QMSampleServer &server)
{
    auto *catalog = server.findChild<QMSampleCatalog *>(QStringLiteral("QMSampleCatalog"), Qt::FindDirectChildrenOnly);
    if (!catalog)
        catalog = new QMSampleCatalog(server);
    return *catalog;
}

// A null message still goes out as an empty "msg" string.
QJsonObject QMSampleCatalog::success(const QString &msg)
{
    return QJsonObject{{QStringLiteral("status"), 1}, {QStringLiteral("msg"), msg.isNull() ? QStringLiteral("") : msg}};
}

// Cuts an array into pages of pageSize: with 25 items and a size of 10, totalpage is 3, page 3
// holds items 20 to 24, and page 4 gets an empty list with totalpage still 3. An empty array gives
// totalpage 0.
QJsonObject QMSampleCatalog::pageAnswer(const QJsonArray &all, const QMRecordedRequest &request, int pageSize)
{
    // A missing, zero, negative or non-numeric page becomes page 1.
    int page = request.has(QStringLiteral("page")) ? request.value(QStringLiteral("page")).toInt() : 1;
    if (page < 1)
        page = 1;
    const int total = int((all.size() + pageSize - 1) / pageSize);
    QJsonArray list;
    for (qsizetype i = qsizetype(page - 1) * pageSize; i < all.size() && i < qsizetype(page) * pageSize; ++i)
        list.append(all.at(i));
    QJsonObject answer = success();
    answer.insert(QStringLiteral("list"), list);
    answer.insert(QStringLiteral("totalpage"), total);
    return answer;
}

// Games are built first because the packs, comments and articles all index into games.
void QMSampleCatalog::seed()
{
    categories = kCategories;
    newsCategories = kNewsCategories;

    const int gameCount = int(kGameNames.size());
    for (int i = 0; i < gameCount; ++i) {
        QMSampleGame g;
        g.id = QString::number(101 + i);
        g.name = kGameNames.at(i);
        g.category = kCategories.at(i % kCategories.size()).engname;
        g.star = kStars.at(i);
        // The download line's edge counts first: 12万+, 9999 and exactly 1万+.
        g.downloadcount = i == 0 ? QStringLiteral("123456") : i == 1 ? QStringLiteral("9999")
                        : i == 2 ? QStringLiteral("10000") : QString::number((i * 7919) % 900000 + 500);
        // Game index 5 has no size; the rest read like "53.3MB" for index 3 (20 + 33 % 480, then 3
        // % 10).
        g.size = i == 5 ? QStringLiteral("") : QStringLiteral("%1.%2MB").arg(20 + (i * 11) % 480).arg(i % 10);
        g.briefsummary = QStringLiteral("%1:一款%2手游,随时随地开玩。").arg(g.name, kCategories.at(i % kCategories.size()).tagname);
        g.summary = QStringLiteral("<p>《%1》是一款%2类手机游戏。</p><p><b>游戏特色</b></p>"
                                   "<ul><li>精美画面,流畅操作</li><li>每周更新活动</li><li>好友组队,一起闯关</li></ul>")
                        .arg(g.name, kCategories.at(i % kCategories.size()).tagname);
        // Games at index 3, 10, 17 and 24 carry isshow "0".
        g.isshow = i % 7 == 3 ? QStringLiteral("0") : QStringLiteral("1");
        // The last game has no screenshots; every other gets 3 to 5 of them, 3 + i % 3.
        if (i != gameCount - 1) {
            for (int n = 1; n <= 3 + i % 3; ++n)
                g.screenshots << QStringLiteral("/images/shot-%1-%2.png").arg(g.id).arg(n);
        }
        // The next-to-last game lists no related games. Since 30 is a multiple of the six
        // categories, the offsets of 6 wrap within the same category: index 0 gets 107, 113, 119,
        // then 102.
        if (i != gameCount - 2) {
            // Same category first (every sixth game), then the next game.
            for (int k = 1; k <= 3; ++k)
                g.related << QString::number(101 + (i + 6 * k) % gameCount);
            g.related << QString::number(101 + (i + 1) % gameCount);
        }
        // The casual games also list the first 22 games, so that category runs to three pages.
        if (i < 22 && g.category != QLatin1String("casual"))
            g.alsoIn << QStringLiteral("casual");
        // 11 and 30 share no factor, so each game gets its own day offset from 0 to 29; index 0 is
        // the newest and index 3 is three days older.
        g.dateline = kSeedTime - ((i * 11) % gameCount) * kDay;
        // Index 0 has 50 views and index 1 has 37 * 131 + 50 = 4897.
        g.viewnum = ((i * 37) % 97) * 131 + 50;
        g.recommended = i % 2 == 0;
        games << g;
    }

    // Only the first 20 games get a pack; pack 201 + i belongs to game 101 + i.
    for (int i = 0; i < 20; ++i) {
        const QMSampleGame &g = games.at(i);
        QMSampleGiftPack p;
        p.packid = QString::number(201 + i);
        p.appid = g.id;
        p.packname = g.name + kPackKinds.at(i % kPackKinds.size());
        p.packcontent = QStringLiteral("金币x%1、体力x50、稀有宝箱x1").arg(1000 * (1 + i % 5));
        p.packuse = QStringLiteral("进入游戏后,点击「设置-兑换码」,输入礼包码即可领取。每个账号限领一次。");
        p.dateline = kSeedTime - ((i * 7) % 20) * kDay;
        // Pack index 18 is the expired one; the others end i weeks before kPackEndTime.
        p.endtime = i == 18 ? kExpiredEndTime : kPackEndTime - i * 7 * kDay;
        p.recommended = i % 3 == 0;
        p.total = 30 + (i * 17) % 70;
        // Codes below given count as already handed out. Index 1 has a total of 47, gives 5 and
        // stocks codes 5 to 46, 42 in all; index 19 gives its whole total, so its stock is empty
        // and claims are refused as run out.
        const int given = i == 19 ? p.total : (i * 5) % p.total;
        for (int n = given; n < p.total; ++n)
            p.stock << code(p.packid, n);
        packs << p;
    }

    for (int i = 0; i < gameCount; ++i) {
        // Game 101 gets 25 comments, 102 gets 3, 103 gets none, and the rest get (i * 3) % 8, so
        // index 4 has 4.
        const int count = i == 0 ? 25 : i == 1 ? 3 : i == 2 ? 0 : (i * 3) % 8;
        for (int n = 0; n < count; ++n) {
            QMSampleComment c;
            c.appid = games.at(i).id;
            c.uid = QString::number(500 + n % kCommenters.size());
            c.username = kCommenters.at(n % kCommenters.size());
            c.message = kCommentTexts.at((n + i) % kCommentTexts.size());
            // Each game's comments are 90 minutes apart, newest first, and each game is shifted by
            // another minute.
            c.dateline = kSeedTime - n * 5400 - i * 60;
            comments << c;
        }
    }

    // Four categories with 12, 11, 5 and 3 articles make 31 in all, ids 301 to 331; k runs on
    // across categories and never restarts.
    const int perCategory[] = {12, 11, 5, 3};
    int k = 0;
    for (int c = 0; c < newsCategories.size(); ++c) {
        for (int n = 0; n < perCategory[c]; ++n, ++k) {
            QMSampleNewsArticle a;
            a.newid = QString::number(301 + k);
            a.categoryid = newsCategories.at(c).id;
            // The article's game is (k * 7) % 30, so neighbouring articles name games seven apart.
            const QMSampleGame &g = games.at((k * 7) % gameCount);
            a.title = kNewsTitles.at(c).arg(g.name);
            a.description = QStringLiteral("%1的最新消息:新角色、新玩法和限时福利一次看全。").arg(g.name);
            // Every fifth article is about no game; one names its game nowhere at all.
            a.appid = k % 5 == 4 ? QStringLiteral("") : g.id;
            a.omitsInfo = k == 7;
            a.dateline = kSeedTime - k * 7 * 3600;
            a.viewnum = (k * 53) % 900 + 12;
            a.ad = n < 2 && c < 3; // the last category has no ads
            // Chooses which of the two QQ link spellings articleHTML writes for this article.
            a.qqWithSite = k % 2 == 0;
            articles << a;
        }
    }
}

// A linear search; the pointer stays good only while games is left unchanged, and nullptr means no
// such id.
const QMSampleGame *QMSampleCatalog::game(const QString &id) const
{
    for (const auto &g : games) {
        if (g.id == id)
            return &g;
    }
    return nullptr;
}

// An unknown engname comes back as itself rather than empty.
QString QMSampleCatalog::categoryName(const QString &engname) const
{
    for (const auto &c : categories) {
        if (c.engname == engname)
            return c.tagname;
    }
    return engname;
}

// Non-const because claim() changes the pack found here.
QMSampleGiftPack *QMSampleCatalog::pack(const QString &packid)
{
    for (auto &p : packs) {
        if (p.packid == packid)
            return &p;
    }
    return nullptr;
}

const QMSampleNewsArticle *QMSampleCatalog::article(const QString &newid) const
{
    for (const auto &a : articles) {
        if (a.newid == newid)
            return &a;
    }
    return nullptr;
}

// "isrecommend" keeps only recommended games; it and "dateline" sort newest first, "viewnum" sorts
// most viewed first, and any other order keeps seed order. The stable sort keeps seed order among
// ties.
QList<const QMSampleGame *> QMSampleCatalog::gamesByOrder(const QString &order) const
{
    QList<const QMSampleGame *> out;
    for (const auto &g : games) {
        if (order != QLatin1String("isrecommend") || g.recommended)
            out << &g;
    }
    if (order == QLatin1String("dateline") || order == QLatin1String("isrecommend"))
        std::stable_sort(out.begin(), out.end(), [](auto a, auto b) { return a->dateline > b->dateline; });
    else if (order == QLatin1String("viewnum"))
        std::stable_sort(out.begin(), out.end(), [](auto a, auto b) { return a->viewnum > b->viewnum; });
    return out;
}

// A game counts in its own category and in every one listed in alsoIn.
QList<const QMSampleGame *> QMSampleCatalog::gamesInCategory(const QString &engname) const
{
    QList<const QMSampleGame *> out;
    for (const auto &g : games) {
        if (g.category == engname || g.alsoIn.contains(engname))
            out << &g;
    }
    return out;
}

// Unlike games there is no view order here: any order but the two date ones keeps seed order.
QList<const QMSampleGiftPack *> QMSampleCatalog::packsByOrder(const QString &order) const
{
    QList<const QMSampleGiftPack *> out;
    for (const auto &p : packs) {
        if (order != QLatin1String("isrecommend") || p.recommended)
            out << &p;
    }
    if (order == QLatin1String("dateline") || order == QLatin1String("isrecommend"))
        std::stable_sort(out.begin(), out.end(), [](auto a, auto b) { return a->dateline > b->dateline; });
    return out;
}

// The claim order is kept newest first by claim(), so the packs come back most recently claimed
// first.
QList<const QMSampleGiftPack *> QMSampleCatalog::packsClaimedBy(const QString &uid) const
{
    QList<const QMSampleGiftPack *> out;
    for (const QString &packid : m_claimOrder.value(uid)) {
        for (const auto &p : packs) {
            if (p.packid == packid)
                out << &p;
        }
    }
    return out;
}

bool QMSampleCatalog::isFollowing(const QString &uid, const QString &appid) const
{
    return m_follows.value(uid).contains(appid);
}

// Removing first keeps each game once and moves a refollowed game to the front; unfollowing still
// leaves the user an entry, possibly empty.
void QMSampleCatalog::setFollowing(const QString &uid, const QString &appid, bool follow)
{
    QStringList &list = m_follows[uid];
    list.removeAll(appid);
    if (follow)
        list.prepend(appid);
}

QStringList QMSampleCatalog::followedGames(const QString &uid) const
{
    return m_follows.value(uid);
}

// A viewer sees approved comments plus their own still under review; an empty viewerUid sees only
// approved ones. The sort puts comments under review first, then newest first within each group.
QList<QMSampleComment> QMSampleCatalog::commentsFor(const QString &appid, const QString &viewerUid) const
{
    QList<QMSampleComment> out;
    for (const auto &c : comments) {
        if (c.appid == appid && (c.approved || (!viewerUid.isEmpty() && c.uid == viewerUid)))
            out << c;
    }
    std::stable_sort(out.begin(), out.end(), [](const auto &a, const auto &b) {
        if (a.approved != b.approved)
            return !a.approved;
        return a.dateline > b.dateline;
    });
    return out;
}

// An empty string means the author may post now, judged by the posting book against the server's
// clock.
QString QMSampleCatalog::commentRefusal(const QMSampleAccount &author) const
{
    if (!m_posted.allows(author.uid, m_server.now()))
        return QStringLiteral("评论过于频繁,请稍后再试");
    return QString();
}

// Notes the post in the book before storing it, taking the book's key limit from the server each
// time; the comment is dated with the system clock and starts under review.
void QMSampleCatalog::addComment(const QString &appid, const QMSampleAccount &author, const QString &message)
{
    m_posted.setMaxKeys(m_server.storeLimits().keys);
    m_posted.note(author.uid, m_server.now());
    QMSampleComment c;
    c.appid = appid;
    c.uid = author.uid;
    c.username = author.username;
    c.message = message;
    // Read from UTF-8, a text keeps room for three bytes a character: kept, it takes its own size.
    c.message.squeeze();
    c.dateline = QDateTime::currentSecsSinceEpoch();
    c.approved = false;
    comments << c;
    ++m_underReview;
    // The author's oldest under review first; past the store's limit, the oldest of whoever has the
    // most under review, so that a flood pushes out the flooder's own.
    const auto dropOldestOf = [&](const QString &uid) {
        comments.erase(std::find_if(comments.begin(), comments.end(),
                                    [&](const QMSampleComment &x) { return !x.approved && x.uid == uid; }));
        --m_underReview;
    };
    const auto mine = [&](const QMSampleComment &x) { return !x.approved && x.uid == author.uid; };
    // Past kCommentsUnderReview for this author, the author's earliest-appended one under review
    // is dropped.
    if (std::count_if(comments.cbegin(), comments.cend(), mine) > kCommentsUnderReview)
        dropOldestOf(author.uid);
    // Counts each author's comments under review and drops the oldest one of whichever author
    // holds the most, repeating until the total fits the store limit.
    while (m_underReview > m_server.storeLimits().comments) {
        QHash<QString, int> held;
        for (const QMSampleComment &x : std::as_const(comments)) {
            if (!x.approved)
                ++held[x.uid];
        }
        dropOldestOf(std::max_element(held.cbegin(), held.cend()).key());
    }
}

// A user who already claimed gets the same code again with no refusal. Otherwise an expired pack
// or an empty stock writes the reason to refusal and returns an empty string, so refusal must
// point somewhere; a success takes the first code in stock and puts the pack first in the user's
// claim order.
QString QMSampleCatalog::claim(QMSampleGiftPack &pack, const QString &uid, QString *refusal)
{
    if (pack.claimed.contains(uid))
        return pack.claimed.value(uid);
    if (pack.endtime < QDateTime::currentSecsSinceEpoch()) {
        *refusal = QStringLiteral("礼包已过期");
        return QString();
    }
    if (pack.stock.isEmpty()) {
        *refusal = QStringLiteral("礼包已领完");
        return QString();
    }
    const QString c = pack.stock.takeFirst();
    pack.claimed.insert(uid, c);
    m_claimOrder[uid].prepend(pack.packid);
    return c;
}

QString QMSampleCatalog::gameLogo(const QString &appid) const
{
    // Logos and banner pictures come as full URLs, as the client loads them unchanged.
    return m_server.imageURL(QStringLiteral("game-") + appid);
}

// Both download links and the banner picture are built from the game id alone.
QJsonObject QMSampleCatalog::gameListItem(const QMSampleGame &g) const
{
    return QJsonObject{
        {QStringLiteral("id"), g.id},
        {QStringLiteral("logo"), gameLogo(g.id)},
        {QStringLiteral("name"), g.name},
        {QStringLiteral("downloadcount"), g.downloadcount},
        {QStringLiteral("star"), g.star},
        {QStringLiteral("size"), g.size},
        {QStringLiteral("iosdownurl"), QStringLiteral("http://download.example.com/zento/game-%1.ipa").arg(g.id)},
        {QStringLiteral("downurl"), QStringLiteral("http://download.example.com/zento/game-%1.apk").arg(g.id)},
        {QStringLiteral("pic"), m_server.imageURL(QStringLiteral("banner-") + g.id)},
    };
}

// The detail drops the banner and adds the texts; imgurl appears only when there are screenshots,
// joined by "@@@".
QJsonObject QMSampleCatalog::gameDetail(const QMSampleGame &g) const
{
    QJsonObject o = gameListItem(g);
    o.remove(QStringLiteral("pic"));
    o.insert(QStringLiteral("briefsummary"), g.briefsummary);
    o.insert(QStringLiteral("summary"), g.summary);
    o.insert(QStringLiteral("wapurl"), QStringLiteral("http://www.example.com/zento/game/%1.html").arg(g.id));
    o.insert(QStringLiteral("isshow"), g.isshow);
    if (!g.screenshots.isEmpty())
        o.insert(QStringLiteral("imgurl"), g.screenshots.join(QStringLiteral("@@@")));
    return o;
}

// nums also counts games listed through alsoIn, so casual reports 23.
QJsonObject QMSampleCatalog::categoryItem(const QMSampleGameCategory &c) const
{
    return QJsonObject{
        {QStringLiteral("id"), c.id},
        {QStringLiteral("logo"), m_server.imageURL(QStringLiteral("cate-") + c.engname)},
        {QStringLiteral("nums"), QString::number(gamesInCategory(c.engname).size())},
        {QStringLiteral("tagname"), c.tagname},
        {QStringLiteral("engname"), c.engname},
    };
}

// nums is the codes left in stock, not the total, and isget is "1" only for a given uid that has
// claimed.
QJsonObject QMSampleCatalog::packListItem(const QMSampleGiftPack &p, const QString &uid) const
{
    return QJsonObject{
        {QStringLiteral("packid"), p.packid},
        {QStringLiteral("appid"), p.appid},
        {QStringLiteral("packname"), p.packname},
        {QStringLiteral("logo"), gameLogo(p.appid)},
        {QStringLiteral("endtime"), QString::number(p.endtime)},
        {QStringLiteral("nums"), QString::number(p.stock.size())},
        {QStringLiteral("addressnum"), QStringLiteral("共%1个").arg(p.total)},
        {QStringLiteral("isget"), !uid.isEmpty() && p.claimed.contains(uid) ? QStringLiteral("1") : QStringLiteral("0")},
    };
}

// card is the user's claimed code, or empty when there is no user or no claim; briefsummary is
// empty when the pack's game is not found.
QJsonObject QMSampleCatalog::packDetail(const QMSampleGiftPack &p, const QString &uid) const
{
    QJsonObject o = packListItem(p, uid);
    const QMSampleGame *g = game(p.appid);
    o.insert(QStringLiteral("packcontent"), p.packcontent);
    o.insert(QStringLiteral("packuse"), p.packuse);
    o.insert(QStringLiteral("briefsummary"), g ? g->briefsummary : QString());
    o.insert(QStringLiteral("card"), uid.isEmpty() ? QString() : p.claimed.value(uid));
    return o;
}

QJsonObject QMSampleCatalog::commentItem(const QMSampleComment &c) const
{
    return QJsonObject{
        {QStringLiteral("message"), c.message},
        {QStringLiteral("username"), c.username},
        {QStringLiteral("dateline"), QString::number(c.dateline)},
    };
}

QJsonObject QMSampleCatalog::newsItem(const QMSampleNewsArticle &a) const
{
    return QJsonObject{
        {QStringLiteral("newid"), a.newid},
        {QStringLiteral("title"), a.title},
        {QStringLiteral("dateline"), QString::number(a.dateline)},
        {QStringLiteral("viewnum"), QString::number(a.viewnum)},
        {QStringLiteral("description"), a.description},
        {QStringLiteral("logo"), m_server.imageURL(QStringLiteral("news-") + a.newid)},
        {QStringLiteral("appid"), a.appid},
        {QStringLiteral("pic"), m_server.imageURL(QStringLiteral("news-ad-") + a.newid)},
    };
}

// The list item is the full news item without its ad picture.
QJsonObject QMSampleCatalog::newsListItem(const QMSampleNewsArticle &a) const
{
    QJsonObject o = newsItem(a);
    o.remove(QStringLiteral("pic"));
    return o;
}

QJsonObject QMSampleCatalog::newsAd(const QMSampleNewsArticle &a) const
{
    return QJsonObject{
        {QStringLiteral("newid"), a.newid},
        {QStringLiteral("title"), a.title},
        {QStringLiteral("pic"), m_server.imageURL(QStringLiteral("news-ad-") + a.newid)},
    };
}

// Built on the list item, so the article carries no pic either.
QJsonObject QMSampleCatalog::newsArticle(const QMSampleNewsArticle &a) const
{
    QJsonObject o = newsListItem(a);
    o.insert(QStringLiteral("content"), articleHTML(a));
    return o;
}

QString QMSampleCatalog::articleHTML(const QMSampleNewsArticle &a) const
{
    // Three kinds of link: one followed in the page, one asking for a new window, and the QQ
    // web-contact link (with or without `site`).
    const QString qq = a.qqWithSite
                           ? QStringLiteral("http://wpa.qq.com/msgrd?v=3&amp;uin=%1&amp;site=qq&amp;menu=yes").arg(QLatin1String(kContactQQ))
                           : QStringLiteral("http://wpa.qq.com/msgrd?v=3&amp;uin=%1").arg(QLatin1String(kContactQQ));
    // Title and description are HTML-escaped while the URLs go in unchanged, the QQ link already
    // written with &amp;; the link-page, link-new-window and link-qq ids name the three links.
    return QStringLiteral(
               "<!DOCTYPE html><html><head><meta charset=\"utf-8\">"
               "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\"><title>%1</title></head>"
               "<body><h3>%1</h3><p>%2</p><p><img src=\"%3\" style=\"max-width:100%\"></p>"
               "<p>更多截图请看 <a id=\"link-page\" href=\"%4\">活动大图</a>。</p>"
               "<p>活动海报: <a id=\"link-new-window\" href=\"%5\" target=\"_blank\">在新窗口打开</a></p>"
               "<p>有问题请联系客服: <a id=\"link-qq\" href=\"%6\">QQ在线客服</a></p></body></html>")
        .arg(a.title.toHtmlEscaped(), a.description.toHtmlEscaped(), m_server.imageURL(QStringLiteral("news-") + a.newid),
             m_server.imageURL(QStringLiteral("news-big-") + a.newid),
             m_server.imageURL(QStringLiteral("news-poster-") + a.newid), qq);
}
