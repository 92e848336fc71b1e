#pragma once

#include "Platform/QMArticleWebEngine.h"

#include <QObject>

// The web engine of news articles, built as a module of its own so that only opening an article
// loads the web engine's libraries.
class QMArticleWebPlugin : public QObject, public QMArticleWebEngine
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QMArticleWebEngine_iid)
    Q_INTERFACES(QMArticleWebEngine)
public:
    QWidget *createArticleView(QWidget *parent, NavigationPolicy policy) override;
    QUrl loadArticle(QWidget *view, const QString &html) override;
    bool goBack(QWidget *view) override;
};
