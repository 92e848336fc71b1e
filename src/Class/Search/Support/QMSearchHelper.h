#pragma once

#include "Class/Search/C/QMSearchPageViewController.h"
#include "Class/Search/C/QMSearchViewController.h"

#include <QObject>
#include <QPointer>

class QMRootNavigationController;

// Opens the search page on a navigation stack, fills in its hot words, and lays the result pager
// over the page for each search; editing the text takes the results away again.
class QMSearchHelper : public QObject, public QMSearchPageDelegate
{
    Q_OBJECT
public:
    static QMSearchHelper *shareSearchHelper();
    // A new search page, pushed onto `nav`, and a new hot-words request for it.
    void pushSearchViewController(QMRootNavigationController *nav);

    // The page pushed last, and the results over it (null when none).
    QMSearchPageViewController *searchViewController() const { return m_searchViewController; }
    QMSearchViewController *searchView() const { return m_searchView; }
    void removeSearchView();

    static const QString &searchPlaceholder();

    void searchPageDidClickRightButton(QMSearchPageViewController *page) override;
    void searchPageTextDidChange(QMSearchPageViewController *page, QLineEdit *searchBar, const QString &text) override;

private:
    QMSearchHelper() = default;
    void showSearchView(QMSearchPageViewController *page, const QString &text);

    // The navigation stack owns the page and the page its results.
    QPointer<QMSearchPageViewController> m_searchViewController;
    QPointer<QMSearchViewController> m_searchView;
};
