#include "QMInfoDetailViewController.h"

#include "QMConst.h"
#include "QMGameDetailHeaderView.h"
#include "QMGameDetailViewController.h"
#include "QMInfoAPIManager.h"
#include "QMLog.h"
#include "QMProgressHUD.h"
#include "QMRootNavigationController.h"
#include "QMURLOpener.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QPushButton>
#include <QWebEngineHistory>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
#include <QWebEngineView>

namespace {
const QString kTitle = QStringLiteral("资讯详情");
const QString kShownFlag = QStringLiteral("1");
const QString kQQWebContactPrefix = QStringLiteral("http://wpa.qq.com/msgrd");
const QString kUinKey = QStringLiteral("uin=");
const QString kSiteKey = QStringLiteral("&site");
const QString kQQScheme = QStringLiteral("mqq");
const QString kQQProbeURL = QStringLiteral("mqq://");
const QString kQQChatURL = QStringLiteral("mqq://im/chat?chat_type=wpa&uin=%1&version=1&src_type=web");
const QString kNoQQMsg = QStringLiteral("您未安装QQ!");
// The article's own document is served under this scheme: an inline (data:) document is capped at
// 2 MB of URL text, so a long article would show blank.
const QByteArray kArticleScheme = QByteArrayLiteral("qmarticle");

// Hands each open article's HTML to the web engine under "qmarticle:<n>", for as long as its
// screen lives. The scheme is registered before the first web view starts the engine.
class QMArticleSchemeHandler : public QWebEngineUrlSchemeHandler
{
public:
    static void registerScheme()
    {
        static const bool registered = [] {
            QWebEngineUrlScheme scheme(kArticleScheme);
            scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
            QWebEngineUrlScheme::registerScheme(scheme);
            return true;
        }();
        Q_UNUSED(registered)
    }
    static QUrl addArticle(QWebEngineProfile *profile, QObject *owner, const QString &html)
    {
        static QMArticleSchemeHandler *handler = new QMArticleSchemeHandler(QCoreApplication::instance());
        if (!profile->urlSchemeHandler(kArticleScheme))
            profile->installUrlSchemeHandler(kArticleScheme, handler);
        const QString key = QString::number(++handler->m_lastKey);
        handler->m_articles.insert(key, html.toUtf8());
        QObject::connect(owner, &QObject::destroyed, handler, [key] { handler->m_articles.remove(key); });
        QUrl url;
        url.setScheme(QString::fromLatin1(kArticleScheme));
        url.setPath(key);
        return url;
    }

    void requestStarted(QWebEngineUrlRequestJob *job) override
    {
        const auto it = m_articles.constFind(job->requestUrl().path());
        if (it == m_articles.constEnd()) {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        auto *body = new QBuffer(job);
        body->setData(*it);
        body->open(QIODevice::ReadOnly);
        job->reply(QByteArrayLiteral("text/html;charset=utf-8"), body);
    }

private:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
    QHash<QString, QByteArray> m_articles;
    quint64 m_lastKey = 0;
};

// The article's page: every navigation goes to the screen's decision; windows are never opened
// here (a link asking for one is decided on through newWindowRequested).
class QMInfoWebPage : public QWebEnginePage
{
public:
    QMInfoWebPage(QMInfoDetailViewController *screen, QObject *parent) : QWebEnginePage(parent), m_screen(screen) {}

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType, bool) override
    {
        return m_screen && m_screen->decidePolicyForNavigationAction(url, true);
    }
    QWebEnginePage *createWindow(WebWindowType) override { return nullptr; }

private:
    QPointer<QMInfoDetailViewController> m_screen;
};
} // namespace

QMInfoDetailViewController::QMInfoDetailViewController(const QString &infoID, QWidget *parent)
    : QMRootViewController(parent), m_infoID(infoID)
{
    setTitle(kTitle);
}

QWebEngineView *QMInfoDetailViewController::webView() const
{
    return m_webView;
}

QMGameDetailHeaderView *QMInfoDetailViewController::headerView() const
{
    return m_headerView;
}

void QMInfoDetailViewController::viewDidLoad()
{
    QMRootViewController::viewDidLoad();
    setTitle(kTitle);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    fetchData();
}

void QMInfoDetailViewController::fetchData()
{
    QPointer<QMInfoDetailViewController> self(this);
    QMInfoAPIManager::fetchInfoDetailWithInfoID(
        m_infoID,
        [self](int state, const QMInfoListModel &article, const std::optional<QMGameDetaiModel> &game, bool hasGame) {
            if (!self)
                return;
            QMetaObject::invokeMethod(
                self.data(),
                [self, state, article, game, hasGame] {
                    QMInfoDetailViewController *screen = self.data();
                    if (state != kQMListStateData) {
                        screen->noContentWarmView();
                        return;
                    }
                    screen->m_contenModel = article;
                    screen->m_gameModel = game;
                    screen->m_isGameInfo = hasGame && game && game->isshow == kShownFlag;
                    screen->setupViewsData();
                },
                Qt::QueuedConnection);
        },
        [self](const QMError &) {
            if (!self)
                return;
            QMetaObject::invokeMethod(
                self.data(),
                [self] {
                    QMInfoDetailViewController *screen = self.data();
                    screen->setAgainBtnClickBlock([screen] { screen->fetchData(); });
                    screen->noNetworkWarnView();
                },
                Qt::QueuedConnection);
        });
}

