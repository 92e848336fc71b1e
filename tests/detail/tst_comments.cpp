/*
 * Screen tests for a game's comments, run against the sample server through QMServerTest.
 * CommentListTest drives the comment list on the detail page's second tab, and CommentFormTest
 * drives the form that posts a comment. Each case uses the QMDetailHost built in setUpCase, opens
 * the detail page or pushes the form onto the host's navigation stack, taps buttons, and then
 * waits with qmWaitUntil, QTRY_* or a toast recorder before it reads widgets. Canned answers
 * replace the server's reply for a call, and requestsFor returns what the client actually sent,
 * which is how page numbers and submissions are checked.
 */
#include "QMDetailTestSupport.h"
#include "QMScreenTestSupport.h"

#include "Class/Game/C/QMGameCommentSubmitsViewController.h"
#include "Class/Game/V/QMGameCommentTableViewCell.h"
#include "Class/My/C/Account/QMLoginViewController.h"
#include "Platform/QMNotificationCenter.h"
#include "Platform/QMPhotoBrowser.h"
#include "Platform/QMRefreshFooter.h"
#include "Platform/QMRefreshHeader.h"
#include "Expand/Category/QMStringExtension.h"
#include "Platform/QMTableView.h"
#include "Platform/QMUserDefaults.h"
#include "Expand/Tool/ZPPlaceholderTextView.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMimeData>
#include <QScrollBar>

// The comment list on the detail page's second tab.
class CommentListTest : public QMServerTest
{
    Q_OBJECT
    std::unique_ptr<QMDetailHost> host;

    // Gives the page numbers the list asked for, one for each recorded comment request; a
    // first-page request shows as "-".
    QStringList pagesAsked() { return qmPagesAsked((*server)->requestsFor("comment")); }

    // Opens the detail page, switches to the second tab and waits in order: first for the list's
    // view and its first comment request, then for the pull-down refresh to end, then for the
    // event loop to settle. The rows are therefore in place when the list is returned.
    QMGameCommentViewController *openComments(const QString &appID)
    {
        QMGameDetailViewController *page = host->openGame(**server, appID);
        qmTap(page->segment()->segmentButton(1));
        QMGameCommentViewController *list = page->commentViewController();
        qmWaitUntil([&] { return list->isViewLoaded() && !(*server)->requestsFor("comment").isEmpty(); });
        qmWaitUntil([&] { return !list->refreshHeader()->isRefreshing(); });
        qmWaitUntilQuiet();
        return list;
    }

    // setUpCase builds the host and tearDownCase destroys it, so every slot in between shares one
    // navigation stack.
    void setUpCase() override { host = std::make_unique<QMDetailHost>(); }
    void tearDownCase() override { host.reset(); }

private slots:
    void rowsShowTheComments()
    {
        // Game 101 has 25 comments on the server, but the first page holds 10.
        QMGameCommentViewController *list = openComments("101"); // 25 comments
        QCOMPARE(list->dataArray().size(), 10);
        auto *cell = static_cast<QMGameCommentTableViewCell *>(list->tableView()->cellForRowAtIndexPath(0));
        QVERIFY(cell);
        const QMGameCommentModel first = list->dataArray().first();
        QCOMPARE(cell->nameLab()->text(), QMGameCommentTableViewCell::displayName(first.username));
        // The time label uses timestampChangeTimeType with type 2, the full date and time.
        QCOMPARE(cell->timeLab()->text(), timestampChangeTimeType(first.dateline, 2));
        QCOMPARE(cell->contentLab()->text(), first.message);
        // PlainText keeps any markup in a comment from being rendered.
        QCOMPARE(cell->contentLab()->textFormat(), Qt::PlainText);
        // "星空下的猫咪" is shortened, "abcde" is not.
        QStringList names;
        // Only the first six rows are looked at; a row that has no cell gives null and is skipped.
        for (int row = 0; row < 6; ++row) {
            if (auto *c = static_cast<QMGameCommentTableViewCell *>(list->tableView()->cellForRowAtIndexPath(row)))
                names << c->nameLab()->text();
        }
        // A name longer than five characters keeps five and gains "***"; a name of exactly five is
        // shown whole.
        QVERIFY(names.contains("星空下的猫***"));
        QVERIFY(names.contains("abcde"));
        // The button under the list, the list above it.
        QCOMPARE(list->commentBtn()->text(), QString("评论"));
        // The button is 40 high, sits 10 from the left edge and ends 10 above the bottom (its top
        // is height minus 50). The table ends 60 above the bottom, which leaves a gap of 10
        // between the table and the button.
        QCOMPARE(list->commentBtn()->geometry().height(), 40);
        QCOMPARE(list->tableView()->geometry().bottom() + 1, list->height() - 60);
        QCOMPARE(list->commentBtn()->mapTo(list, QPoint(0, 0)), QPoint(10, list->height() - 50));
        qmSaveScreenshot(host->nav, "detail-comment-list");
    }

