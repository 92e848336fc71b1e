/*
 * A navigation stack that shows one screen at a time under a bar. QMNavigationBar displays the top
 * screen's left and right items and its title or title view, whitening them while its background
 * is translucent. QMRootNavigationController keeps guarded screen pointers in m_stack. Push, pop
 * and pop-to all go through transition, which drops popped screens from the stack at once, emits
 * willShowViewController, sizes and shows the incoming screen, and then finishes either
 * immediately or when a slide animation ends. A rightward drag on the top screen, the mouse back
 * button, or Escape, Alt+Left and Back keys also pop. These arrive through a subtree watcher and a
 * window filter set up in viewDidLoad. m_transitioning and m_drag keep drags and transitions from
 * overlapping, and a new push or pop first jumps a running slide to its end.
 */
#include "Config/FoundationClass/Navigation/QMRootNavigationController.h"

#include "Expand/Category/QMBarButtonItem.h"
#include "Config/QMConst.h"
#include "Platform/QMDoubleClickFilter.h"
#include "Platform/QMOverlays.h"
#include "Platform/QMFont.h"
#include "Platform/QMScreen.h"
#include "Platform/QMSubtreeEvents.h"
#include "Platform/QMTheme.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGraphicsEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>

namespace {
constexpr int kBarSideInset = 16;
// Height of the item row at the bottom of the bar. Anything above it, for example a status area,
// stays empty.
constexpr int kBarItemHeight = 44;
// Pixels the pointer must move before a press counts as a horizontal drag or is given up as a
// vertical scroll.
constexpr int kDragSlop = 8;
// A drag that ends past this share of the width pops.
constexpr double kDragPopShare = 0.3;

// A function-local static reads the theme colour once, on first use.
const QColor &themeBlue()
{
    static const QColor c = QMTheme::blue();
    return c;
}
} // namespace

// ---- QMNavigationBar --------------------------------------------------------------------------

namespace {
// Draws what it covers whitened by `strength` (0: its own colours, 1: all white), keeping its
// shape and transparency.
class QMBarItemTint : public QGraphicsEffect
{
public:
    using QGraphicsEffect::QGraphicsEffect;
    // At 0 the effect is disabled, so the widget paints directly without the offscreen pixmap.
    void setStrength(qreal strength)
    {
        m_strength = qBound<qreal>(0, strength, 1);
        setEnabled(m_strength > 0);
        update();
    }

protected:
    void draw(QPainter *painter) override
    {
        QPoint offset;
        // NoPad keeps the pixmap to the widget's own bounds, so the white fill cannot bleed around
        // it.
        QPixmap pixmap = sourcePixmap(Qt::DeviceCoordinates, &offset, QGraphicsEffect::NoPad);
        if (pixmap.isNull())
            return;
        {
            QPainter p(&pixmap);
            // SourceAtop paints white only where the pixmap already has alpha. At strength 0.5, an
            // opaque blue pixel becomes halfway to white and a clear pixel stays clear.
            p.setCompositionMode(QPainter::CompositionMode_SourceAtop);
            p.setOpacity(m_strength);
            p.fillRect(QRect(QPoint(0, 0), pixmap.size()), Qt::white);
        }
        painter->save();
        // The pixmap is in device coordinates, so the transform is reset before drawing it at the
        // returned offset.
        painter->setWorldTransform(QTransform());
        painter->drawPixmap(offset, pixmap);
        painter->restore();
    }

private:
    qreal m_strength = 0;
};
} // namespace

