#include "QMChannelTestSupport.h"
#include "QMScreenTestSupport.h"

#include "Class/My/C/Wallet/QMBehaviorDetailTableViewController.h"
#include "Class/My/C/Wallet/QMBehaviorDetailViewController.h"
#include "Class/My/C/Wallet/QMBehaviorGameTicketViewController.h"
#include "Class/My/C/Wallet/QMBehaviorValueViewController.h"
#include "Class/My/C/Channel/QMChannelApplyGameViewController.h"
#include "Class/My/C/Earnings/QMChannelEarningsDetailViewController.h"
#include "Class/My/C/Channel/QMChannelGeneralizeGameViewController.h"
#include "Class/My/C/Channel/QMChannelOrderViewController.h"
#include "Class/Game/C/QMClassifyGameViewController.h"
#include "Class/Game/C/QMGameCommentViewController.h"
#include "Class/Game/C/QMGameTableViewController.h"
#include "Class/Gift/C/QMGiftTableViewController.h"
#include "Class/Home/C/QMInfoClassifyViewController.h"
#include "Class/My/C/Mine/QMMyAttentionViewController.h"
#include "Class/Home/C/QMOpenTableViewController.h"
#include "Class/Home/C/QMOpenViewController.h"
#include "Platform/QMRefreshFooter.h"
#include "Platform/QMRefreshHeader.h"
#include "QMSampleCatalog.h"
#include "Expand/Tool/QMSegmentedControl.h"
#include "Platform/QMTableView.h"

#include <QLabel>
#include <QPushButton>
#include <QSet>

