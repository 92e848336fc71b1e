#pragma once

#include <QStringList>
#include <functional>

class QMTableView;
class QMViewController;
class QWidget;

// What the balance pages share (the coin page, the channel's earnings page): the balance header
// under a clear bar without its hairline that turns white as the list moves, the "明细" button on
// the bar, and the entry rows under the header.
namespace QMBehaviorBalancePage {

// The clear bar and the "明细" button, which calls `detail`.
void setupBar(QMViewController *page, std::function<void()> detail);
// The fade for the list's offset, painted only while the page is on top.
void fadeBar(QMViewController *page, int offsetY);
// On each appearance: the fade for the offset, and no hairline.
void barWillAppear(QMViewController *page, int offsetY);
// On leaving: the bar's own background.
void barWillDisappear(QMViewController *page);
// The entry rows (icon and title, `rowHeight` high) under `header`, in a list that does not scroll;
// a tap calls `didSelect`, a move of the list `didScroll`.
void setupEntryTable(QMTableView *table, const QStringList *titles, const QStringList *images, int rowHeight,
                     QWidget *header, std::function<void(int row)> didSelect, std::function<void()> didScroll);

} // namespace QMBehaviorBalancePage
