/*
 * Exercises the gift-pack detail screen against a fake server that records every request. Each
 * case builds a QMGiftDetailViewController for a pack id and pushes it onto a navigation stack
 * that setUpCase creates fresh. The cases then check the packdetail request, the header, the three
 * text sections, the claim button and its getcard request. Answers canned with canDetail or qmCan
 * replace the sample catalog's data, so odd inputs can be fed straight in: a missing isget, absent
 * text, markup, another status or a dropped reply. tearDownCase deletes the stack and waits until
 * the app is quiet, so a delayed answer cannot land in the next case.
 */
#include "QMGiftsTestSupport.h"
#include "QMScreenTestSupport.h"

#include "Class/Gift/V/QMGiftDetailHeaderView.h"
#include "Class/Gift/C/QMGiftDetailViewController.h"
#include "Class/My/C/Account/QMLoginViewController.h"
#include "Config/FoundationClass/Base/QMRootViewController.h"
#include "Expand/Category/QMStringExtension.h"

#include <QJsonDocument>
#include <QLabel>
#include <QScrollArea>

namespace {

// Wraps the fields in the status-1 envelope that the screen treats as success, as compact JSON so
// it can serve directly as a canned body.
QByteArray detailBody(const QJsonObject &content)
{
    return QJsonDocument(QJsonObject{{"status", 1}, {"content", content}}).toJson(QJsonDocument::Compact);
}

// Repeats one long sentence `sentences` times, so a section grows taller than the scroll area; the
// long row of the scrolling case uses 12 and 8 repeats.
QString longText(int sentences)
{
    QString out;
    for (int i = 0; i < sentences; ++i)
        out += QStringLiteral("进入游戏后点击设置,在兑换码一栏输入礼包码即可领取奖励,每个账号限领一次。");
    return out;
}

} // namespace

class GiftDetailTest : public QMServerTest
{
    Q_OBJECT
    QMRootNavigationController *nav = nullptr;
    // A QPointer, so the cases that pop the screen can wait for it to turn null once the stack
    // deletes it.
    QPointer<QMGiftDetailViewController> detail;

    // Every recorded packdetail request; the cases compare its size to prove that one screen asks
    // exactly once.
    QList<QMRecordedRequest> details() { return (*server)->requestsFor("packdetail"); }
    QList<QMRecordedRequest> claims() { return (*server)->requestsFor("getcard"); }

    // Makes the fake server answer packdetail with `body` instead of the sample catalog's data.
    void canDetail(const QByteArray &body) { qmCan(**server, "packdetail", "", body); }

    // The pack's page, made and pushed as every opener does it.
    void open(const QString &packid, bool waitForPage = true)
    {
        // The constructor alone already sends the request (see requestGoesOutWhenMade); pushing it
        // only puts it on screen.
        detail = new QMGiftDetailViewController(packid);
        nav->pushViewController(detail, false);
        // The claim button exists only after a successful detail answer, so cases that expect an
        // error, or that pop at once, pass false.
        if (waitForPage)
            QTRY_VERIFY(detail->getGiftBtn());
    }

    void setUpCase() override
    {
        // Seeds the clipboard so claim cases can tell whether a code was copied: a refused claim
        // must leave "before" in place.
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        auto *root = new QMRootViewController;
        root->setTitle("root");
        nav = qmShowInNavigation(root);
    }
    void tearDownCase() override
    {
        delete nav;
        nav = nullptr;
        QVERIFY(qmWaitUntilQuiet());
    }

private slots:
    // The view is loaded and the request sent before the push. Pushing and finishing the page must
    // not ask again, so the count stays at 1.
    void requestGoesOutWhenMade()
    {
        auto *made = new QMGiftDetailViewController("203");
        QCOMPARE(made->title(), QString("礼包详情"));
        QVERIFY(made->isViewLoaded());
        QVERIFY(qmWaitUntil([&] { return !details().isEmpty(); }));
        QCOMPARE(details().first().value("packid"), QString("203"));
        nav->pushViewController(made, false);
        QTRY_VERIFY(made->getGiftBtn());
        QVERIFY(qmWaitUntilQuiet());
        QCOMPARE(details().size(), 1);
    }

