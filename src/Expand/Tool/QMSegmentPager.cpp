/*
 * Lays child screens side by side in a content widget that is shifted left by position × width,
 * where the position is a real number of pages. Segment taps, settled swipes, wheel scrolls and
 * mouse drags all move the pages through setPosition. Animated moves go through animateTo, which
 * records which child to load, or which segment to select, once the animation ends. Mouse events
 * are watched across the pager's whole subtree, so a sideways drag that starts on a child's button
 * still turns pages. Children are moved into the content widget only when first shown; until then
 * they are hidden children of the pager.
 */
#include "Expand/Tool/QMSegmentPager.h"

#include <QHBoxLayout>

#include "Platform/QMDoubleClickFilter.h"
#include "Platform/QMScreen.h"
#include "Expand/Tool/QMSegmentedControl.h"
#include "Platform/QMSubtreeEvents.h"
#include "Platform/QMViewController.h"

#include <QAbstractButton>
#include <QMouseEvent>
#include <QTimer>
#include <QVariantAnimation>
#include <QWheelEvent>
#include <cmath>

namespace {
constexpr int kDragSlop = 8;
constexpr int kWheelIdleMs = 150;
// A flick faster than this turns the page even when less than half of it was dragged.
constexpr qreal kFlickPagesPerSecond = 1.0;
} // namespace

QMSegmentPager::QMSegmentPager(const QStringList &items, QWidget *parent)
    : QWidget(parent), m_segmented(new QMSegmentedControl(items)), m_content(new QWidget(this)),
      m_animation(new QVariantAnimation(this)), m_wheelIdle(new QTimer(this))
{
    setObjectName(QStringLiteral("QMSegmentPager"));
    // The navigation stack's drag-to-pop leaves the pages' sideways drags to us.
    setProperty("qmHandlesHorizontalDrag", true);
    m_content->setObjectName(QStringLiteral("pagerContent"));
    m_animation->setDuration(kPageAnimationMs);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    // Each animation frame moves the pages to the interpolated position.
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) { setPosition(v.toReal()); });
    connect(m_animation, &QVariantAnimation::finished, this, &QMSegmentPager::finishAnimation);
    connect(m_segmented, &QMSegmentedControl::valueChanged, this, &QMSegmentPager::segmentedClick);
    // Wheel scrolling has no release, so 150 ms without a horizontal wheel event counts as one and
    // settles the pages.
    m_wheelIdle->setSingleShot(true);
    m_wheelIdle->setInterval(kWheelIdleMs);
    connect(m_wheelIdle, &QTimer::timeout, this, &QMSegmentPager::settle);
    // Only presses, moves and releases reach mouseEvent; returning true consumes the event before
    // the child sees it.
    QMSubtreeEvents::watch(this, this, [this](QWidget *watched, QEvent *event) {
        const QEvent::Type type = event->type();
        if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
            return false;
        return mouseEvent(watched, static_cast<QMouseEvent *>(event));
    });
}

QMSegmentPager::~QMSegmentPager()
{
    // The control may sit elsewhere (a navigation bar); it goes with the pager.
    delete m_segmented.data();
}

void QMSegmentPager::addChildViewController(QMViewController *child)
{
    // Kept hidden until its page is first shown: showing it would load its view.
    child->setParent(this);
    child->hide();
    m_children.append(child);
    // Widens the content widget to the new page count.
    layoutPages();
}

QWidget *QMSegmentPager::centredTitleView(QWidget *control)
{
    auto *view = new QWidget;
    auto *row = new QHBoxLayout(view);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(control, 0, Qt::AlignCenter);
    return view;
}

QWidget *QMSegmentPager::makeSegmentedTitleView(int selected)
{
    QMSegmentedControl *control = segmented();
    control->setObjectName(QStringLiteral("segmented"));
    // A 375-wide screen gives a 247 × 26 control; a screen narrower than 128 gives width 0.
    control->setFixedSize(qMax(0, QMScreen::width() - kTitleSegmentSideRoom), kTitleSegmentHeight);
    control->setSelectedSegmentIndex(selected);
    return centredTitleView(control);
}

QList<QMViewController *> QMSegmentPager::childViewControllers() const
{
    QList<QMViewController *> out;
    for (const auto &c : m_children)
        out.append(c.data());
    return out;
}

