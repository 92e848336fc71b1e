/*
 * Presents a stack of pages over a dimmed cover in a window, with the top page sitting in a white
 * container below a title bar. presentInViewController parents the popup to the window and slides
 * the container up from below the bottom edge. containerFrame places the container using the top
 * page's requested size, the style and the bar. popViewControllerAnimated removes the top page;
 * removing the last one goes to dismissAnimated, which slides the container back down and calls
 * finishDismiss when the animation finishes. Pages get begin and end calls around appearing and
 * disappearing, and the popup deletes itself, with its pages, after dismissal.
 */
#include "Platform/QMPopupController.h"

#include "Platform/QMDoubleClickFilter.h"
#include "Platform/QMFont.h"
#include "Platform/QMViewController.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>

namespace {
// Dynamic property names: each page carries its requested size, and the root page carries a
// pointer back to its popup.
const char kContentSizeProperty[] = "qmContentSizeInPopup";
const char kPopupProperty[] = "qmPopupController";
// Black at half opacity.
const QColor kDimColor(0, 0, 0, 128);
} // namespace

QMPopupBackgroundView::QMPopupBackgroundView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("popupBackgroundView"));
}

void QMPopupBackgroundView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), kDimColor);
}

void QMPopupBackgroundView::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    // Only a left press can start a tap.
    m_pressed = event->button() == Qt::LeftButton;
}

void QMPopupBackgroundView::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    // A tap needs a left press and a left release inside the cover, so dragging out before
    // releasing cancels it.
    const bool tap = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    if (tap)
        emit tapped();
}

QMPopupController::QMPopupController(QMViewController *rootViewController)
    : m_background(new QMPopupBackgroundView(this)), m_container(new QWidget(this)), m_bar(new QLabel(m_container)),
      m_animation(new QPropertyAnimation(m_container, "geometry", this))
{
    setObjectName(QStringLiteral("QMPopupController"));
    setFocusPolicy(Qt::StrongFocus);
    hide();
    m_container->setObjectName(QStringLiteral("popupContainerView"));
    m_container->setAutoFillBackground(true);
    QPalette pal = m_container->palette();
    pal.setColor(QPalette::Window, Qt::white);
    m_container->setPalette(pal);
    m_bar->setObjectName(QStringLiteral("popupNavigationBar"));
    m_bar->setTextFormat(Qt::PlainText);
    m_bar->setAlignment(Qt::AlignCenter);
    m_bar->setFont(QMFont::boldSystemFontOfSize(17));
    m_animation->setDuration(kAnimationMs);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    // The same animation runs for showing and for closing; only when closing does its end complete
    // the dismissal.
    connect(m_animation, &QPropertyAnimation::finished, this, [this] {
        if (m_dismissing)
            finishDismiss();
    });
    if (rootViewController) {
        // The root page becomes the container's child and is tagged, so popupControllerOf can find
        // this popup from the page or from any widget inside it.
        rootViewController->setParent(m_container);
        rootViewController->setProperty(kPopupProperty, QVariant::fromValue(static_cast<QObject *>(this)));
        // Hidden until presentation shows it.
        rootViewController->hide();
        m_pages << rootViewController;
        m_bar->setText(rootViewController->title());
        // The bar follows the root page's title as it changes.
        connect(rootViewController, &QMViewController::titleChanged, m_bar, &QLabel::setText);
    }
}

QMPopupController::~QMPopupController() = default;

void QMPopupController::setStyle(Style style)
{
    m_style = style;
    layoutContainer();
}

void QMPopupController::setNavigationBarHidden(bool hidden)
{
    m_navigationBarHidden = hidden;
    layoutContainer();
}

QMViewController *QMPopupController::topViewController() const
{
    // Pages are held by QPointer, so a page deleted elsewhere is skipped and the highest live page
    // counts as the top.
    for (auto it = m_pages.crbegin(); it != m_pages.crend(); ++it) {
        if (*it)
            return it->data();
    }
    return nullptr;
}

void QMPopupController::setContentSizeInPopup(QMViewController *page, const QSize &size)
{
    if (page)
        page->setProperty(kContentSizeProperty, size);
}

QSize QMPopupController::contentSizeInPopup(const QMViewController *page)
{
    return page ? page->property(kContentSizeProperty).toSize() : QSize();
}

QMPopupController *QMPopupController::popupControllerOf(const QWidget *page)
{
    for (const QWidget *w = page; w; w = w->parentWidget()) {
        if (auto *popup = qobject_cast<QMPopupController *>(w->property(kPopupProperty).value<QObject *>()))
            return popup;
    }
    return nullptr;
}

