/*
 * Tests the game detail share panel end to end against a served sample catalog: each case
 * registers the share kit's three platforms, builds a fresh detail host, opens a game, taps its
 * share button and works on the bottom-sheet popup that slides up. A tap on a target cell goes
 * through the share helper to the kit. The kit then either opens a web share page through the URL
 * opener, seen by QMURLRecorder, or reports a failure as a toast, seen by QMToastRecorder. The
 * share model singleton is state shared across cases: opening a panel fills it from the shown
 * game, and the static shareParameters are derived from it. Some cases swap the server's canned
 * detail reply to check empty or odd game texts.
 */
#include "QMDetailTestSupport.h"
#include "QMScreenTestSupport.h"

#include "Class/Share/C/QMGameShareViewController.h"
#include "Class/Share/V/QMMyShareCollectionViewCell.h"
#include "Platform/QMPopupController.h"
#include "QMSampleCatalog.h"
#include "Platform/Kits/QMShareKit.h"
#include "Class/Share/M/QMShareModel.h"
#include "Expand/Category/QMStringExtension.h"
#include "Class/Share/Support/QMUMShareHelper.h"
#include "Platform/QMURLOpener.h"

#include <QApplication>
#include <QLabel>
#include <QUrlQuery>

namespace {
// The share kit as start-up sets it up: WeChat, QQ and Weibo registered with the built-in keys.
void setupShareKit()
{
    QMShareKit *kit = QMShareKit::shared();
    // The reset comes first so every case starts from exactly these three registrations, whatever
    // an earlier case changed; QQ is given no secret and the domain name in the last slot.
    kit->resetForTesting();
    kit->setLogEnabled(false);
    kit->setPlatform(QMShareKit::WechatSession, kQMShareWxAppKey(), kQMShareWxSecret(), kQMShareWxRedirectURL());
    kit->setPlatform(QMShareKit::QQ, kQMShareQQAppKey(), QString(), kQMDomainName());
    kit->setPlatform(QMShareKit::Sina, kQMShareSinaAppKey(), kQMShareSinaSecret(), kQMShareSinaRedirectURL());
}

QString queryValue(const QUrl &url, const QString &key)
{
    // FullyDecoded undoes the percent escapes, so tests compare against the plain text; a key the
    // query lacks gives an empty string.
    return QUrlQuery(url).queryItemValue(key, QUrl::FullyDecoded);
}
} // namespace

class SharePanelTest : public QMServerTest
{
    Q_OBJECT
    std::unique_ptr<QMDetailHost> host;

    // Only a visible popup counts, so one that has been hidden but not yet deleted is not
    // returned; null means no panel is showing.
    QMPopupController *popup() const
    {
        const auto all = host->nav->findChildren<QMPopupController *>(QString(), Qt::FindDirectChildrenOnly);
        for (QMPopupController *p : all) {
            if (p->isVisible())
                return p;
        }
        return nullptr;
    }
    QMGameShareViewController *openPanel(const QString &appID)
    {
        // Opens the game's detail from the served catalog, then taps the share button on its info
        // page.
        QMGameDetailInfoViewController *info = host->openGame(**server, appID)->infoViewController();
        qmTap(info->shareBtn());
        QMPopupController *p = popup();
        if (!p)
            return nullptr;
        // Waits for the slide-in to finish, when the container's bottom is flush with the popup's
        // bottom: for a 362-high sheet in a 667-high popup its y must reach 305. The cast gives
        // null if the top page is not a share controller.
        qmWaitUntil([p] { return p->containerView()->y() == p->height() - p->containerView()->height(); });
        return qobject_cast<QMGameShareViewController *>(p->topViewController());
    }

