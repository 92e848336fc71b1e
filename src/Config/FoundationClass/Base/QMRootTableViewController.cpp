/*
 * List-screen base holding a table view and one warn overlay laid on the table's content view.
 * Both the empty and the no-network views use overlayFrame, which is a whole screen minus the bars
 * unless a subclass overrides it. The retry button's signal flows through againBtnClick to the
 * block the subclass set. The overlay's widgets are exposed for screens that restyle them.
 */
#include "Config/FoundationClass/Base/QMRootTableViewController.h"

#include "Platform/QMScreen.h"
#include "Platform/QMTableView.h"
#include "Config/FoundationClass/Base/QMWarnOverlay.h"

#include <QVBoxLayout>

QMRootTableViewController::QMRootTableViewController(QWidget *parent)
    : QMViewController(parent), m_tableView(new QMTableView(this)), m_overlay(new QMWarnOverlay(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tableView);
    connect(m_overlay, &QMWarnOverlay::againClicked, this, &QMRootTableViewController::againBtnClick);
}

QRect QMRootTableViewController::overlayFrame() const
{
    // For example, a 375×667 screen with a 49-high tab bar and a 64-high navigation bar gives (0,
    // 0, 375, 554). The width is the screen's own, not the list's.
    return QRect(0, 0, QMScreen::width(), QMScreen::height() - QMScreen::tabBarHeight() - QMScreen::navigationBarHeight());
}

void QMRootTableViewController::WarmViewWithTitle(const QString &title)
{
    // Parented to the content view, so the overlay scrolls with the list. showEmpty replaces any
    // overlay already shown.
    m_overlay->showEmpty(m_tableView->contentView(), overlayFrame(), title);
}

void QMRootTableViewController::noContentWarmView()
{
    WarmViewWithTitle(QMWarnOverlay::defaultEmptyText());
}

void QMRootTableViewController::noNetworkWarnView()
{
    m_overlay->showNoNetwork(m_tableView->contentView(), overlayFrame());
}

void QMRootTableViewController::removeNoContentView()
{
    m_overlay->remove();
}

void QMRootTableViewController::againBtnClick()
{
    // The overlay is gone before the block runs, so a reload that fails again can show a new one.
    m_overlay->remove();
    if (m_againBtnClickBlock)
        m_againBtnClickBlock();
}

QWidget *QMRootTableViewController::noContentView() const
{
    return m_overlay->noContentView();
}

QLabel *QMRootTableViewController::warmLab() const
{
    return m_overlay->warmLab();
}

QPushButton *QMRootTableViewController::againBtn() const
{
    return m_overlay->againBtn();
}
