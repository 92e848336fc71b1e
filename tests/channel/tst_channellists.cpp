#include "QMChannelTestSupport.h"
#include "QMScreenTestSupport.h"

#include "Class/My/V/Channel/QMChannelApplyGameTableViewCell.h"
#include "Class/My/C/Channel/QMChannelApplyGameViewController.h"
#include "Class/My/V/Channel/QMChannelGeneralizeGameTableViewCell.h"
#include "Class/My/C/Channel/QMChannelGeneralizeGameViewController.h"
#include "Class/My/C/Channel/QMChannelOrderViewController.h"
#include "Class/My/V/Channel/QMChannelPublicDetailTableViewCell.h"
#include "Platform/QMImageLoader.h"
#include "Platform/QMRefreshFooter.h"
#include "Platform/QMRefreshHeader.h"
#include "Config/FoundationClass/Refresh/QMRefreshTableViewController.h"
#include "QMSampleCatalog.h"
#include "Platform/QMTableView.h"

#include <QImage>
#include <QLabel>
#include <QPushButton>

namespace {
// A list screen of the channel area by name: "channels", "applygame", "mygame", "charge", "user", "char".
QMRefreshTableViewController *makeList(const QString &kind)
{
    if (kind == QLatin1String("channels"))
        return new QMChannelGeneralizeGameViewController;
    if (kind == QLatin1String("applygame"))
        return new QMChannelApplyGameViewController(QStringLiteral("301"));
    if (kind == QLatin1String("mygame"))
        return new QMChannelGameGenerailzeViewController(QStringLiteral("301"));
    const int type = kind == QLatin1String("charge") ? 0 : kind == QLatin1String("user") ? 1 : 2;
    return new QMChannelOrderViewController(type);
}

QStringList gameIDs(const QList<QMChannelApplyGameModel> &games)
{
    QStringList out;
    for (const auto &g : games)
        out << g.ID;
    return out;
}
} // namespace

// The member's paged lists: channels, the two game lists of a channel, and the orders, users and
// roles; applying for a game.
class ChannelListsTest : public QMServerTest
{
    Q_OBJECT
    std::unique_ptr<QMScreenHost> host;

    QList<QMRecordedRequest> asked(const QString &op) { return (*server)->requestsFor("channel", op); }
    static QString opOf(const QString &kind) { return kind == QLatin1String("channels") ? QStringLiteral("list") : kind; }

    template<typename T>
    T *open(T *list, const QString &op)
    {
        host = std::make_unique<QMScreenHost>();
        host->push(list);
        [&] { QVERIFY(qmWaitUntil([&] { return asked(op).size() == 1; })); }();
        qmWaitUntil([list] { return !list->refreshHeader()->isRefreshing(); });
        return list;
    }
    QMChannelApplyGameTableViewCell *gameCell(QMChannelGameListViewController *list, int row)
    {
        list->tableView()->scrollToRowAtIndexPath(row);
        qmWaitUntil([&] { return list->tableView()->cellForRowAtIndexPath(row) != nullptr; });
        return static_cast<QMChannelApplyGameTableViewCell *>(list->tableView()->cellForRowAtIndexPath(row));
    }
    // The games the member's first channel promotes, as the server holds them.
    void promote(const QString &gameID)
    {
        QVariantMap form{{"ac", "channel"}, {"op", "apply"}, {"cid", "301"}, {"gid", gameID},
                         {"uid", QMLoignModel::shareQMLogin()->uid()}, {"sign", qmChannelSign("apply")}};
        const QMRequestOutcome out = qmSend(QMHTTPMethod::POST, form);
        QVERIFY(out.succeeded);
        QCOMPARE(out.answer.toObject().value("status").toInt(), 1);
    }

    void setUpCase() override { QVERIFY(qmLogInChannelMember()); }
    void tearDownCase() override { host.reset(); }

private slots:
    void refusedPageShowsTheMessage_data()
    {
        QTest::addColumn<QString>("kind");
        for (const char *k : {"channels", "applygame", "charge", "user", "char"})
            QTest::newRow(k) << k;
    }
    // A further page the server refuses shows its message; the rows stay and the footer stops
    // turning (it kept turning for good when nobody was told).
    void refusedPageShowsTheMessage()
    {
        QFETCH(QString, kind);
        const QString op = opOf(kind);
        QMRefreshTableViewController *list = open(makeList(kind), op);
        QTRY_COMPARE(list->tableView()->numberOfRows(), 10);
        QMToastRecorder toasts;
        qmCan(**server, "channel", op, R"({"status":0,"msg":"渠道数据维护中"})");
        qmPullUp(list->tableView());
        QVERIFY(toasts.waitFor("渠道数据维护中"));
        QCOMPARE(list->tableView()->numberOfRows(), 10);
        QTRY_VERIFY(!list->refreshFooter()->isRefreshing());
    }

