#include "Platform/QMCycleScrollView.h"

#include "Platform/QMDoubleClickFilter.h"
#include "Platform/QMImage.h"
#include "Platform/QMImageLoader.h"
#include "Platform/QMScreen.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>

namespace {
constexpr int kDotSize = 7;
constexpr int kDotGap = 8;
constexpr int kDotBottom = 10;
// An end dot of the window drawn this small says there are more pages on its side.
constexpr int kEdgeDotSize = 4;
constexpr int kDragSlop = 6;
constexpr int kTurnMs = 300;

// The first page whose dot is shown: the window of dots keeps the current one in its middle.
int firstShownDot(int pages, int current)
{
    const int shown = qMin(pages, QMCycleScrollView::kMaxDots);
    return qBound(0, current - shown / 2, pages - shown);
}

// The page dots: a child of the banner kept above the pages, which would cover anything the
// banner paints itself.
class QMPageDots : public QWidget
{
public:
    explicit QMPageDots(QMCycleScrollView *banner) : QWidget(banner), m_banner(banner)
    {
        setObjectName(QStringLiteral("pageControl"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const int n = m_banner->imageURLStringsGroup().size();
        if (n < 2)
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        const int first = firstShownDot(n, m_banner->currentIndex());
        const int last = first + qMin(n, QMCycleScrollView::kMaxDots) - 1;
        for (int i = first; i <= last; ++i) {
            QRect dot = m_banner->dotRect(i);
            if ((i == first && first > 0) || (i == last && last < n - 1)) {
                const int inset = (kDotSize - kEdgeDotSize) / 2;
                dot.adjust(inset, inset, -inset, -inset);
            }
            p.setBrush(i == m_banner->currentIndex() ? m_banner->currentPageDotColor() : QColor(255, 255, 255, 110));
            p.drawEllipse(dot);
        }
    }

private:
    QMCycleScrollView *m_banner;
};
} // namespace

QMCycleScrollView::QMCycleScrollView(const QString &placeholderImage, QWidget *parent)
    : QWidget(parent), m_placeholder(placeholderImage), m_animation(new QVariantAnimation(this)),
      m_pageControl(new QMPageDots(this))
{
    setObjectName(QStringLiteral("cycleScrollView"));
    // The banner pages sideways itself; a drag on it is not a navigation gesture.
    setProperty("qmHandlesHorizontalDrag", true);
    m_timer.setInterval(kDefaultIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &QMCycleScrollView::turn);
    m_animation->setDuration(kTurnMs);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) { layoutPages(v.toDouble()); });
}

void QMCycleScrollView::setImageURLStringsGroup(const QStringList &urls)
{
    qDeleteAll(m_pages);
    m_pages.clear();
    m_urls = urls;
    for (int i = 0; i < qMin(3, pageCount()); ++i) {
        auto *page = new QLabel(this);
        page->setScaledContents(true);
        page->setAttribute(Qt::WA_TransparentForMouseEvents);
        page->setProperty("qmPageIndex", -1);
        page->show();
        m_pages << page;
    }
    m_pageControl->raise();
    m_current = 0;
    layoutPages(0);
    QMDoubleClickFilter::noteChange(this);
    restartTurns();
    update();
}

QLabel *QMCycleScrollView::pageLabel(int index) const
{
    for (QLabel *page : m_pages) {
        if (page->property("qmPageIndex").toInt() == index)
            return page;
    }
    return nullptr;
}

void QMCycleScrollView::setAutoScrollTimeInterval(int ms)
{
    m_timer.setInterval(ms);
}

void QMCycleScrollView::layoutPages(double offset)
{
    m_offset = offset;
    const int n = pageCount();
    // Endless: the neighbours of the current page wrap around. A view handed another page drops
    // its picture for that page's, from the loader's memory when it is still there.
    for (int slot = 0; slot < int(m_pages.size()); ++slot) {
        const int rel = slot == 0 ? 0 : (slot == 1 ? 1 : -1);
        const int index = ((m_current + rel) % n + n) % n;
        QLabel *page = m_pages.at(slot);
        if (page->property("qmPageIndex").toInt() != index) {
            page->setProperty("qmPageIndex", index);
            page->setObjectName(QStringLiteral("bannerPage%1").arg(index));
            // Shown at the banner's size; before it has one, at most the window's.
            const QSize shown = size().isEmpty() ? QSize(QMScreen::width(), QMScreen::height()) : size();
            QMImageLoader::shared()->setImageWithURL(page, m_urls.at(index), m_placeholder, shown);
        }
        // Two pages: the other one is both neighbours, on the side a drag or a turn goes to.
        const int side = n == 2 && offset < 0 ? -1 : rel;
        page->setGeometry(int(side * width() - offset), 0, width(), height());
    }
    m_pageControl->setGeometry(rect());
    m_pageControl->update();
    update();
}

