#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

// The application's own images by name ("no_data", "icon_back", ...), from the resource system.
namespace QMImage {
QPixmap named(const QString &name, const QSize &size = QSize());
QIcon icon(const QString &name);
bool exists(const QString &name);
} // namespace QMImage
