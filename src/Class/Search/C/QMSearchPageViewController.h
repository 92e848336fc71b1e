#pragma once

#include "Class/Search/V/QMSearchHistory.h"
#include "Platform/QMViewController.h"

#include <QList>
#include <QPointer>
#include <QPushButton>
#include <QStringList>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QMSearchPageViewController;

// What the search page reports to its owner. The owner outlives the page.
class QMSearchPageDelegate
{
public:
    virtual ~QMSearchPageDelegate() = default;
    // The right bar button was tapped (the keyboard is hidden already); the page stays.
    virtual void searchPageDidClickRightButton(QMSearchPageViewController *page) { Q_UNUSED(page) }
    // The user changed the search text.
    virtual void searchPageTextDidChange(QMSearchPageViewController *page, QLineEdit *searchBar, const QString &text)
    {
        Q_UNUSED(page) Q_UNUSED(searchBar) Q_UNUSED(text)
    }
};

// The search page: a search bar in the navigation bar, the hot words and the search history as
// tags below it. A tap on a tag puts its text into the bar and submits it; so does the return key
// with the bar's text. A submission calls the did-search callback with the text as typed, then
// hides the keyboard and records the text in the history (QMSearchHistory). Screens laid over the
// page (the results) fill it and are owned by it.
class QMSearchPageViewController : public QMViewController
{
    Q_OBJECT
public:
    enum class HotSearchStyle { Default, ColorfulTag };
    enum class SearchHistoryStyle { Default, ARCBorderTag };
    using DidSearchBlock = std::function<void(QMSearchPageViewController *page, QLineEdit *searchBar, const QString &text)>;

    QMSearchPageViewController(const QStringList &hotSearches, const QString &placeholder, DidSearchBlock didSearch,
                               QWidget *parent = nullptr);
    ~QMSearchPageViewController() override;

    QStringList hotSearches() const { return m_hotSearches; }
    void setHotSearches(const QStringList &words);
    QStringList searchHistories() const { return m_history.entries(); }

    HotSearchStyle hotSearchStyle() const { return m_hotStyle; }
    void setHotSearchStyle(HotSearchStyle style);
    SearchHistoryStyle searchHistoryStyle() const { return m_historyStyle; }
    void setSearchHistoryStyle(SearchHistoryStyle style);

    void setDelegate(QMSearchPageDelegate *delegate) { m_delegate = delegate; }
    QLineEdit *searchBar() const { return m_searchBar; }
    QPushButton *rightButton() const { return m_rightButton; }
    QList<QPushButton *> hotSearchTags() const { return m_hotTags; }
    QList<QPushButton *> searchHistoryTags() const { return m_historyTags; }

    // A screen laid over the page; the page owns it until it is removed.
    void addChildViewController(QMViewController *child);
    void removeChildViewController(QMViewController *child);
    QList<QMViewController *> childViewControllers() const;

    // The texts of the page's own.
    static const QString &hotSearchTitle();
    static const QString &searchHistoryTitle();

protected:
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void searchWithText(const QString &text);
    void rightButtonClick();
    void rebuildTags(QList<QPushButton *> &tags, const QStringList &words, bool hot);
    void relayout();

    QStringList m_hotSearches;
    QMSearchHistory m_history;
    DidSearchBlock m_didSearch;
    QMSearchPageDelegate *m_delegate = nullptr;
    HotSearchStyle m_hotStyle = HotSearchStyle::Default;
    SearchHistoryStyle m_historyStyle = SearchHistoryStyle::Default;

    // Bar items: the navigation bar holds them while the page is on top.
    QPointer<QWidget> m_searchBarView;
    QLineEdit *m_searchBar;
    QPointer<QPushButton> m_rightButton;
    QScrollArea *m_scrollArea;
    QWidget *m_content;
    QLabel *m_hotTitle;
    QLabel *m_historyTitle;
    QList<QPushButton *> m_hotTags;
    QList<QPushButton *> m_historyTags;
    QList<QPointer<QMViewController>> m_children;
};