void QMInfoDetailViewController::setupViewsData()
{
    // Once shown, the article stays.
    if (m_webView)
        return;
    QWebEngineView *view = makeWebView();
    setTitle(m_contenModel.title);
    if (m_isGameInfo && m_gameModel && !m_headerView) {
        m_headerView = new QMGameDetailHeaderView(QRect(0, height() - kHeaderViewHegith, width(), kHeaderViewHegith),
                                                  *m_gameModel, false, this);
        connect(m_headerView->chectBtn(), &QPushButton::clicked, this, &QMInfoDetailViewController::checkBtnClick);
        m_headerView->show();
    }
    layoutViews();
    view->show();
    m_articleURL = QMArticleSchemeHandler::addArticle(view->page()->profile(), this, m_contenModel.content);
    view->load(m_articleURL);
}

QWebEngineView *QMInfoDetailViewController::makeWebView()
{
    QMArticleSchemeHandler::registerScheme();
    auto *view = new QWebEngineView(this);
    view->setObjectName(QStringLiteral("webView"));
    auto *page = new QMInfoWebPage(this, view);
    QWebEngineSettings *settings = page->settings();
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    // Opaque white: the first paint is white, not black, and a transparent page would make the
    // view draw over every widget above it (toasts included).
    page->setBackgroundColor(Qt::white);
    connect(page, &QWebEnginePage::newWindowRequested, this, [this](QWebEngineNewWindowRequest &request) {
        decidePolicyForNavigationAction(request.requestedUrl(), false);
    });
    view->setPage(page);
    m_webView = view;
    return view;
}

void QMInfoDetailViewController::resizeEvent(QResizeEvent *event)
{
    QMRootViewController::resizeEvent(event);
    layoutViews();
}

void QMInfoDetailViewController::layoutViews()
{
    const int cardRoom = m_isGameInfo ? kHeaderViewHegith : 0;
    if (m_webView)
        m_webView->setGeometry(kGlobalMargin, 0, qMax(0, width() - 2 * kGlobalMargin), qMax(0, height() - cardRoom));
    if (m_headerView)
        m_headerView->setGeometry(0, height() - kHeaderViewHegith, width(), kHeaderViewHegith);
}

void QMInfoDetailViewController::checkBtnClick()
{
    if (QMRootNavigationController *nav = navigationController())
        nav->pushViewController(new QMGameDetailViewController(m_contenModel.appid), true);
}

bool QMInfoDetailViewController::decidePolicyForNavigationAction(const QUrl &url, bool hasTargetFrame)
{
    const QString currentURL = url.toString(QUrl::FullyEncoded);
    QMLog(QStringLiteral("-- currentURL %1").arg(currentURL));

    if (!hasTargetFrame) {
        // Leaves the application; only web links are handed over.
        QMURLOpener::openURL(url);
        return false;
    }
    if (currentURL.contains(kQQWebContactPrefix)) {
        m_groupUin = uinFromContactLink(currentURL);
        joinGroup(m_groupUin);
        return false;
    }
    // The article's own document (and a place in it) is this screen's only one of its scheme.
    if (url.scheme().compare(QString::fromLatin1(kArticleScheme), Qt::CaseInsensitive) == 0)
        return !m_articleURL.isEmpty() && url.adjusted(QUrl::RemoveFragment) == m_articleURL;
    return QMURLOpener::isWebURL(url);
}

bool QMInfoDetailViewController::goBackWithin()
{
    // A followed link (a picture, a place on the page) goes back to the article first.
    if (!m_webView || !m_webView->history()->canGoBack())
        return false;
    m_webView->back();
    return true;
}

bool QMInfoDetailViewController::joinGroup(const QString &uin)
{
    if (!QMURLOpener::canOpenURL(QUrl(kQQProbeURL))) {
        QMProgressHUD::showMsgWithoutView(kNoQQMsg);
        return false;
    }
    const QUrl chat = chatURLForUin(uin);
    if (!QMURLOpener::canOpenURL(chat))
        return false;
    return QMURLOpener::openURL(chat, {kQQScheme});
}

const QString &QMInfoDetailViewController::qqWebContactPrefix()
{
    return kQQWebContactPrefix;
}

QUrl QMInfoDetailViewController::chatURLForUin(const QString &uin)
{
    return QUrl(kQQChatURL.arg(QString::fromLatin1(QUrl::toPercentEncoding(uin))), QUrl::StrictMode);
}

QString QMInfoDetailViewController::uinFromContactLink(const QString &urlText)
{
    const qsizetype at = urlText.lastIndexOf(kUinKey);
    QString uin = at < 0 ? urlText : urlText.mid(at + kUinKey.size());
    const qsizetype site = uin.indexOf(kSiteKey);
    if (site >= 0)
        uin.truncate(site);
    return uin;
}
