// Game and gift-pack calls: game lists by order and by category, game detail with related games,
// follows, comments, gift-pack lists, the card box, pack detail and claiming a code.
#include "QMSampleCatalog.h"

namespace {

// The refusal shared by every call that needs a logged-in user.
const QString kLoginFirst = QStringLiteral("请先登录");
// The longest comment taken, in UTF-16 units as the comment form counts.
constexpr qsizetype kMaxCommentLength = 500;

// A missing field is signed as the literal text "(null)", so the client's sign over an absent
// value still matches.
QString valueOrNull(const QMRecordedRequest &r, const QString &key)
{
    return r.has(key) ? r.value(key) : QStringLiteral("(null)");
}

// The game info page signs key, user and game; the followed-games list's unfollow (a POST) joins
// them with "@".
QString followSignText(const QMSampleServer &server, const QMRecordedRequest &r)
{
    const QString uid = valueOrNull(r, QStringLiteral("uid"));
    const QString appid = valueOrNull(r, QStringLiteral("appid"));
    // With sign key K, uid 7 and appid 3, a GET signs "K73" and a POST signs "K@7@3". A POST
    // without uid signs "K@(null)@3".
    if (r.method == QLatin1String("POST"))
        return server.signKey() + QLatin1Char('@') + uid + QLatin1Char('@') + appid;
    return server.signKey() + uid + appid;
}

QJsonArray gameItems(const QMSampleCatalog &catalog, const QList<const QMSampleGame *> &games)
{
    QJsonArray out;
    for (const QMSampleGame *g : games)
        out.append(catalog.gameListItem(*g));
    return out;
}

// The user a request is authorised for, or "" (anonymous, or a `uid` that is not the token's).
QString viewerUid(QMSampleServer &server, const QMRecordedRequest &r)
{
    QMSampleAccount *a = server.authorisedAccount(r);
    return a ? a->uid : QString();
}

// The sign is checked before login, so a bad sign is refused even for an anonymous request. The
// game must exist before any follow state is read or changed.
QJsonObject followCall(QMSampleServer &server, const QMRecordedRequest &r)
{
    QJsonObject refused;
    if (!server.signMatches(r, followSignText(server, r), &refused))
        return refused;
    QMSampleAccount *a = server.authorisedAccount(r);
    if (!a)
        return QMSampleServer::refusal(kLoginFirst);
    QMSampleCatalog &catalog = QMSampleCatalog::of(server);
    const QString appid = r.value(QStringLiteral("appid"));
    if (!catalog.game(appid))
        return QMSampleServer::refusal(QStringLiteral("游戏不存在"));
    const QString op = r.op();
    if (op == QLatin1String("chkremind")) {
        if (catalog.isFollowing(a->uid, appid))
            return QMSampleCatalog::success(QStringLiteral("已关注"));
        return QMSampleServer::refusal(QStringLiteral("未关注"));
    }
    // Only "remind" follows. "delremind", and any other op routed here, unfollows.
    const bool follow = op == QLatin1String("remind");
    catalog.setFollowing(a->uid, appid, follow);
    return QMSampleCatalog::success(follow ? QStringLiteral("关注成功") : QStringLiteral("取消关注成功"));
}

QJsonObject submitComment(QMSampleServer &server, const QMRecordedRequest &r)
{
    QMSampleAccount *a = server.authorisedAccount(r);
    if (!a)
        return QMSampleServer::refusal(kLoginFirst);
    QMSampleCatalog &catalog = QMSampleCatalog::of(server);
    const QString appid = r.value(QStringLiteral("appid"));
    if (!catalog.game(appid))
        return QMSampleServer::refusal(QStringLiteral("游戏不存在"));
    const QString message = r.value(QStringLiteral("message"));
    // A message of only whitespace counts as empty. Length is counted on the untrimmed text in
    // UTF-16 units, so 500 passes and 501 is refused.
    if (message.trimmed().isEmpty())
        return QMSampleServer::refusal(QStringLiteral("评论内容不能为空"));
    if (message.size() > kMaxCommentLength)
        return QMSampleServer::refusal(QStringLiteral("评论内容不能超过%1字").arg(kMaxCommentLength));
    // The catalog answers an empty string when this user may comment, otherwise the reason for
    // refusing, which is passed on unchanged.
    if (const QString refusal = catalog.commentRefusal(*a); !refusal.isEmpty())
        return QMSampleServer::refusal(refusal);
    catalog.addComment(appid, *a, message);
    return QMSampleCatalog::success(QStringLiteral("评论已提交,等待审核"));
}

} // namespace

