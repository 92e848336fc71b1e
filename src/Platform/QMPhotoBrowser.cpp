/*
 * Shows a black cover over a whole window with one picture at a time and an "n/count" label, and
 * turns between pictures or closes on input. present parents the browser to a window, clamps the
 * index and calls showImage, which asks the delegate for the picture and fits it to the window.
 * The picture then animates from its thumbnail's rect to that fitted rect. Presses, the wheel and
 * keys all go through turn, which moves the index within bounds and calls showImage again. dismiss
 * deletes the browser, so each presentation needs a new one.
 */
#include "Platform/QMPhotoBrowser.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QWheelEvent>

namespace {
// The index label is 30 pixels high and sits 20 pixels above the bottom edge.
constexpr int kIndexLabelHeight = 30;
constexpr int kIndexLabelBottom = 20;
// A standard wheel notch reports 120 in angleDelta, so one notch turns one picture.
constexpr int kWheelStep = 120;
} // namespace

QMPhotoBrowser::QMPhotoBrowser(QWidget *parent)
    : QWidget(parent), m_image(new QLabel(this)), m_indexLabel(new QLabel(this)),
      m_animation(new QPropertyAnimation(m_image, "geometry", this))
{
    setObjectName(QStringLiteral("QMPhotoBrowser"));
    setFocusPolicy(Qt::StrongFocus);
    m_image->setObjectName(QStringLiteral("photoBrowserImage"));
    // Scaled contents let the geometry animation stretch the picture from thumbnail size instead
    // of cropping it.
    m_image->setScaledContents(true);
    // Both labels let mouse events through, so every press lands on the browser itself and it
    // stays modal.
    m_image->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_indexLabel->setObjectName(QStringLiteral("photoBrowserIndex"));
    m_indexLabel->setTextFormat(Qt::PlainText);
    m_indexLabel->setAlignment(Qt::AlignCenter);
    m_indexLabel->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    m_indexLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_animation->setDuration(kOpenAnimationMs);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    // Stays hidden until present shows it.
    hide();
}

void QMPhotoBrowser::setDelegate(QObject *delegate)
{
    m_delegate = delegate;
}

void QMPhotoBrowser::setCurrentImageIndex(int index)
{
    m_index = index;
}

void QMPhotoBrowser::setImageCount(int count)
{
    m_count = qMax(0, count);
}

void QMPhotoBrowser::setSourceImagesContainerView(QWidget *container)
{
    m_container = container;
}

QPixmap QMPhotoBrowser::pictureAt(int index) const
{
    // The delegate is held as a QObject. A deleted delegate, or one that does not implement the
    // interface, yields a null pixmap, which showImage hides.
    auto *delegate = dynamic_cast<QMPhotoBrowserDelegate *>(m_delegate.data());
    if (!delegate)
        return QPixmap();
    return delegate->photoBrowserPlaceholderImageForIndex(const_cast<QMPhotoBrowser *>(this), index);
}

QRect QMPhotoBrowser::fittedRect(const QSize &picture) const
{
    if (picture.isEmpty())
        return QRect();
    // Example: in an 800x600 browser, a 400x400 picture scales to 600x600 and is placed at (100,
    // 0).
    const QSize fitted = picture.scaled(size(), Qt::KeepAspectRatio);
    return QRect(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
}

// The thumbnail of an image: the container's own pictures, in order.
QRect QMPhotoBrowser::sourceRectFor(int index) const
{
    // A scroll area is looked through to its content widget, whose direct QLabel children, in
    // child order, are taken as the thumbnails.
    QWidget *holder = m_container;
    if (auto *area = qobject_cast<QScrollArea *>(holder))
        holder = area->widget();
    if (!holder)
        return QRect();
    const QList<QLabel *> thumbs = holder->findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly);
    // A missing or hidden thumbnail gives an invalid rect, so present skips the opening animation.
    if (index < 0 || index >= thumbs.size() || !thumbs.at(index)->isVisible())
        return QRect();
    QLabel *thumb = thumbs.at(index);
    // Both positions are mapped to the shared window and subtracted, which gives the thumbnail's
    // rect in the browser's own coordinates.
    return QRect(thumb->mapTo(window(), QPoint(0, 0)) - mapTo(window(), QPoint(0, 0)), thumb->size());
}

