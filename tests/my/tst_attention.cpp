#include "QMScreenTestSupport.h"

#include "Class/Common/V/QMGameTableViewCell.h"
#include "Class/My/M/QMLoignModel.h"
#include "Class/My/C/Mine/QMMyAttentionViewController.h"
#include "Platform/QMRefreshFooter.h"
#include "Platform/QMRefreshHeader.h"
#include "Config/FoundationClass/Navigation/QMRootNavigationController.h"
#include "QMSampleCatalog.h"
#include "Platform/QMTableView.h"

#include <QLabel>
#include <QPushButton>

namespace {
QStringList appids(const QList<QMGameModel> &records)
{
    QStringList out;
    for (const auto &r : records)
        out << r.appid;
    return out;
}
} // namespace

// The followed games: paged rows whose button stops following the game.
class AttentionTest : public QMServerTest
{
    Q_OBJECT
    std::unique_ptr<QMScreenHost> host;
    QPointer<QMMyAttentionViewController> list;

    QList<QMRecordedRequest> asked() { return (*server)->requestsFor("myremind"); }
    QList<QMRecordedRequest> unfollows() { return (*server)->requestsFor("common", "delremind"); }
    QMSampleCatalog &catalog() { return QMSampleCatalog::of(**server); }
    QString uid() { return QMLoignModel::shareQMLogin()->uid(); }

    void open()
    {
        host = std::make_unique<QMScreenHost>();
        list = host->push(new QMMyAttentionViewController);
        QVERIFY(qmWaitUntil([this] { return asked().size() == 1; }));
        QTRY_VERIFY(!list->refreshHeader()->isRefreshing());
    }
    QMGameTableViewCell *rowCell(int row)
    {
        return static_cast<QMGameTableViewCell *>(list->tableView()->cellForRowAtIndexPath(row));
    }
    // Only the given games are followed, the first listed first.
    void follow(const QStringList &ids)
    {
        for (const QString &id : catalog().followedGames(uid()))
            catalog().setFollowing(uid(), id, false);
        for (auto it = ids.crbegin(); it != ids.crend(); ++it)
            catalog().setFollowing(uid(), *it, true);
    }

    void tearDownCase() override { host.reset(); }

private slots:
    // A followed game is a game row whose button stops following it (the paging to the end is
    // in the lists' table of paged screens).
    void followedGameRows()
    {
        QVERIFY(qmLogIn("13800138000", "654321"));
        QStringList ids;
        for (int i = 0; i < 23; ++i)
            ids << QString::number(101 + i);
        follow(ids);
        open();
        QCOMPARE(host->nav->navigationBar()->titleLabel()->text(), QString("我的关注"));
        QCOMPARE(list->dataArray().size(), 10);
        QCOMPARE(list->tableView()->rowHeight(), 80);
        QCOMPARE(rowCell(0)->downButton()->text(), QString("取消关注"));
        QCOMPARE(rowCell(0)->appNameLabel()->text(), list->dataArray().first().name);
        // The title shows whole inside the button's border, and the row's texts give way to it.
        for (int row : {0, 1}) {
            QMGameTableViewCell *cell = rowCell(row);
            QPushButton *button = cell->downButton();
            const int needed = button->fontMetrics().horizontalAdvance(button->text()) + 2 * 4;
            QVERIFY2(needed <= button->width(), qPrintable(QString("%1 > %2").arg(needed).arg(button->width())));
            QVERIFY(button->geometry().right() < cell->width());
            QVERIFY(cell->appNameLabel()->geometry().right() < button->x());
            QVERIFY(cell->downNumLabel()->geometry().right() < button->x());
        }
        QCOMPARE(appids(list->dataArray()), ids.mid(0, 10));
        qmSaveScreenshot(host->nav, "my-attention");
    }

    // The unfollow that answers after a pull-down reordered the rows removes the game it was
    // sent for, not whatever now stands in its row.
    void unfollowAfterReorder()
    {
        QVERIFY(qmLogIn());
        follow({"101", "102", "103"});
        open();
        QCOMPARE(appids(list->dataArray()), QStringList({"101", "102", "103"}));
        QMCannedAnswer slow = qmCanned(R"({"status":1,"msg":"取消关注成功"})");
        slow.held = true;
        (*server)->setCannedAnswer("common", "delremind", slow, 1);
        qmTap(rowCell(0)->downButton());
        QVERIFY(qmWaitUntil([this] { return unfollows().size() == 1; }));
        QCOMPARE(unfollows().first().value("appid"), QString("101"));
        // Meanwhile another game is followed elsewhere and the list is pulled down.
        catalog().setFollowing(uid(), "110", true);
        qmPullDown(list->tableView());
        QTRY_COMPARE(appids(list->dataArray()), QStringList({"110", "101", "102", "103"}));
        QVERIFY(qmReleaseHeld(**server));
        QTRY_COMPARE(appids(list->dataArray()), QStringList({"110", "102", "103"}));
        QVERIFY(!list->noContentView() || !list->noContentView()->isVisible());
    }

