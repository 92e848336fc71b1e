/*
 * Drives the gift claim flow against the sample server. It checks each getcard request, the 礼包号
 * alert, the row's 领 取 or 查 看 title, the record's isget flag and the clipboard. open logs in a
 * fresh account when asked, shows QMGiftTableViewController(0) in a navigation stack, waits for
 * its first load and clears the recorded requests, so claims() counts only the case's own sends.
 * setUpCase puts "before" on the clipboard so a copy can be told from none. Slow or held canned
 * answers keep a claim out while a case scrolls, reloads, taps again or closes the list.
 */
#include "QMGiftsTestSupport.h"
#include "QMScreenTestSupport.h"

#include "Class/Gift/Support/QMGiftClaimFlow.h"
#include "Class/Gift/C/QMGiftTableViewController.h"
#include "Class/My/C/Account/QMLoginViewController.h"
#include "Platform/QMRefreshHeader.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>

namespace {

// A first page of packs whose rows all read "查 看" already.
QByteArray claimedPage()
{
    // Three packs with ids 201, 202 and 203, each with isget "1", which is what makes every row
    // start as claimed.
    QJsonArray list;
    for (int i = 0; i < 3; ++i)
        list.append(QJsonObject{{"packid", QString::number(201 + i)}, {"packname", "held"}, {"isget", "1"}, {"endtime", "1900000000"}});
    return QJsonDocument(QJsonObject{{"status", 1}, {"totalpage", 1}, {"list", list}}).toJson(QJsonDocument::Compact);
}

} // namespace

// The claim flow as every screen with gift rows runs it, driven on the newest packs' list.
class GiftClaimFlowTest : public QMServerTest
{
    Q_OBJECT
    QMRootNavigationController *nav = nullptr;
    // listClosedBeforeTheAnswer relies on this QPointer turning null once the popped list is
    // destroyed.
    QPointer<QMGiftTableViewController> list;

    QMTableView *table() { return list->tableView(); }
    // Every recorded getcard request, one per claim sent.
    QList<QMRecordedRequest> claims() { return (*server)->requestsFor("getcard"); }

    // Logged out, no account is made, so the tap must lead to the login screen.
    void open(bool logIn)
    {
        if (logIn)
            QVERIFY(qmLogInAsNewUser(**server));
        list = new QMGiftTableViewController(0);
        nav = qmShowInNavigation(list);
        // The first page must be in before rows are tapped; the request clear that follows leaves
        // only the case's own requests.
        QTRY_VERIFY(list->refreshHeader() && !list->refreshHeader()->isRefreshing());
        QVERIFY(!list->dataArray().isEmpty());
        (*server)->clearRequests();
    }

    // Runs before each case, so every clipboard check compares against "before".
    void setUpCase() override { QGuiApplication::clipboard()->setText(QStringLiteral("before")); }
    void tearDownCase() override
    {
        delete nav;
        nav = nullptr;
        QVERIFY(qmWaitUntilQuiet());
    }

private slots:
    void loggedOutPushesLoginAndSendsNothing_data()
    {
        QTest::addColumn<bool>("held");
        QTest::newRow("row reads 领 取") << false;
        QTest::newRow("row reads 查 看") << true;
    }
    // Logged out, a tap pushes the login screen whatever title the row shows; no claim and no
    // alert follow.
    void loggedOutPushesLoginAndSendsNothing()
    {
        QFETCH(bool, held);
        // With claimedPage canned for packlist, row 0 reads 查 看.
        if (held)
            qmCan(**server, "packlist", "", claimedPage());
        open(false);
        QCOMPARE(qmGiftButtonTitle(table(), 0), held ? QString("查 看") : QString("领 取"));
        QVERIFY(qmTapGiftButton(table(), 0));
        QTRY_VERIFY(qobject_cast<QMLoginViewController *>(nav->topViewController()));
        QCOMPARE(nav->viewControllers().size(), 2);
        QVERIFY(qmWaitUntilQuiet());
        QVERIFY(claims().isEmpty());
        QVERIFY(!qmShownAlert(nav));
    }