void QMCycleScrollView::scrollToIndex(int index, bool animated)
{
    const int n = pageCount();
    if (n == 0)
        return;
    int target = ((index % n) + n) % n;
    if (m_animation->state() == QAbstractAnimation::Running) {
        // A turn still under way lands first, so the next one starts from its page.
        m_animation->stop();
        if (m_pendingTarget >= 0) {
            target = ((target - m_current + m_pendingTarget) % n + n) % n;
            m_current = m_pendingTarget;
            layoutPages(0);
        }
    }
    m_pendingTarget = -1;
    if (!animated || n == 1) {
        if (target != m_current)
            QMDoubleClickFilter::noteChange(this);
        m_current = target;
        layoutPages(0);
        return;
    }
    // Slide from where the pages are now toward the neighbour, then settle on it.
    const int step = (target - m_current + n) % n == 1 ? 1 : ((m_current - target + n) % n == 1 ? -1 : 0);
    disconnect(m_animation, &QVariantAnimation::finished, this, nullptr);
    m_pendingTarget = target;
    m_animation->setStartValue(m_offset);
    m_animation->setEndValue(double(step * width()));
    connect(m_animation, &QVariantAnimation::finished, this, [this, target] {
        m_current = target;
        m_pendingTarget = -1;
        layoutPages(0);
    });
    m_animation->start();
    // Another page slides in under the pointer: a press early in the slide was aimed at the page
    // going.
    QMDoubleClickFilter::noteChange(this);
}

void QMCycleScrollView::turn()
{
    if (pageCount() > 1 && !m_pressed && !m_pointerOver)
        scrollToIndex(m_current + 1);
}

void QMCycleScrollView::restartTurns()
{
    if (pageCount() > 1 && isVisible() && !m_pointerOver)
        m_timer.start();
    else
        m_timer.stop();
}

void QMCycleScrollView::resizeEvent(QResizeEvent *)
{
    layoutPages(0);
}

void QMCycleScrollView::showEvent(QShowEvent *)
{
    restartTurns();
}

void QMCycleScrollView::hideEvent(QHideEvent *)
{
    // Shown again, it hears the pointer come anew.
    m_pointerOver = false;
    m_timer.stop();
}

void QMCycleScrollView::enterEvent(QEnterEvent *)
{
    m_pointerOver = true;
    m_timer.stop();
}

void QMCycleScrollView::leaveEvent(QEvent *)
{
    m_pointerOver = false;
    restartTurns();
}

void QMCycleScrollView::paintEvent(QPaintEvent *)
{
    if (m_pages.isEmpty())
        QPainter(this).drawPixmap(rect(), QMImage::named(m_placeholder, size()));
}

QRect QMCycleScrollView::dotRect(int index) const
{
    const int n = int(m_urls.size());
    const int shown = qMin(n, kMaxDots);
    const int slot = index - firstShownDot(n, m_current);
    if (index < 0 || index >= n || slot < 0 || slot >= shown)
        return QRect();
    const int total = shown * kDotSize + (shown - 1) * kDotGap;
    const int x = (width() - total) / 2 + slot * (kDotSize + kDotGap);
    return QRect(x, height() - kDotBottom - kDotSize, kDotSize, kDotSize);
}

void QMCycleScrollView::setCurrentPageDotColor(const QColor &color)
{
    m_dotColor = color;
    m_pageControl->update();
}

void QMCycleScrollView::mousePressEvent(QMouseEvent *event)
{
    m_pressed = true;
    m_dragging = false;
    m_pressPos = event->position().toPoint();
    if (m_animation->state() == QAbstractAnimation::Running) {
        m_animation->stop();
        if (m_pendingTarget >= 0)
            m_current = m_pendingTarget;
        m_pendingTarget = -1;
    }
    layoutPages(0);
    event->accept();
}

void QMCycleScrollView::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressed || pageCount() < 2)
        return;
    const int dx = event->position().toPoint().x() - m_pressPos.x();
    if (!m_dragging && qAbs(dx) > kDragSlop)
        m_dragging = true;
    if (m_dragging)
        layoutPages(-dx);
}

void QMCycleScrollView::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_pressed)
        return;
    m_pressed = false;
    const int dx = event->position().toPoint().x() - m_pressPos.x();
    if (!m_dragging) {
        if (!m_pages.isEmpty() && rect().contains(event->position().toPoint()))
            emit didSelectItemAtIndex(m_current);
        return;
    }
    m_dragging = false;
    if (dx < -width() / 4)
        scrollToIndex(m_current + 1);
    else if (dx > width() / 4)
        scrollToIndex(m_current - 1);
    else
        scrollToIndex(m_current); // back into place
    restartTurns(); // a fresh interval after the user's turn
}
