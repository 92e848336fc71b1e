#pragma once

#include <QUrl>
#include <QtPlugin>
#include <functional>

class QWidget;

// The scheme an article's own document is served under ("qmarticle:<n>").
inline constexpr char kQMArticleScheme[] = "qmarticle";

// The web engine behind a news article. It lives in a module of its own (loaded by
// QMArticleWebModule the first time an article opens), so the client starts without it.
class QMArticleWebEngine
{
public:
    virtual ~QMArticleWebEngine() = default;

    // Asked about every navigation in the view; a link that asks for a new window has no target
    // frame. True lets the view load it.
    using NavigationPolicy = std::function<bool(const QUrl &url, bool hasTargetFrame)>;

    // A web view under `parent` with a white page that opens no windows and reads no local files.
    virtual QWidget *createArticleView(QWidget *parent, NavigationPolicy policy) = 0;
    // Loads `html` in `view`; it is served at the address returned for as long as the view lives.
    virtual QUrl loadArticle(QWidget *view, const QString &html) = 0;
    // Goes back in the view's own history; false when there is nothing to go back to.
    virtual bool goBack(QWidget *view) = 0;
};

#define QMArticleWebEngine_iid "com.zento.ArticleWebEngine/1"
Q_DECLARE_INTERFACE(QMArticleWebEngine, QMArticleWebEngine_iid)