QMNavigationBar::QMNavigationBar(QWidget *parent)
    : QWidget(parent), m_title(new QLabel(this)), m_left(new QWidget(this)), m_right(new QWidget(this))
{
    setObjectName(QStringLiteral("navigationBar"));
    m_title->setObjectName(QStringLiteral("navigationTitle"));
    m_title->setTextFormat(Qt::PlainText);
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setFont(QMFont::boldSystemFontOfSize(20));
    QPalette pal = m_title->palette();
    pal.setColor(QPalette::WindowText, themeBlue());
    m_title->setPalette(pal);
    m_leftLayout = new QHBoxLayout(m_left);
    m_rightLayout = new QHBoxLayout(m_right);
    for (QHBoxLayout *l : {m_leftLayout, m_rightLayout}) {
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(8);
    }
    // Every item holder and the title carry a tint from the start, so later calls only change its
    // strength.
    for (QWidget *w : {static_cast<QWidget *>(m_title), m_left, m_right})
        w->setGraphicsEffect(new QMBarItemTint(w));
    applyItemTint();
}

// White at alpha 0.25 gives a whiteness of 0.75. An invalid colour, meaning the default
// background, gives 0.
qreal QMNavigationBar::itemWhiteness() const
{
    // A clear bar lies over the coloured top of its page: the items read in white there, and
    // take their own colours back as the bar whitens.
    return m_background.isValid() ? 1 - m_background.alphaF() : 0;
}

void QMNavigationBar::applyItemTint()
{
    const qreal whiteness = itemWhiteness();
    // A screen's title view gets a tint only the first time it is needed. A view that already has
    // its own effect keeps it and is never tinted, because the cast below fails.
    if (m_titleView && whiteness > 0 && !m_titleView->graphicsEffect())
        m_titleView->setGraphicsEffect(new QMBarItemTint(m_titleView));
    for (QWidget *w : {static_cast<QWidget *>(m_title), m_left, m_right, m_titleView.data()}) {
        if (auto *tint = w ? dynamic_cast<QMBarItemTint *>(w->graphicsEffect()) : nullptr)
            tint->setStrength(whiteness);
    }
}

// Widgets taken off the bar are hidden and unparented, not deleted, so the screen can show them
// again when it returns to the top.
void QMNavigationBar::showItemsOf(QMViewController *vc)
{
    auto clear = [](QHBoxLayout *l) {
        while (QLayoutItem *item = l->takeAt(0)) {
            if (QWidget *w = item->widget()) {
                w->hide();
                w->setParent(nullptr);
            }
            delete item;
        }
    };
    // Items belong to their screen: hand them back before showing others.
    clear(m_leftLayout);
    clear(m_rightLayout);
    if (m_titleView) {
        // Only a tint this bar added is removed, and Qt deletes the removed effect. An effect set
        // by the screen stays on its view.
        if (dynamic_cast<QMBarItemTint *>(m_titleView->graphicsEffect()))
            m_titleView->setGraphicsEffect(nullptr);
        m_titleView->hide();
        m_titleView->setParent(nullptr);
    }
    m_titleView = nullptr;
    // A null screen leaves the bar empty but keeps its background.
    if (!vc) {
        m_title->clear();
        return;
    }
    for (QWidget *w : vc->leftBarItems()) {
        m_leftLayout->addWidget(w);
        w->show();
    }
    for (QWidget *w : vc->rightBarItems()) {
        m_rightLayout->addWidget(w);
        w->show();
    }
    m_title->setText(vc->title());
    // The plain title label is hidden while the screen supplies its own title view.
    m_title->setVisible(!vc->titleView());
    if (vc->titleView()) {
        m_titleView = vc->titleView();
        m_titleView->setParent(this);
        m_titleView->show();
        applyItemTint();
    }
    relayout();
}