void QMRegisterGameRoutes(QMSampleServer &server)
{
    QMSampleCatalog &catalog = QMSampleCatalog::of(server);

    server.addHandler(QStringLiteral("cate"), QStringLiteral("catelist"), [&catalog](const QMRecordedRequest &r) {
        QJsonArray all;
        for (const auto &c : catalog.categories)
            all.append(catalog.categoryItem(c));
        // Unlike the game and comment lists, this passes the full category count on to pageAnswer.
        return QMSampleCatalog::pageAnswer(all, r, int(all.size()));
    });
    // The games of an order, or of a category when `cname` is sent.
    server.addHandler(QStringLiteral("cate"), QStringLiteral("cateinfo"), [&catalog](const QMRecordedRequest &r) {
        // The presence of cname, even an empty one, picks the category list over the order list.
        const auto games = r.has(QStringLiteral("cname"))
                               ? catalog.gamesInCategory(r.value(QStringLiteral("cname")))
                               : catalog.gamesByOrder(r.value(QStringLiteral("order")));
        return QMSampleCatalog::pageAnswer(gameItems(catalog, games), r);
    });

    // The detail, or a new comment when the request carries `message` (refused without a user).
    server.addHandler(QStringLiteral("appdetail"), [&server, &catalog](const QMRecordedRequest &r) {
        // Presence alone routes to commenting. An empty `message` is then refused by submitComment
        // rather than answered with the detail.
        if (r.has(QStringLiteral("message")))
            return submitComment(server, r);
        const QMSampleGame *g = catalog.game(r.value(QStringLiteral("appid")));
        if (!g)
            return QMSampleServer::refusal(QStringLiteral("游戏不存在"));
        QJsonArray related;
        // Related ids that are not in the catalog are skipped silently.
        for (const QString &id : g->related) {
            if (const QMSampleGame *other = catalog.game(id))
                related.append(catalog.gameListItem(*other));
        }
        QJsonObject answer = QMSampleCatalog::success();
        answer.insert(QStringLiteral("list"), catalog.gameDetail(*g));
        answer.insert(QStringLiteral("lovelist"), related);
        return answer;
    });

    for (const char *op : {"chkremind", "remind", "delremind"}) {
        server.addHandler(QStringLiteral("common"), QLatin1String(op),
                          [&server](const QMRecordedRequest &r) { return followCall(server, r); });
    }

    server.addHandler(QStringLiteral("comment"), [&server, &catalog](const QMRecordedRequest &r) {
        const QString appid = r.value(QStringLiteral("appid"));
        if (!catalog.game(appid))
            return QMSampleServer::refusal(QStringLiteral("游戏不存在"));
        // Comments under review show to their author only; the list call sends no `uid`.
        const QMSampleAccount *viewer = server.accountByToken(r.value(QStringLiteral("token")));
        QJsonArray all;
        for (const auto &c : catalog.commentsFor(appid, viewer ? viewer->uid : QString()))
            all.append(catalog.commentItem(c));
        return QMSampleCatalog::pageAnswer(all, r);
    });

    server.addHandler(QStringLiteral("packlist"), [&server, &catalog](const QMRecordedRequest &r) {
        // An empty uid for anonymous callers. Each list item is then built without that user's
        // claim state.
        const QString uid = viewerUid(server, r);
        QJsonArray all;
        for (const QMSampleGiftPack *p : catalog.packsByOrder(r.value(QStringLiteral("order"))))
            all.append(catalog.packListItem(*p, uid));
        return QMSampleCatalog::pageAnswer(all, r);
    });

    server.addHandler(QStringLiteral("mypacks"), [&server, &catalog](const QMRecordedRequest &r) {
        QMSampleAccount *a = server.authorisedAccount(r);
        if (!a)
            return QMSampleServer::refusal(kLoginFirst);
        QJsonArray all;
        for (const QMSampleGiftPack *p : catalog.packsClaimedBy(a->uid))
            all.append(catalog.packListItem(*p, a->uid));
        return QMSampleCatalog::pageAnswer(all, r);
    });

    // The detail is public; `isget` and the code only for the user the token belongs to.
    server.addHandler(QStringLiteral("packdetail"), [&server, &catalog](const QMRecordedRequest &r) {
        const QMSampleGiftPack *p = catalog.pack(r.value(QStringLiteral("packid")));
        if (!p)
            return QMSampleServer::refusal(QStringLiteral("礼包不存在"));
        QJsonObject answer = QMSampleCatalog::success();
        answer.insert(QStringLiteral("content"), catalog.packDetail(*p, viewerUid(server, r)));
        return answer;
    });

    server.addHandler(QStringLiteral("getcard"), [&server, &catalog](const QMRecordedRequest &r) {
        QMSampleAccount *a = server.authorisedAccount(r);
        if (!a)
            return QMSampleServer::refusal(kLoginFirst);
        // Non-const, because claiming changes the pack's codes.
        QMSampleGiftPack *p = catalog.pack(r.value(QStringLiteral("packid")));
        if (!p)
            return QMSampleServer::refusal(QStringLiteral("礼包不存在"));
        QString refusal;
        // An empty code means the claim failed, and `refusal` then holds the reason given to the
        // user.
        const QString code = catalog.claim(*p, a->uid, &refusal);
        if (code.isEmpty())
            return QMSampleServer::refusal(refusal);
        QJsonObject answer = QMSampleCatalog::success(QStringLiteral("领取成功"));
        answer.insert(QStringLiteral("content"), QJsonObject{{QStringLiteral("packid"), p->packid}, {QStringLiteral("card"), code}});
        return answer;
    });
}
