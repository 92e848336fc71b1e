#pragma once

#include "Platform/QMViewController.h"

#include <functional>

class QMTableView;
class QMWarnOverlay;
class QLabel;
class QPushButton;

// The base of the list screens: the list itself, the paging state, and the empty and no-network
// overlays laid on the list's content. List screens have no set-up hooks and leave the HUD alone
// when they go away. Each list screen keeps its own `dataArray`.
class QMRootTableViewController : public QMViewController
{
    Q_OBJECT
public:
    explicit QMRootTableViewController(QWidget *parent = nullptr);

    QMTableView *tableView() const { return m_tableView; }

    int countPage() const { return m_countPage; }
    void setCountPage(int count) { m_countPage = count; }
    int prePage() const { return m_prePage; }
    void setPrePage(int page) { m_prePage = page; }

    void setAgainBtnClickBlock(std::function<void()> block) { m_againBtnClickBlock = std::move(block); }
    void WarmViewWithTitle(const QString &title);
    // The paging base shows this on an empty first page; a list with its own empty text overrides it.
    virtual void noContentWarmView();
    void noNetworkWarnView();
    void removeNoContentView();
    void againBtnClick();

    QWidget *noContentView() const;
    QLabel *warmLab() const;
    QPushButton *againBtn() const;

protected:
    // The overlay's frame: the screen's width, and its height less the tab and navigation bars. A
    // list that is not a whole page overrides it.
    virtual QRect overlayFrame() const;

private:
    QMTableView *m_tableView;
    QMWarnOverlay *m_overlay;
    std::function<void()> m_againBtnClickBlock;
    int m_countPage = 0;
    int m_prePage = 0;
};