    void setUpCase() override
    {
        // Each case gets a freshly set kit and a new host; tearDownCase drops the host so no page
        // or popup carries over into the next case.
        setupShareKit();
        host = std::make_unique<QMDetailHost>();
    }
    void tearDownCase() override { host.reset(); }

private slots:
    void panelAsABottomSheet()
    {
        // Worked layout: the collection is 335 wide with 20 on each side of the 375 screen, cells
        // are 111 square, three to a row; the 70-high header puts row 0 at y 70, so cell 5 is row
        // 1, column 2, at (222, 181). The footer follows two rows at 70 + 222 = 292 and is 70
        // high, so the sheet is 70 + 222 + 70 = 362 and sits at y 667 - 362.
        QMGameShareViewController *panel = openPanel("101");
        QVERIFY(panel);
        QMPopupController *p = popup();
        QCOMPARE(p->style(), QMPopupController::BottomSheet);
        QVERIFY(p->isNavigationBarHidden());
        QCOMPARE(panel->collectionWidth(), 335);
        QCOMPARE(panel->viewHeight(), 362);
        QCOMPARE(QMPopupController::contentSizeInPopup(panel), QSize(375, 362));
        QCOMPARE(p->containerView()->geometry(), QRect(0, 667 - 362, 375, 362));
        QCOMPARE(panel->collectionView()->geometry(), QRect(20, 0, 335, 362));
        QCOMPARE(panel->cellAt(0)->geometry(), QRect(0, 70, 111, 111));
        QCOMPARE(panel->cellAt(5)->geometry(), QRect(222, 70 + 111, 111, 111));
        QCOMPARE(panel->footerView()->geometry(), QRect(0, 70 + 222, 335, 70));
        QCOMPARE(panel->closeButton()->geometry(), QRect(0, 20, 335, 30));
        QCOMPARE(panel->closeButton()->text(), QString("取消分享"));
        QCOMPARE(panel->headerView()->findChild<QLabel *>("headerTitle")->text(), QString("选择要分享的平台"));
        QCOMPARE(panel->dataArray(),
                 QStringList({"微信朋友圈", "微信好友", "手机QQ", "QQ空间", "新浪微博", "微信收藏"}));
        for (int row = 0; row < 6; ++row) {
            QCOMPARE(panel->cellAt(row)->nameLab()->text(), panel->dataArray().at(row));
            QVERIFY(!panel->cellAt(row)->headerImgView()->pixmap().isNull());
        }
        QCOMPARE(panel->platform(), 0);
        // The record holds the game shown.
        const QMSampleCatalog &catalog = QMSampleCatalog::of(**server);
        // Opening the panel filled the share model singleton from game 101: name and logo come
        // from the catalog, the link from the game's page.
        QCOMPARE(QMShareModel::shareModel()->name, catalog.game("101")->name);
        QCOMPARE(QMShareModel::shareModel()->logo, catalog.gameLogo("101"));
        QCOMPARE(QMShareModel::shareModel()->shareURL, QString("http://www.example.com/zento/game/101.html"));
        qmSaveScreenshot(host->nav, "detail-share-panel");
    }

