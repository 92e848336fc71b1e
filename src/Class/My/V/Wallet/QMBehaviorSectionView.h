#pragma once

#include "Platform/QMRootTableViewCell.h"

// The section header of the wallet's lists: a small picture and a title over a hairline.
class QMBehaviorSectionView : public QMRootView
{
    Q_OBJECT
public:
    QMBehaviorSectionView(const QRect &frame, const QString &title, const QString &img, QWidget *parent = nullptr);

    static constexpr int kTitleFontSize = 20;

private:
    void setupViewsWithTitle(const QString &title, const QString &img);
};
