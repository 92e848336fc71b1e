#include "Platform/QMOverlays.h"

#include <QWidget>

void QMRaiseOverlays(QWidget *parent)
{
    if (!parent)
        return;
    // In their stacking order, so that the newest stays on top.
    const auto children = parent->children();
    for (QObject *child : children) {
        auto *w = qobject_cast<QWidget *>(child);
        if (w && !w->isHidden()
            && (w->inherits("QMAlertController") || w->inherits("QMPopupController") || w->inherits("QMPhotoBrowser")))
            w->raise();
    }
}