// The middle band uses the wider side on both ends so the title stays centred on the bar. With
// items 30 and 60 wide on a 375×64 bar: side = 60 + 16 + 4 = 80 and middle = (80, 20, 215, 44).
void QMNavigationBar::relayout()
{
    const int top = height() - kBarItemHeight;
    const QSize ls = m_left->sizeHint();
    const QSize rs = m_right->sizeHint();
    // The back item sits 10 points further left than the usual inset.
    m_left->setGeometry(kBarSideInset - QMRootNavigationController::kBackItemShift, top + (kBarItemHeight - ls.height()) / 2,
                        ls.width(), ls.height());
    m_right->setGeometry(width() - kBarSideInset - rs.width(), top + (kBarItemHeight - rs.height()) / 2, rs.width(), rs.height());
    const int side = qMax(ls.width(), rs.width()) + kBarSideInset + 4;
    const QRect middle(side, top, qMax(0, width() - 2 * side), kBarItemHeight);
    m_title->setGeometry(middle);
    if (m_titleView) {
        // A title view keeps its own size where it has one, centred on the bar.
        QSize s = m_titleView->maximumSize().boundedTo(middle.size());
        if (s.width() >= QWIDGETSIZE_MAX || s.height() >= QWIDGETSIZE_MAX)
            s = middle.size();
        // The extra pixel moves the title view down a little. If the centred rect falls fully
        // outside the band, the whole band is used instead.
        const QRect centred(QPoint(width() / 2 - s.width() / 2, middle.center().y() - s.height() / 2 + 1), s);
        m_titleView->setGeometry(centred.intersected(middle).isEmpty() ? middle : centred);
    }
}

void QMNavigationBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void QMNavigationBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // An invalid colour means no override, and the theme's bar colour is used.
    p.fillRect(rect(), m_background.isValid() ? m_background : QMTheme::barBackground());
    if (m_shadowHidden)
        return;
    p.setPen(QMTheme::lineGrey(40));
    p.drawLine(0, height() - 1, width(), height() - 1);
}

void QMNavigationBar::setBarBackgroundColor(const QColor &color)
{
    m_background = color;
    applyItemTint();
    update();
}

void QMNavigationBar::setShadowImageHidden(bool hidden)
{
    m_shadowHidden = hidden;
    update();
}

// With a 64-high bar, an offset of 82 gives (82 − 50) / 64 = 0.5. Offsets of 50 or less give 0,
// 114 or more give 1, and a height of zero or less gives 0.
qreal QMNavigationBar::fadeAlphaForOffset(int offsetY, int barHeight)
{
    constexpr int kFadeStart = 50;
    if (offsetY <= kFadeStart || barHeight <= 0)
        return 0;
    return qMin<qreal>(1, qreal(offsetY - kFadeStart) / barHeight);
}

void QMNavigationBar::fadeToWhiteForOffset(int offsetY)
{
    QColor white(Qt::white);
    // Alpha and item whiteness move in step: half-opaque white leaves the items half tinted.
    white.setAlphaF(float(fadeAlphaForOffset(offsetY, QMScreen::navigationBarHeight())));
    setBarBackgroundColor(white);
}

void QMNavigationBar::resetBarBackground()
{
    // Clearing the colour brings back the theme background, shows the hairline, and drops the tint
    // to 0.
    m_background = QColor();
    m_shadowHidden = false;
    applyItemTint();
    update();
}

// ---- QMRootNavigationController ---------------------------------------------------------------

QMRootNavigationController::QMRootNavigationController(QMViewController *root, QWidget *parent)
    : QMViewController(parent), m_bar(new QMNavigationBar(this))
{
    setObjectName(QStringLiteral("QMRootNavigationController"));
    // The root stays hidden until showEvent or viewWillAppear sizes and shows it.
    if (root) {
        root->setParent(this);
        root->setNavigationController(this);
        root->hide();
        m_stack.append(root);
        // The bar refreshes only while that screen is on top. A covered screen's changes are
        // picked up when it comes back.
        connect(root, &QMViewController::titleChanged, this, [this, root] {
            if (topViewController() == root)
                showBarFor(root);
        });
        connect(root, &QMViewController::navigationItemChanged, this, [this, root] {
            if (topViewController() == root)
                showBarFor(root);
        });
    }
}

QMRootNavigationController::~QMRootNavigationController() = default;

