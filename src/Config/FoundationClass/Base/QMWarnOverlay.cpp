#include "Config/FoundationClass/Base/QMWarnOverlay.h"

#include "Platform/QMDoubleClickFilter.h"
#include "Platform/QMImage.h"
#include "Platform/QMTheme.h"

#include <QMouseEvent>

namespace {
constexpr int kImageSide = 133;
constexpr int kGapBelowImage = 10;
constexpr int kTextHeight = 30;
const QString kEmptyText = QStringLiteral("暂无数据,请到别处瞅瞅!");
const QString kRetryTitle = QStringLiteral("点击重新获取数据");

// The overlay takes every tap on it: nothing under it (rows, tap recognisers of the screen) sees one.
// A wheel goes on to the list under it, which pulls as a drag over the overlay does.
class QMWarnOverlayView : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent *event) override { event->accept(); }
    void mouseDoubleClickEvent(QMouseEvent *event) override { event->accept(); }
    void mouseMoveEvent(QMouseEvent *event) override { event->accept(); }
};
} // namespace

QMWarnOverlay::QMWarnOverlay(QObject *owner) : QObject(owner) {}

QMWarnOverlay::~QMWarnOverlay()
{
    for (QWidget *part : {static_cast<QWidget *>(m_image), static_cast<QWidget *>(m_label), static_cast<QWidget *>(m_button)}) {
        if (part && !part->parentWidget())
            delete part;
    }
}

const QString &QMWarnOverlay::defaultEmptyText()
{
    return kEmptyText;
}

const QString &QMWarnOverlay::retryTitle()
{
    return kRetryTitle;
}

QWidget *QMWarnOverlay::overlayFor(QWidget *parent, const QRect &frame)
{
    if (!m_overlay) {
        m_overlay = new QMWarnOverlayView(parent);
        m_overlay->setObjectName(QStringLiteral("noContentView"));
        m_overlay->setAutoFillBackground(true);
        QPalette pal = m_overlay->palette();
        pal.setColor(QPalette::Window, Qt::white);
        m_overlay->setPalette(pal);
    }
    m_overlay->setGeometry(frame);
    if (!m_image) {
        m_image = new QLabel;
        m_image->setObjectName(QStringLiteral("warmImgV"));
        m_image->setPixmap(QMImage::named(QStringLiteral("no_data"), QSize(kImageSide, kImageSide)));
        m_image->setAlignment(Qt::AlignCenter);
    }
    m_image->setParent(m_overlay);
    m_image->setGeometry((frame.width() - kImageSide) / 2, (frame.height() - kImageSide) / 2, kImageSide, kImageSide);
    m_image->show();
    m_overlay->show();
    m_overlay->raise();
    // It covers what was under the pointer, or shows a button where there was none.
    QMDoubleClickFilter::noteChange(m_overlay);
    return m_overlay;
}

void QMWarnOverlay::layoutChild(QWidget *child)
{
    child->setParent(m_overlay);
    child->show();
    // Under the picture the text, then the button: an empty view given the retry keeps its text.
    int top = m_image->geometry().bottom() + 1 + kGapBelowImage;
    for (QWidget *part : {static_cast<QWidget *>(m_label), static_cast<QWidget *>(m_button)}) {
        if (part && part->parentWidget() == m_overlay && !part->isHidden()) {
            part->setGeometry(0, top, m_overlay->width(), kTextHeight);
            top += kTextHeight;
        }
    }
}

void QMWarnOverlay::showEmpty(QWidget *parent, const QRect &frame, const QString &text, bool replaceShown)
{
    if (replaceShown)
        remove();
    overlayFor(parent, frame);
    if (!m_label) {
        m_label = new QLabel;
        m_label->setObjectName(QStringLiteral("warmLab"));
        m_label->setTextFormat(Qt::PlainText);
        m_label->setAlignment(Qt::AlignCenter);
        m_label->setStyleSheet(QStringLiteral("color: %1;").arg(QMTheme::css(QMTheme::lightGrey())));
        m_label->setText(kEmptyText);
    }
    m_label->setText(text);
    layoutChild(m_label);
}

void QMWarnOverlay::showNoNetwork(QWidget *parent, const QRect &frame)
{
    overlayFor(parent, frame);
    if (!m_button) {
        m_button = new QPushButton(kRetryTitle);
        m_button->setObjectName(QStringLiteral("againBtn"));
        m_button->setFlat(true);
        m_button->setCursor(Qt::PointingHandCursor);
        m_button->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; background: transparent; }")
                                    .arg(QMTheme::css(QMTheme::lightGrey())));
        connect(m_button, &QPushButton::clicked, this, &QMWarnOverlay::againClicked);
    }
    layoutChild(m_button);
}

void QMWarnOverlay::remove()
{
    if (!m_overlay)
        return;
    // The parts outlive the overlay: take them out before it goes.
    for (QWidget *part : {static_cast<QWidget *>(m_image), static_cast<QWidget *>(m_label), static_cast<QWidget *>(m_button)}) {
        if (part && part->parentWidget() == m_overlay) {
            part->hide();
            part->setParent(nullptr);
        }
    }
    // What lay under it shows again.
    if (QWidget *under = m_overlay->parentWidget())
        QMDoubleClickFilter::noteChange(under, m_overlay->geometry());
    // Its parts were taken out above, so nothing on the call stack goes with it.
    delete m_overlay.data();
    m_overlay = nullptr;
}
