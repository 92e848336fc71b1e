/*
 * Gives the balance pages one way to handle their bar and entry list: setupBar once, barWillAppear
 * and barWillDisappear on each showing and leaving, fadeBar as the list scrolls, and
 * setupEntryTable for the rows under the header. Each bar call checks the navigation controller
 * first, so it does nothing on a page outside a stack.
 */
#include "Class/My/C/Wallet/QMBehaviorBalancePage.h"

#include "Config/QMConst.h"
#include "Class/My/V/Mine/QMMyTableViewCell.h"
#include "Config/FoundationClass/Navigation/QMRootNavigationController.h"
#include "Platform/QMTableView.h"
#include "Platform/QMTheme.h"

#include <QPushButton>
#include <QScrollBar>

namespace QMBehaviorBalancePage {

void setupBar(QMViewController *page, std::function<void()> detail)
{
    if (page->navigationController())
        page->navigationController()->navigationBar()->setBarBackgroundColor(Qt::transparent);
    auto *button = new QPushButton(QStringLiteral("明细"));
    button->setObjectName(QStringLiteral("detailButton"));
    button->setFlat(true);
    button->setStyleSheet(QStringLiteral("QPushButton { border: none; color: %1; }")
                              .arg(QMTheme::css(QMTheme::blue())));
    // A default-constructed `detail` leaves the button doing nothing; the connection lives as long
    // as the page.
    QObject::connect(button, &QPushButton::clicked, page, [detail = std::move(detail)] {
        if (detail)
            detail();
    });
    page->setRightBarItems({button});
}

void fadeBar(QMViewController *page, int offsetY)
{
    // Only the page on top paints the fade, so a page beneath does not change the bar of the page
    // above.
    if (page->navigationController() && page->navigationController()->topViewController() == page)
        page->navigationController()->navigationBar()->fadeToWhiteForOffset(offsetY);
}

void barWillAppear(QMViewController *page, int offsetY)
{
    fadeBar(page, offsetY);
    if (page->navigationController())
        page->navigationController()->navigationBar()->setShadowImageHidden(true);
}

void barWillDisappear(QMViewController *page)
{
    if (page->navigationController())
        page->navigationController()->navigationBar()->resetBarBackground();
}

void setupEntryTable(QMTableView *table, const QStringList *titles, const QStringList *images, int rowHeight,
                     QWidget *header, std::function<void(int row)> didSelect, std::function<void()> didScroll)
{
    QMMyTableViewCell::serveEntryRows(table, titles, images, rowHeight);
    QObject::connect(table, &QMTableView::didSelectRowAtIndexPath, table, std::move(didSelect));
    // Scroll moves are reported through the scroll bar's value.
    QObject::connect(table->verticalScrollBar(), &QScrollBar::valueChanged, table, std::move(didScroll));
    table->setTableFooterView(new QWidget);
    table->setTableHeaderView(header);
    // The header and its few rows fit: the page stands still under a wheel or a drag.
    table->setScrollEnabled(false);
    table->reloadData();
}

} // namespace QMBehaviorBalancePage
