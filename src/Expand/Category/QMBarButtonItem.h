#pragma once

#include <QString>
#include <QWidget>
#include <functional>

class QToolButton;

// The image buttons of the navigation bars.
namespace QMBarButtonItem {
// A 30 × 30 button with `image` and `selImage` (selected state) in a plain view of its size.
QWidget *zp_itemWithimage(const QString &image, const QString &selImage, std::function<void()> action);
// The same with a highlighted image, sized to fit its image.
QWidget *zp_itemWithimageHighImage(const QString &image, const QString &highImage, std::function<void()> action);
// The button inside an item made above.
QToolButton *buttonOf(QWidget *item);
} // namespace QMBarButtonItem
