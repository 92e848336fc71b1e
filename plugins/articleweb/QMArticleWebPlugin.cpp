#include "QMArticleWebPlugin.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QHash>
#include <QQuickWindow>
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
// The article's own document is served under this scheme: an inline (data:) document is capped at
// 2 MB of URL text, so a long article would show blank.
const QByteArray kArticleScheme(kQMArticleScheme);

// Hands each open article's HTML to the web engine under "qmarticle:<n>", for as long as its
// view lives. The scheme is registered before the first web view starts the engine.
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
    QMInfoWebPage(QMArticleWebEngine::NavigationPolicy policy, QObject *parent)
        : QWebEnginePage(parent), m_policy(std::move(policy))
    {
    }

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType, bool) override
    {
        return m_policy && m_policy(url, true);
    }
    QWebEnginePage *createWindow(WebWindowType) override { return nullptr; }

private:
    QMArticleWebEngine::NavigationPolicy m_policy;
};

// The view draws through Qt Quick, and the engine follows how Qt Quick draws. Drawn by the GPU,
// the first view turned the whole window into one that the GPU composes, which the window system
// gives only as a new window: it showed black until the engine had started and drawn. Drawn in
// software, the view paints with the window's other widgets. Set before the first view (and the
// engine) starts; an article needs no GPU.
void drawInSoftware()
{
    static const bool set = [] {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        return true;
    }();
    Q_UNUSED(set)
}
} // namespace

QWidget *QMArticleWebPlugin::createArticleView(QWidget *parent, NavigationPolicy policy)
{
    QMArticleSchemeHandler::registerScheme();
    drawInSoftware();
    auto *view = new QWebEngineView(parent);
    view->setObjectName(QStringLiteral("webView"));
    auto *page = new QMInfoWebPage(policy, view);
    QWebEngineSettings *settings = page->settings();
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    // Opaque white: the first paint is white, not black, and a transparent page would make the
    // view draw over every widget above it (toasts included).
    page->setBackgroundColor(Qt::white);
    QObject::connect(page, &QWebEnginePage::newWindowRequested, view, [policy](QWebEngineNewWindowRequest &request) {
        if (policy)
            policy(request.requestedUrl(), false);
    });
    view->setPage(page);
    return view;
}

QUrl QMArticleWebPlugin::loadArticle(QWidget *view, const QString &html)
{
    auto *web = qobject_cast<QWebEngineView *>(view);
    if (!web)
        return {};
    const QUrl url = QMArticleSchemeHandler::addArticle(web->page()->profile(), web, html);
    web->load(url);
    return url;
}

bool QMArticleWebPlugin::goBack(QWidget *view)
{
    auto *web = qobject_cast<QWebEngineView *>(view);
    if (!web || !web->history()->canGoBack())
        return false;
    web->back();
    return true;
}