    void claimMarksRowAndShowsCode_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("复制") << "复制";
        QTest::newRow("取消") << "取消";
    }
    void claimMarksRowAndShowsCode()
    {
        QFETCH(QString, action);
        open(true);
        const int row = 1;
        const QString packid = list->dataArray().at(row).packid;
        QCOMPARE(qmGiftButtonTitle(table(), row), QString("领 取"));
        QVERIFY(qmTapGiftButton(table(), row));
        // The alert appears only after exactly one POST getcard carrying the tapped row's packid.
        QMAlertController *alert = qmWaitForAlert(nav);
        QVERIFY(alert);
        QCOMPARE(claims().size(), 1);
        QCOMPARE(claims().first().value("packid"), packid);
        QCOMPARE(claims().first().method, QString("POST"));
        // The code comes from the sample server's record for this uid, so the alert must show what
        // the server handed out.
        const QString code = qmServerCode(**server, packid, QMLoignModel::shareQMLogin()->uid());
        QVERIFY(!code.isEmpty());
        QCOMPARE(alert->title(), QString("礼包号"));
        QCOMPARE(alert->message(), code);
        QCOMPARE(alert->actionTitles(), QStringList({"取消", "复制"}));
        QCOMPARE(alert->titleLabel()->font().pixelSize(), 18);
        // The tapped row reads 查 看 at once, and its record's isget is "1".
        QCOMPARE(qmGiftButtonTitle(table(), row), QString("查 看"));
        QCOMPARE(list->dataArray().at(row).isget, QString("1"));
        // The other rows keep theirs.
        QCOMPARE(qmGiftButtonTitle(table(), 0), QString("领 取"));
        qmSaveScreenshot(nav, "claim-alert");

        // 复制 copies the code, while 取消 leaves "before"; neither sends another claim.
        qmTap(alert->actionButton(action));
        QTRY_VERIFY(!qmShownAlert(nav));
        QCOMPARE(QGuiApplication::clipboard()->text(), action == "复制" ? code : QString("before"));
        QCOMPARE(claims().size(), 1);
    }

    // The row's "查 看" is no reason not to claim: the server gives the same code again.
    void claimedRowClaimsAgain()
    {
        open(true);
        const QString packid = list->dataArray().at(0).packid;
        QVERIFY(qmTapGiftButton(table(), 0));
        QMAlertController *first = qmWaitForAlert(nav);
        QVERIFY(first);
        const QString code = first->message();
        qmTap(first->actionButton("取消"));
        QTRY_VERIFY(!qmShownAlert(nav));
        QVERIFY(qmTapGiftButton(table(), 0));
        QMAlertController *second = qmWaitForAlert(nav);
        QVERIFY(second);
        QCOMPARE(second->message(), code);
        // Two requests for the same pack, both answered with the one code.
        QCOMPARE(claims().size(), 2);
        QCOMPARE(claims().at(1).value("packid"), packid);
    }

    // With a 400 ms answer, a second tap lands while the first claim is out. It must send nothing
    // and add no second alert.
    void secondTapWhileClaimIsOutSendsNothing()
    {
        open(true);
        (*server)->setCannedAnswer("getcard", "", qmSlowClaim("SLOW-1", 400));
        QVERIFY(qmTapGiftButton(table(), 2));
        // Waiting until the claim is recorded puts the second tap inside those 400 ms.
        QVERIFY(qmWaitUntil([&] { return !claims().isEmpty(); }));
        QVERIFY(qmTapGiftButton(table(), 2));
        QMAlertController *alert = qmWaitForAlert(nav);
        QVERIFY(alert);
        QCOMPARE(alert->message(), QString("SLOW-1"));
        QVERIFY(qmWaitUntilQuiet());
        QCOMPARE(claims().size(), 1);
        QCOMPARE(QMAlertController::visibleAlerts(nav).size(), 1);
    }

    // Only status 0 toasts, its msg given as sent, markup included. Status 2, an HTTP 500 and a
    // dropped connection toast nothing.
    void refusedClaimChangesNothing_data()
    {
        QTest::addColumn<QByteArray>("body");   // empty: the real server
        QTest::addColumn<QStringList>("toasts");
        QTest::newRow("expired") << QByteArray(R"({"status":0,"msg":"礼包已过期"})") << QStringList{"礼包已过期"};
        QTest::newRow("markup in msg") << QByteArray(R"({"status":0,"msg":"<b>没有了</b>"})") << QStringList{"<b>没有了</b>"};
        QTest::newRow("status 2") << QByteArray(R"({"status":2,"content":{"card":"X"}})") << QStringList();
        QTest::newRow("http 500") << QByteArray("http 500") << QStringList();
        // Qt itself sends a request again once when the connection closes before any answer.
        QTest::newRow("dropped") << QByteArray("drop") << QStringList();
    }
    void refusedClaimChangesNothing()
    {
        QFETCH(QByteArray, body);
        QFETCH(QStringList, toasts);
        open(true);
        qmCan(**server, "getcard", "", body);
        QMToastRecorder recorder;
        const QList<QMGameModel> before = list->dataArray();
        QVERIFY(qmTapGiftButton(table(), 0));
        QVERIFY(qmWaitUntil([&] { return !claims().isEmpty(); }));
        // The spinner must be gone, so the checks see the claim's end rather than its start.
        QVERIFY(qmWaitUntil([] { return !QMProgressHUD::isSpinnerVisible(); }));
        QVERIFY(qmWaitUntilQuiet());
        QCOMPARE(recorder.messages(), toasts);
        // A dropped request is sent twice, so its claim count is left unchecked.
        if (body != "drop")
            QCOMPARE(claims().size(), 1);
        QVERIFY(!qmShownAlert(nav));
        // The row title, its isget, the clipboard and the stack are all as before the tap.
        QCOMPARE(qmGiftButtonTitle(table(), 0), QString("领 取"));
        QCOMPARE(list->dataArray().at(0).isget, before.at(0).isget);
        QCOMPARE(QGuiApplication::clipboard()->text(), QString("before"));
        QCOMPARE(nav->viewControllers().size(), 1);
    }

    // The stored flag of the last run without a session (the start-up login still waiting) is no
    // login: the claim opens the login screen and sends nothing; it once sent a claim without uid.
    void storedFlagAloneIsNoLogin()
    {
        qmStoreCredentials("player1", "123456");
        open(false);
        QVERIFY(qmTapGiftButton(table(), 0));
        QTRY_VERIFY(qobject_cast<QMLoginViewController *>(nav->topViewController()));
        QVERIFY(qmWaitUntilQuiet());
        // No claim leaves, so no request without a uid reaches the server.
        QVERIFY(claims().isEmpty());
    }

    // The row scrolls away while the claim is out: its record still reads "查 看" when it is back.
    void rowOutOfSightIsStillMarked()
    {
        // 300 ms keeps the claim out while row 0 scrolls away; the null-cell check confirms it has
        // no cell when the answer comes.
        open(true);
        (*server)->setCannedAnswer("getcard", "", qmSlowClaim("AWAY-1", 300));
        QVERIFY(qmTapGiftButton(table(), 0));
        QVERIFY(qmWaitUntil([&] { return !claims().isEmpty(); }));
        table()->verticalScrollBar()->setValue(table()->verticalScrollBar()->maximum());
        QVERIFY(!table()->cellForRowAtIndexPath(0));
        QMAlertController *alert = qmWaitForAlert(nav);
        QVERIFY(alert);
        QCOMPARE(alert->message(), QString("AWAY-1"));
        // The mark lands on the record itself, so the cell made on scrolling back reads 查 看.
        QCOMPARE(list->dataArray().at(0).isget, QString("1"));
        table()->verticalScrollBar()->setValue(0);
        QCOMPARE(qmGiftButtonTitle(table(), 0), QString("查 看"));
    }

    // Cells are reused as the list scrolls: the button's row, not the cell's first row, decides.
    void reusedRowClaimsItsOwnPack()
    {
        open(true);
        table()->verticalScrollBar()->setValue(table()->verticalScrollBar()->maximum());
        const int last = int(list->dataArray().size()) - 1;
        QVERIFY(table()->cellForRowAtIndexPath(last));
        QVERIFY(qmTapGiftButton(table(), last));
        QVERIFY(qmWaitForAlert(nav));
        QCOMPARE(claims().size(), 1);
        QCOMPARE(claims().first().value("packid"), list->dataArray().at(last).packid);
        QCOMPARE(qmGiftButtonTitle(table(), last), QString("查 看"));
        // Row 0's record stays unclaimed, so the claimed pack came from the tapped last row and
        // not from the cell's earlier row.
        QCOMPARE(list->dataArray().at(0).isget, QString("0"));
    }

    // The list is reloaded while the claim is out: the pack's record is marked where it is now.
    // The claim's answer is held until the reloaded list has come.
    void listReloadedMeanwhileMarksThePack()
    {
        open(true);
        QMCannedAnswer claim = qmSlowClaim("MOVED-1", 0);
        claim.held = true;
        (*server)->setCannedAnswer("getcard", "", claim);
        const QString packid = list->dataArray().at(0).packid;
        QVERIFY(qmTapGiftButton(table(), 0));
        QVERIFY(qmWaitUntil([&] { return !claims().isEmpty(); }));
        // The reloaded page puts a new pack, "other", first and moves the claimed pack from row 0
        // to row 1.
        QJsonArray rows{QJsonObject{{"packid", "other"}, {"packname", "other"}, {"isget", "0"}},
                        QJsonObject{{"packid", packid}, {"packname", "moved"}, {"isget", "0"}}};
        QMCannedAnswer page;
        page.body = QJsonDocument(QJsonObject{{"status", 1}, {"totalpage", 1}, {"list", rows}}).toJson(QJsonDocument::Compact);
        (*server)->setCannedAnswer("packlist", "", page);
        // beginRefreshing starts the reload directly while the held claim is still out.
        list->refreshHeader()->beginRefreshing();
        QTRY_COMPARE(list->dataArray().size(), 2);
        // Not yet marked, since the claim's answer is still held.
        QCOMPARE(list->dataArray().at(1).isget, QString("0"));
        (*server)->releaseHeldAnswers();
        QVERIFY(qmWaitForAlert(nav));
        // The mark follows the packid to row 1; row 0, now "other", stays 领 取.
        QCOMPARE(list->dataArray().at(0).isget, QString("0"));
        QCOMPARE(list->dataArray().at(1).isget, QString("1"));
        QCOMPARE(qmGiftButtonTitle(table(), 0), QString("领 取"));
        QCOMPARE(qmGiftButtonTitle(table(), 1), QString("查 看"));
    }

    void noRowUnderTheTouchDoesNothing()
    {
        open(true);
        // A press below the last row, then the button's own signal, as a stray activation would.
        const QRect last = table()->rectForRowAtIndexPath(int(list->dataArray().size()) - 1);
        table()->verticalScrollBar()->setValue(table()->verticalScrollBar()->maximum());
        QWidget *content = table()->contentView();
        qmTap(content, QPoint(10, last.bottom() + 30));
        // The slot is called directly with no row under the last press; it must send no claim and
        // push nothing.
        list->getGiftBtnClick();
        QVERIFY(qmWaitUntilQuiet());
        QVERIFY(claims().isEmpty());
        QCOMPARE(nav->viewControllers().size(), 1);
    }

    // The list closes while its claim is out: the server has handed the code out, so the alert
    // still shows over the window and "复制" copies the code; the gone list is not touched.
    void listClosedBeforeTheAnswer()
    {
        QVERIFY(qmLogInAsNewUser(**server));
        // The host keeps its own stack, apart from nav, so popping it can destroy the list while
        // the claim is out.
        QMScreenHost host;
        list = host.push(new QMGiftTableViewController(0));
        QTRY_VERIFY(list->refreshHeader() && !list->refreshHeader()->isRefreshing());
        QVERIFY(!list->dataArray().isEmpty());
        (*server)->setCannedAnswer("getcard", "", qmSlowClaim("GONE-1", 300));
        QVERIFY(qmTapGiftButton(table(), 0));
        QVERIFY(qmWaitUntil([&] { return !claims().isEmpty(); }));
        host.nav->popViewControllerAnimated(false);
        // The QPointer going null shows the list really was destroyed before the answer.
        QTRY_VERIFY(!list);
        QMAlertController *alert = qmWaitForAlert(host.nav);
        QVERIFY(alert);
        QCOMPARE(alert->title(), QString("礼包号"));
        QCOMPARE(alert->message(), QString("GONE-1"));
        // A depth of 1 means the alert pushed no screen.
        QCOMPARE(host.depth(), 1);
        qmTap(alert->actionButton("复制"));
        QTRY_VERIFY(!qmShownAlert(host.nav));
        QCOMPARE(QGuiApplication::clipboard()->text(), QString("GONE-1"));
        QCOMPARE(claims().size(), 1);
    }
};
QM_TEST(GiftClaimFlowTest)
#include "tst_claimflow.moc"