    // Checks the fixed layout. The header is 110 high, with an 80x80 image at (10,10) and a 10-px
    // separator at y 100. The scroll area starts at 110 and is height-160 tall, so it ends 50
    // above the bottom. That leaves the 30-px button at height-40 with 10-px side margins. On a
    // 375-wide screen the button is (10, h-40, 355, 30).
    void showsThePack()
    {
        open("203");
        QMSampleGiftPack *pack = QMSampleCatalog::of(**server).pack("203");
        QCOMPARE(detail->title(), pack->packname);
        QCOMPARE(nav->navigationBar()->titleLabel()->text(), pack->packname);
        QMGiftDetailHeaderView *header = detail->giftHeaderView();
        QCOMPARE(header->geometry(), QRect(0, 0, detail->width(), 110));
        QCOMPARE(header->nameLab()->text(), pack->packname);
        // The count comes from the pack's total, while "剩余" shows how many codes are left in its
        // stock list.
        QCOMPARE(header->addressLab()->text(), QStringLiteral("共%1个").arg(pack->total));
        QCOMPARE(header->timeLab()->text(), QStringLiteral("截止时间:%1 剩余:%2")
                                                .arg(timestampChangeTimeType(QString::number(pack->endtime), 1))
                                                .arg(pack->stock.size()));
        QCOMPARE(header->headerImgV()->geometry(), QRect(10, 10, 80, 80));
        QCOMPARE(header->separator()->geometry(), QRect(0, 100, detail->width(), 10));
        const QList<QWidget *> sections = detail->sectionViews();
        QCOMPARE(sections.size(), 3);
        QStringList titles, texts;
        for (QWidget *s : sections) {
            titles << s->findChild<QLabel *>("sectionTitle")->text();
            texts << s->findChild<QLabel *>("sectionText")->text();
        }
        QCOMPARE(titles, QStringList({"礼包说明", "使用说明", "游戏说明"}));
        QCOMPARE(texts.at(0), pack->packcontent);
        QCOMPARE(texts.at(1), pack->packuse);
        // The third section's text is not compared with a catalog field, only required to be
        // non-empty.
        QVERIFY(!texts.at(2).isEmpty());
        QCOMPARE(detail->getGiftBtn()->text(), QString("领 取"));
        QCOMPARE(detail->getGiftBtn()->geometry(), QRect(10, detail->height() - 40, detail->width() - 20, 30));
        QCOMPARE(detail->giftContentScrollView()->geometry(), QRect(0, 110, detail->width(), detail->height() - 160));
        qmSaveScreenshot(nav, "gift-detail");
    }

    // The sections stand on the screen's white, their texts in light grey (a scroll area paints
    // its content in the style's grey unless told).
    void sectionsStandOnTheScreenWhite()
    {
        open("203");
        const QList<QWidget *> sections = detail->sectionViews();
        QCOMPARE(sections.size(), 3);
        for (QWidget *s : sections) {
            // (3,45) lies below the 40-px title band and inside the 10-px left margin, so it
            // samples the section background rather than any text.
            QCOMPARE(qmColourAt(s, QPoint(3, 45)), QColor(Qt::white));
            QVERIFY(qmNearColour(qmInkColour(s->findChild<QLabel *>("sectionText")), QColor(170, 170, 170), 10));
        }
        // The scroll area's bottom edge, below the last section when texts are short, must also be
        // white, not the style's default grey.
        QCOMPARE(qmColourAt(detail->giftContentScrollView(), QPoint(3, detail->giftContentScrollView()->height() - 3)),
                 QColor(Qt::white));
    }