    // Rows are as high as their text: 5 + 16 + 10 + text + 5.
    void rowsGrowWithTheirText()
    {
        // Twelve copies of one sentence make a text that wraps over many lines, so row 1 must be
        // more than three times as high as a one-word row.
        QString longText;
        for (int i = 0; i < 12; ++i)
            longText += "这是一条很长的评论,用来检查行高。";
        const QJsonArray list{QJsonObject{{"username", "a"}, {"message", "短"}, {"dateline", "1735689600"}},
                              QJsonObject{{"username", "b"}, {"message", longText}, {"dateline", "1735689600"}},
                              QJsonObject{{"username", "c"}, {"message", "短"}, {"dateline", "1735689600"}}};
        // totalpage 1 keeps the list to this single page of three rows.
        qmDetailCanned(**server, "comment", "", QJsonObject{{"status", 1}, {"totalpage", 1}, {"list", list}});
        QMGameCommentViewController *comments = openComments("101");
        QMTableView *table = comments->tableView();
        const QRect r0 = table->rectForRowAtIndexPath(0);
        const QRect r1 = table->rectForRowAtIndexPath(1);
        const QRect r2 = table->rectForRowAtIndexPath(2);
        QVERIFY(r1.height() > 3 * r0.height());
        // Rows follow each other with no gap: each top is the previous row's bottom plus one.
        QCOMPARE(r1.top(), r0.bottom() + 1);
        QCOMPARE(r2.top(), r1.bottom() + 1);
        // The table's row height equals the cell's own heightForModel at the viewport width.
        QCOMPARE(r0.height(), QMGameCommentTableViewCell::heightForModel(comments->dataArray().at(0), table->viewport()->width()));
        auto *cell = static_cast<QMGameCommentTableViewCell *>(table->cellForRowAtIndexPath(1));
        // 31 = 5 + 16 + 10, which is the top margin, the name line and the gap above the text; the
        // text then ends 5 above the row's bottom.
        QCOMPARE(cell->contentLab()->geometry().top(), 31);
        QCOMPARE(cell->contentLab()->geometry().bottom() + 1 + 5, r1.height());
        // A tap at a point finds the row that spans it.
        QCOMPARE(table->indexPathForRowAtPoint(QPoint(10, r1.top() + r1.height() / 2)), 1);
        QCOMPARE(table->indexPathForRowAtPoint(QPoint(10, r2.top() + 2)), 2);
        QCOMPARE(table->indexPathForRowAtPoint(QPoint(10, r2.bottom() + 5)), -1);
    }

    void displayName_data()
    {
        // The expected values fit a cut at five UTF-16 units that never splits a character. A
        // surrogate pair or an accent that would cross the fifth unit is dropped whole: "abc😀def"
        // keeps its emoji, which ends at unit 5, and "abcd😀ef" does not. A first character longer
        // than five units is still kept.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");
        QTest::newRow("four") << "小明同学" << "小明同学";
        QTest::newRow("exactly five") << "abcde" << "abcde";
        QTest::newRow("six") << "玩家9527" << "玩家952***";
        QTest::newRow("emoji across the cut") << "abcd😀ef" << "abcd***";
        QTest::newRow("emoji before the cut") << "abc😀def" << "abc😀***";
        QTest::newRow("only emoji") << "😀😀😀" << "😀😀***";
        QTest::newRow("one long character") << QString("👨‍👩‍👧‍👦x") << QString("👨‍👩‍👧‍👦***");
        QTest::newRow("accent across the cut") << QString("abcde\u0301f") << QString("abcd***");
        // An empty name stays empty, with no "***" added.
        QTest::newRow("empty") << "" << "";
    }
    void displayName()
    {
        QFETCH(QString, name);
        QFETCH(QString, shown);
        QCOMPARE(QMGameCommentTableViewCell::displayName(name), shown);
    }

