/*
 * Keeps one helper for the whole run, created on first use and never freed; it pushes a new root
 * page named searchPage onto the given stack and remembers it.
 */
#include "QMSearchHelper.h"

#include "QMRootNavigationController.h"
#include "QMRootViewController.h"

QMSearchHelper *QMSearchHelper::shareSearchHelper()
{
    static QMSearchHelper *helper = new QMSearchHelper;
    return helper;
}

void QMSearchHelper::pushSearchViewController(QMRootNavigationController *nav)
{
    if (!nav)
        return;
    auto *page = new QMRootViewController;
    page->setObjectName(QStringLiteral("searchPage"));
    m_searchViewController = page;
    nav->pushViewController(page, true);
}
