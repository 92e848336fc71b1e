#include "QMNewsTestSupport.h"
#include "QMScreenTestSupport.h"

#include "Platform/QMArticleWebModule.h"
#include "Expand/Category/QMBarButtonItem.h"
#include "Class/Game/V/QMGameDetailHeaderView.h"
#include "Class/Game/C/QMGameDetailViewController.h"
#include "Class/Home/C/QMInfoDetailViewController.h"
#include "QMSampleCatalog.h"

#include <QChildEvent>
#include <QLabel>
#include <QProcess>
#include <QQuickWindow>
#include <QPushButton>
#include <QScopeGuard>
#include <QToolButton>
#include <QWebEngineHistory>
#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <optional>

#include <unistd.h>

namespace {
// Runs `script` in the article's page and waits for its result.
QVariant runJs(QWebEngineView *view, const QString &script)
{
    auto result = std::make_shared<std::optional<QVariant>>();
    view->page()->runJavaScript(script, [result](const QVariant &v) { *result = v; });
    qmWaitUntil([&] { return result->has_value(); });
    return result->value_or(QVariant());
}

// Waits until the article's document (the element `id` marks it) is loaded and drawn.
bool waitForArticle(QWebEngineView *view, const QString &id)
{
    const bool loaded = qmWaitUntil([&] {
        return view->page()->url().scheme() == "qmarticle" && view->focusProxy()
               && runJs(view, QString("document.readyState == 'complete' && !!document.getElementById('%1')").arg(id)).toBool();
    });
    if (loaded)
        qmWaitUntilQuiet();
    return loaded;
}

// Taps the link `id` as a finger would: scrolled into sight, then a click at its place.
void tapLink(QWebEngineView *view, const QString &id)
{
    const QVariantList at = runJs(view, QString("(function() { var e = document.getElementById('%1');"
                                                "e.scrollIntoView({block: 'center'}); var r = e.getBoundingClientRect();"
                                                "return [Math.round(r.left + Math.min(r.width / 2, 10)), Math.round(r.top + r.height / 2)]; })()")
                                            .arg(id))
                                .toList();
    QCOMPARE(at.size(), 2);
    QVERIFY(qmWaitUntilQuiet());
    QTest::mouseClick(view->focusProxy(), Qt::LeftButton, {}, QPoint(at.at(0).toInt(), at.at(1).toInt()));
}

// Hands each event of one type that `watched` receives to `seen`, for as long as it lives.
class EventProbe : public QObject
{
public:
    EventProbe(QObject *watched, QEvent::Type type, std::function<void(QEvent *)> seen)
        : m_type(type), m_seen(std::move(seen))
    {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == m_type)
            m_seen(event);
        return false;
    }

private:
    QEvent::Type m_type;
    std::function<void(QEvent *)> m_seen;
};

QByteArray articleAnswer(const QString &html, const QJsonValue &info = QJsonValue(QJsonValue::Null),
                         const QString &appid = QStringLiteral("102"))
{
    QJsonObject answer{{"status", 1},
                       {"content", QJsonObject{{"newid", "9"}, {"title", "测试文章"}, {"appid", appid}, {"content", html}}}};
    if (!info.isUndefined())
        answer.insert("info", info);
    return qmNewsJson(answer);
}

const QString kQQ = QString::fromLatin1(QMSampleCatalog::kContactQQ);
} // namespace

class NewsArticleTest : public QMServerTest
{
    Q_OBJECT
    std::unique_ptr<QMScreenHost> host;
    QPointer<QMInfoDetailViewController> article;
    const QString defaultModule = QMArticleWebModule::fileName();

    // The article on the stack, loaded in its web view.
    void open(const QString &newid, const QString &marker = QStringLiteral("link-page"))
    {
        article = host->push(new QMInfoDetailViewController(newid));
        QVERIFY(qmWaitUntil([this] { return article->webView() != nullptr; }));
        QVERIFY(web());
        QVERIFY(waitForArticle(web(), marker));
    }
    QWebEngineView *web() { return qobject_cast<QWebEngineView *>(article->webView()); }
    // The article is still what the view shows.
    bool articleStays()
    {
        qmWaitUntilQuiet();
        return web()->page()->url().scheme() == "qmarticle" && host->top() == article
               && runJs(web(), "!!document.getElementById('link-page') || !!document.getElementById('marker')").toBool();
    }

