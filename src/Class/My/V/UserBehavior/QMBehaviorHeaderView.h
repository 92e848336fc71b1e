#pragma once

#include "QMRootTableViewCell.h"

class QLabel;

// The wallet's balance header: a big value over a small caption on the background picture. It
// keeps the values it was made with; an owner shows a new value with a new header.
class QMBehaviorHeaderView : public QMRootView
{
    Q_OBJECT
public:
    QMBehaviorHeaderView(const QRect &frame, const QString &content, const QString &title, QWidget *parent = nullptr);

    QLabel *contentLabel() const { return m_content; }
    QLabel *titleLabel() const { return m_title; }

    static constexpr int kContentFontSize = 60;
    static constexpr int kTitleFontSize = 15;

private:
    void setupViewControlsWithContent(const QString &content, const QString &title);
    QLabel *m_content = nullptr;
    QLabel *m_title = nullptr;
};