    // Each target reaches the share kit with its number and the game's texts; a target with a web
    // share page opens it and closes the panel, one without reports why and keeps it open.
    void sixTargets_data()
    {
        // platform is the kit number each row reaches; rows follow dataArray's order. An empty
        // page means the kit has no web share page for that platform, so the case expects the 2001
        // failure toast instead of an opened URL.
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("platform");
        QTest::addColumn<QString>("page"); // empty: no web share page
        QTest::newRow("WeChat moments") << 0 << 2 << QString();
        QTest::newRow("WeChat friend") << 1 << 1 << QString();
        QTest::newRow("QQ") << 2 << 4 << QString("https://connect.qq.com/widget/shareqq/index.html");
        QTest::newRow("QQ zone") << 3 << 5 << QString("https://sns.qzone.qq.com/cgi-bin/qzshare/cgi_qzshare_onekey");
        QTest::newRow("Weibo") << 4 << 0 << QString("https://service.weibo.com/share/share.php");
        QTest::newRow("WeChat favourites") << 5 << 3 << QString();
    }
    void sixTargets()
    {
        QFETCH(int, row);
        QFETCH(int, platform);
        QFETCH(QString, page);
        QMURLRecorder urls;
        QMToastRecorder toasts;
        // The name is read from the catalog before the panel opens so the expected texts don't
        // depend on the panel.
        const QString name = QMSampleCatalog::of(**server).game("128")->name;
        QPointer<QMGameShareViewController> panel = openPanel("128");
        QVERIFY(panel);
        qmTap(panel->cellAt(row));
        QCOMPARE(panel->platform(), platform);
        // The same description shareParameters builds: the fixed first line, CRLF, then the game's
        // name in brackets.
        const QString descr = QString("好游戏一起玩\r\n我正在玩[%1]").arg(name);
        if (page.isEmpty()) {
            // Built like failureMessage's output: the code line, then one "key = value" line per
            // detail; the platform is printed by its enum key from QMShareKit's meta-object, so
            // the text follows the enum's names.
            const QString expected = QString("Share fail with error code: 2001\nmessage = 未安装该应用,无法分享\nplatform = %1\n")
                                         .arg(QMShareKit::staticMetaObject.enumerator(QMShareKit::staticMetaObject.indexOfEnumerator("Platform"))
                                                  .valueToKey(platform));
            QVERIFY(toasts.waitFor(expected));
            // After all pending work has run, the panel must still exist, its popup still show,
            // and no URL have been opened.
            QVERIFY(qmWaitUntilQuiet());
            QVERIFY(!panel.isNull());
            QVERIFY(popup());
            QVERIFY(urls.opened().isEmpty());
            return;
        }
        // On success the toast comes first, then the panel is deleted and the popup goes, with
        // exactly one page opened.
        QVERIFY(toasts.waitFor("分享成功!"));
        QTRY_VERIFY(panel.isNull());
        QTRY_VERIFY(!popup());
        QCOMPARE(urls.opened().size(), 1);
        const QUrl opened = urls.opened().first();
        // RemoveQuery leaves the page's address alone, which must match the data column.
        QCOMPARE(opened.toString(QUrl::RemoveQuery), page);
        QCOMPARE(queryValue(opened, "url"), QString("http://www.example.com/zento/game/128.html"));
        // The expected picture is the catalog logo as imgNameIsDomainName returns it.
        const QString picture = imgNameIsDomainName(QMSampleCatalog::of(**server).gameLogo("128"));
        // Weibo's page takes one title made of name, a space and the description, plus a pic key;
        // the QQ and QQ zone pages take separate title, summary and pics keys.
        if (platform == QMShareKit::Sina) {
            QCOMPARE(queryValue(opened, "title"), name + " " + descr);
            QCOMPARE(queryValue(opened, "pic"), picture);
        } else {
            QCOMPARE(queryValue(opened, "title"), name);
            QCOMPARE(queryValue(opened, "summary"), descr);
            QCOMPARE(queryValue(opened, "pics"), picture);
        }
    }