    // A channel row's first two buttons open the channel's games with its own id, also on a
    // later page; the third does nothing.
    void channelRowButtons()
    {
        auto *list = open(new QMChannelGeneralizeGameViewController, "list");
        QTRY_COMPARE(list->dataArray().size(), 10);
        qmPullUp(list->tableView());
        QTRY_COMPARE(list->dataArray().size(), 12);
        const int row = 10;
        list->tableView()->scrollToRowAtIndexPath(row);
        QTRY_VERIFY(list->tableView()->cellForRowAtIndexPath(row));
        auto *cell = static_cast<QMChannelGeneralizeGameTableViewCell *>(list->tableView()->cellForRowAtIndexPath(row));
        QCOMPARE(cell->channelIDLabel()->text(), QString("311"));
        QCOMPARE(cell->channelNameLabel()->text(), QString("推广渠道11号"));
        QCOMPARE(cell->patternLabel()->text(), QString("CPS"));
        QCOMPARE(cell->statusLabel()->text(), QString("已审核"));

        qmTap(cell->changeButton());
        QVERIFY(qmWaitUntilQuiet());
        QCOMPARE(host->top(), static_cast<QMViewController *>(list));

        qmTap(cell->applyGameButton());
        auto *apply = host->waitForTop<QMChannelApplyGameViewController>();
        QVERIFY(apply);
        QCOMPARE(apply->CID(), QString("311"));
        QVERIFY(qmWaitUntil([&] { return asked("applygame").size() == 1; }));
        QCOMPARE(asked("applygame").first().value("cid"), QString("311"));
        host->nav->popViewControllerAnimated(false);
        QTRY_COMPARE(host->top(), static_cast<QMViewController *>(list));

        list->tableView()->scrollToRowAtIndexPath(row);
        QTRY_VERIFY(list->tableView()->cellForRowAtIndexPath(row));
        cell = static_cast<QMChannelGeneralizeGameTableViewCell *>(list->tableView()->cellForRowAtIndexPath(row));
        qmTap(cell->channelGameButton());
        auto *promoted = host->waitForTop<QMChannelGameGenerailzeViewController>();
        QVERIFY(promoted);
        QCOMPARE(promoted->CID(), QString("311"));
    }

    // The promoted games' buttons carry each game's state on the channel and send nothing.
    void promotedGamesShowTheirState()
    {
        auto *list = open(new QMChannelGameGenerailzeViewController("301"), "mygame");
        QTRY_COMPARE(list->dataArray().size(), 4);
        for (int row = 0; row < 4; ++row)
            QCOMPARE(gameCell(list, row)->applyButton()->text(),
                     list->dataArray().at(row).statusName);
        QCOMPARE(list->dataArray().at(1).statusName, QString("审核中"));
        (*server)->clearRequests();
        qmTap(gameCell(list, 0)->applyButton());
        QVERIFY(qmWaitUntilQuiet());
        QVERIFY((*server)->requests().isEmpty());
    }

    // "申请" sends the channel and the game; the accepted game leaves the list, and the server
    // keeps it out.
    void applyRemovesTheGame()
    {
        auto *list = open(new QMChannelApplyGameViewController("302"), "applygame");
        QTRY_COMPARE(list->dataArray().size(), 10);
        const QString gameID = list->dataArray().at(1).ID;
        QMToastRecorder toasts;
        auto *cell = gameCell(list, 1);
        QCOMPARE(cell->applyButton()->text(), QString("申请"));
        qmTap(cell->applyButton());
        QVERIFY(toasts.waitFor("申请成功!"));
        QTRY_VERIFY(!gameIDs(list->dataArray()).contains(gameID));
        QCOMPARE(list->dataArray().size(), 9);
        QVERIFY(qmWaitUntilQuiet());
        const auto applies = asked("apply");
        QCOMPARE(applies.size(), 1);
        QCOMPARE(applies.first().value("cid"), QString("302"));
        QCOMPARE(applies.first().value("gid"), gameID);
        QCOMPARE(applies.first().value("sign"), qmChannelSign("apply"));
        QVERIFY(!list->isApplying(gameID));
        // Pulled again, the game stays away: the server holds the application.
        qmPullDown(list->tableView());
        QTRY_COMPARE(asked("applygame").size(), 2);
        QTRY_VERIFY(!list->refreshHeader()->isRefreshing());
        QVERIFY(!gameIDs(list->dataArray()).contains(gameID));
    }

