#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

class QMRootNavigationController;
class QMRootTabBarController;

// A screen: a widget with the phone's lifecycle. The view loads lazily — viewDidLoad runs once,
// when a container first shows the screen (or loadViewIfNeeded is called) — so a screen that is
// made but never shown sends no request. Containers call the appear and disappear hooks.
class QMViewController : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY titleChanged)
public:
    explicit QMViewController(QWidget *parent = nullptr);

    void loadViewIfNeeded();
    bool isViewLoaded() const { return m_viewLoaded; }

    QString title() const { return m_title; }
    void setTitle(const QString &title);

    // The navigation item: widgets shown on the left and right of the navigation bar.
    QList<QWidget *> leftBarItems() const { return m_leftItems; }
    QList<QWidget *> rightBarItems() const { return m_rightItems; }
    void setLeftBarItems(const QList<QWidget *> &items);
    void setRightBarItems(const QList<QWidget *> &items);
    // A widget shown in place of the title.
    QWidget *titleView() const { return m_titleView; }
    void setTitleView(QWidget *view);

    // A screen that draws its own top (the My tab) stands under no navigation bar.
    bool navigationBarHidden() const { return m_navigationBarHidden; }
    void setNavigationBarHidden(bool hidden) { m_navigationBarHidden = hidden; }
    // A screen whose top shows through a clear bar (the wallet's balance pages) lies under it.
    bool extendsUnderNavigationBar() const { return m_extendsUnderBar; }
    void setExtendsUnderNavigationBar(bool under) { m_extendsUnderBar = under; }

    // The back button's step inside the screen (a web page's own history): true when one was
    // taken, and the screen then stays.
    virtual bool goBackWithin() { return false; }

    bool hidesBottomBarWhenPushed() const { return m_hidesBottomBar; }
    void setHidesBottomBarWhenPushed(bool hide) { m_hidesBottomBar = hide; }

    // The navigation stack this screen was pushed on, and the tab shell it lives in, if any. Both
    // containers sit in the layer above: these are templates, resolved where a screen calls them.
    template <class Navigation = QMRootNavigationController>
    Navigation *navigationController() const
    {
        return qobject_cast<Navigation *>(m_navigationController.data());
    }
    void setNavigationController(QMViewController *nav);
    template <class TabBar = QMRootTabBarController>
    TabBar *tabBarController() const
    {
        for (QWidget *w = parentWidget(); w; w = w->parentWidget()) {
            if (auto *tab = qobject_cast<TabBar *>(w))
                return tab;
        }
        return nullptr;
    }

    // Container hooks; they run the overridable lifecycle below.
    void beginAppearance(bool animated);
    void endAppearance(bool animated);
    void beginDisappearance(bool animated);
    void endDisappearance(bool animated);
    bool isAppeared() const { return m_appeared; }

signals:
    void titleChanged(const QString &title);
    void navigationItemChanged();

protected:
    virtual void viewDidLoad() {}
    virtual void viewWillAppear(bool animated) { Q_UNUSED(animated) }
    virtual void viewDidAppear(bool animated) { Q_UNUSED(animated) }
    virtual void viewWillDisappear(bool animated) { Q_UNUSED(animated) }
    virtual void viewDidDisappear(bool animated) { Q_UNUSED(animated) }
    void showEvent(QShowEvent *event) override;

private:
    bool m_viewLoaded = false;
    bool m_appeared = false;
    bool m_hidesBottomBar = false;
    bool m_navigationBarHidden = false;
    bool m_extendsUnderBar = false;
    QString m_title;
    QList<QWidget *> m_leftItems;
    QList<QWidget *> m_rightItems;
    QPointer<QWidget> m_titleView;
    QPointer<QObject> m_navigationController;
};