    // The texts the helper hands the kit, and the kit's reports, without the panel.
    void helperAndKitReports_data()
    {
        // Three outcomes: registered with the opener accepting gives code 0 and the callback; an
        // unconfigured kit fails without reaching the opener; an opener that refuses fails after
        // one attempt.
        QTest::addColumn<bool>("registered");
        QTest::addColumn<bool>("browserTakesIt");
        QTest::addColumn<int>("code");
        QTest::newRow("shared") << true << true << 0;
        QTest::newRow("platform never set up") << false << true << int(QMShareKit::ErrorNotConfigured);
        QTest::newRow("no browser") << true << false << int(QMShareKit::ErrorOpenFailed);
    }
    void helperAndKitReports()
    {
        QFETCH(bool, registered);
        QFETCH(bool, browserTakesIt);
        QFETCH(int, code);
        // The reset leaves the kit as before setupShareKit ran, which gives the not-configured
        // case.
        if (!registered)
            QMShareKit::shared()->resetForTesting();
        // The counter is held by shared_ptr because the handler keeps its own copy of the capture.
        auto opened = std::make_shared<int>(0);
        // The handler stands in for the browser; its return value tells the kit whether the URL
        // was taken.
        QMURLOpener::setHandler([opened, browserTakesIt](const QUrl &) {
            ++*opened;
            return browserTakesIt;
        });
        QMToastRecorder toasts;
        bool called = false;
        const QVariantMap parameters{{"name", "A&B+C"}, {"descr", "d"}, {"icon", "http://img.example.com/a.png"}, {"url", "http://x.example.com/?a=1&b=2"}};
        QMUMShareHelper::initWithType(QMShareKit::Qzone, parameters, nullptr, [&] { called = true; });
        QVERIFY(!called); // the kit answers later
        if (code == 0) {
            QVERIFY(toasts.waitFor("分享成功!"));
            QVERIFY(called);
        } else {
            // Only the code line is matched, leaving the detail lines unchecked.
            const QString prefix = QString("Share fail with error code: %1\n").arg(code);
            QVERIFY(qmWaitUntil([&] {
                for (const QString &m : toasts.messages()) {
                    if (m.startsWith(prefix))
                        return true;
                }
                return false;
            }));
            // Waiting until quiet lets a late success callback run before the test asserts it did
            // not.
            QVERIFY(qmWaitUntilQuiet());
            QVERIFY(!called);
        }
        // The opener is reached once whenever the platform is registered, even when it refuses,
        // and never when it is not.
        QCOMPARE(*opened, registered ? 1 : 0);
        // Removes the handler so later cases don't count into this one's captures.
        QMURLOpener::setHandler(nullptr);
        // "+" and "&" survive the page's address.
        const QUrl page = QMShareKit::webSharePageURL(QMShareKit::Qzone, {"A&B+C", "d", "http://img.example.com/a.png", "http://x.example.com/?a=1&b=2"});
        QCOMPARE(queryValue(page, "title"), QString("A&B+C"));
        QCOMPARE(queryValue(page, "url"), QString("http://x.example.com/?a=1&b=2"));
    }

    void parametersOfTheSharedGame()
    {
        // Fields are set on the singleton directly, since shareParameters reads them from there
        // rather than from a panel.
        QMShareModel *model = QMShareModel::shareModel();
        model->name = "花园";
        model->logo = "http://img.example.com/g.png";
        model->shareURL = "http://www.example.com/g.html";
        QCOMPARE(QMGameShareViewController::shareParameters(),
                 QVariantMap({{"name", "花园"},
                              {"descr", "好游戏一起玩\r\n我正在玩[花园]"},
                              {"icon", "http://img.example.com/g.png"},
                              {"url", "http://www.example.com/g.html"}}));
    }

    void failureMessageListsTheDetails()
    {
        // Each detail becomes its own line after the code line, every line ending in a newline.
        QCOMPARE(QMUMShareHelper::failureMessage(2008, {{"a", "x"}, {"b", "y"}}),
                 QString("Share fail with error code: 2008\na = x\nb = y\n"));
    }

    // A game without a name, picture or link shares empty texts.
    void gameWithoutTexts()
    {
        // A detail reply with only an id: name, logo and link come out empty, and the description
        // keeps its fixed text with empty brackets.
        qmDetailCanned(**server, "appdetail", "", QJsonObject{{"status", 1}, {"list", QJsonObject{{"id", "101"}}}, {"lovelist", QJsonArray()}});
        QMURLRecorder urls;
        QMToastRecorder toasts;
        QPointer<QMGameShareViewController> panel = openPanel("101");
        QVERIFY(panel);
        QCOMPARE(QMGameShareViewController::shareParameters(),
                 QVariantMap({{"name", ""}, {"descr", "好游戏一起玩\r\n我正在玩[]"}, {"icon", ""}, {"url", ""}}));
        // Cell 4 is Weibo, which has a web page, so sharing still succeeds and the page gets empty
        // url and pic values.
        qmTap(panel->cellAt(4));
        QVERIFY(toasts.waitFor("分享成功!"));
        QCOMPARE(urls.opened().size(), 1);
        QCOMPARE(queryValue(urls.opened().first(), "url"), QString());
        QCOMPARE(queryValue(urls.opened().first(), "pic"), QString());
    }