int QMSegmentPager::contentOffsetX() const
{
    // Position 1.5 on a 400-wide pager gives 600.
    return qRound(m_position * width());
}

bool QMSegmentPager::isAnimating() const
{
    return m_animation->state() == QAbstractAnimation::Running;
}

void QMSegmentPager::setContentOffsetPage(int index)
{
    interruptAnimation();
    // The integer index is compared with the fractional position, so a page half dragged also
    // counts as a change.
    if (index != m_position)
        QMDoubleClickFilter::noteChange(this);
    setPosition(index);
}

void QMSegmentPager::interruptAnimation()
{
    if (!isAnimating())
        return;
    m_animation->stop();
    // A segment's slide cut short still puts its page in place; a swipe's settling just stops.
    const int index = m_pendingIndex;
    const bool load = m_pendingLoad;
    // The pending fields are cleared before the load, so nothing is left for the next animation to
    // inherit.
    m_pendingIndex = -1;
    m_pendingLoad = false;
    if (load)
        addChildVcViewIntoScrollView(index);
}

void QMSegmentPager::setPosition(qreal pages)
{
    m_position = pages;
    m_content->move(-qRound(pages * width()), 0);
}

void QMSegmentPager::layoutPages()
{
    const int w = width();
    const int h = height();
    // The content is at least one page wide even with no children, and its x keeps the current
    // page in view after a resize.
    m_content->setGeometry(-qRound(m_position * w), 0, qMax(1, int(m_children.size())) * w, h);
    for (int i = 0; i < m_children.size(); ++i) {
        QMViewController *child = m_children.at(i);
        // Children still hidden under the pager itself are skipped, as they have no page yet.
        if (child && child->parentWidget() == m_content)
            child->setGeometry(i * w, 0, w, h);
    }
}

void QMSegmentPager::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutPages();
}

void QMSegmentPager::segmentedClick()
{
    const int index = m_segmented->selectedSegmentIndex();
    animateTo(index, index, true);
}

void QMSegmentPager::animateTo(qreal pages, int index, bool loadWhenDone)
{
    interruptAnimation();
    m_pendingIndex = index;
    m_pendingLoad = loadWhenDone;
    // The animation starts from the current fractional position, so a slide that interrupts
    // another carries on smoothly.
    m_animation->setStartValue(m_position);
    m_animation->setEndValue(pages);
    m_animation->start();
    // Another page comes under the pointer.
    if (pages != m_position)
        QMDoubleClickFilter::noteChange(this);
}

void QMSegmentPager::finishAnimation()
{
    const int index = m_pendingIndex;
    const bool load = m_pendingLoad;
    m_pendingIndex = -1;
    m_pendingLoad = false;
    // Snaps to the exact end value in case the last frame stopped short of it.
    setPosition(m_animation->endValue().toReal());
    // A negative index, such as a segmented control with nothing selected, ends here.
    if (index < 0)
        return;
    if (load)
        addChildVcViewIntoScrollView(index);
    else
        scrollViewDidEndDecelerating();
}

void QMSegmentPager::addChildVcViewIntoScrollView(int index)
{
    if (index < 0 || index >= m_children.size())
        return;
    QMViewController *child = m_children.at(index);
    // A loaded child already has its page, so later visits only slide to it.
    if (!child || child->isViewLoaded())
        return;
    child->setParent(m_content);
    child->setGeometry(index * width(), 0, width(), height());
    child->loadViewIfNeeded();
    child->show();
    QMDoubleClickFilter::noteChange(child);
}

void QMSegmentPager::scrollViewDidEndDecelerating()
{
    const int count = int(m_children.size());
    if (count == 0 || width() <= 0)
        return;
    // A settled swipe leaves the offset a whole number of pages: 800 on a 400-wide pager gives
    // page 2, clamped to the last child.
    const int index = qBound(0, int(std::floor(contentOffsetX() / qreal(width()))), count - 1);
    m_segmented->setSelectedSegmentIndex(index);
    segmentedClick();
}