QRect QMPopupController::containerFrame(bool onScreen) const
{
    QMViewController *page = topViewController();
    QSize content = contentSizeInPopup(page);
    // Without a stated size, the page's size hint is used, at least 1x1.
    if (!content.isValid())
        content = page ? page->sizeHint().expandedTo(QSize(1, 1)) : QSize(1, 1);
    const int barHeight = m_navigationBarHidden ? 0 : kNavigationBarHeight;
    // Example: in an 800x600 popup, a 300x200 page plus the bar gives a 300x244 container at x
    // 250. A bottom sheet sits at y 356 and a form sheet at y 178; off screen, both sit at y 600,
    // just below the bottom edge.
    const QSize size(qMin(content.width(), width()), qMin(content.height() + barHeight, height()));
    const int x = (width() - size.width()) / 2;
    if (m_style == BottomSheet)
        return QRect(QPoint(x, onScreen ? height() - size.height() : height()), size);
    const int y = (height() - size.height()) / 2;
    return QRect(QPoint(x, onScreen ? y : height()), size);
}

void QMPopupController::layoutContainer()
{
    m_background->setGeometry(rect());
    // While the container slides, the animation owns its geometry. A closing popup is laid out off
    // screen, so a resize cannot bring it back. The bar and page still follow the container's
    // current width.
    if (m_animation->state() != QAbstractAnimation::Running)
        m_container->setGeometry(containerFrame(!m_dismissing));
    const int barHeight = m_navigationBarHidden ? 0 : kNavigationBarHeight;
    m_bar->setVisible(!m_navigationBarHidden);
    m_bar->setGeometry(0, 0, m_container->width(), barHeight);
    if (QMViewController *page = topViewController())
        page->setGeometry(0, barHeight, m_container->width(), qMax(0, m_container->height() - barHeight));
}

void QMPopupController::resizeEvent(QResizeEvent *)
{
    layoutContainer();
}

void QMPopupController::presentInViewController(QWidget *viewController, bool animated)
{
    QWidget *window = viewController ? viewController->window() : QApplication::activeWindow();
    // A second presentation of the same popup is ignored.
    if (!window || m_presented)
        return;
    m_presented = true;
    setParent(window);
    setGeometry(window->rect());
    QMDoubleClickFilter::noteChange(window);
    // Layout runs once before showing and again after the page is shown, so the page has its
    // geometry both when its appearance begins and once it is visible.
    layoutContainer();
    QMViewController *page = topViewController();
    if (page)
        page->beginAppearance(animated);
    show();
    // The popup is raised over the window's other children and given focus, so Escape reaches
    // keyPressEvent.
    raise();
    setFocus();
    if (page)
        page->show();
    layoutContainer();
    if (animated) {
        // The container starts just below the bottom edge and slides into place; without animation
        // it is already in place.
        m_animation->setStartValue(containerFrame(false));
        m_animation->setEndValue(containerFrame(true));
        m_animation->start();
    }
    // The appearance ends right after the animation starts, not when the animation finishes.
    if (page)
        page->endAppearance(animated);
}

void QMPopupController::popViewControllerAnimated(bool animated)
{
    // Popping the only page, or popping with no page at all, closes the whole popup instead.
    if (m_pages.size() <= 1) {
        dismissAnimated(animated);
        return;
    }
    QMViewController *page = topViewController();
    m_pages.removeLast();
    // The removed page goes through its disappearance calls at once; animated is passed on, but
    // nothing here animates the change.
    if (page) {
        page->beginDisappearance(animated);
        page->hide();
        page->endDisappearance(animated);
        // deleteLater defers the deletion to the event loop, so a call that came from the page
        // itself can return first.
        page->deleteLater();
    }
    if (QMViewController *top = topViewController()) {
        top->show();
        // The bar shows the revealed page's title.
        m_bar->setText(top->title());
    }
    layoutContainer();
}

void QMPopupController::dismissAnimated(bool animated)
{
    // Repeated calls while closing are ignored, so disappearance begins only once.
    if (m_dismissing)
        return;
    m_dismissing = true;
    if (QMViewController *page = topViewController())
        page->beginDisappearance(animated);
    // Without animation, or when the popup is not on screen, dismissal finishes at once.
    if (!animated || !isVisible()) {
        finishDismiss();
        return;
    }
    // The cover disappears at once, while the container slides from its current position to below
    // the bottom edge.
    m_background->hide();
    m_animation->stop();
    m_animation->setStartValue(m_container->geometry());
    m_animation->setEndValue(containerFrame(false));
    m_animation->start();
}

void QMPopupController::finishDismiss()
{
    // A popup that was never presented only deletes itself, with no dismissed signal and no end of
    // disappearance.
    if (!m_presented && !isVisible()) {
        deleteLater();
        return;
    }
    m_presented = false;
    hide();
    if (QMViewController *page = topViewController())
        page->endDisappearance(false);
    emit dismissed();
    // Deletion also removes the pages, since they are children of the container.
    deleteLater();
}

void QMPopupController::keyPressEvent(QKeyEvent *event)
{
    // Modal: keys stop here. Escape takes the top page away, as its close button or a tap on
    // the cover would: the only page closes the popup.
    event->accept();
    // The keypad flag is masked out so that it alone does not block Escape.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    // Auto-repeats are ignored, so holding Escape removes just one page; nothing happens before
    // presentation or while closing.
    if (event->key() == Qt::Key_Escape && mods == Qt::NoModifier && !event->isAutoRepeat() && m_presented
        && !m_dismissing)
        popViewControllerAnimated(true);
}
