/*
 * Runs the claim of a gift pack's code. claim checks the session and pushes the login screen when
 * there is none. Otherwise it takes an application-wide hold named after the pack id, so a second
 * tap on the same pack sends nothing while the first request is out, and a copy of that hold
 * travels with the success callback. On success the screen's callback marks what the screen shows,
 * then the code alert with cancel and copy actions is presented. claimGiftInTable adds finding the
 * tapped row, and finding it again by pack id when the answer arrives.
 */
#include "Class/Gift/Support/QMGiftClaimFlow.h"

#include "Platform/QMAlertController.h"
#include "Config/QMConst.h"
#include "Platform/QMFont.h"
#include "Class/Gift/APIManager/QMGiftAPIManager.h"
#include "Class/Common/V/QMGiftTableViewCell.h"
#include "Class/My/C/Account/QMLoginViewController.h"
#include "Class/My/M/QMLoignModel.h"
#include "Expand/Category/QMOnePress.h"
#include "Config/FoundationClass/Navigation/QMRootNavigationController.h"
#include "Platform/QMTableView.h"
#include "Platform/QMTheme.h"
#include "Platform/QMViewController.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

namespace {

const QString kAlertTitle = QStringLiteral("礼包号");
const QString kCancelTitle = QStringLiteral("取消");
const QString kCopyTitle = QStringLiteral("复制");
const QString kClaimedTitle = QStringLiteral("查 看");
const QString kClaimedFlag = QStringLiteral("1");
constexpr int kAlertTitlePixelSize = 18;

// A claim out holds its pack for every screen that shows it.
QString claimHoldName(const QString &packid)
{
    // For example, pack id "12" gives the hold name "gift:12", and every screen claiming that pack
    // shares it.
    return QStringLiteral("gift:") + packid;
}

// The session, never the stored flag: that one stays set while the start-up login still waits.
bool loggedIn()
{
    return QMLoignModel::shareQMLogin()->isLogin();
}

// The row that holds `packid` now: the tapped one unless the list changed meanwhile.
int rowOfPack(const QMGiftClaimFlow::RecordAt &recordAt, int tappedRow, const QString &packid)
{
    // The tapped row is tried first. If it now holds another pack, rows are scanned from 0 until
    // recordAt returns null, so the scan depends on null past the last row to stop. For example,
    // if a refresh moved the pack from row 3 to row 5, the scan returns 5; if the pack is gone, it
    // returns -1.
    if (QMGameModel *r = recordAt(tappedRow); r && r->packid == packid)
        return tappedRow;
    for (int row = 0; QMGameModel *r = recordAt(row); ++row) {
        if (r->packid == packid)
            return row;
    }
    return -1;
}

} // namespace

const QString &QMGiftClaimFlow::alertTitle()
{
    return kAlertTitle;
}

const QString &QMGiftClaimFlow::claimedButtonTitle()
{
    return kClaimedTitle;
}

bool QMGiftClaimFlow::isClaiming(const QString &packid)
{
    // True while any screen's claim of this pack holds its name.
    return qmIsHeld(QCoreApplication::instance(), claimHoldName(packid));
}

void QMGiftClaimFlow::claimGiftWithGiftID(QMViewController *screen, const QString &packid, Claimed claimed)
{
    claim(screen, packid, std::move(claimed), false);
}

void QMGiftClaimFlow::claim(QMViewController *screen, const QString &packid, Claimed claimed, bool outlivesScreen)
{
    if (!screen)
        return;
    if (!loggedIn()) {
        if (QMRootNavigationController *nav = screen->navigationController())
            nav->pushViewController(new QMLoginViewController, true);
        return;
    }
    const QMHold hold = qmHoldPress(QCoreApplication::instance(), claimHoldName(packid));
    // A null hold means a claim of this pack is already out, so this tap ends here.
    if (!hold)
        return;
    // A list's claim comes through its window: the server has handed the code out, so the alert
    // shows even when the list closed meanwhile. Only `claimed` needs the screen.
    QWidget *window = screen->window();
    // The request is tied to the window when the claim should outlive the screen, and to the
    // screen otherwise.
    QObject *context = outlivesScreen ? static_cast<QObject *>(window) : screen;
    QPointer<QMViewController> alive(screen);
    QMGiftAPIManager::getGiftWithGiftID(
        {context, QMFeedback::Spinner | QMFeedback::RefusalToast}, packid,
        [alive, window = QPointer<QWidget>(window), claimed = std::move(claimed), hold](const QString &code) {
            if (alive && claimed)
                claimed(code);
            // The alert goes over the screen's current window while the screen lives. Otherwise it
            // uses the window saved at the start, which is null once that window is gone too.
            getGiftWithCode(code, alive ? alive->window() : window.data());
        },
        nullptr);
}

void QMGiftClaimFlow::claimGiftInTable(QMViewController *screen, QMTableView *table, RecordAt recordAt)
{
    if (!screen || !table || !recordAt)
        return;
    const int row = table->indexPathForRowAtPoint(table->lastTouchLocation());
    // A negative row means the touch hit no row; recordAt may also return null for a row past the
    // end.
    QMGameModel *record = row < 0 ? nullptr : recordAt(row);
    if (!record)
        return;
    // The pack id is copied now, because by the time the answer arrives the record may have moved
    // or been removed.
    const QString packid = record->packid;
    QPointer<QMTableView> tableGuard(table);
    claim(screen, packid, [tableGuard, recordAt, row, packid](const QString &) {
        const int now = rowOfPack(recordAt, row, packid);
        if (now < 0)
            return;
        recordAt(now)->isget = kClaimedFlag;
        // A row out of sight reads "查 看" from its record when it comes back.
        if (!tableGuard)
            return;
        // When no gift cell is shown for the row, the cast gives null and only the record changes.
        if (auto *cell = qobject_cast<QMGiftTableViewCell *>(tableGuard->cellForRowAtIndexPath(now)))
            cell->giftButton()->setText(kClaimedTitle);
    }, true);
}

QMAlertController *QMGiftClaimFlow::getGiftWithCode(const QString &code, QWidget *window)
{
    // Each call makes a new alert and returns it, so callers can reach it after it is presented.
    auto *alert = new QMAlertController(kAlertTitle, code);
    alert->titleLabel()->setFont(QMFont::systemFontOfSize(kAlertTitlePixelSize));
    alert->addAction(kCancelTitle, QMAlertController::Cancel);
    alert->actionButton(kCancelTitle)->setStyleSheet(
        QStringLiteral("QPushButton { border: none; color: %1; padding: 8px; }")
            .arg(QMTheme::css(QMTheme::lightGrey())));
    alert->addAction(kCopyTitle, QMAlertController::Default, [code] { QGuiApplication::clipboard()->setText(code); });
    alert->present(window);
    return alert;
}
