#pragma once

#include <QList>
#include <QPointer>
#include <QSize>
#include <QWidget>

class QLabel;
class QMViewController;
class QPropertyAnimation;

// The dimmed cover behind a popup's page; a tap on it is reported, and the owner decides.
class QMPopupBackgroundView : public QWidget
{
    Q_OBJECT
public:
    explicit QMPopupBackgroundView(QWidget *parent = nullptr);

signals:
    void tapped();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool m_pressed = false;
};

// A popup in the window: a page shown over a dimmed cover, as a sheet along the bottom edge or
// centred. The page states its size with setContentSizeInPopup. The popup is modal; it closes
// (animated) when its only page is removed, Escape removing the top page, and deletes itself with
// its pages.
class QMPopupController : public QWidget
{
    Q_OBJECT
public:
    enum Style { FormSheet, BottomSheet };
    Q_ENUM(Style)

    explicit QMPopupController(QMViewController *rootViewController);
    ~QMPopupController() override;

    void setStyle(Style style);
    Style style() const { return m_style; }
    void setNavigationBarHidden(bool hidden);
    bool isNavigationBarHidden() const { return m_navigationBarHidden; }
    QMPopupBackgroundView *backgroundView() const { return m_background; }
    // The sheet that holds the bar and the page.
    QWidget *containerView() const { return m_container; }
    QMViewController *topViewController() const;

    // Shows the popup over the window of `viewController`.
    void presentInViewController(QWidget *viewController, bool animated = true);
    // Removes the top page; removing the only page closes the popup.
    void popViewControllerAnimated(bool animated);
    void dismissAnimated(bool animated);
    bool isPresented() const { return m_presented; }

    // The size a page asks of the popup that shows it.
    static void setContentSizeInPopup(QMViewController *page, const QSize &size);
    static QSize contentSizeInPopup(const QMViewController *page);
    // The popup that shows `page`, if any.
    static QMPopupController *popupControllerOf(const QWidget *page);

    static constexpr int kNavigationBarHeight = 44;
    static constexpr int kAnimationMs = 250;

signals:
    void dismissed();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QRect containerFrame(bool onScreen) const;
    void layoutContainer();
    void finishDismiss();

    Style m_style = FormSheet;
    bool m_navigationBarHidden = false;
    bool m_presented = false;
    bool m_dismissing = false;
    QMPopupBackgroundView *m_background;
    QWidget *m_container;
    QLabel *m_bar;
    QList<QPointer<QMViewController>> m_pages;
    QPropertyAnimation *m_animation;
};