    void setUpCase() override { host = std::make_unique<QMScreenHost>(); }
    void tearDownCase() override
    {
        host.reset();
        QMArticleWebModule::setFileName(defaultModule);
        QVERIFY(qmWaitUntilQuiet());
    }

private slots:
    // The game card shows only for a game that may be offered; the web view makes room for it.
    void gameCard_data()
    {
        QTest::addColumn<QString>("newid");
        QTest::addColumn<bool>("card");
        QTest::newRow("game offered") << "301" << true;
        QTest::newRow("game not offered") << "311" << false;
        QTest::newRow("info null") << "305" << false;
        QTest::newRow("no info key") << "308" << false;
    }
    void gameCard()
    {
        QFETCH(QString, newid);
        QFETCH(bool, card);
        open(newid);
        const auto sent = (*server)->requestsFor("newsdetail");
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().value("newid"), newid);
        QCOMPARE(article->isGameInfo(), card);
        QCOMPARE(article->title(), article->contenModel().title);
        QVERIFY(article->title().contains("《"));
        QCOMPARE(host->nav->navigationBar()->titleLabel()->text(), article->title());
        const int h = 667 - 64;
        QCOMPARE(article->height(), h);
        QCOMPARE(web()->geometry(), QRect(10, 0, 355, card ? h - 100 : h));
        QCOMPARE(article->headerView() != nullptr, card);
        if (card) {
            QCOMPARE(article->headerView()->geometry(), QRect(0, h - 100, 375, 100));
            QVERIFY(article->headerView()->isVisible());
            QCOMPARE(article->headerView()->chectBtn()->text(), QString("查 看"));
            QCOMPARE(article->headerView()->nameLab()->text(), article->gameModel()->name);
        }
        QCOMPARE(web()->page()->backgroundColor(), QColor(Qt::white));
        QVERIFY(!web()->page()->settings()->testAttribute(QWebEngineSettings::JavascriptCanOpenWindows));
        QVERIFY(!web()->page()->settings()->testAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls));
        qmSaveScreenshot(host->nav, "news-article-" + newid);
    }

    // "查 看" opens the detail page of the article's game, by the article's app id.
    void viewButtonOpensTheGame()
    {
        qmCan(**server, "newsdetail", QString(),
              articleAnswer("<p id='marker'>x</p>", QJsonObject{{"ID", "101"}, {"name", "星际远征"}, {"isshow", "1"}}, "102"));
        open("9", "marker");
        QVERIFY(article->headerView());
        QTest::mouseClick(article->headerView()->chectBtn(), Qt::LeftButton);
        auto *detail = host->waitForTop<QMGameDetailViewController>();
        QVERIFY(detail);
        QCOMPARE(detail->appID(), QString("102"));
        QCOMPARE(host->depth(), 3);
    }

    // A link asking for a new window leaves for the system; the article stays.
    void newWindowLinkLeavesTheApplication()
    {
        QMURLRecorder opened;
        open("301");
        tapLink(web(), "link-new-window");
        QVERIFY(qmWaitUntil([&] { return !opened.opened().isEmpty(); }));
        QCOMPARE(opened.opened(), QList<QUrl>{QUrl((*server)->imageURL("news-poster-301"))});
        QVERIFY(articleStays());
    }

    // A double click on a word of the article selects it: the page keeps its own double click.
    void doubleClickSelectsAWord()
    {
        qmCan(**server, "newsdetail", QString(),
              articleAnswer("<p id='marker' style='font-size: 24px'>alpha <span id='word'>bravo</span> charlie</p>"));
        open("9", "marker");
        const QVariantList at = runJs(web(), "(function() { var r = document.getElementById('word').getBoundingClientRect();"
                                             "return [Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2)]; })()")
                                    .toList();
        QCOMPARE(at.size(), 2);
        qmDoubleTapAt(web()->focusProxy(), QPoint(at.at(0).toInt(), at.at(1).toInt()));
        QTRY_COMPARE(runJs(web(), "window.getSelection().toString()").toString().trimmed(), QString("bravo"));
        QVERIFY(articleStays());
    }

    void ordinaryLinkIsFollowed()
    {
        QMURLRecorder opened;
        open("301");
        tapLink(web(), "link-page");
        QVERIFY(qmWaitUntil([this] { return web()->page()->url() == QUrl((*server)->imageURL("news-big-301")); }));
        QVERIFY(opened.opened().isEmpty());
        // The screen keeps the article's title.
        QVERIFY(article->title().contains("《"));
    }

    // The QQ web-contact link opens the chat when QQ is there and says so when it is not; the
    // article stays in both cases.
    void qqLink_data()
    {
        QTest::addColumn<QString>("newid");
        QTest::addColumn<bool>("qqInstalled");
        QTest::newRow("with site, QQ there") << "301" << true;
        QTest::newRow("with site, no QQ") << "301" << false;
        QTest::newRow("without site, QQ there") << "302" << true;
        QTest::newRow("without site, no QQ") << "302" << false;
    }
    void qqLink()
    {
        QFETCH(QString, newid);
        QFETCH(bool, qqInstalled);
        QMURLRecorder opened(qqInstalled);
        QMToastRecorder toasts;
        open(newid);
        tapLink(web(), "link-qq");
        QVERIFY(qmWaitUntil([this] { return !article->groupUin().isEmpty(); }));
        QCOMPARE(article->groupUin(), kQQ);
        if (qqInstalled) {
            QCOMPARE(opened.opened(), QList<QUrl>{QUrl("mqq://im/chat?chat_type=wpa&uin=" + kQQ + "&version=1&src_type=web")});
            QVERIFY(toasts.messages().isEmpty());
        } else {
            QVERIFY(toasts.waitFor("您未安装QQ!"));
            QVERIFY(opened.opened().isEmpty());
        }
        QVERIFY(articleStays());
    }

    // What a navigation does, link by link: followed in the view (true) or not, and what goes to
    // the system.
    void navigationDecision_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("targetFrame");
        QTest::addColumn<bool>("followed");
        QTest::addColumn<QString>("handedOver");
        QTest::addColumn<QString>("uin");
        const QString none;
        QTest::newRow("http page") << "http://example.com/a.html" << true << true << none << none;
        QTest::newRow("https page") << "https://example.com/a.html" << true << true << none << none;
        QTest::newRow("local file") << "file:///etc/passwd" << true << false << none << none;
        QTest::newRow("ftp") << "ftp://example.com/a" << true << false << none << none;
        QTest::newRow("script") << "javascript:alert(1)" << true << false << none << none;
        QTest::newRow("another data document") << "data:text/html,<p>x</p>" << true << false << none << none;
        QTest::newRow("another article's document") << "qmarticle:999999" << true << false << none << none;
        QTest::newRow("chat scheme in the view") << "mqq://im/chat?uin=1" << true << false << none << none;
        QTest::newRow("new window, web") << "https://example.com/p.png" << false << false << "https://example.com/p.png" << none;
        QTest::newRow("new window, local file") << "file:///etc/passwd" << false << false << none << none;
        QTest::newRow("new window, other scheme") << "mqq://im/chat?uin=1" << false << false << none << none;
        QTest::newRow("new window, QQ contact") << "http://wpa.qq.com/msgrd?v=3&uin=12345" << false << false
                                                << "http://wpa.qq.com/msgrd?v=3&uin=12345" << none;
        QTest::newRow("QQ contact with site") << "http://wpa.qq.com/msgrd?v=3&uin=12345&site=qq&menu=yes" << true << false
                                              << "mqq://im/chat?chat_type=wpa&uin=12345&version=1&src_type=web" << "12345";
        QTest::newRow("QQ contact without site") << "http://wpa.qq.com/msgrd?v=3&uin=12345&menu=yes" << true << false
                                                 << "mqq://im/chat?chat_type=wpa&uin=12345%26menu%3Dyes&version=1&src_type=web"
                                                 << "12345&menu=yes";
        QTest::newRow("QQ contact, last uin counts") << "http://wpa.qq.com/msgrd?uin=1&v=3&uin=777&site=a" << true << false
                                                     << "mqq://im/chat?chat_type=wpa&uin=777&version=1&src_type=web" << "777";
        QTest::newRow("QQ contact, number with a slash") << "http://wpa.qq.com/msgrd?uin=1/../x%20y" << true << false
                                                         << "mqq://im/chat?chat_type=wpa&uin=1%2F..%2Fx%2520y&version=1&src_type=web"
                                                         << "1/../x%20y";
        QTest::newRow("QQ host over https is a page") << "https://wpa.qq.com/msgrd?uin=1" << true << true << none << none;
    }
    void navigationDecision()
    {
        QFETCH(QString, url);
        QFETCH(bool, targetFrame);
        QFETCH(bool, followed);
        QFETCH(QString, handedOver);
        QFETCH(QString, uin);
        qmCan(**server, "newsdetail", QString(), articleAnswer("<p id='marker'>x</p>"));
        open("9", "marker");
        QMURLRecorder opened;
        QCOMPARE(article->decidePolicyForNavigationAction(QUrl(url), targetFrame), followed);
        QCOMPARE(opened.opened(), handedOver.isNull() ? QList<QUrl>{} : QList<QUrl>{QUrl(handedOver)});
        if (!handedOver.isNull())
            QCOMPARE(opened.opened().first().toString(QUrl::FullyEncoded), handedOver);
        QCOMPARE(article->groupUin(), uin);
    }

    // An article of any size shows: an inline document stops at 2 MB of URL text, and 900,000
    // Chinese characters are more than that.
    void longArticleShows()
    {
        QString html;
        const QString paragraph = "<p>" + QString(100, QChar(0x4E2D)) + "</p>";
        for (int i = 0; i < 9000; ++i)
            html += paragraph;
        html += "<p id='marker'>完</p>";
        qmCan(**server, "newsdetail", QString(), articleAnswer(html));
        open("9", "marker");
        QCOMPARE(runJs(web(), "document.getElementsByTagName('p').length").toInt(), 9001);
    }

    // The page stays under the widgets above it: a transparent page makes the view draw over
    // everything, the window's toasts included.
    void pageStaysUnderToasts()
    {
        open("301");
        const auto layers = web()->findChildren<QWidget *>();
        QVERIFY(!layers.isEmpty());
        for (QWidget *layer : layers)
            QVERIFY2(!layer->testAttribute(Qt::WA_AlwaysStackOnTop), layer->metaObject()->className());
    }

    // The back button goes back through the article's own pages (a picture, a place on the page)
    // before it leaves the article.
    void backGoesThroughTheArticleFirst()
    {
        const QString html = "<html><body><a id='link-place' href='#end' style='display:block;height:40px'>到最后</a>"
                             "<div style='height:3000px'></div><p id='end'>最后</p>"
                             "<a id='link-page' href='" + (*server)->imageURL("news-big-9") + "' style='display:block;height:40px'>大图</a>"
                             "<p id='marker'>x</p></body></html>";
        qmCan(**server, "newsdetail", QString(), articleAnswer(html));
        open("9", "marker");
        const QUrl articleURL = web()->page()->url();
        QToolButton *back = QMBarButtonItem::buttonOf(article->leftBarItems().first());
        QVERIFY(back);

        tapLink(web(), "link-page");
        QVERIFY(qmWaitUntil([this] { return web()->page()->url() == QUrl((*server)->imageURL("news-big-9")); }));
        QTest::mouseClick(back, Qt::LeftButton);
        QVERIFY(qmWaitUntil([&] { return web()->page()->url() == articleURL; }));
        QVERIFY(waitForArticle(web(), "marker"));
        QCOMPARE(host->top(), article.data());

        tapLink(web(), "link-place");
        QVERIFY(qmWaitUntil([&] { return web()->page()->url().fragment() == "end"; }));
        QTest::mouseClick(back, Qt::LeftButton);
        QVERIFY(qmWaitUntil([&] { return web()->page()->url() == articleURL; }));
        QCOMPARE(host->top(), article.data());

        // Nothing left to go back to in the article: the screen is popped.
        QVERIFY(qmWaitUntil([this] { return !web()->history()->canGoBack(); }));
        QTest::mouseClick(back, Qt::LeftButton);
        QVERIFY(qmWaitUntil([this] { return host->top() != article.data(); }));
    }

    // Inside the article: a file link is not followed, script opens no window and reads no file.
    void articleCannotReachLocalFilesOrOpenWindows()
    {
        const QString html = "<html><body><p id='marker'>文章</p>"
                             "<a id='link-file' href='file:///etc/hostname' style='display:block;height:40px'>本地文件</a>"
                             "<script>"
                             "window.readResult = 'pending';"
                             "fetch('file:///etc/hostname').then(function(r) { return r.text(); })"
                             "  .then(function(t) { window.readResult = 'read'; }, function() { window.readResult = 'blocked'; });"
                             "window.popup = String(window.open('http://127.0.0.1:1/popup') != null);"
                             "</script></body></html>";
        qmCan(**server, "newsdetail", QString(), articleAnswer(html));
        QMURLRecorder opened;
        open("9", "marker");
        QVERIFY(qmWaitUntil([this] { return runJs(web(), "window.readResult").toString() != "pending"; }));
        QCOMPARE(runJs(web(), "window.readResult").toString(), QString("blocked"));
        QCOMPARE(runJs(web(), "window.popup").toString(), QString("false"));

        tapLink(web(), "link-file");
        QVERIFY(articleStays());
        QVERIFY(opened.opened().isEmpty());
    }

    // A refused article shows the empty view under the first title; nothing starts a web view.
    void refusedArticle()
    {
        article = host->push(new QMInfoDetailViewController("999"));
        QVERIFY(qmWaitUntil([this] { return article->noContentView() && article->noContentView()->isVisible(); }));
        QCOMPARE(article->warmLab()->text(), QString("暂无数据,请到别处瞅瞅!"));
        QCOMPARE(article->title(), QString("资讯详情"));
        QVERIFY(!article->webView());
        QVERIFY(!article->headerView());
    }

    // A failed article offers the retry, which loads and shows it.
    void failedArticleRetries()
    {
        qmCan(**server, "newsdetail", QString(), "http 500", 1);
        article = host->push(new QMInfoDetailViewController("301"));
        QVERIFY(qmWaitUntil([this] { return article->againBtn() && article->againBtn()->isVisible(); }));
        QCOMPARE(article->title(), QString("资讯详情"));
        QVERIFY(!article->webView());
        qmSaveScreenshot(host->nav, "news-article-failed");
        QTest::mouseClick(article->againBtn(), Qt::LeftButton);
        QVERIFY(qmWaitUntil([this] { return article->webView() != nullptr; }));
        QVERIFY(waitForArticle(web(), "link-page"));
        QVERIFY(!article->noContentView());
        QVERIFY(article->isGameInfo());
        QCOMPARE((*server)->requestsFor("newsdetail").size(), 2);
    }

    // Without the web module the article says so, keeps its title and card, and leaves as usual;
    // the module is looked for again the next time.
    void missingWebModule()
    {
        QMArticleWebModule::setFileName("libqmarticleweb-missing.so");
        QString error;
        QVERIFY(!QMArticleWebModule::engine(&error));
        QVERIFY(error.contains("libqmarticleweb-missing.so"));
        article = host->push(new QMInfoDetailViewController("301"));
        QVERIFY(qmWaitUntil([this] { return article->missingModuleLabel() && article->missingModuleLabel()->isVisible(); }));
        QCOMPARE(article->missingModuleLabel()->text(), QString("无法显示文章:缺少网页组件"));
        QVERIFY(!article->webView());
        QVERIFY(article->title().contains("《"));
        QVERIFY(article->headerView() && article->headerView()->isVisible());
        QCOMPARE(article->missingModuleLabel()->geometry(), QRect(10, 0, 355, 667 - 64 - 100));
        QTest::mouseClick(QMBarButtonItem::buttonOf(article->leftBarItems().first()), Qt::LeftButton);
        QVERIFY(qmWaitUntil([this] { return !article; }));

        QMArticleWebModule::setFileName(defaultModule);
        open("301");
        QVERIFY(!article->missingModuleLabel());
    }

    // The web view is made once the screen has slid in, even when the article came before: the
    // web engine's first start holds the window, and mid-slide it showed the screen below under
    // the article's title.
    void viewWaitsForTheSlide()
    {
        article = new QMInfoDetailViewController("301");
        // What the screen was given before it stood in its place at the stack's left edge (a
        // child is announced while it is being made, before it is a web view).
        QList<QPointer<QObject>> madeBeforeInPlace;
        EventProbe probe(article, QEvent::ChildAdded, [&](QEvent *event) {
            if (article->isHidden() || article->x() != 0)
                madeBeforeInPlace << static_cast<QChildEvent *>(event)->child();
        });
        // The article is asked and comes before the screen slides in.
        article->loadViewIfNeeded();
        QVERIFY(qmWaitUntil([this] { return article->title().contains("《"); }));
        QVERIFY(qmWaitUntilQuiet());
        QVERIFY(!article->webView());
        host->nav->pushViewController(article, true);
        QVERIFY(host->nav->isTransitioning());
        QVERIFY(qmWaitUntil([this] { return article->webView() != nullptr; }));
        QVERIFY(!host->nav->isTransitioning());
        QVERIFY(waitForArticle(web(), "link-page"));
        for (const QPointer<QObject> &child : madeBeforeInPlace)
            QVERIFY(!qobject_cast<QWebEngineView *>(child.data()));
        QCOMPARE((*server)->requestsFor("newsdetail").size(), 1);
    }

    // Started as root with the web engine's sandbox on, the engine would end the client: the
    // article says it cannot be shown, and the client goes on.
    void rootWithTheSandboxOnSaysSo()
    {
        if (::geteuid() != 0)
            QSKIP("the web engine refuses only a root user");
        const QByteArray disabled = qgetenv("QTWEBENGINE_DISABLE_SANDBOX");
        const QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
        const auto restore = qScopeGuard([&] {
            qputenv("QTWEBENGINE_DISABLE_SANDBOX", disabled);
            qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
        });
        qunsetenv("QTWEBENGINE_DISABLE_SANDBOX");
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --disable-dev-shm-usage");
        QVERIFY(QMArticleWebModule::refusedAsRoot());
        QString error;
        QVERIFY(!QMArticleWebModule::engine(&error));
        QVERIFY2(error.contains("QTWEBENGINE_DISABLE_SANDBOX"), qPrintable(error));
        article = host->push(new QMInfoDetailViewController("301"));
        QVERIFY(qmWaitUntil([this] { return article->missingModuleLabel() && article->missingModuleLabel()->isVisible(); }));
        QCOMPARE(article->missingModuleLabel()->text(), QString("无法显示文章:网页组件不能以root身份运行"));
        QVERIFY(!article->webView());
        QVERIFY(article->headerView() && article->headerView()->isVisible());
        // Either switch lets it run.
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --no-sandbox");
        QVERIFY(!QMArticleWebModule::refusedAsRoot());
        qunsetenv("QTWEBENGINE_CHROMIUM_FLAGS");
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        QVERIFY(!QMArticleWebModule::refusedAsRoot());
    }

    // The first article draws with the window as it is: a view that the GPU composes turned the
    // window into a new one, black until the web engine had drawn. It draws in software wherever
    // it runs (without a GPU, as here offscreen, Qt Quick would fall back to it anyway).
    void articleKeepsTheWindow()
    {
        QWidget *top = host->nav->window();
        const QPointer<QWindow> before = top->windowHandle();
        QVERIFY(before);
        const WId id = top->winId();
        open("301");
        QCOMPARE(top->windowHandle(), before.data());
        QCOMPARE(top->winId(), id);
        QCOMPARE(before->surfaceType(), QSurface::RasterSurface);
        QCOMPARE(QQuickWindow::sceneGraphBackend(), QString("software"));
    }

    // A closed article takes its view and page with it.
    void closedArticleReleasesItsView()
    {
        open("301");
        QPointer<QWebEngineView> view = web();
        QPointer<QWebEnginePage> page = web()->page();
        QTest::mouseClick(QMBarButtonItem::buttonOf(article->leftBarItems().first()), Qt::LeftButton);
        QVERIFY(qmWaitUntil([&] { return !article && !view && !page; }));
    }

    // The client starts without the web engine: its binary does not link it (the article's
    // module loads it the first time an article opens).
    void clientDoesNotLinkTheWebEngine()
    {
        QProcess loader;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("LD_TRACE_LOADED_OBJECTS", "1");
        loader.setProcessEnvironment(env);
        loader.start(QStringLiteral(QM_CLIENT_BINARY));
        QVERIFY(loader.waitForFinished(kQMTestWaitMs));
        const QString libraries = QString::fromLocal8Bit(loader.readAllStandardOutput());
        QVERIFY2(libraries.contains("libQt6Widgets"), qPrintable(libraries));
        QVERIFY2(!libraries.contains("WebEngine"), qPrintable(libraries));
    }
};

QM_TEST(NewsArticleTest)
#include "tst_newsarticle.moc"