void QMRootNavigationController::viewDidLoad()
{
    // The drag that pops, and the back, start anywhere on the stack; a key goes to the window
    // itself while nothing in it holds the focus.
    QMSubtreeEvents::watch(this, this, [this](QWidget *watched, QEvent *event) { return userEvent(watched, event); });
    // The window filter is needed only when the stack is embedded. eventFilter passes just key
    // presses from it to userEvent.
    if (window() != this)
        window()->installEventFilter(this);
    showBarFor(topViewController());
}

QRect QMRootNavigationController::contentRect() const
{
    return contentRectFor(topViewController());
}

// For a 375×667 stack with a 64-high bar: (0, 64, 375, 603) normally, and (0, 0, 375, 667) for a
// screen that hides the bar or lies under it. A null screen gets the bar.
QRect QMRootNavigationController::contentRectFor(const QMViewController *vc) const
{
    // A screen that hides the bar, or lies under it, takes the whole height.
    const bool whole = vc && (vc->navigationBarHidden() || vc->extendsUnderNavigationBar());
    const int barHeight = whole ? 0 : QMScreen::navigationBarHeight();
    return QRect(0, barHeight, width(), qMax(0, height() - barHeight));
}

void QMRootNavigationController::showBarFor(QMViewController *vc)
{
    m_bar->showItemsOf(vc);
    // With no screen the bar stays visible and empty.
    m_bar->setVisible(!vc || !vc->navigationBarHidden());
}

void QMRootNavigationController::showEvent(QShowEvent *event)
{
    QMViewController::showEvent(event);
    if (QMViewController *top = topViewController()) {
        // Only a hidden top screen is placed, so a screen already showing keeps its position.
        if (top->isHidden()) {
            top->setGeometry(contentRect());
            top->show();
        }
    }
}

void QMRootNavigationController::resizeEvent(QResizeEvent *event)
{
    QMViewController::resizeEvent(event);
    m_bar->setGeometry(0, 0, width(), QMScreen::navigationBarHeight());
    // Only the screen in sight follows: a covered one keeps its size, and so its scroll
    // position, while the tab bar comes and goes; it is sized again when it comes back.
    if (!m_transitioning && m_drag != DragState::Dragging) {
        if (QMViewController *top = topViewController())
            top->setGeometry(contentRectFor(top));
    }
}

// Deleted screens are skipped here, even though their null entries stay in m_stack.
QList<QMViewController *> QMRootNavigationController::viewControllers() const
{
    QList<QMViewController *> out;
    for (const auto &vc : m_stack) {
        if (vc)
            out << vc.data();
    }
    return out;
}

QMViewController *QMRootNavigationController::topViewController() const
{
    // The top is the last live entry, searching from the end.
    for (auto it = m_stack.crbegin(); it != m_stack.crend(); ++it) {
        if (*it)
            return it->data();
    }
    return nullptr;
}

bool QMRootNavigationController::wantsBottomBar() const
{
    const QMViewController *top = topViewController();
    // An empty stack keeps the bottom bar.
    return !top || !top->hidesBottomBarWhenPushed();
}

void QMRootNavigationController::viewWillAppear(bool animated)
{
    // The stack forwards its own appearance calls to whichever screen is on top.
    if (QMViewController *top = topViewController()) {
        top->setGeometry(contentRect());
        top->show();
        top->beginAppearance(animated);
        showBarFor(top);
    }
}

void QMRootNavigationController::viewDidAppear(bool animated)
{
    if (QMViewController *top = topViewController())
        top->endAppearance(animated);
}

void QMRootNavigationController::viewWillDisappear(bool animated)
{
    if (QMViewController *top = topViewController())
        top->beginDisappearance(animated);
}

void QMRootNavigationController::viewDidDisappear(bool animated)
{
    if (QMViewController *top = topViewController())
        top->endDisappearance(animated);
}