// The page a released swipe comes to rest on: the nearest, or the next one the flick points at.
void QMSegmentPager::settle()
{
    const int last = qMax(0, int(m_children.size()) - 1);
    qreal target = std::round(m_position);
    // A flick turns the page it points at. At 1.3 a speed of +2 goes to 2 and -2 goes to 1, while
    // a slow release rounds to 1. At exactly 1.0, +2 goes to 2.
    if (m_velocity > kFlickPagesPerSecond)
        target = std::floor(m_position) + 1;
    else if (m_velocity < -kFlickPagesPerSecond)
        target = std::ceil(m_position) - 1;
    target = qBound<qreal>(0, target, last);
    // Cleared so that a later wheel settle, which never sets the speed, cannot reuse an old flick.
    m_velocity = 0;
    animateTo(target, int(target), false);
}

void QMSegmentPager::wheelEvent(QWheelEvent *event)
{
    const QPoint pixel = event->pixelDelta();
    // Without pixel deltas the angle is halved, so one 120-unit mouse notch moves 60 pixels.
    const int dx = !pixel.isNull() ? pixel.x() : event->angleDelta().x() / 2;
    const int dy = !pixel.isNull() ? pixel.y() : event->angleDelta().y() / 2;
    // A mostly vertical scroll is ignored and passed on to the parent.
    if (qAbs(dx) <= qAbs(dy) || width() <= 0) {
        event->ignore();
        return;
    }
    event->accept();
    interruptAnimation();
    const qreal last = qMax(0, int(m_children.size()) - 1);
    // A positive dx moves back toward page 0, and the position is clamped between the first page
    // and the last.
    setPosition(qBound<qreal>(0, m_position - qreal(dx) / width(), last));
    // Restarted on every event, so the settle comes only after the wheel stops.
    m_wheelIdle->start();
}

bool QMSegmentPager::mouseEvent(QWidget *watched, QMouseEvent *me)
{
    const QPoint global = me->globalPosition().toPoint();
    switch (me->type()) {
    case QEvent::MouseButtonPress: {
        if (me->button() != Qt::LeftButton || !isVisible())
            return false;
        // The press is not consumed, so the child under it still receives it.
        m_drag = Drag::Candidate;
        m_pressGlobal = global;
        m_pressPosition = m_position;
        return false;
    }
    case QEvent::MouseMove: {
        if (m_drag == Drag::Idle || width() <= 0)
            return false;
        if (!(me->buttons() & Qt::LeftButton)) {
            m_drag = Drag::Idle; // the release went elsewhere
            return false;
        }
        const QPoint d = global - m_pressGlobal;
        if (m_drag == Drag::Candidate) {
            // Movement must pass 8 px sideways and beat the vertical movement: (9, 4) starts a
            // drag, while (5, 9) hands the gesture to the page.
            if (qAbs(d.x()) > kDragSlop && qAbs(d.x()) > qAbs(d.y())) {
                m_drag = Drag::Dragging;
                // The button gives up its pressed state, so the release that ends the drag does
                // not click it.
                if (auto *button = qobject_cast<QAbstractButton *>(watched))
                    button->setDown(false);
                interruptAnimation();
                // The drag is re-based here, so the page does not jump by the 8 px of slop.
                m_pressPosition = m_position;
                m_pressGlobal = global;
                m_lastMoveMs = qint64(me->timestamp());
                m_velocity = 0;
                return true;
            }
            if (qAbs(d.y()) > kDragSlop)
                m_drag = Drag::Idle; // up and down belongs to the page
            return false;
        }
        const qreal last = qMax(0, int(m_children.size()) - 1);
        const qreal before = m_position;
        // Dragging 200 px left on a 400-wide pager from page 1 gives 1.5.
        setPosition(qBound<qreal>(0, m_pressPosition - qreal(d.x()) / width(), last));
        const qint64 now = qint64(me->timestamp());
        // The speed is measured between consecutive moves, in pages per second; moves with the
        // same timestamp leave it unchanged.
        if (now > m_lastMoveMs)
            m_velocity = (m_position - before) * 1000.0 / qreal(now - m_lastMoveMs);
        m_lastMoveMs = now;
        return true;
    }
    case QEvent::MouseButtonRelease: {
        if (m_drag == Drag::Idle || me->button() != Qt::LeftButton)
            return false;
        const bool dragged = m_drag == Drag::Dragging;
        m_drag = Drag::Idle;
        // A press that never became a drag lets its release through, so taps still work.
        if (!dragged)
            return false;
        settle();
        return true;
    }
    default:
        return false;
    }
}
