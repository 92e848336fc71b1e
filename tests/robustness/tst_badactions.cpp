/*
 * Drives the user's state-changing actions through every bad server answer in a Qt data-driven
 * test. Each row carries the index of one bad answer. arm() gives that answer to the shared test
 * server for one action (ac, with an optional op) and starts a finished spy. answered() then
 * checks the server handled that request, and checkNothingStray() checks what the screen is left
 * with. After qmDisarmBadAnswers, each case repeats the action to prove it recovers. The server is
 * built once per class, while the screen host is rebuilt for every case.
 */
#include "QMBadAnswers.h"
#include "QMScreenTestSupport.h"

#include "Platform/QMAlertController.h"
#include "Class/Game/C/QMGameCommentSubmitsViewController.h"
#include "Class/Game/C/QMGameDetailInfoViewController.h"
#include "Class/Game/C/QMGameDetailViewController.h"
#include "Class/Gift/C/QMGiftDetailViewController.h"
#include "Class/Common/V/QMGiftTableViewCell.h"
#include "Class/Gift/C/QMGiftTableViewController.h"
#include "Class/My/C/Account/QMLoginViewController.h"
#include "Class/My/M/QMLoignModel.h"
#include "Config/FoundationClass/ProgressHUD/QMProgressHUD.h"
#include "Config/FoundationClass/Navigation/QMRootNavigationController.h"
#include "QMSampleCatalog.h"
#include "Platform/QMTableView.h"
#include "Expand/Tool/ZPPlaceholderTextView.h"

#include <QLineEdit>
#include <QPushButton>

namespace {

// Adds one row per bad answer, named after it and holding only its index, so every *_data using
// this runs its test once per bad answer; arm() looks the answer up again by that index.
void addAnswerRows()
{
    QTest::addColumn<int>("answer");
    const auto answers = badAnswers();
    for (int a = 0; a < answers.size(); ++a)
        QTest::addRow("%s", answers.at(a).name) << a;
}

// Takes the newest visible alert, or nullptr when none shows; claim() treats nullptr as "no code
// was shown".
QMAlertController *shownAlert(QWidget *window)
{
    const auto alerts = QMAlertController::visibleAlerts(window);
    return alerts.isEmpty() ? nullptr : alerts.last();
}

} // namespace

// The user's actions whose answer changes what the client holds (logging in, claiming a code,
// sending a comment, following a game), each given every bad answer: no crash, no spinner left,
// no stray text, nothing marked done that was not done, and the same action works once the
// server answers well.
class BadActionsTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<QMTestServer> server;
    std::unique_ptr<QMScreenHost> host;
    // Copy of the current row's bad answer, kept so a test can branch on transportFailure after
    // the tap.
    BadAnswer bad;
    std::unique_ptr<QSignalSpy> finished;

    // Must run inside a data-driven test, since QFETCH reads the "answer" column; the spy is made
    // after arming and before the tap, so it belongs to this action.
    void arm(const QString &ac, const QString &op = QString())
    {
        QFETCH(int, answer);
        bad = badAnswers().at(answer);
        qmArmBadAnswer(**server, ac, op, bad);
        finished = qmFinishedSpy();
    }
    // Needs a prior arm(): it reads the spy that arm() set up.
    bool answered(const QString &ac, const QString &op = QString())
    {
        return qmBadAnswerHandled(**server, ac, op, *finished);
    }
    void checkNothingStray()
    {
        QVERIFY2(!QMProgressHUD::isSpinnerVisible(), "spinner left up");
        const QStringList stray = qmStrayTexts(host->nav);
        QVERIFY2(stray.isEmpty(), qPrintable(stray.join(" | ")));
    }
    // A new account, so that no earlier case's claims or follows show.
    void logInAsNewUser()
    {
        // The counter lives for the whole run, giving robust1, robust2 and so on, so no two cases
        // share an account.
        static int next = 0;
        const QString name = QStringLiteral("robust%1").arg(++next);
        (*server)->addAccount(name, QStringLiteral("123456"));
        QVERIFY(qmLogIn(name, QStringLiteral("123456")));
    }