void QMRootNavigationController::pushViewController(QMViewController *vc, bool animated)
{
    if (!vc)
        return;
    // Jumping the group to its end fires finished, so the previous slide's finishTransition runs
    // before the new one starts.
    if (m_transitioning && m_animation)
        m_animation->setCurrentTime(m_animation->totalDuration()); // finish the running slide first
    QMViewController *from = topViewController();
    if (from) {
        // Every screen pushed onto a non-empty stack hides the bottom bar and gets a back item
        // placed before its own left items. The QPointer stops that item calling into a stack that
        // has been destroyed.
        vc->setHidesBottomBarWhenPushed(true);
        QList<QWidget *> left;
        QPointer<QMRootNavigationController> self(this);
        left << QMBarButtonItem::zp_itemWithimage(QStringLiteral("icon_back"), QStringLiteral("icon_back"), [self] {
            if (self)
                self->backClick();
        });
        left.append(vc->leftBarItems());
        vc->setLeftBarItems(left);
    }
    vc->setParent(this);
    vc->setNavigationController(this);
    m_stack.append(vc);
    connect(vc, &QMViewController::titleChanged, this, [this, vc] {
        if (topViewController() == vc)
            showBarFor(vc);
    });
    connect(vc, &QMViewController::navigationItemChanged, this, [this, vc] {
        if (topViewController() == vc)
            showBarFor(vc);
    });
    // Off screen, the pushed screen is only sized and left hidden. Both signals still fire, so
    // listeners see the change.
    if (!isViewLoaded() || !isVisible()) {
        // Not on screen: no slide, no appearance calls beyond loading later.
        if (from)
            from->hide();
        vc->setGeometry(contentRect());
        vc->hide();
        showBarFor(vc);
        emit willShowViewController(vc);
        emit didShowViewController(vc);
        return;
    }
    transition(from, vc, true, animated, {});
}

// Returns the popped screen, which finishTransition then schedules for deletion. It returns null
// with fewer than two live screens, and the slide runs only while the stack is visible.
QMViewController *QMRootNavigationController::popViewControllerAnimated(bool animated)
{
    if (m_transitioning && m_animation)
        m_animation->setCurrentTime(m_animation->totalDuration());
    const QList<QMViewController *> vcs = viewControllers();
    if (vcs.size() < 2)
        return nullptr;
    QMViewController *from = vcs.last();
    QMViewController *to = vcs.at(vcs.size() - 2);
    transition(from, to, false, animated && isVisible(), {from});
    return from;
}

void QMRootNavigationController::popToRootViewControllerAnimated(bool animated)
{
    const QList<QMViewController *> vcs = viewControllers();
    // When the root is already on top, popToViewController does nothing.
    if (!vcs.isEmpty())
        popToViewController(vcs.first(), animated);
}

void QMRootNavigationController::popToViewController(QMViewController *vc, bool animated)
{
    if (m_transitioning && m_animation)
        m_animation->setCurrentTime(m_animation->totalDuration());
    const QList<QMViewController *> vcs = viewControllers();
    const qsizetype at = vcs.indexOf(vc);
    // A screen not in the stack, or one already on top, is ignored. Otherwise every screen above
    // it goes into the removed list.
    if (at < 0 || at == vcs.size() - 1)
        return;
    transition(vcs.last(), vc, false, animated && isVisible(), vcs.mid(at + 1));
}

void QMRootNavigationController::backClick()
{
    // A top screen whose goBackWithin returns true handles the back itself and is not popped.
    if (QMViewController *top = topViewController(); top && top->goBackWithin())
        return;
    popViewControllerAnimated(true);
}

