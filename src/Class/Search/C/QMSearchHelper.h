/*
 * Declares the single search helper, which holds a guarded pointer to the last search page it
 * pushed; the pointer reads null once that page is destroyed.
 */
#pragma once

#include <QObject>
#include <QPointer>

class QMRootNavigationController;
class QMViewController;

// Opens the search screen on a navigation stack.
class QMSearchHelper : public QObject
{
    Q_OBJECT
public:
    static QMSearchHelper *shareSearchHelper();
    void pushSearchViewController(QMRootNavigationController *nav);
    QMViewController *searchViewController() const { return m_searchViewController; }

private:
    QMSearchHelper() = default;
    QPointer<QMViewController> m_searchViewController;
};