private slots:
    void initTestCase() { server = std::make_unique<QMTestServer>(); }
    // Client state is reset and bad answers are disarmed before each case as well as after, so a
    // case that failed midway leaves nothing armed for the next one.
    void init()
    {
        qmResetClientState();
        qmDisarmBadAnswers(**server);
        host = std::make_unique<QMScreenHost>();
    }
    void cleanup()
    {
        host.reset();
        qmDisarmBadAnswers(**server);
    }

    void login_data() { addAnswerRows(); }
    void login()
    {
        auto *screen = host->push(new QMLoginViewController);
        screen->nameTextField()->setText("player1");
        screen->pswTextField()->setText("123456");
        arm("login");
        qmTap(screen->loginButton());
        QVERIFY(answered("login"));
        checkNothingStray();
        // A failed login must not leave the screen, log the user in or clear the typed password.
        QCOMPARE(host->top(), screen);
        QVERIFY(!QMLoignModel::shareQMLogin()->isLogin());
        QCOMPARE(screen->pswTextField()->text(), QString("123456"));

        qmDisarmBadAnswers(**server);
        qmTap(screen->loginButton());
        QTRY_VERIFY(QMLoignModel::shareQMLogin()->isLogin());
        // The cast is needed because QCOMPARE wants both sides to have one type.
        QTRY_COMPARE(host->top(), static_cast<QMViewController *>(host->root));
    }

    void claim_data()
    {
        // Two columns give 2 × answers rows; with 5 bad answers there are 10 rows, such as "gift
        // list / <name>" and "pack page / <name>".
        QTest::addColumn<bool>("onDetail");
        QTest::addColumn<int>("answer");
        const auto answers = badAnswers();
        for (bool onDetail : {false, true})
            for (int a = 0; a < answers.size(); ++a)
                QTest::addRow("%s / %s", onDetail ? "pack page" : "gift list", answers.at(a).name) << onDetail << a;
    }
    void claim()
    {
        QFETCH(bool, onDetail);
        logInAsNewUser();
        QPushButton *button = nullptr;
        QString packid;
        // The pack page uses pack 205, while the list case uses whatever pack sits in the first
        // row of list 0 and reads its packid from the data.
        if (onDetail) {
            packid = "205";
            auto *page = host->push(new QMGiftDetailViewController(packid));
            QTRY_VERIFY(page->getGiftBtn() && page->giftHeaderView());
            button = page->getGiftBtn();
        } else {
            auto *list = host->push(new QMGiftTableViewController(0));
            QTRY_VERIFY(list->dataArray().size() > 0 && list->tableView()->cellForRowAtIndexPath(0));
            packid = list->dataArray().at(0).packid;
            button = qobject_cast<QMGiftTableViewCell *>(list->tableView()->cellForRowAtIndexPath(0))->giftButton();
        }
        // Saved so the test can show that the button's text did not change to a claimed state.
        const QString title = button->text();
        arm("getcard");
        qmTap(button);
        QVERIFY(answered("getcard"));
        checkNothingStray();
        // No code came, so nothing shows a code or reads as claimed.
        QVERIFY(!shownAlert(host->nav));
        QCOMPARE(button->text(), title);

        qmDisarmBadAnswers(**server);
        qmTap(button);
        QTRY_VERIFY(shownAlert(host->nav));
        // The server's catalog records each claimed code per uid, and the alert must show exactly
        // that code.
        const QString code = QMSampleCatalog::of(**server).pack(packid)->claimed.value(QMLoignModel::shareQMLogin()->uid());
        QVERIFY(!code.isEmpty());
        QCOMPARE(shownAlert(host->nav)->message(), code);
    }

    void comment_data() { addAnswerRows(); }
    void comment()
    {
        QVERIFY(qmLogIn());
        auto *form = host->push(new QMGameCommentSubmitsViewController("102"));
        form->textView()->setPlainText("这游戏真不错啊");
        QMToastRecorder toasts;
        arm("appdetail");
        qmTap(form->sendButton());
        QVERIFY(answered("appdetail"));
        checkNothingStray();
        // The form stays with its text unless the server took the comment.
        if (toasts.messages().contains("评论成功,已提交后台审核!")) {
            QVERIFY(!bad.transportFailure);
            QTRY_COMPARE(host->top(), static_cast<QMViewController *>(host->root));
            return;
        }
        QCOMPARE(host->top(), form);
        QCOMPARE(form->textView()->toPlainText(), QString("这游戏真不错啊"));

        qmDisarmBadAnswers(**server);
        qmTap(form->sendButton());
        QVERIFY(toasts.waitFor("评论成功,已提交后台审核!"));
        QTRY_COMPARE(host->top(), static_cast<QMViewController *>(host->root));
    }

    // The followed state the game page asks for when it opens: a bad answer never shows a game
    // as followed that the page does not hold as followed.
    void followedState_data() { addAnswerRows(); }
    // Here the bad answer is armed before the page is pushed, because the page sends chkremind as
    // it opens.
    void followedState()
    {
        logInAsNewUser();
        arm("common", "chkremind");
        auto *page = host->push(new QMGameDetailViewController("104"));
        QTRY_VERIFY(page->infoViewController() && page->infoViewController()->collectBtn());
        QVERIFY(answered("common", "chkremind"));
        checkNothingStray();
        QMGameDetailInfoViewController *info = page->infoViewController();
        QCOMPARE(info->isCollectButtonSelected(), info->isCollect());
        // When nothing came back, the game must read as not followed.
        if (bad.transportFailure)
            QVERIFY(!info->isCollect());
    }

    void follow_data() { addAnswerRows(); }
    void follow()
    {
        logInAsNewUser();
        auto *page = host->push(new QMGameDetailViewController("104"));
        QTRY_VERIFY(page->infoViewController() && page->infoViewController()->collectBtn());
        QMGameDetailInfoViewController *info = page->infoViewController();
        // Waits until the page's own open-time chkremind has been made and has settled, so the
        // answer armed next for remind meets only the tap.
        QVERIFY(qmWaitUntil([&] { return !(*server)->requestsFor("common", "chkremind").isEmpty(); }));
        QVERIFY(qmWaitUntilQuiet());
        QVERIFY(!info->isCollect());
        QMToastRecorder toasts;
        arm("common", "remind");
        qmTap(info->collectBtn());
        QVERIFY(answered("common", "remind"));
        checkNothingStray();
        // What the page holds and what its button shows never part.
        QCOMPARE(info->isCollectButtonSelected(), info->isCollect());
        if (bad.transportFailure) {
            QVERIFY(!info->isCollect());
            QVERIFY(toasts.messages().contains("网络连接失败,请检查网络"));
        }

        qmDisarmBadAnswers(**server);
        // The retry toggles from whatever state the bad answer left behind: if the game reads as
        // followed, the retry sends delremind, otherwise remind, and exactly one such request is
        // expected.
        const bool was = info->isCollect();
        qmTap(info->collectBtn());
        QTRY_COMPARE(info->isCollect(), !was);
        QCOMPARE(info->isCollectButtonSelected(), !was);
        QCOMPARE((*server)->requestsFor("common", was ? "delremind" : "remind").size(), 1);
    }
};

// BadActionsTest is declared with Q_OBJECT inside this .cpp, so its moc output is included at the
// end.
QM_TEST(BadActionsTest)
#include "tst_badactions.moc"