void QMRootNavigationController::transition(QMViewController *from, QMViewController *to, bool forward, bool animated,
                                            QList<QMViewController *> removed, int startOffset)
{
    // The flag blocks drag starts, back gestures and top resizing until finishTransition clears
    // it.
    m_transitioning = true;
    if (!forward) {
        // Popped screens leave the stack at once, so the bar and the tab shell read the new top:
        // the screen coming back is measured with the tab bar it will have, and keeps its place.
        for (QMViewController *vc : removed)
            m_stack.removeAll(QPointer<QMViewController>(vc));
    }
    // The tab shell resizes this stack when the bar below comes or goes: ask first, then measure.
    emit willShowViewController(to);
    const QRect r = contentRectFor(to);
    const int w = r.width();
    if (from)
        from->beginDisappearance(animated);
    to->setGeometry(r);
    to->show();
    to->beginAppearance(animated);
    showBarFor(to);
    // On a push the new screen covers the old one. On a pop the leaving screen stays on top while
    // it slides away.
    if (forward)
        to->raise();
    else if (from)
        from->raise();
    // The bar and any overlays are raised again so the screens never cover them.
    m_bar->raise();
    QMRaiseOverlays(this);
    // Another screen comes under the pointer, in this stack as it stands now (grown into the tab
    // bar's place, or back above it): a click aimed at what was there before reaches nothing.
    QMDoubleClickFilter::noteChange(this);

    // Without a slide, or with no screen to slide from, everything settles at once.
    if (!animated || !from) {
        finishTransition(from, to, removed);
        return;
    }
    auto *group = new QParallelAnimationGroup(this);
    // The lambda captures group by reference, so it is only valid inside this call.
    auto slide = [&](QWidget *widget, QPoint a, QPoint b) {
        auto *anim = new QPropertyAnimation(widget, "pos", group);
        anim->setDuration(kTransitionMs);
        anim->setEasingCurve(QEasingCurve::OutCubic);
        anim->setStartValue(a);
        anim->setEndValue(b);
        group->addAnimation(anim);
    };
    if (forward) {
        // With w = 375, a push slides the new screen in from x 375 and moves the old one to x
        // −125, a third of the width, which gives the parallax.
        slide(to, QPoint(r.x() + w, r.y()), r.topLeft());
        slide(from, from->pos(), QPoint(r.x() - w / 3, from->y()));
    } else {
        // A pop that starts from a drag released at 150 begins at x 150 for the top screen and at
        // −125 + 50 = −75 for the one below. These are the positions updateDrag left them in, so
        // nothing jumps.
        slide(from, QPoint(r.x() + startOffset, from->y()), QPoint(r.x() + w, from->y()));
        slide(to, QPoint(r.x() - w / 3 + startOffset / 3, r.y()), r.topLeft());
    }
    // Guarded pointers let the finish step skip screens that were deleted while the slide ran.
    QPointer<QMViewController> pf(from), pt(to);
    connect(group, &QParallelAnimationGroup::finished, this, [this, pf, pt, removed] {
        finishTransition(pf, pt, removed);
    });
    m_animation = group;
    group->start(QAbstractAnimation::DeleteWhenStopped);
}

void QMRootNavigationController::finishTransition(QMViewController *from, QMViewController *to,
                                                  QList<QMViewController *> removed)
{
    if (from) {
        from->hide();
        // The leaving screen is moved home while hidden, so its next show lands in place.
        from->move(contentRectFor(from).topLeft());
        from->endDisappearance(true);
    }
    if (to) {
        to->move(contentRectFor(to).topLeft());
        to->endAppearance(true);
    }
    for (QMViewController *vc : removed) {
        // A screen that is both removed and the target is kept. Every other removed screen is
        // hidden and deleted on a later turn of the event loop.
        if (vc && vc != to) {
            vc->hide();
            vc->deleteLater();
        }
    }
    m_transitioning = false;
    // didShowViewController is emitted only after the flag is cleared, so listeners can push or
    // pop straight away.
    emit didShowViewController(to);
}

// ---- the drag that pops -----------------------------------------------------------------------

bool QMRootNavigationController::dragCanStartAt(QWidget *target) const
{
    // A drag needs a screen to return to, no slide in progress, and a press inside the visible top
    // screen.
    if (m_stack.size() < 2 || m_transitioning || !isVisible())
        return false;
    QMViewController *top = topViewController();
    if (!top || !target || !top->isAncestorOf(target))
        return false;
    // Areas that page sideways keep their own horizontal drags.
    for (QWidget *w = target; w && w != top; w = w->parentWidget()) {
        // Any widget between the target and the screen that sets qmHandlesHorizontalDrag keeps the
        // drag for itself.
        if (w->property("qmHandlesHorizontalDrag").toBool())
            return false;
    }
    return true;
}

