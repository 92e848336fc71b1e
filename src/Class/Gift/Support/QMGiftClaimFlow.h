#pragma once

#include "Class/Common/M/QMGameModel.h"

#include <QString>
#include <functional>

class QMAlertController;
class QMTableView;
class QMViewController;
class QWidget;

// Claiming a gift pack's code, the same on every screen that offers it (home page, search results,
// gift lists, gift-pack detail): the login gate, one claim request, then the screen marks what it
// shows as claimed and the code alert offers to copy the code.
//
// `claimed` and `recordAt` run only while the screen lives. A list's claim still shows the code
// alert when the list closed before the answer, as the server has handed the code out; a detail
// screen closed meanwhile shows none. While a claim of a pack is out, another tap on the same
// pack sends nothing.
class QMGiftClaimFlow
{
public:
    using Claimed = std::function<void(const QString &code)>;
    // The screen's record of a row, or null past the last row.
    using RecordAt = std::function<QMGameModel *(int row)>;

    // Login gate (stored flag false: the login screen is pushed onto the screen's stack and
    // nothing is sent), then the claim of `packid` whatever the screen shows. On success, queued:
    // `claimed` with the code, then the code alert over the screen's window.
    static void claimGiftWithGiftID(QMViewController *screen, const QString &packid, Claimed claimed = {});

    // The claim button of a gift row in `table` was tapped: the row under the touch decides the
    // pack (no row: nothing). On success the record of that pack reads `isget` "1" and its row's
    // button, when in sight, "查 看"; then the code alert.
    static void claimGiftInTable(QMViewController *screen, QMTableView *table, RecordAt recordAt);

    // The code alert: title "礼包号", the code, "取消" and "复制", which leaves exactly the code on
    // the clipboard. Shown over `window` (the active window when null).
    static QMAlertController *getGiftWithCode(const QString &code, QWidget *window);

    // Whether a claim of `packid` is out.
    static bool isClaiming(const QString &packid);

    static const QString &alertTitle();
    static const QString &claimedButtonTitle();

private:
    // The login gate and the claim; `outlivesScreen`: the alert shows after the screen closed.
    static void claim(QMViewController *screen, const QString &packid, Claimed claimed, bool outlivesScreen);
};
