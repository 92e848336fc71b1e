#pragma once

#include "Platform/QMRootTableViewCell.h"

#include <QStringList>
#include <functional>

class QMCycleScrollView;
class QToolButton;

// The top of the home page: the picture banner and four shortcuts ("分类", "资讯", "开服",
// "开测"). It only reports taps; the home page decides what opens.
class QMHomeTableHeaderView : public QMRootView
{
    Q_OBJECT
public:
    explicit QMHomeTableHeaderView(const QRect &frame, QWidget *parent = nullptr);

    void setImageURLStringsGroup(const QStringList &urls);
    void setHeaderButtonClick(std::function<void(int index)> click) { m_headerButtonClick = std::move(click); }

    QMCycleScrollView *cycleScrollView() const { return m_cycleScrollView; }
    QWidget *buttonView() const { return m_buttonView; }
    QToolButton *shortcutButton(int index) const;

    static constexpr int kShortcutTagBase = 10000;

signals:
    // A banner picture was tapped.
    void headerCycleScrollViewDidSelectItemAtIndex(int index);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void setupViews();
    void buttoncCLick(int tag);

    QMCycleScrollView *m_cycleScrollView = nullptr;
    QWidget *m_buttonView = nullptr;
    std::function<void(int)> m_headerButtonClick;
};
