#pragma once

#include "QMSampleServer.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

// The seeded catalogue of the sample server: games with their categories, gift packs with a stock
// of codes, comments and news. One per server, so every test server starts from the same seed;
// the areas' route files read it and keep their per-user state (follows, comments, claims) here.

struct QMSampleGameCategory
{
    QString id;
    QString engname; // the key the games of a category are asked by
    QString tagname;
};

struct QMSampleGame
{
    QString id;
    QString name;
    QString category; // engname
    QStringList alsoIn; // further categories (engnames) that list the game
    QString star;     // ten units per star
    QString downloadcount;
    QString size;
    QString briefsummary;
    QString summary;  // HTML
    QString isshow;
    QStringList screenshots; // image paths; empty: the answer carries no `imgurl`
    QStringList related;     // game ids
    qint64 dateline = 0;
    int viewnum = 0;
    bool recommended = false;
};

struct QMSampleGiftPack
{
    QString packid;
    QString appid;
    QString packname;
    QString packcontent;
    QString packuse;
    qint64 dateline = 0;
    qint64 endtime = 0;
    bool recommended = false;
    int total = 0;
    QStringList stock;               // codes not given yet
    QHash<QString, QString> claimed; // uid -> code
};

struct QMSampleComment
{
    QString appid;
    QString uid;
    QString username;
    QString message;
    qint64 dateline = 0;
    bool approved = true; // new comments wait for review; only their author sees them meanwhile
};

struct QMSampleNewsCategory
{
    QString id;
    QString name;
};

struct QMSampleNewsArticle
{
    QString newid;
    QString categoryid;
    QString title;
    QString description;
    QString appid;         // "" when the article is about no game
    qint64 dateline = 0;
    int viewnum = 0;
    bool ad = false;       // also shown as a picture ad of its category
    bool omitsInfo = false; // the answer leaves out `info` altogether
    bool qqWithSite = true; // the QQ contact link carries `site`
};

class QMSampleCatalog : public QObject
{
    Q_OBJECT
public:
    static constexpr int kPageSize = 10;
    // The QQ number of the web-contact links in the articles.
    static constexpr const char *kContactQQ = "800012345";

    // The catalogue of a server, seeded on first use.
    static QMSampleCatalog &of(QMSampleServer &server);

    // An answer holding one page of `all` (`page` absent = 1): `status` 1, `list`, `totalpage`.
    static QJsonObject pageAnswer(const QJsonArray &all, const QMRecordedRequest &request,
                                  int pageSize = kPageSize);
    static QJsonObject success(const QString &msg = QString());

    QList<QMSampleGameCategory> categories;
    QList<QMSampleGame> games;
    QList<QMSampleGiftPack> packs;
    QList<QMSampleComment> comments;
    QList<QMSampleNewsCategory> newsCategories;
    QList<QMSampleNewsArticle> articles;

    const QMSampleGame *game(const QString &id) const;
    // The name a category shows (its `tagname`), by its key.
    QString categoryName(const QString &engname) const;
    QMSampleGiftPack *pack(const QString &packid);
    const QMSampleNewsArticle *article(const QString &newid) const;

    // Games: "dateline" newest first, "isrecommend" the recommended ones, "viewnum" most viewed
    // first; any other order lists by id.
    QList<const QMSampleGame *> gamesByOrder(const QString &order) const;
    QList<const QMSampleGame *> gamesInCategory(const QString &engname) const;
    // Packs: "dateline" newest first, "isrecommend" the recommended ones; else by id.
    QList<const QMSampleGiftPack *> packsByOrder(const QString &order) const;
    // The packs a user holds a code of, latest claim first.
    QList<const QMSampleGiftPack *> packsClaimedBy(const QString &uid) const;

    // Follows, per user, latest first.
    bool isFollowing(const QString &uid, const QString &appid) const;
    void setFollowing(const QString &uid, const QString &appid, bool follow);
    QStringList followedGames(const QString &uid) const;

    // The comments of a game that a viewer sees: the viewer's own comments under review first,
    // then the approved ones, newest first.
    QList<QMSampleComment> commentsFor(const QString &appid, const QString &viewerUid) const;
    // An account posts at most kCommentsPerHour comments an hour: the refusal, or "".
    QString commentRefusal(const QMSampleAccount &author) const;
    // A new comment, under review. An account keeps at most kCommentsUnderReview of them, and
    // the server its store limit in all: past them the oldest under review go.
    void addComment(const QString &appid, const QMSampleAccount &author, const QString &message);
    static constexpr int kCommentsPerHour = 30;
    static constexpr int kCommentsUnderReview = 100;

    // Hands out a code of a pack; a user who holds one gets the same code again. Empty with
    // `refusal` filled when the pack has expired or has no codes left.
    QString claim(QMSampleGiftPack &pack, const QString &uid, QString *refusal);

    // Records as the answers carry them.
    QJsonObject gameListItem(const QMSampleGame &game) const;
    QJsonObject gameDetail(const QMSampleGame &game) const;
    QJsonObject categoryItem(const QMSampleGameCategory &category) const;
    // `uid` only when the request is authorised for it: it decides `isget` (and `card`).
    QJsonObject packListItem(const QMSampleGiftPack &pack, const QString &uid) const;
    QJsonObject packDetail(const QMSampleGiftPack &pack, const QString &uid) const;
    QJsonObject commentItem(const QMSampleComment &comment) const;
    QJsonObject newsItem(const QMSampleNewsArticle &article) const;     // home feed and search
    QJsonObject newsListItem(const QMSampleNewsArticle &article) const; // news lists
    QJsonObject newsAd(const QMSampleNewsArticle &article) const;
    QJsonObject newsArticle(const QMSampleNewsArticle &article) const;  // with its HTML `content`
    QString articleHTML(const QMSampleNewsArticle &article) const;

    QString gameLogo(const QString &appid) const;

private:
    explicit QMSampleCatalog(QMSampleServer &server);
    void seed();

    QMSampleServer &m_server;
    QMRateLimit m_posted{kCommentsPerHour, 60 * 60 * 1000, 20000}; // uid -> when its comments came
    int m_underReview = 0;
    QHash<QString, QStringList> m_follows;      // uid -> appids, latest first
    QHash<QString, QStringList> m_claimOrder;   // uid -> packids, latest first
};