namespace {

using List = QMRefreshTableViewController;

// A screen over the paged list base: how it is made, which call it pages and how to read its
// rows. Every one loads its first page without `page`, then 2..n on pull-ups; once the last page
// is in, a pull-up only says there is no more, and a pull-down starts again from the first page,
// after which a further page without records ends the list.
struct PagedScreen
{
    const char *name;
    // Who is logged in first ("" for nobody), and the password.
    const char *user = "";
    const char *password = "";
    // Server data the screen needs, set once logged in.
    std::function<void(QMSampleServer &)> seed = {};
    std::function<QMViewController *()> make;
    // The paged list on the screen (a pager's list is shown first); by default the screen.
    std::function<List *(QMViewController *)> list = {};
    // The call it pages; `only` picks its requests out of those of other lists on that call.
    const char *ac;
    const char *op = "";
    QVariantMap only = {};
    // The pairs every page request carries (read once logged in).
    std::function<QVariantMap()> carries = {};
    // The navigation bar's title, when the screen sets one.
    const char *title = nullptr;
    // The rows after the first page and after each further page.
    QList<int> rows;
    // The row count as the screen gives it; by default the table's rows.
    std::function<int(List *)> rowCount = {};
    // The records' ids in order, when they are to be checked: each record once, and `ids` when
    // given is the whole list as the server holds it.
    std::function<QStringList(List *)> recordIds = {};
    QStringList ids = {};
    // Checks of the server's records once every page is in.
    std::function<void(QMSampleServer &)> lastPageIn = {};
};

template<typename L>
int records(List *list)
{
    return int(static_cast<L *>(list)->dataArray().size());
}

template<typename L, typename Record>
std::function<QStringList(List *)> idsOf(QString Record::*id)
{
    return [id](List *list) {
        QStringList out;
        for (const auto &r : static_cast<L *>(list)->dataArray())
            out << r.*id;
        return out;
    };
}

QStringList numbered(int from, int count)
{
    QStringList out;
    for (int i = 0; i < count; ++i)
        out << QString::number(from + i);
    return out;
}

// A detail pager's "收入" list, shown by a tap on its segment.
List *incomeList(QMViewController *screen)
{
    auto *pager = static_cast<QMBehaviorDetailViewController *>(screen);
    qmWaitUntil([pager] { return !pager->detailLists().isEmpty(); });
    qmTap(pager->segmented()->segmentButton(0));
    qmWaitUntil([pager] { return pager->detailLists().value(0) && pager->detailLists().value(0)->isViewLoaded(); });
    return pager->detailLists().value(0);
}

QVariantMap memberForm(const QString &op, bool ofAChannel)
{
    QVariantMap out{{"uid", "1002"}, {"sign", qmChannelSign(op)}};
    if (ofAChannel)
        out.insert("cid", "301");
    return out;
}

const char *const kPlayer = "player1";
const char *const kPlayerPassword = "123456";
const char *const kMember = "channel1";
const char *const kMemberPassword = "888888";

QList<PagedScreen> pagedScreens()
{
    using O = QMChannelOrderViewController;
    return {
        {.name = "category games",
         .make = [] { return new QMClassifyGameViewController("casual", "休闲"); },
         .ac = "cate",
         .op = "cateinfo",
         .carries = [] { return QVariantMap{{"cname", "casual"}}; },
         .title = "休闲",
         .rows = {10, 20, 23},
         .rowCount = records<QMClassifyGameViewController>,
         .recordIds = idsOf<QMClassifyGameViewController>(&QMGameModel::ID),
         // Every game of the category once, in the server's order.
         .ids = [] {
             QStringList out;
             for (int i = 0; i < 30; ++i)
                 if (i < 22 || i % 6 == 3)
                     out << QString::number(101 + i);
             return out;
         }()},
        {.name = "games by order",
         .make = [] { return new QMGameTableViewController(QMGameOrder::Newest); },
         .ac = "cate",
         .op = "cateinfo",
         .carries = [] { return QVariantMap{{"order", "dateline"}}; },
         .rows = {10, 20, 30},
         .rowCount = records<QMGameTableViewController>},
        {.name = "server openings",
         .make = [] { return new QMOpenViewController(QMOpeningKind::ServerOpenings); },
         .list = [](QMViewController *s) { return static_cast<QMOpenViewController *>(s)->openLists().at(0); },
         .ac = "service",
         .rows = {10, 20, 25},
         .rowCount = records<QMOpenTableViewController>,
         // The other list of the screen was never shown.
         .lastPageIn = [](QMSampleServer &server) { QCOMPARE(server.requestsFor("test").size(), 0); }},
        {.name = "comments",
         .make = [] { return new QMGameCommentViewController("101"); },
         .ac = "comment",
         .rows = {10, 20, 25},
         .rowCount = records<QMGameCommentViewController>},
        {.name = "newest gift packs",
         .make = [] { return new QMGiftTableViewController(0); },
         .ac = "packlist",
         .carries = [] { return QVariantMap{{"order", "dateline"}}; },
         .rows = {10, 20},
         .rowCount = records<QMGiftTableViewController>,
         .recordIds = idsOf<QMGiftTableViewController>(&QMGameModel::packid)},
        {.name = "news category",
         .make = [] { return new QMInfoClassifyViewController("1", "新闻"); },
         .ac = "news",
         .carries = [] { return QVariantMap{{"cid", "1"}}; },
         .rows = {10, 12},
         .rowCount = records<QMInfoClassifyViewController>,
         .recordIds = idsOf<QMInfoClassifyViewController>(&QMInfoListModel::newid),
         .ids = numbered(301, 12)},
        {.name = "followed games",
         .user = "13800138000",
         .password = "654321",
         // Only games 101..123 are followed, 101 first.
         .seed =
             [](QMSampleServer &server) {
                 QMSampleCatalog &catalog = QMSampleCatalog::of(server);
                 const QString uid = QMLoignModel::shareQMLogin()->uid();
                 for (const QString &id : catalog.followedGames(uid))
                     catalog.setFollowing(uid, id, false);
                 const QStringList ids = numbered(101, 23);
                 for (auto it = ids.crbegin(); it != ids.crend(); ++it)
                     catalog.setFollowing(uid, *it, true);
             },
         .make = [] { return new QMMyAttentionViewController; },
         .ac = "myremind",
         .carries = [] { return QVariantMap{{"uid", QMLoignModel::shareQMLogin()->uid()}}; },
         .title = "我的关注",
         .rows = {10, 20, 23},
         .rowCount = records<QMMyAttentionViewController>,
         .recordIds = idsOf<QMMyAttentionViewController>(&QMGameModel::appid),
         .ids = numbered(101, 23)},
        {.name = "coin income",
         .user = kPlayer,
         .password = kPlayerPassword,
         .make = [] { return new QMBehaviorDetailViewController(QStringLiteral("recharge")); },
         .list = incomeList,
         .ac = "recharge",
         .op = "list",
         .only = {{"datatype", "pay"}},
         .rows = {10, 20, 23},
         .rowCount = records<QMBehaviorDetailTableViewController>},
        {.name = "points",
         .user = kPlayer,
         .password = kPlayerPassword,
         .make = [] { return new QMBehaviorValueViewController(QMBehaviorValueViewController::kPointsType); },
         .ac = "userdata",
         .op = "credit",
         .rows = {10, 15},
         .rowCount = records<QMBehaviorValueViewController>},
        {.name = "experience",
         .user = kPlayer,
         .password = kPlayerPassword,
         .make = [] { return new QMBehaviorValueViewController(QMBehaviorValueViewController::kExperienceType); },
         .ac = "userdata",
         .op = "experience",
         .rows = {10, 20, 25},
         .rowCount = records<QMBehaviorValueViewController>},
        {.name = "games with vouchers",
         .user = kPlayer,
         .password = kPlayerPassword,
         .make = [] { return new QMBehaviorGameTicketViewController; },
         .ac = "userdata",
         .op = "daibi",
         .rows = {10, 12},
         .rowCount = records<QMBehaviorGameTicketViewController>},
        {.name = "earnings income",
         .user = kMember,
         .password = kMemberPassword,
         .make = [] { return new QMChannelEarningsDetailViewController; },
         .list = incomeList,
         .ac = "profit",
         .op = "list",
         .rows = {10, 12},
         .rowCount = records<QMBehaviorDetailTableViewController>},
        {.name = "promotion channels",
         .user = kMember,
         .password = kMemberPassword,
         .make = [] { return new QMChannelGeneralizeGameViewController; },
         .ac = "channel",
         .op = "list",
         .carries = [] { return memberForm("list", false); },
         .title = "推广渠道",
         .rows = {10, 12}},
        {.name = "games open to application",
         .user = kMember,
         .password = kMemberPassword,
         .make = [] { return new QMChannelApplyGameViewController(QStringLiteral("301")); },
         .ac = "channel",
         .op = "applygame",
         .carries = [] { return memberForm("applygame", true); },
         .title = "申请游戏",
         .rows = {10, 20, 26}},
        {.name = "games promoted",
         .user = kMember,
         .password = kMemberPassword,
         .make = [] { return new QMChannelGameGenerailzeViewController(QStringLiteral("301")); },
         .ac = "channel",
         .op = "mygame",
         .carries = [] { return memberForm("mygame", true); },
         .title = "推广游戏",
         .rows = {4}},
        {.name = "channel orders",
         .user = kMember,
         .password = kMemberPassword,
         .make = [] { return new O(O::Order); },
         .ac = "channel",
         .op = "charge",
         .carries = [] { return memberForm("charge", false); },
         .title = "订单明细",
         .rows = {10, 20, 23}},
        {.name = "channel users",
         .user = kMember,
         .password = kMemberPassword,
         .make = [] { return new O(O::User); },
         .ac = "channel",
         .op = "user",
         .carries = [] { return memberForm("user", false); },
         .title = "用户明细",
         .rows = {10, 15}},
        {.name = "channel roles",
         .user = kMember,
         .password = kMemberPassword,
         .make = [] { return new O(O::Role); },
         .ac = "channel",
         .op = "char",
         .carries = [] { return memberForm("char", false); },
         .title = "角色明细",
         .rows = {10, 12}},
    };
}

} // namespace

