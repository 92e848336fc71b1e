#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

class QMouseEvent;
class QMSegmentedControl;
class QMViewController;
class QTimer;
class QVariantAnimation;

// The tabbed page: a segmented control over a horizontal paging area that holds one child screen
// per segment (child index = segment index = page number). A child's view — and with it its first
// request — is made only when its page is first shown. A tap on a segment slides the pages there
// in 0.3 s and then puts that child in place; a swipe that comes to rest on a page selects its
// segment and does the same. The owner places the segmented control itself (in its layout, or as
// the navigation bar's title view); this widget is the paging area.
class QMSegmentPager : public QWidget
{
    Q_OBJECT
public:
    explicit QMSegmentPager(const QStringList &items, QWidget *parent = nullptr);
    ~QMSegmentPager() override;

    QMSegmentedControl *segmented() const { return m_segmented; }

    // Children in segment order; the pager owns them.
    void addChildViewController(QMViewController *child);
    QList<QMViewController *> childViewControllers() const;
    template<typename T>
    QList<T *> childViewControllersOfType() const
    {
        QList<T *> out;
        for (QMViewController *child : childViewControllers()) {
            if (auto *typed = qobject_cast<T *>(child))
                out << typed;
        }
        return out;
    }
    // A title view for the navigation bar that keeps `control` at its own size, centred.
    static QWidget *centredTitleView(QWidget *control);
    // The tab screens' title: this pager's segmented control, as wide as the bar leaves between
    // its side items, showing segment `selected`, in a new centred title view.
    QWidget *makeSegmentedTitleView(int selected);
    static constexpr int kTitleSegmentSideRoom = 128;
    static constexpr int kTitleSegmentHeight = 26;

    // Shows page `index` at once, without loading anything.
    void setContentOffsetPage(int index);
    // Where the pages stand, in pages (1.5: half-way between the second and third).
    qreal contentOffsetPages() const { return m_position; }
    int contentOffsetX() const;

    // The segment's action: slide to the selected segment's page, then put that child in place.
    void segmentedClick();
    // Puts child `index` into its page unless its view is loaded already.
    void addChildVcViewIntoScrollView(int index);
    // After a swipe has come to rest: select the page's segment and act as if it were tapped.
    void scrollViewDidEndDecelerating();

    bool isAnimating() const;

    static constexpr int kPageAnimationMs = 300;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    // A press anywhere on the pages, and the drag it becomes.
    bool mouseEvent(QWidget *watched, QMouseEvent *event);
    void setPosition(qreal pages);
    void animateTo(qreal pages, int index, bool loadWhenDone);
    void finishAnimation();
    void interruptAnimation();
    void settle();
    void layoutPages();

    QPointer<QMSegmentedControl> m_segmented;
    QWidget *m_content;
    QList<QPointer<QMViewController>> m_children;
    qreal m_position = 0;
    QVariantAnimation *m_animation;
    int m_pendingIndex = -1;
    bool m_pendingLoad = false;
    QTimer *m_wheelIdle;

    enum class Drag { Idle, Candidate, Dragging };
    Drag m_drag = Drag::Idle;
    QPoint m_pressGlobal;
    qreal m_pressPosition = 0;
    qint64 m_lastMoveMs = 0;
    qreal m_velocity = 0; // pages per second
};
