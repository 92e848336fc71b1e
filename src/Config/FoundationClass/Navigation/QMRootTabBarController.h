#pragma once

#include "Platform/QMViewController.h"

#include <QList>
#include <functional>

class QMRootNavigationController;
class QToolButton;

// The bar of four tabs at the bottom of the window.
class QMTabBar : public QWidget
{
    Q_OBJECT
public:
    explicit QMTabBar(QWidget *parent = nullptr);
    void addTab(const QString &title, const QString &image, const QString &selectedImage);
    void setCurrentIndex(int index);
    int currentIndex() const { return m_current; }
    QToolButton *button(int index) const { return m_buttons.value(index); }
    int count() const { return int(m_buttons.size()); }

signals:
    void tabTapped(int index);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QList<QToolButton *> m_buttons;
    int m_current = -1;
};

// The application's root: four tabs, each a navigation stack of its own, with the search button
// on every tab root but "我的". The tab bar hides under pushed screens.
class QMRootTabBarController : public QMViewController
{
    Q_OBJECT
public:
    // A tab: its screen, made when the shell first shows, its bar button's title and images, and
    // whether the screen's bar carries the search button.
    struct Tab
    {
        std::function<QMViewController *()> make;
        QString title;
        QString image;
        QString selectedImage;
        bool searchButton = true;
    };
    // What the search button opens, on the selected tab's stack.
    using SearchAction = std::function<void(QMRootNavigationController *nav)>;
    // The tab screens and the search live in the areas above: start-up hands them in.
    explicit QMRootTabBarController(QList<Tab> tabs, SearchAction search, QWidget *parent = nullptr);

    // The four tabs, in the bar's order.
    enum TabIndex { HomeTab, GameTab, GiftTab, MyTab };

    void addAllChileVC();
    void addChildVC(QMViewController *vc, const QString &title, const QString &image, const QString &selectedImage,
                    bool searchButton = true);
    void presentRightSearchViewController();

    QList<QMRootNavigationController *> viewControllers() const { return m_children; }
    int selectedIndex() const { return m_selected; }
    void setSelectedIndex(int index);
    QMRootNavigationController *selectedViewController() const { return m_children.value(m_selected); }
    QMTabBar *tabBar() const { return m_tabBar; }

signals:
    void selectedIndexChanged(int index);

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void relayout();

    QMTabBar *m_tabBar;
    QList<Tab> m_tabs;
    SearchAction m_search;
    QList<QMRootNavigationController *> m_children;
    int m_selected = -1;
};