void QMRootNavigationController::updateDrag(int dx)
{
    const QList<QMViewController *> vcs = viewControllers();
    const QRect r = contentRect();
    // For a 375-wide area and dx = 150, the top screen moves to x 150 and the one below to −125 +
    // 50 = −75. A leftward dx clamps to 0.
    const int offset = qBound(0, dx, r.width());
    vcs.last()->move(r.x() + offset, r.y());
    QMViewController *below = vcs.at(vcs.size() - 2);
    below->move(r.x() - r.width() / 3 + offset / 3, contentRectFor(below).y());
}

void QMRootNavigationController::endDrag(int dx)
{
    const QList<QMViewController *> vcs = viewControllers();
    const QRect r = contentRect();
    QMViewController *top = vcs.last();
    QMViewController *below = vcs.at(vcs.size() - 2);
    // For a 375-wide area the threshold is 112.5: releasing at 120 pops, and releasing at 100
    // slides back.
    if (dx > r.width() * kDragPopShare) {
        below->hide(); // transition shows it again with the appearance calls
        transition(top, below, false, true, {top}, qBound(0, dx, r.width()));
    } else {
        // Not far enough: the screen slides back.
        auto *anim = new QPropertyAnimation(top, "pos", this);
        anim->setDuration(kTransitionMs / 2);
        anim->setEndValue(r.topLeft());
        QPointer<QMViewController> pb(below);
        const QPoint belowHome = contentRectFor(below).topLeft();
        connect(anim, &QPropertyAnimation::finished, this, [pb, belowHome] {
            if (pb) {
                pb->hide();
                pb->move(belowHome);
            }
        });
        anim->start(QAbstractAnimation::DeleteWhenStopped);
    }
}

bool QMRootNavigationController::isBackGesture(QWidget *target, QEvent *event) const
{
    // Nothing counts as a back while a stack has no screen to pop to, is sliding, is being
    // dragged, or is hidden.
    if (!target || m_stack.size() < 2 || m_transitioning || m_drag == DragState::Dragging || !isVisible())
        return false;
    if (event->type() == QEvent::MouseButtonPress) {
        // On the screen or its bar, as a drag would start.
        return static_cast<QMouseEvent *>(event)->button() == Qt::BackButton
               && (target == this || isAncestorOf(target));
    }
    if (event->type() != QEvent::KeyPress)
        return false;
    auto *ke = static_cast<QKeyEvent *>(event);
    // Only the keypad flag is masked out, so Alt+Left on the keypad also counts.
    const Qt::KeyboardModifiers mods = ke->modifiers() & ~Qt::KeypadModifier;
    const bool back = (ke->key() == Qt::Key_Escape && mods == Qt::NoModifier)
                      || (ke->key() == Qt::Key_Left && mods == Qt::AltModifier) || ke->key() == Qt::Key_Back;
    // Auto-repeat is ignored, so holding Escape pops only one screen.
    if (!back || ke->isAutoRepeat())
        return false;
    // Keys go to the focus: the top screen or the bar, or the window itself when nothing holds
    // it. An alert, sheet or photo browser over the screen keeps its own Escape, and so does a
    // view laid over the screen that says it handles Escape (a picker).
    if (target == this || target == window())
        return true;
    QMViewController *top = topViewController();
    // Walks up from the focused widget. The first match decides: a modal or Escape-handling view
    // blocks the back, while the top screen or the bar allows it.
    for (QWidget *w = target; w; w = w->parentWidget()) {
        if (w->inherits("QMAlertController") || w->inherits("QMPopupController") || w->inherits("QMPhotoBrowser"))
            return false;
        if (ke->key() == Qt::Key_Escape && w->property("qmHandlesEscape").toBool())
            return false;
        if (w == top || w == m_bar)
            return true;
    }
    return false;
}

