#pragma once

#include "Platform/QMRootTableViewCell.h"

class QLabel;

// The wallet's balance header: a big value over a small caption on the background picture. It
// shows the values it was made with until its owner gives it a new value.
class QMBehaviorHeaderView : public QMRootView
{
    Q_OBJECT
public:
    QMBehaviorHeaderView(const QRect &frame, const QString &content, const QString &title, QWidget *parent = nullptr);

    QLabel *contentLabel() const { return m_content; }
    QLabel *titleLabel() const { return m_title; }
    // The big value, for an owner that follows a figure of the session.
    void setContent(const QString &content);

    static constexpr int kContentFontSize = 60;
    static constexpr int kTitleFontSize = 15;

private:
    void setupViewControlsWithContent(const QString &content, const QString &title);
    QLabel *m_content = nullptr;
    QLabel *m_title = nullptr;
};
