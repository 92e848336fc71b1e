#pragma once

#include "Platform/QMViewController.h"

#include <QColor>
#include <QList>
#include <QPointer>

class QLabel;
class QHBoxLayout;
class QParallelAnimationGroup;

// The bar over a navigation stack: the top screen's title (bold 20, theme blue) or title view in
// the middle, its left and right items at the sides. A screen that clears the bar over its
// coloured top gets the items in white until the bar has faded to white.
class QMNavigationBar : public QWidget
{
    Q_OBJECT
public:
    explicit QMNavigationBar(QWidget *parent = nullptr);
    void showItemsOf(QMViewController *vc);
    QLabel *titleLabel() const { return m_title; }
    QWidget *leftContainer() const { return m_left; }
    QWidget *rightContainer() const { return m_right; }

    // The colour helper: paints the background in `color`, alpha included, behind the items.
    void setBarBackgroundColor(const QColor &color);
    // The hairline under the bar, which a screen may take away.
    void setShadowImageHidden(bool hidden);
    // Back to the bar's own background and hairline.
    void resetBarBackground();
    // Over a list that lies under a clear bar: white once the list has moved past 50 points,
    // fully so one bar height further.
    static qreal fadeAlphaForOffset(int offsetY, int barHeight);
    void fadeToWhiteForOffset(int offsetY);
    QColor barBackgroundColor() const { return m_background; }
    // How far the items are whitened: 1 over a clear bar, back to 0 (their own colours) as
    // the bar's background turns opaque.
    qreal itemWhiteness() const;
    bool shadowImageHidden() const { return m_shadowHidden; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void relayout();
    void applyItemTint();
    QLabel *m_title;
    QWidget *m_left;
    QWidget *m_right;
    QHBoxLayout *m_leftLayout;
    QHBoxLayout *m_rightLayout;
    QPointer<QWidget> m_titleView;
    QColor m_background;
    bool m_shadowHidden = false;
};

// A navigation stack: pushes and pops screens with a slide, gives every pushed screen the back
// button ("icon_back", 10 points left of the usual place) and hides the tab bar under it, and
// lets a drag that starts anywhere on a pushed screen pop it.
class QMRootNavigationController : public QMViewController
{
    Q_OBJECT
public:
    explicit QMRootNavigationController(QMViewController *root, QWidget *parent = nullptr);
    ~QMRootNavigationController() override;

    void pushViewController(QMViewController *vc, bool animated);
    // Pops the top screen (the root stays); it is deleted once off screen.
    QMViewController *popViewControllerAnimated(bool animated);
    void popToRootViewControllerAnimated(bool animated);
    // Pops every screen above `vc`; nothing when `vc` is not on the stack or already on top.
    void popToViewController(QMViewController *vc, bool animated);
    void backClick();

    QList<QMViewController *> viewControllers() const;
    QMViewController *topViewController() const;
    QMNavigationBar *navigationBar() const { return m_bar; }
    bool isTransitioning() const { return m_transitioning; }
    // Whether the tab bar under this stack should show now.
    bool wantsBottomBar() const;

    static constexpr int kTransitionMs = 300;
    static constexpr int kBackItemShift = 10;

signals:
    void willShowViewController(QMViewController *vc);
    void didShowViewController(QMViewController *vc);

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QRect contentRect() const;
    QRect contentRectFor(const QMViewController *vc) const;
    // The bar shows the screen's items, or goes when the screen hides it.
    void showBarFor(QMViewController *vc);
    void transition(QMViewController *from, QMViewController *to, bool forward, bool animated,
                    QList<QMViewController *> removed, int startOffset = 0);
    void finishTransition(QMViewController *from, QMViewController *to, QList<QMViewController *> removed);
    // The drag that pops.
    bool dragCanStartAt(QWidget *target) const;
    // The desktop's back (Escape, Alt+Left, the mouse's back button) pops where the drag would.
    bool isBackGesture(QWidget *target, QEvent *event) const;
    // The back and the drag, from a widget of the stack or from the window.
    bool userEvent(QWidget *watched, QEvent *event);
    // A shown view of the top screen whose widget property "qmHandlesEscape" is set: it takes
    // the back as its Escape.
    QWidget *escapeOverlay() const;
    void updateDrag(int dx);
    void endDrag(int dx);

    QMNavigationBar *m_bar;
    QList<QPointer<QMViewController>> m_stack;
    bool m_transitioning = false;
    QPointer<QParallelAnimationGroup> m_animation;

    enum class DragState { Idle, Candidate, Dragging };
    DragState m_drag = DragState::Idle;
    QPoint m_dragStart;
    QPointer<QWidget> m_pressTarget;
};