    // The string "1" and the number 1 both give the view label. "0", an empty string and a missing
    // key all give the claim label.
    void buttonFollowsIsget_data()
    {
        QTest::addColumn<QJsonValue>("isget");
        QTest::addColumn<QString>("title");
        QTest::newRow("1") << QJsonValue("1") << "查 看";
        QTest::newRow("0") << QJsonValue("0") << "领 取";
        QTest::newRow("empty") << QJsonValue("") << "领 取";
        QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << "领 取";
        QTest::newRow("number 1") << QJsonValue(1) << "查 看";
    }
    void buttonFollowsIsget()
    {
        QFETCH(QJsonValue, isget);
        QFETCH(QString, title);
        QJsonObject content{{"packname", "P"}, {"packcontent", "c"}, {"packuse", "u"}, {"briefsummary", "b"}};
        // Undefined stands for "no key at all", which differs from the empty-string row.
        if (!isget.isUndefined())
            content.insert("isget", isget);
        canDetail(detailBody(content));
        open("7");
        QCOMPARE(detail->getGiftBtn()->text(), title);
    }

    // Long texts scroll under a finger until the last section is in sight; short ones do not scroll
    // at all.
    void textAreaScrollsToTheLastSection_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("third");
        QTest::addColumn<bool>("scrolls");
        QTest::newRow("long") << longText(12) << longText(8) << true;
        QTest::newRow("short") << "金币x1000" << "一款手游" << false;
    }
    // Sections stack with no gaps from y 0. Each text starts 40 below its section's top, and each
    // section is its text's height plus 40. A text is never shorter than its wrapped height at
    // width-20. The content widget's height is the sum of the sections, and its width matches the
    // viewport, so only vertical scrolling occurs.
    void textAreaScrollsToTheLastSection()
    {
        QFETCH(QString, first);
        QFETCH(QString, third);
        QFETCH(bool, scrolls);
        canDetail(detailBody({{"packname", "P"}, {"packcontent", first}, {"packuse", first}, {"briefsummary", third}}));
        open("7");
        QScrollArea *area = detail->giftContentScrollView();
        const QList<QWidget *> sections = detail->sectionViews();
        int y = 0;
        for (QWidget *s : sections) {
            QCOMPARE(s->y(), y);
            QLabel *text = s->findChild<QLabel *>("sectionText");
            QCOMPARE(text->geometry().top(), 40);
            QCOMPARE(s->height(), text->height() + 40);
            QVERIFY(text->height() >= text->heightForWidth(detail->width() - 20));
            y += s->height();
        }
        QCOMPARE(area->widget()->height(), y);
        QCOMPARE(area->widget()->width(), area->viewport()->width());
        QCOMPARE(area->verticalScrollBar()->maximum() > 0, scrolls);
        // A finger dragged up over the text moves it along, as far as it goes.
        QWidget *window = nav;
        // Starts the drag 20 px above the area's bottom, mapped into the window's coordinates
        // because the drag is sent to the window.
        const QPoint start = area->mapTo(window, QPoint(area->width() / 2, area->height() - 20));
        QVERIFY(qmDragUp(window, start, 150));
        // A 150-px drag scrolls by 150, capped at the maximum: a short page has maximum 0 and
        // stays at 0.
        QCOMPARE(area->verticalScrollBar()->value(), qMin(150, area->verticalScrollBar()->maximum()));
        area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
        // After scrolling to the end, the last section's rectangle, in viewport coordinates, must
        // lie wholly inside the viewport.
        const QRect lastInView(sections.last()->mapTo(area->viewport(), QPoint(0, 0)), sections.last()->size());
        QVERIFY(area->viewport()->rect().contains(lastInView));
        if (scrolls)
            qmSaveScreenshot(nav, "gift-detail-scrolled");
    }

    // packuse is left out: its section keeps the title, the text label shrinks to 0x0, and the
    // section is only the 40-px title band.
    void absentTextLeavesTheTitleAlone()
    {
        canDetail(detailBody({{"packname", "P"}, {"packcontent", "c"}, {"briefsummary", "b"}}));
        open("7");
        QWidget *use = detail->sectionViews().at(1);
        QCOMPARE(use->height(), 40);
        QCOMPARE(use->findChild<QLabel *>("sectionText")->size(), QSize(0, 0));
        QCOMPARE(use->findChild<QLabel *>("sectionTitle")->text(), QString("使用说明"));
    }

    // A pack without an end time shows no date, never the first day of 1970.
    void noEndTimeShowsNoDate()
    {
        // Without an endtime the date part stays empty. The remaining count then reads 5 from
        // "nums".
        canDetail(detailBody({{"packname", "P"}, {"nums", "5"}}));
        open("7");
        QCOMPARE(detail->giftHeaderView()->timeLab()->text(), QString("截止时间: 剩余:5"));
    }

    // Every label that shows server text uses plain text, so tags appear literally; the navigation
    // title shows the raw string too.
    void markupShowsAsText()
    {
        canDetail(detailBody({{"packname", "<b>P</b>"}, {"packcontent", "<i>c</i>"}, {"addressnum", "<u>a</u>"}}));
        open("7");
        QCOMPARE(detail->giftHeaderView()->nameLab()->textFormat(), Qt::PlainText);
        QCOMPARE(detail->giftHeaderView()->addressLab()->textFormat(), Qt::PlainText);
        QCOMPARE(detail->sectionViews().at(0)->findChild<QLabel *>("sectionText")->textFormat(), Qt::PlainText);
        QCOMPARE(nav->navigationBar()->titleLabel()->text(), QString("<b>P</b>"));
    }

    // The sample server refuses id 999 with the toast "礼包不存在". The screen then shows the empty
    // view, keeps its default title and never builds the claim button.
    void refusedPackShowsTheEmptyView()
    {
        QMToastRecorder toasts;
        open("999", false);
        QTRY_VERIFY(detail->noContentView() && detail->noContentView()->isVisible());
        QCOMPARE(detail->warmLab()->text(), QString("暂无数据,请到别处瞅瞅!"));
        QVERIFY(toasts.waitFor("礼包不存在"));
        QCOMPARE(detail->title(), QString("礼包详情"));
        QVERIFY(!detail->getGiftBtn());
    }

    // "drop" makes the request fail, which brings up the retry button. Clearing the canned answers
    // and the recorded requests before the tap proves that the tap sends exactly one new request,
    // which this time gets pack 203.
    void failedRequestOffersARetry()
    {
        qmCan(**server, "packdetail", "", "drop");
        open("203", false);
        QTRY_VERIFY(detail->againBtn() && detail->againBtn()->isVisible());
        QCOMPARE(detail->againBtn()->text(), QString("点击重新获取数据"));
        QVERIFY(!detail->getGiftBtn());
        (*server)->clearCannedAnswers();
        (*server)->clearRequests();
        qmTap(detail->againBtn());
        QTRY_VERIFY(detail->getGiftBtn());
        QCOMPARE(details().size(), 1);
        QVERIFY(!detail->noContentView() || !detail->noContentView()->isVisible());
        QCOMPARE(detail->title(), QMSampleCatalog::of(**server).pack("203")->packname);
    }

    void otherStatusLeavesTheScreenEmpty()
    {
        // Status 2 is neither success nor the refusal case: the spinner goes away, but no button,
        // empty view or pack title appears.
        canDetail(R"({"status":2,"content":{"packname":"P"}})");
        open("7", false);
        QVERIFY(qmWaitUntil([&] { return !details().isEmpty(); }));
        QVERIFY(qmWaitUntil([] { return !QMProgressHUD::isSpinnerVisible(); }));
        QVERIFY(qmWaitUntilQuiet());
        QCOMPARE(detail->title(), QString("礼包详情"));
        QVERIFY(!detail->getGiftBtn());
        QVERIFY(!detail->noContentView() || !detail->noContentView()->isVisible());
    }

    void claimTurnsTheButton_data()
    {
        QTest::addColumn<QString>("packid");
        QTest::addColumn<bool>("heldBefore");
        // Pack 205 is not held yet; pack 206 is claimed at the server before the screen opens, so
        // it starts with the view label.
        QTest::newRow("not held") << "205" << false;
        QTest::newRow("held already") << "206" << true;
    }
    void claimTurnsTheButton()
    {
        QFETCH(QString, packid);
        QFETCH(bool, heldBefore);
        QVERIFY(qmLogInAsNewUser(**server));
        const QString uid = QMLoignModel::shareQMLogin()->uid();
        if (heldBefore) {
            QString refusal;
            // Any refusal is ignored here; only the server-side hold matters.
            QMSampleCatalog::of(**server).claim(*QMSampleCatalog::of(**server).pack(packid), uid, &refusal);
        }
        open(packid);
        QCOMPARE(detail->getGiftBtn()->text(), heldBefore ? QString("查 看") : QString("领 取"));
        // Even for a held pack, the tap sends one getcard request. The alert's message is the code
        // the server holds for this pack and user.
        qmTap(detail->getGiftBtn());
        QMAlertController *alert = qmWaitForAlert(nav);
        QVERIFY(alert);
        const QString code = qmServerCode(**server, packid, uid);
        QCOMPARE(alert->message(), code);
        QCOMPARE(claims().size(), 1);
        QCOMPARE(claims().first().value("packid"), packid);
        QCOMPARE(detail->getGiftBtn()->text(), QString("查 看"));
        // The record stays as it came.
        QCOMPARE(detail->giftModel()->isget, heldBefore ? QString("1") : QString("0"));
        // The copy action puts the code on the clipboard and closes the alert.
        qmTap(alert->actionButton("复制"));
        QTRY_VERIFY(!qmShownAlert(nav));
        QCOMPARE(QGuiApplication::clipboard()->text(), code);
    }

    // Logged out, a tap pushes the login screen without any getcard request, and the button keeps
    // its claim label.
    void claimLoggedOutPushesLogin()
    {
        open("205");
        qmTap(detail->getGiftBtn());
        QTRY_VERIFY(qobject_cast<QMLoginViewController *>(nav->topViewController()));
        QVERIFY(qmWaitUntilQuiet());
        QVERIFY(claims().isEmpty());
        QCOMPARE(detail->getGiftBtn()->text(), QString("领 取"));
    }

    void refusedClaimKeepsTheButton()
    {
        QVERIFY(qmLogInAsNewUser(**server));
        QMToastRecorder toasts;
        // The server refuses a claim on pack 219 with "礼包已过期". Only a toast appears: no alert, the
        // label is unchanged, and the clipboard still holds "before".
        open("219"); // expired
        qmTap(detail->getGiftBtn());
        QVERIFY(toasts.waitFor("礼包已过期"));
        QVERIFY(qmWaitUntilQuiet());
        QCOMPARE(detail->getGiftBtn()->text(), QString("领 取"));
        QVERIFY(!qmShownAlert(nav));
        QCOMPARE(QGuiApplication::clipboard()->text(), QString("before"));
    }

    // Popped before the claim's answer: no alert for a screen that is gone.
    void closedBeforeTheClaimAnswers()
    {
        QVERIFY(qmLogInAsNewUser(**server));
        open("207");
        (*server)->setCannedAnswer("getcard", "", qmSlowClaim("LATE-1", 300));
        qmTap(detail->getGiftBtn());
        // Waits until the claim is recorded, so the pop falls within the answer's 300 ms delay.
        QVERIFY(qmWaitUntil([&] { return !claims().isEmpty(); }));
        nav->popViewControllerAnimated(false);
        QTRY_VERIFY(!detail);
        QVERIFY(qmWaitUntilQuiet());
        QVERIFY(!qmShownAlert(nav));
    }

    void closedBeforeTheDetailAnswers()
    {
        QMCannedAnswer slow;
        // Delays the detail answer by 300 ms, so the screen is popped and deleted before the
        // answer arrives.
        slow.body = detailBody({{"packname", "P"}});
        slow.delayMs = 300;
        (*server)->setCannedAnswer("packdetail", "", slow);
        open("7", false);
        nav->popViewControllerAnimated(false);
        QTRY_VERIFY(!detail);
        QVERIFY(qmWaitUntil([] { return !QMProgressHUD::isSpinnerVisible(); }));
        QVERIFY(qmWaitUntilQuiet());
        // The late answer must not touch the stack: the spinner is hidden and the navigation title
        // stays "root".
        QCOMPARE(nav->navigationBar()->titleLabel()->text(), QString("root"));
    }
};
QM_TEST(GiftDetailTest)
#include "tst_giftdetail.moc"