    void emptyListShowsItsOwnText()
    {
        QMGameCommentViewController *list = openComments("103"); // no comments
        // Game 103 has no comments, so the empty view shows and fills the table's viewport
        // exactly.
        QVERIFY(list->noContentView() && list->noContentView()->isVisible());
        QCOMPARE(list->warmLab()->text(), QString("暂无评论,快快抢下沙发!"));
        QCOMPARE(list->noContentView()->geometry(), QRect(QPoint(0, 0), list->tableView()->viewport()->size()));
        qmSaveScreenshot(host->nav, "detail-comments-empty");
    }

    void failedFirstPageOffersARetry_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("toast");
        // A "drop" body cuts the connection. The refused row instead answers with status 0, and
        // its msg becomes the toast.
        QTest::newRow("network down") << QByteArray("drop") << QString();
        QTest::newRow("refused") << QByteArray(R"({"status":0,"msg":"评论关闭"})") << QString("评论关闭");
    }
    void failedFirstPageOffersARetry()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, toast);
        // A GET over a dropped connection is tried again once, so every try drops.
        qmCan(**server, "comment", "", body);
        QMToastRecorder toasts;
        QMGameCommentViewController *list = openComments("102");
        QTRY_VERIFY(list->againBtn() && list->againBtn()->isVisible());
        // Only the refused case shows a toast; a dropped connection shows none.
        if (!toast.isEmpty())
            QVERIFY(toasts.messages().contains(toast));
        (*server)->clearCannedAnswers();
        (*server)->clearRequests();
        // With the canned answer and the old requests cleared, the retry reaches the normal server
        // and gets game 102's three comments in a single first-page request, which also removes
        // the empty view.
        qmTap(list->againBtn());
        QTRY_COMPARE(list->dataArray().size(), 3);
        QVERIFY(!list->noContentView());
        QCOMPARE(pagesAsked(), QStringList({"-"}));
    }

    void loggedOutCommentButtonPushesTheLogin()
    {
        QMGameCommentViewController *list = openComments("102");
        // When logged out, the comment button pushes the login screen on top of the detail page,
        // which makes three controllers on the stack.
        qmTap(list->commentBtn());
        QTRY_COMPARE(host->nav->viewControllers().size(), 3);
        QVERIFY(qobject_cast<QMLoginViewController *>(host->top()));
    }

    // A comment accepted elsewhere reloads the first page and takes away an empty view.
    void notificationReloadsTheFirstPage()
    {
        // Game 103 starts empty; the canned one-comment answer is what the reload after the
        // notification receives.
        QMGameCommentViewController *list = openComments("103");
        QVERIFY(list->noContentView());
        const QJsonArray one{QJsonObject{{"username", "me"}, {"message", "第一条评论"}, {"dateline", "1735689600"}}};
        qmDetailCanned(**server, "comment", "", QJsonObject{{"status", 1}, {"totalpage", 1}, {"list", one}});
        // Posting kNotificationGameCommentSuccess is enough on its own; no form is involved.
        QMNotificationCenter::defaultCenter()->post(kNotificationGameCommentSuccess);
        QTRY_COMPARE(list->dataArray().size(), 1);
        QVERIFY(!list->noContentView());
        // Two first-page requests are expected: the opening load and the reload.
        QCOMPARE(pagesAsked(), QStringList({"-", "-"}));
    }
};

// The comment form.
class CommentFormTest : public QMServerTest
{
    Q_OBJECT
    std::unique_ptr<QMDetailHost> host;

    // Comment posts go to the appdetail call, which the detail page also uses to load the game, so
    // only requests that carry a message field are counted.
    QList<QMRecordedRequest> submissions()
    {
        QList<QMRecordedRequest> out;
        for (const auto &r : (*server)->requestsFor("appdetail")) {
            if (r.has("message"))
                out << r;
        }
        return out;
    }