    // An acceptance that lands after a pull-down moved the rows removes the game it was sent for;
    // taps on its row while it is on its way send nothing, and a tap on another row meanwhile
    // applies for that row's game.
    void applyAfterReorderRemovesByID()
    {
        auto *list = open(new QMChannelApplyGameViewController("301"), "applygame");
        QTRY_COMPARE(list->dataArray().size(), 10);
        const QStringList before = gameIDs(list->dataArray());
        QMCannedAnswer slow = qmCanned(R"({"status":1,"msg":"申请成功"})");
        slow.held = true;
        (*server)->setCannedAnswer("channel", "apply", slow, 1);
        qmTap(gameCell(list, 2)->applyButton());
        QVERIFY(list->isApplying(before.at(2)));
        qmTap(gameCell(list, 2)->applyButton());
        QVERIFY(qmWaitUntil([&] { return asked("apply").size() == 1; }));
        QCOMPARE(asked("apply").first().value("gid"), before.at(2));
        qmTap(gameCell(list, 3)->applyButton());
        QTRY_VERIFY(!gameIDs(list->dataArray()).contains(before.at(3)));
        QCOMPARE(asked("apply").size(), 2);
        QCOMPARE(asked("apply").last().value("gid"), before.at(3));
        QVERIFY(list->isApplying(before.at(2)));
        // Meanwhile the first game is promoted elsewhere and the list is pulled down: the tapped
        // game now stands in row 1.
        promote(before.at(0));
        qmPullDown(list->tableView());
        QTRY_COMPARE(asked("applygame").size(), 2);
        QTRY_COMPARE(list->dataArray().value(1).ID, before.at(2));
        QVERIFY(list->isApplying(before.at(2)));
        QVERIFY(qmReleaseHeld(**server));
        QTRY_VERIFY(!list->isApplying(before.at(2)));
        QTRY_VERIFY(!gameIDs(list->dataArray()).contains(before.at(2)));
        QCOMPARE(gameIDs(list->dataArray()).first(), before.at(1));
        QVERIFY(qmWaitUntilQuiet());
        // The taps' requests, besides the application made elsewhere.
        QCOMPARE(asked("apply").size(), 3);
        QCOMPARE(asked("apply").last().value("gid"), before.at(0));
    }

