/*
 * Runs the search flow from one shared helper. pushSearchViewController creates a search page,
 * makes the helper its delegate, and requests hot words, which are posted to the event loop and
 * given to the newest page. A search submitted by the page, or made with the right button and
 * non-empty text, first removes any current results, then adds a new results page as the page's
 * child. Any change to the text removes the results. The page and the results are tracked through
 * QPointers, so either one reads as null once deleted.
 */
#include "Class/Search/Support/QMSearchHelper.h"

#include "Config/FoundationClass/Navigation/QMRootNavigationController.h"
#include "Class/Search/APIManager/QMSearchAPIManager.h"
#include "Class/Search/C/QMSearchViewController.h"

#include <QCoreApplication>
#include <QLineEdit>

namespace {
const QString kPlaceholder = QStringLiteral("任性的搜索呗");
} // namespace

QMSearchHelper *QMSearchHelper::shareSearchHelper()
{
    // The helper is created on the first call and never deleted, so it lives for the whole run.
    static QMSearchHelper *helper = new QMSearchHelper;
    return helper;
}

const QString &QMSearchHelper::searchPlaceholder()
{
    return kPlaceholder;
}

void QMSearchHelper::pushSearchViewController(QMRootNavigationController *nav)
{
    if (!nav)
        return;
    // The page's submit callback drops the old results before showing new ones, so the page holds
    // at most one results page from this helper.
    auto *page = new QMSearchPageViewController({}, kPlaceholder,
                                                [this](QMSearchPageViewController *p, QLineEdit *, const QString &text) {
                                                    removeSearchView();
                                                    showSearchView(p, text);
                                                });
    m_searchViewController = page;
    page->setDelegate(this);
    page->setHotSearchStyle(QMSearchPageViewController::HotSearchStyle::ColorfulTag);
    page->setSearchHistoryStyle(QMSearchPageViewController::SearchHistoryStyle::ARCBorderTag);
    nav->pushViewController(page, true);

    QPointer<QMSearchHelper> self(this);
    QMSearchAPIManager::searchHotWithCompletionHandlerSuccess(
        [self](const QList<QMSearchModel> &words) {
            QStringList texts;
            for (const QMSearchModel &m : words)
                texts << m.word;
            // The words go to whichever page is the newest when they arrive.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self, texts] {
                    if (self && self->m_searchViewController)
                        self->m_searchViewController->setHotSearches(texts);
                },
                Qt::QueuedConnection);
        },
        nullptr);
}

void QMSearchHelper::showSearchView(QMSearchPageViewController *page, const QString &text)
{
    if (!page)
        return;
    auto *results = new QMSearchViewController(text);
    // The results page, and the tabs it creates, push details onto the search page's own
    // navigation stack.
    results->setNavigationController(page->navigationController());
    m_searchView = results;
    // The page's content starts under the navigation bar, so the results fill it.
    page->addChildViewController(results);
}

void QMSearchHelper::removeSearchView()
{
    if (!m_searchView)
        return;
    // The pointer is cleared before the page is detached, so searchView() stops reporting results
    // that are being torn down.
    QMSearchViewController *results = m_searchView;
    m_searchView = nullptr;
    // Results that are still the page's child are taken off by the page; otherwise they are
    // deleted later in the event loop.
    if (auto *page = qobject_cast<QMSearchPageViewController *>(results->parentWidget()))
        page->removeChildViewController(results);
    else
        results->deleteLater();
}

void QMSearchHelper::searchPageDidClickRightButton(QMSearchPageViewController *page)
{
    if (!page)
        return;
    const QString text = page->searchBar()->text();
    // An empty box gets the focus back instead of starting a search.
    if (text.isEmpty()) {
        page->searchBar()->setFocus();
        return;
    }
    // A search from this button is not recorded in the history.
    removeSearchView();
    showSearchView(page, text);
}

void QMSearchHelper::searchPageTextDidChange(QMSearchPageViewController *page, QLineEdit *searchBar, const QString &text)
{
    // The results stay away until the next submit or right-button press.
    Q_UNUSED(page) Q_UNUSED(searchBar) Q_UNUSED(text)
    removeSearchView();
}