    QMGameCommentSubmitsViewController *openForm(const QString &appID)
    {
        // Pushes the form straight onto the host's stack, without animation and without going
        // through the detail page's button.
        auto *form = new QMGameCommentSubmitsViewController(appID);
        host->nav->pushViewController(form, false);
        qmWaitUntilQuiet();
        return form;
    }

    // Typing as an input method does: the text arrives at the cursor.
    void type(QMGameCommentSubmitsViewController *form, const QString &text)
    {
        // insertPlainText goes through the cursor the way typed text does; lengthRule uses
        // setPlainText instead to replace the whole text.
        form->textView()->setFocus();
        form->textView()->insertPlainText(text);
    }

    void setUpCase() override { host = std::make_unique<QMDetailHost>(); }
    void tearDownCase() override { host.reset(); }

private slots:
    void looks()
    {
        QMGameCommentSubmitsViewController *form = openForm("101");
        QCOMPARE(form->title(), QString("发表评论"));
        // The layout is fixed: margins of 10 on a column 355 wide, with the send button 20 below
        // the text view, which is 180 high.
        QCOMPARE(form->textView()->geometry(), QRect(10, 10, 355, 180));
        QCOMPARE(form->sendButton()->geometry(), QRect(10, 210, 355, 40));
        QCOMPARE(form->textView()->placeholder(), QString("说你想说的，做你想做的..."));
        QCOMPARE(form->sendButton()->text(), QString("评论"));
        // The placeholder label may appear only after the first layout, hence the wait.
        QTRY_VERIFY(form->textView()->placeHolderLabel() && form->textView()->placeHolderLabel()->isVisible());
        qmSaveScreenshot(host->nav, "detail-comment-form");
    }