// Returns the first visible descendant of the top screen, in findChildren order, that sets
// qmHandlesEscape.
QWidget *QMRootNavigationController::escapeOverlay() const
{
    QMViewController *top = topViewController();
    if (!top)
        return nullptr;
    const auto views = top->findChildren<QWidget *>();
    for (QWidget *w : views) {
        if (w->property("qmHandlesEscape").toBool() && w->isVisible())
            return w;
    }
    return nullptr;
}

bool QMRootNavigationController::eventFilter(QObject *watched, QEvent *event)
{
    // Only key presses on the window are checked, and only a handled back is swallowed.
    if (watched == window() && event->type() == QEvent::KeyPress && userEvent(window(), event))
        return true;
    return QMViewController::eventFilter(watched, event);
}

bool QMRootNavigationController::userEvent(QWidget *watched, QEvent *event)
{
    if ((event->type() == QEvent::KeyPress || event->type() == QEvent::MouseButtonPress) && isBackGesture(watched, event)) {
        // A view over the top screen that handles Escape is closed by the back, wherever the focus
        // is under it, and the screen stays.
        if (QWidget *overlay = escapeOverlay()) {
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QCoreApplication::sendEvent(overlay, &escape);
        } else {
            backClick();
        }
        // The event that triggered the back is consumed in either case.
        return true;
    }
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *me = static_cast<QMouseEvent *>(event);
        // A left press only becomes a candidate. The widget under it still receives the press, and
        // m_pressTarget remembers which widget that was.
        if (me->button() == Qt::LeftButton && m_drag == DragState::Idle && dragCanStartAt(watched)) {
            m_drag = DragState::Candidate;
            m_dragStart = me->globalPosition().toPoint();
            m_pressTarget = watched;
        }
        break;
    }
    case QEvent::MouseMove: {
        if (m_drag == DragState::Idle)
            break;
        auto *me = static_cast<QMouseEvent *>(event);
        const QPoint d = me->globalPosition().toPoint() - m_dragStart;
        if (m_drag == DragState::Candidate) {
            // A move of (10, 3) starts the drag. A move of (4, 12) gives up as a vertical scroll.
            // Anything inside the slop keeps waiting.
            if (d.x() > kDragSlop && qAbs(d.x()) > qAbs(d.y())) {
                m_drag = DragState::Dragging;
                // The widget under the press must not take the gesture as a click.
                if (auto *button = qobject_cast<QAbstractButton *>(m_pressTarget.data()))
                    button->setDown(false);
                const QList<QMViewController *> vcs = viewControllers();
                QMViewController *below = vcs.at(vcs.size() - 2);
                // Shown at the size it had: resized to the bar-less height now and back on the
                // pop, a list at its end would lose its place.
                below->move(contentRectFor(below).topLeft());
                // The screen below is shown only when the drag starts, so a press that turns out
                // to be a scroll never reveals it.
                below->show();
                vcs.last()->raise();
                m_bar->raise();
                QMRaiseOverlays(this);
            } else if (qAbs(d.y()) > kDragSlop) {
                m_drag = DragState::Idle; // a vertical scroll
            }
        }
        if (m_drag == DragState::Dragging) {
            updateDrag(d.x());
            // Moves during a drag are consumed so lists under the pointer do not scroll as well.
            return true;
        }
        break;
    }
    case QEvent::MouseButtonRelease: {
        if (m_drag == DragState::Dragging) {
            auto *me = static_cast<QMouseEvent *>(event);
            m_drag = DragState::Idle;
            // The button is released again in case the press re-armed it while the pointer moved.
            if (auto *button = qobject_cast<QAbstractButton *>(m_pressTarget.data()))
                button->setDown(false);
            endDrag((me->globalPosition().toPoint() - m_dragStart).x());
            return true;
        }
        // A release that never became a drag resets the candidate and still passes on, so ordinary
        // clicks complete.
        m_drag = DragState::Idle;
        break;
    }
    default:
        break;
    }
    return false;
}