    // While one row's unfollow is on its way, taps on that row send nothing, and a tap on another
    // row unfollows that row's game.
    void anotherRowWhileOneIsOut()
    {
        QVERIFY(qmLogIn());
        follow({"101", "102", "103"});
        open();
        QMCannedAnswer slow = qmCanned(R"({"status":1,"msg":"取消关注成功"})");
        slow.held = true;
        (*server)->setCannedAnswer("common", "delremind", slow, 1);
        qmTap(rowCell(0)->downButton());
        QVERIFY(qmWaitUntil([this] { return unfollows().size() == 1; }));
        qmTap(rowCell(0)->downButton());
        qmTap(rowCell(2)->downButton());
        QTRY_COMPARE(appids(list->dataArray()), QStringList({"101", "102"}));
        QVERIFY(qmReleaseHeld(**server));
        QTRY_COMPARE(appids(list->dataArray()), QStringList({"102"}));
        QVERIFY(qmWaitUntilQuiet());
        QCOMPARE(unfollows().size(), 2);
        QCOMPARE(unfollows().last().value("appid"), QString("103"));
        QVERIFY(!catalog().isFollowing(uid(), "103"));
    }

    // A triple click on "取消关注" unfollows its game once: the further clicks, which come once the
    // row has gone, never reach the game that moved up into its place.
    void tripleClickUnfollowsOnce()
    {
        QVERIFY(qmLogIn());
        follow({"101", "102", "103"});
        open();
        QVERIFY(qmTripleTapAnswered(rowCell(0)->downButton(),
                                    [this] { return appids(list->dataArray()) == QStringList({"102", "103"}); }));
        QVERIFY(qmWaitUntilQuiet());
        QCOMPARE(unfollows().size(), 1);
        QCOMPARE(appids(list->dataArray()), QStringList({"102", "103"}));
        QVERIFY(catalog().isFollowing(uid(), "102"));
    }

    // Unfollowing the only game removes its row and shows the empty view; the server forgets it.
    void unfollowTheOnlyGame()
    {
        QVERIFY(qmLogIn());
        follow({"104"});
        open();
        QCOMPARE(list->dataArray().size(), 1);
        qmTap(rowCell(0)->downButton());
        QTRY_VERIFY(list->dataArray().isEmpty());
        QTRY_VERIFY(list->noContentView() && list->noContentView()->isVisible());
        QVERIFY(!catalog().isFollowing(uid(), "104"));
    }

    // A refused unfollow shows the server's word and keeps the row; a tap beside the button does
    // nothing at all.
    void refusedUnfollowAndTapsBeside()
    {
        QVERIFY(qmLogIn());
        follow({"105", "106"});
        open();
        QMToastRecorder toasts;
        qmCan(**server, "common", "delremind", R"({"status":0,"msg":"取消失败"})", 1);
        qmTap(rowCell(1)->downButton());
        QVERIFY(toasts.waitFor("取消失败"));
        QVERIFY(qmWaitUntilQuiet());
        QCOMPARE(appids(list->dataArray()), QStringList({"105", "106"}));

        (*server)->clearRequests();
        qmTap(rowCell(0)->appNameLabel());
        QVERIFY(qmWaitUntilQuiet());
        QVERIFY(unfollows().isEmpty());
        QCOMPARE(host->top(), static_cast<QMViewController *>(list.data()));
    }

    // No followed game: the empty view, and a pull-up says at once there is no more.
    void nothingFollowed()
    {
        QVERIFY(qmLogIn());
        follow({});
        open();
        QVERIFY(list->noContentView() && list->noContentView()->isVisible());
        qmPullUp(list->tableView());
        QCOMPARE(list->refreshFooter()->state(), QMRefreshComponent::State::NoMoreData);
        QVERIFY(qmWaitUntilQuiet());
        QCOMPARE(asked().size(), 1);
    }
};

QM_TEST(AttentionTest)
#include "tst_attention.moc"
