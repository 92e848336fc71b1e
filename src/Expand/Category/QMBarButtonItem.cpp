/*
 * Builds navigation-bar image buttons. Each item is a plain holder widget of fixed size that
 * contains a borderless QToolButton filling it, with a two-image icon and a click action. buttonOf
 * recovers the button from the holder.
 */
#include "Expand/Category/QMBarButtonItem.h"

#include "Platform/QMImage.h"

#include <QToolButton>

namespace {
constexpr int kItemSide = 30;

// secondMode picks the slot for `second`: Selected puts it on the checked (On) state, anything
// else on the Active mode. Images load at 60×60 and draw at 22×22.
QWidget *makeItem(const QString &image, const QString &second, QIcon::Mode secondMode, QSize size,
                  std::function<void()> action)
{
    auto *holder = new QWidget;
    holder->setObjectName(QStringLiteral("barItem_") + image);
    auto *button = new QToolButton(holder);
    button->setObjectName(image);
    button->setAutoRaise(true);
    button->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    QIcon icon;
    icon.addPixmap(QMImage::named(image, QSize(60, 60)), QIcon::Normal, QIcon::Off);
    if (secondMode == QIcon::Selected)
        icon.addPixmap(QMImage::named(second, QSize(60, 60)), QIcon::Normal, QIcon::On);
    else
        icon.addPixmap(QMImage::named(second, QSize(60, 60)), QIcon::Active, QIcon::Off);
    button->setIcon(icon);
    button->setIconSize(QSize(22, 22));
    button->setGeometry(0, 0, size.width(), size.height());
    holder->setFixedSize(size);
    // The button is the connection's context, so the lambda lives as long as the button; an empty
    // action is skipped.
    QObject::connect(button, &QToolButton::clicked, button, [action = std::move(action)] {
        if (action)
            action();
    });
    return holder;
}
} // namespace

namespace QMBarButtonItem {

QWidget *zp_itemWithimage(const QString &image, const QString &selImage, std::function<void()> action)
{
    return makeItem(image, selImage, QIcon::Selected, QSize(kItemSide, kItemSide), std::move(action));
}

QWidget *zp_itemWithimageHighImage(const QString &image, const QString &highImage, std::function<void()> action)
{
    // Half the image's size, so a 60×44 image gives a 30×22 item; an empty size falls back to
    // 30×30.
    const QSize natural = QMImage::named(image).size() / 2;
    return makeItem(image, highImage, QIcon::Active, natural.isEmpty() ? QSize(kItemSide, kItemSide) : natural,
                    std::move(action));
}

QToolButton *buttonOf(QWidget *item)
{
    // The first QToolButton found among the item's descendants; null for a null item.
    return item ? item->findChild<QToolButton *>() : nullptr;
}

} // namespace QMBarButtonItem