void QMPhotoBrowser::present(QWidget *window)
{
    // With no window given, the container's window is used, else the active window; with neither,
    // nothing is shown.
    if (!window)
        window = m_container ? m_container->window() : QApplication::activeWindow();
    if (!window)
        return;
    setParent(window);
    setGeometry(window->rect());
    // Example: with 5 images, an index of 9 becomes 4 and -2 becomes 0; with no images it becomes
    // 0.
    m_index = m_count > 0 ? qBound(0, m_index, m_count - 1) : 0;
    show();
    raise();
    setFocus();
    // showImage must run before the geometry is read below, since it sets the fitted end rect.
    showImage();
    // The image grows out of its thumbnail.
    const QRect from = sourceRectFor(m_index);
    const QRect to = m_image->geometry();
    // Without a visible thumbnail or a picture, the image simply appears at its fitted place.
    if (from.isValid() && to.isValid()) {
        m_animation->setStartValue(from);
        m_animation->setEndValue(to);
        m_animation->start();
    }
}

void QMPhotoBrowser::dismiss()
{
    m_animation->stop();
    hide();
    // The browser deletes itself, so it cannot be presented again after closing.
    deleteLater();
}

QList<QMPhotoBrowser *> QMPhotoBrowser::visibleBrowsers(QWidget *window)
{
    QList<QMPhotoBrowser *> out;
    if (!window)
        return out;
    // Only direct children are searched, which is where present puts a browser.
    for (QMPhotoBrowser *b : window->findChildren<QMPhotoBrowser *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (b->isVisible())
            out << b;
    }
    return out;
}

void QMPhotoBrowser::showImage()
{
    // Stopping the animation first keeps it from overwriting the geometry set just below.
    m_animation->stop();
    const QPixmap pm = m_count > 0 ? pictureAt(m_index) : QPixmap();
    m_image->setPixmap(pm);
    m_image->setGeometry(fittedRect(pm.size()));
    m_image->setVisible(!pm.isNull());
    // Example: index 2 of 7 reads "3/7"; with no images the label is empty.
    m_indexLabel->setText(m_count > 0 ? QStringLiteral("%1/%2").arg(m_index + 1).arg(m_count) : QString());
}

void QMPhotoBrowser::turn(int step)
{
    const int next = m_index + step;
    // There is no wrap-around: turning past either end does nothing and emits no signal.
    if (next < 0 || next >= m_count)
        return;
    m_index = next;
    showImage();
    emit currentImageIndexChanged(m_index);
}

void QMPhotoBrowser::resizeEvent(QResizeEvent *)
{
    m_indexLabel->setGeometry(0, height() - kIndexLabelBottom - kIndexLabelHeight, width(), kIndexLabelHeight);
    // During the opening animation the animation owns the image geometry, so the image is refitted
    // only when no animation is running.
    if (m_animation->state() != QAbstractAnimation::Running)
        m_image->setGeometry(fittedRect(m_image->pixmap().size()));
}

void QMPhotoBrowser::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
}

void QMPhotoBrowser::mousePressEvent(QMouseEvent *event)
{
    // Every press is accepted, even one with a button other than the left, so none reaches the
    // screens beneath.
    event->accept();
    if (event->button() != Qt::LeftButton)
        return;
    m_pressed = true;
    m_moved = false;
    m_pressPos = event->position().toPoint();
}

void QMPhotoBrowser::mouseMoveEvent(QMouseEvent *event)
{
    event->accept();
    // Moving farther than the platform's drag distance makes the gesture a swipe rather than a
    // tap.
    if (m_pressed && (event->position().toPoint() - m_pressPos).manhattanLength() > QApplication::startDragDistance())
        m_moved = true;
}

void QMPhotoBrowser::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    if (!m_pressed || event->button() != Qt::LeftButton)
        return;
    m_pressed = false;
    const int dx = event->position().toPoint().x() - m_pressPos.x();
    // A release without movement is a tap and closes the browser.
    if (!m_moved) {
        dismiss();
        return;
    }
    // A leftward swipe of at least 40 pixels turns forward and a rightward one turns back; shorter
    // swipes do nothing.
    if (qAbs(dx) >= kSwipeDistance)
        turn(dx < 0 ? 1 : -1);
}

void QMPhotoBrowser::wheelEvent(QWheelEvent *event)
{
    event->accept();
    const QPoint angle = event->angleDelta();
    // The axis with the larger delta wins, so both horizontal and vertical wheels turn pictures.
    const int delta = qAbs(angle.x()) > qAbs(angle.y()) ? angle.x() : angle.y();
    m_wheelAccum += delta;
    if (qAbs(m_wheelAccum) >= kWheelStep) {
        // A negative sum turns forward and a positive one back. The sum resets after each turn, so
        // every turn needs a full step of fresh input.
        turn(m_wheelAccum < 0 ? 1 : -1);
        m_wheelAccum = 0;
    }
}

void QMPhotoBrowser::keyPressEvent(QKeyEvent *event)
{
    // Modal: every key stops here.
    event->accept();
    switch (event->key()) {
    case Qt::Key_Escape:
        dismiss();
        break;
    case Qt::Key_Right:
        turn(1);
        break;
    case Qt::Key_Left:
        turn(-1);
        break;
    default:
        break;
    }
}