// Every paged list screen, paged to its end against the sample server's records.
class ScreenPagingTest : public QMServerTest
{
    Q_OBJECT
    std::unique_ptr<QMScreenHost> host;

    // The requests of the screen's own list.
    QList<QMRecordedRequest> asked(const PagedScreen &c)
    {
        QList<QMRecordedRequest> out;
        for (const QMRecordedRequest &r : (*server)->requestsFor(c.ac, c.op)) {
            bool ours = true;
            for (auto it = c.only.constBegin(); it != c.only.constEnd(); ++it)
                ours = ours && r.value(it.key()) == it.value().toString();
            if (ours)
                out << r;
        }
        return out;
    }


    void tearDownCase() override { host.reset(); }
private slots:
    void pagesToTheEnd_data()
    {
        QTest::addColumn<int>("screen");
        const QList<PagedScreen> screens = pagedScreens();
        for (int s = 0; s < screens.size(); ++s)
            QTest::newRow(screens.at(s).name) << s;
    }
    void pagesToTheEnd()
    {
        QFETCH(int, screen);
        const PagedScreen c = pagedScreens().at(screen);
        if (*c.user)
            QVERIFY(qmLogIn(c.user, c.password));
        if (c.seed)
            c.seed(**server);
        (*server)->clearRequests();
        host = std::make_unique<QMScreenHost>();
        QMViewController *shown = host->push(c.make());
        List *list = c.list ? c.list(shown) : static_cast<List *>(shown);
        QVERIFY(list);
        const auto rows = [&] { return c.rowCount ? c.rowCount(list) : list->tableView()->numberOfRows(); };
        QVERIFY(qmWaitUntil([&] { return asked(c).size() == 1; }));
        QTRY_COMPARE(rows(), c.rows.first());
        QTRY_VERIFY(!list->refreshHeader() || !list->refreshHeader()->isRefreshing());
        if (c.title)
            QCOMPARE(host->nav->navigationBar()->titleLabel()->text(), QString::fromUtf8(c.title));

        QStringList pages{"-"};
        for (int i = 1; i < c.rows.size(); ++i) {
            qmPullUp(list->tableView());
            QTRY_COMPARE(rows(), c.rows.at(i));
            QTRY_VERIFY(!list->refreshFooter()->isRefreshing());
            pages << QString::number(i + 1);
        }
        qmPullUp(list->tableView());
        QTRY_COMPARE(list->refreshFooter()->state(), QMRefreshComponent::State::NoMoreData);
        QVERIFY(qmWaitUntilQuiet());
        QCOMPARE(qmPagesAsked(asked(c)), pages);
        // No more data lasts: the footer does not fire again.
        qmPullUp(list->tableView());
        QVERIFY(qmWaitUntilQuiet());
        QCOMPARE(asked(c).size(), pages.size());
        const QVariantMap carried = c.carries ? c.carries() : QVariantMap();
        for (const QMRecordedRequest &r : asked(c))
            for (auto it = carried.constBegin(); it != carried.constEnd(); ++it)
                QCOMPARE(r.value(it.key()), it.value().toString());
        QStringList shownIds;
        if (c.recordIds) {
            shownIds = c.recordIds(list);
            QCOMPARE(QSet<QString>(shownIds.cbegin(), shownIds.cend()).size(), c.rows.last());
            if (!c.ids.isEmpty())
                QCOMPARE(shownIds, c.ids);
        }
        if (c.lastPageIn)
            c.lastPageIn(**server);

        // A pull-down starts again from the first page, and the footer offers more again.
        if (!list->refreshHeader() || c.rows.size() == 1)
            return;
        qmPullDown(list->tableView());
        QTRY_COMPARE(asked(c).size(), pages.size() + 1);
        QTRY_VERIFY(!list->refreshHeader()->isRefreshing());
        QCOMPARE(qmPagesAsked(asked(c)).last(), QString("-"));
        QCOMPARE(rows(), c.rows.first());
        QCOMPARE(list->refreshFooter()->state(), QMRefreshComponent::State::Idle);
        if (c.recordIds)
            QCOMPARE(c.recordIds(list), shownIds.mid(0, c.rows.first()));

        // A further page without records adds none; the list goes on toward the count of pages
        // it claims, a page at each pull and none by itself.
        qmCan(**server, c.ac, c.op, R"({"status":1,"totalpage":2147483648,"list":[]})");
        qmPullUp(list->tableView());
        QVERIFY(qmWaitUntilQuiet());
        QCOMPARE(asked(c).size(), pages.size() + 2);
        QCOMPARE(list->refreshFooter()->state(), QMRefreshComponent::State::Idle);
        qmPullUp(list->tableView());
        QVERIFY(qmWaitUntilQuiet());
        QCOMPARE(qmPagesAsked(asked(c)).mid(pages.size()), QStringList({"-", "2", "3"}));
        QCOMPARE(rows(), c.rows.first());
    }
};

QM_TEST(ScreenPagingTest)
#include "tst_screenpaging.moc"