    void lengthRule_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("sent");
        // The text needs at least six characters, counting an emoji as two and spaces as
        // characters. Shorter text gets a toast and no request, and the form stays on top.
        QTest::newRow("nothing") << "" << false;
        QTest::newRow("five") << "12345" << false;
        QTest::newRow("six") << "123456" << true;
        QTest::newRow("six spaces") << "      " << true;
        QTest::newRow("emoji counts two: five") << "abc😀" << false;
        QTest::newRow("emoji counts two: six") << "abcd😀" << true;
    }
    void lengthRule()
    {
        QFETCH(QString, text);
        QFETCH(bool, sent);
        // Logging in first makes the length check, not the login redirect, decide the outcome.
        QVERIFY(qmLogIn());
        QMGameCommentSubmitsViewController *form = openForm("102");
        form->textView()->setPlainText(text);
        QMToastRecorder toasts;
        qmTap(form->sendButton());
        if (!sent) {
            QVERIFY(toasts.waitFor(".>_<...请在费力写一点点哦!"));
            QVERIFY(qmWaitUntilQuiet());
            QVERIFY(submissions().isEmpty());
            QCOMPARE(host->top(), form);
            return;
        }
        QTRY_COMPARE(submissions().size(), 1);
        QCOMPARE(submissions().first().value("message"), text);
    }

    // The server keeps a comment of up to 500 characters; a longer one is refused with its message,
    // and the form keeps the text.
    void longestComment_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("toast");
        // 500 and 501 characters sit on either side of the server's limit. Both are posted, and
        // only the shorter one shows up in the list.
        QTest::newRow("500") << QString(500, QChar(u'好')) << "评论成功,已提交后台审核!";
        QTest::newRow("501") << QString(501, QChar(u'好')) << "评论内容不能超过500字";
    }
    void longestComment()
    {
        QFETCH(QString, text);
        QFETCH(QString, toast);
        QVERIFY(qmLogIn());
        QPointer<QMGameCommentSubmitsViewController> form = openForm("103");
        form->textView()->setPlainText(text);
        QMToastRecorder toasts;
        qmTap(form->sendButton());
        QVERIFY(toasts.waitFor(toast));
        QTRY_COMPARE(submissions().size(), 1);
        const bool kept = text.size() <= 500;
        QVariantMap listForm{{"ac", "comment"}, {"appid", "103"}};
        // The comment is looked up by reading the list straight from the server with qmSend, not
        // through the screen.
        const QJsonArray list = qmSend(QMHTTPMethod::GET, listForm).answer.toObject().value("list").toArray();
        const bool listed = std::any_of(list.begin(), list.end(), [&](const QJsonValue &c) {
            return c.toObject().value("message").toString() == text;
        });
        QCOMPARE(listed, kept);
        // A refused long comment leaves the form on top with all of its text.
        if (!kept) {
            QVERIFY(qmWaitUntilQuiet());
            QCOMPARE(host->top(), form.data());
            QCOMPARE(form->textView()->toPlainText().size(), text.size());
        }
    }

    void acceptedCommentPopsAndReloadsTheList()
    {
        QVERIFY(qmLogIn());
        // The uid is read after login so the expected form fields can include it.
        const QString uid = QMLoignModel::shareQMLogin()->uid();
        QMGameDetailViewController *page = host->openGame(**server, "108");
        qmTap(page->segment()->segmentButton(1));
        QMGameCommentViewController *list = page->commentViewController();
        QTRY_COMPARE((*server)->requestsFor("comment").size(), 1);
        QTRY_VERIFY(!list->dataArray().isEmpty());
        const qsizetype before = list->dataArray().size();
        // Here the detail page's own comment bar button opens the form, unlike openForm.
        qmTap(page->commentBarBtn());
        QTRY_COMPARE(host->nav->viewControllers().size(), 3);
        // Waits for the push to finish before typing.
        QTRY_VERIFY(!host->nav->isTransitioning());
        auto *form = qobject_cast<QMGameCommentSubmitsViewController *>(host->top());
        QVERIFY(form);
        // The QPointer becomes null once the form is deleted after an accepted post, which is how
        // the pop is seen.
        QPointer<QMGameCommentSubmitsViewController> guard(form);
        type(form, "画面精美,值得一玩!");
        QMToastRecorder toasts;
        (*server)->clearRequests();
        qmTap(form->sendButton());
        QVERIFY(toasts.waitFor("评论成功,已提交后台审核!"));
        QTRY_VERIFY(guard.isNull());
        QCOMPARE(host->top(), page);
        const auto sent = submissions();
        QCOMPARE(sent.size(), 1);
        // The sent form is compared field by field: ac appdetail, the game id, the message and the
        // logged-in uid.
        QCOMPARE(qmOwnForm(sent.first()),
                 QVariantMap({{"ac", "appdetail"}, {"appid", "108"}, {"message", "画面精美,值得一玩!"}, {"uid", uid}}));
        // The list asks its first page again; its author sees the comment under review on top.
        QTRY_COMPARE(list->dataArray().size(), before + 1);
        QCOMPARE(list->dataArray().first().message, QString("画面精美,值得一玩!"));
        const auto reload = (*server)->requestsFor("comment");
        QCOMPARE(reload.size(), 1);
        // The reload sends no page field, so it asks for the first page.
        QVERIFY(!reload.first().has("page"));
    }

    void doubleClickPostsOnce_data()
    {
        QTest::addColumn<bool>("answerBetween");
        QTest::newRow("both clicks before the answer") << false;
        QTest::newRow("answered between the clicks") << true;
    }
    // A double click on "评论" posts the comment once, whether its second click comes before the
    // answer or while the form slides away.
    void doubleClickPostsOnce()
    {
        QFETCH(bool, answerBetween);
        QVERIFY(qmLogIn());
        QMViewController *under = host->top();
        QPointer<QMGameCommentSubmitsViewController> form = openForm("103");
        type(form, "双击也只评论一次");
        QMToastRecorder toasts;
        // With answerBetween, the second click waits until the page under the form is back on top;
        // otherwise both clicks land before the answer.
        if (answerBetween)
            QVERIFY(qmDoubleTapAnswered(form->sendButton(), [&] { return host->top() == under; }));
        else
            qmDoubleTap(form->sendButton());
        QVERIFY(toasts.waitFor("评论成功,已提交后台审核!"));
        QTRY_VERIFY(form.isNull());
        QVERIFY(qmWaitUntilQuiet());
        // Whichever way the clicks fall, there is one request and one success toast.
        QCOMPARE(submissions().size(), 1);
        QCOMPARE(toasts.messages().count("评论成功,已提交后台审核!"), 1);
    }

    // A triple click on "评论" posts once; its last clicks, which come after the form has gone,
    // reach nothing on the detail page under it (its screenshots lie there).
    void tripleClickPostsOnce()
    {
        QVERIFY(qmLogIn());
        QPointer<QMGameDetailViewController> page = host->openGame(**server, "103");
        qmTap(page->commentBarBtn());
        QPointer<QMGameCommentSubmitsViewController> form = host->waitForTop<QMGameCommentSubmitsViewController>();
        QVERIFY(form);
        type(form, "三击也只评论一次");
        QMToastRecorder toasts;
        // The later clicks are made once the detail page is on top and no transition runs, so they
        // fall on that page's widgets.
        QVERIFY(qmTripleTapAnswered(form->sendButton(),
                                    [&] { return host->top() == page.data() && !host->nav->isTransitioning(); }));
        QVERIFY(toasts.waitFor("评论成功,已提交后台审核!"));
        QTRY_VERIFY(form.isNull());
        QVERIFY(qmWaitUntilQuiet());
        QCOMPARE(submissions().size(), 1);
        QCOMPARE(host->top(), static_cast<QMViewController *>(page.data()));
        // No photo browser opened, so the stray clicks did not open a screenshot on the detail
        // page.
        QVERIFY(QMPhotoBrowser::visibleBrowsers(host->nav).isEmpty());
    }

    void refusedCommentKeepsTheForm()
    {
        QVERIFY(qmLogIn());
        // The canned status 0 answer turns the post into a refusal, and its msg becomes the toast.
        qmDetailCanned(**server, "appdetail", "", QJsonObject{{"status", 0}, {"msg", "评论过于频繁"}});
        QMGameCommentSubmitsViewController *form = openForm("102");
        type(form, "再来一条评论吧");
        QMToastRecorder toasts;
        // The spy on the notification center shows that no success notification went out after a
        // refusal.
        QSignalSpy posted(QMNotificationCenter::defaultCenter(), &QMNotificationCenter::notified);
        qmTap(form->sendButton());
        QVERIFY(toasts.waitFor("评论过于频繁"));
        QVERIFY(qmWaitUntilQuiet());
        QCOMPARE(host->top(), form);
        QCOMPARE(form->textView()->toPlainText(), QString("再来一条评论吧"));
        QVERIFY(posted.isEmpty());
    }

    // Between launch and the silent login's answer the stored flag says logged in, but the
    // session has no user yet: the comment is not sent, the login screen comes instead.
    void noUserYetPushesTheLogin()
    {
        // Storing credentials makes the saved login flag true while the shared login model still
        // has an empty uid.
        qmStoreCredentials("player1", "123456");
        QVERIFY(QMUserDefaults::standard()->value(kUserLoginStatus).toBool());
        QVERIFY(QMLoignModel::shareQMLogin()->uid().isEmpty());
        QMGameCommentSubmitsViewController *form = openForm("102");
        type(form, "还没有登录完成");
        qmTap(form->sendButton());
        QTRY_COMPARE(host->nav->viewControllers().size(), 3);
        QVERIFY(qobject_cast<QMLoginViewController *>(host->top()));
        QVERIFY(qmWaitUntilQuiet());
        QVERIFY(submissions().isEmpty());
    }

    void returnKeyClosesTheKeyboard()
    {
        QMGameCommentSubmitsViewController *form = openForm("102");
        type(form, "第一行");
        QCOMPARE(QApplication::focusWidget(), form->textView());
        // Return takes the focus away instead of adding a newline.
        QTest::keyClick(form->textView(), Qt::Key_Return);
        QVERIFY(!form->textView()->hasFocus());
        QCOMPARE(form->textView()->toPlainText(), QString("第一行"));
        // Pasted line breaks stay.
        form->textView()->setFocus();
        // The clipboard takes ownership of the QMimeData, so it is not deleted here.
        auto *mime = new QMimeData;
        mime->setText("\n第二行");
        QApplication::clipboard()->setMimeData(mime);
        form->textView()->moveCursor(QTextCursor::End);
        // A pasted newline is kept; only the Return key itself is handled differently.
        form->textView()->paste();
        QCOMPARE(form->textView()->toPlainText(), QString("第一行\n第二行"));
    }
};

// Each test class gets its own QM_TEST line, and the single moc include after them covers both
// Q_OBJECT classes.
QM_TEST(CommentListTest)
QM_TEST(CommentFormTest)
#include "tst_comments.moc"