    // Only a web link reaches the share page; a game whose link has another scheme is shared
    // without one.
    void onlyWebLinksAreShared_data()
    {
        // link is the game's wapurl as served; shared is what the share page's url key must carry.
        // Only http and https with a host pass; any other scheme, or a missing host, gives an
        // empty value.
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("shared");
        QTest::newRow("http") << "http://www.example.com/g.html" << "http://www.example.com/g.html";
        QTest::newRow("https") << "https://www.example.com/g.html" << "https://www.example.com/g.html";
        QTest::newRow("script") << "javascript:alert(1)" << "";
        QTest::newRow("local file") << "file:///etc/passwd" << "";
        QTest::newRow("an application's scheme") << "mqq://im/chat?uin=1" << "";
        QTest::newRow("no host") << "http:///g.html" << "";
    }
    void onlyWebLinksAreShared()
    {
        QFETCH(QString, link);
        QFETCH(QString, shared);
        qmDetailCanned(**server, "appdetail", "",
                       QJsonObject{{"status", 1}, {"list", QJsonObject{{"id", "101"}, {"name", "A"}, {"wapurl", link}}},
                                   {"lovelist", QJsonArray()}});
        QMURLRecorder urls;
        QMToastRecorder toasts;
        QPointer<QMGameShareViewController> panel = openPanel("101");
        QVERIFY(panel);
        // Weibo again, since its page shows the link in the url key.
        qmTap(panel->cellAt(4));
        QVERIFY(toasts.waitFor("分享成功!"));
        QCOMPARE(urls.opened().size(), 1);
        QCOMPARE(queryValue(urls.opened().first(), "url"), shared);
    }

    void secondGameReplacesTheRecord()
    {
        QVERIFY(openPanel("101"));
        // Closes the first panel by its button, found by object name, and waits for the popup to
        // go before opening the second.
        qmTap(popup()->topViewController()->findChild<QPushButton *>("closeButton"));
        QTRY_VERIFY(!popup());
        QVERIFY(openPanel("102"));
        const QMSampleCatalog &catalog = QMSampleCatalog::of(**server);
        // The model now holds game 102 throughout, with nothing left from 101.
        QCOMPARE(QMShareModel::shareModel()->name, catalog.game("102")->name);
        QCOMPARE(QMShareModel::shareModel()->logo, catalog.gameLogo("102"));
        QCOMPARE(QMShareModel::shareModel()->shareURL, QString("http://www.example.com/zento/game/102.html"));
    }

    // The panel closes by its button, a tap on the dimmed background and Escape, wherever the
    // focus is in it; only the panel goes, the game's page stays.
    void closing_data()
    {
        // way picks how the panel is closed; the Tab row first moves focus onto a control inside
        // the panel.
        QTest::addColumn<QString>("way");
        QTest::newRow("取消分享") << "button";
        QTest::newRow("dimmed background") << "background";
        QTest::newRow("Escape") << "escape";
        QTest::newRow("Escape on a target reached by Tab") << "tab escape";
    }
    void closing()
    {
        QFETCH(QString, way);
        QMURLRecorder urls;
        QPointer<QMGameShareViewController> panel = openPanel("101");
        QVERIFY(panel);
        QPointer<QMPopupController> p = popup();
        if (way == "background") {
            // The point (100, 100) lies above the sheet, which starts at y 305, so the tap lands
            // on the dimmed background.
            qmTap(p->backgroundView(), QPoint(100, 100));
        } else if (way == "button") {
            qmTap(panel->closeButton());
        } else {
            // Escape is sent to whatever holds focus, which must be the popup or a widget inside
            // it.
            if (way == "tab escape")
                QVERIFY(qmTabTo(panel->closeButton()));
            QWidget *focus = QApplication::focusWidget();
            QVERIFY(focus && (focus == p || p->isAncestorOf(focus)));
            QTest::keyClick(focus, Qt::Key_Escape);
        }
        // Popup and panel are both deleted and nothing was shared.
        QTRY_VERIFY(p.isNull());
        QVERIFY(panel.isNull());
        QVERIFY(urls.opened().isEmpty());
        // The page under it takes taps again.
        QVERIFY(qmWaitUntilQuiet());
        // The navigation stack still holds its two pages, so only the popup was removed.
        QCOMPARE(host->nav->viewControllers().size(), 2);
    }
};

QM_TEST(SharePanelTest)
#include "tst_share.moc"