    void refusedApplyKeepsTheList_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("toast");
        QTest::newRow("refused") << QByteArray(R"({"status":0,"msg":"该渠道不能申请"})") << "申请失败!";
        QTest::newRow("no answer") << QByteArray("http 500") << "";
    }
    // A refusal says "申请失败!" whatever the server wrote; a failed request says nothing; either
    // way the rows stay and the next tap sends again.
    void refusedApplyKeepsTheList()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QString, toast);
        auto *list = open(new QMChannelApplyGameViewController("301"), "applygame");
        QTRY_COMPARE(list->dataArray().size(), 10);
        const QStringList before = gameIDs(list->dataArray());
        QMToastRecorder toasts;
        qmCan(**server, "channel", "apply", answer, 1);
        qmTap(gameCell(list, 0)->applyButton());
        QTRY_VERIFY(!list->isApplying(before.at(0)));
        if (!toast.isEmpty())
            QVERIFY(toasts.waitFor(toast));
        QVERIFY(qmWaitUntilQuiet());
        QVERIFY(!toasts.messages().contains("该渠道不能申请"));
        QVERIFY(!toasts.messages().contains("申请成功!"));
        QCOMPARE(gameIDs(list->dataArray()), before);
        qmTap(gameCell(list, 0)->applyButton());
        QTRY_COMPARE(asked("apply").size(), 2);
    }

    void applyDoubleClick_data()
    {
        QTest::addColumn<int>("clicks");
        QTest::addColumn<bool>("answerBetween");
        QTest::newRow("both clicks before the answer") << 2 << false;
        QTest::newRow("second click after the row left") << 2 << true;
        QTest::newRow("triple click, the row gone after the first") << 3 << true;
    }
    // A double or triple click on "申请" applies for its game once: the further clicks never
    // reach the game that moves up into the row, whether the first click's answer comes before
    // them or after.
    void applyDoubleClick()
    {
        QFETCH(int, clicks);
        QFETCH(bool, answerBetween);
        auto *list = open(new QMChannelApplyGameViewController("302"), "applygame");
        QTRY_VERIFY(list->dataArray().size() >= 3);
        const QStringList before = gameIDs(list->dataArray());
        QMToastRecorder toasts;
        const auto rowLeft = [&] {
            return !gameIDs(list->dataArray()).contains(before.at(1)) && !list->isApplying(before.at(1));
        };
        QPushButton *button = gameCell(list, 1)->applyButton();
        if (clicks == 3) {
            QVERIFY(qmTripleTapAnswered(button, rowLeft));
        } else {
            qmDoubleTap(button, [&] {
                if (!answerBetween)
                    return;
                qmWaitUntil(rowLeft);
                // The next game's button now lies under the pointer.
                QCOMPARE(list->dataArray().value(1).ID, before.at(2));
            });
        }
        QVERIFY(toasts.waitFor("申请成功!"));
        QTRY_VERIFY(!gameIDs(list->dataArray()).contains(before.at(1)));
        QVERIFY(qmWaitUntilQuiet());
        const auto applies = asked("apply");
        QCOMPARE(applies.size(), 1);
        QCOMPARE(applies.first().value("gid"), before.at(1));
        QStringList left = before;
        left.removeAt(1);
        QCOMPARE(gameIDs(list->dataArray()), left);
        QCOMPARE(toasts.messages(), QStringList{"申请成功!"});
    }

    void pullDownRemovesAWarnView_data()
    {
        QTest::addColumn<QByteArray>("first");
        QTest::newRow("empty") << QByteArray(R"({"status":1,"totalpage":0,"content":[]})");
        QTest::newRow("no network") << QByteArray("http 500");
    }
    // The first load shows the empty or the no-network view; a pull-down that brings rows takes
    // it away.
    void pullDownRemovesAWarnView()
    {
        QFETCH(QByteArray, first);
        qmCan(**server, "channel", "applygame", first, 1);
        auto *list = open(new QMChannelApplyGameViewController("301"), "applygame");
        QTRY_VERIFY(list->noContentView() && list->noContentView()->isVisible());
        QCOMPARE(list->dataArray().size(), 0);
        qmPullDown(list->tableView());
        QTRY_COMPARE(list->dataArray().size(), 10);
        QTRY_VERIFY(!list->noContentView() || !list->noContentView()->isVisible());
    }

    // Order, user and role rows show their game's picture from the record's `logo`.
    void rowsLoadTheirGamePictures_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("orders") << "charge";
        QTest::newRow("users") << "user";
        QTest::newRow("roles") << "char";
    }
    void rowsLoadTheirGamePictures()
    {
        QFETCH(QString, kind);
        QMImageLoader *loader = QMImageLoader::shared();
        loader->clearMemory();
        auto *list = static_cast<QMChannelOrderViewController *>(open(makeList(kind), kind));
        QTRY_COMPARE(list->dataArray().size(), 10);
        for (int row : {0, 1}) {
            const QString logo = list->dataArray().at(row).logo;
            QVERIFY2(logo.startsWith((*server)->rootURL() + "/"), qPrintable(logo));
            list->tableView()->scrollToRowAtIndexPath(row);
            QTRY_VERIFY(list->tableView()->cellForRowAtIndexPath(row));
            QTRY_VERIFY(!loader->imageFromMemoryCacheForKey(logo).isNull());
            auto *cell = static_cast<QMChannelPublicDetailTableViewCell *>(list->tableView()->cellForRowAtIndexPath(row));
            const QImage picture = loader->imageFromMemoryCacheForKey(logo).convertToFormat(QImage::Format_ARGB32);
            QTRY_COMPARE(cell->headerImageView()->pixmap().toImage().convertToFormat(QImage::Format_ARGB32), picture);
        }
    }

    // Order rows show the amount, game, channel, time and "赚: ¥ " with the brokerage; "筛选"
    // only says it is not there yet.
    void orderRowsAndFilter()
    {
        auto *list = open(new QMChannelOrderViewController(QMChannelOrderViewController::Order), "charge");
        QTRY_COMPARE(list->dataArray().size(), 10);
        list->tableView()->scrollToRowAtIndexPath(0);
        auto *cell = static_cast<QMChannelPublicDetailTableViewCell *>(list->tableView()->cellForRowAtIndexPath(0));
        QVERIFY(cell);
        const QMChannelPublicDetailModel &order = list->dataArray().first();
        QCOMPARE(order.brokerage, QString("1.50"));
        QCOMPARE(cell->incomeLabel()->text(), QString("赚: ¥ 1.50"));
        QCOMPARE(cell->moneyLabel()->text(), order.amount);
        QCOMPARE(cell->nameLabel()->text(), order.appName);
        QCOMPARE(cell->accountLabel()->text(), order.channelName);
        QCOMPARE(cell->timeLabel()->text(), order.dateline);
        QMToastRecorder toasts;
        const QList<QWidget *> items = list->rightBarItems();
        QCOMPARE(items.size(), 1);
        auto *filter = qobject_cast<QPushButton *>(items.first());
        QCOMPARE(filter->text(), QString("筛选"));
        (*server)->clearRequests();
        for (int i = 0; i < 2; ++i)
            qmTap(filter);
        QTRY_COMPARE(toasts.messages().count("还没写啦啦!!☆⌒(*＾-゜)v"), 2);
        QCOMPARE(list->dataArray().size(), 10);
        QVERIFY((*server)->requests().isEmpty());
    }
};

QM_TEST(ChannelListsTest)
#include "tst_channellists.moc"
