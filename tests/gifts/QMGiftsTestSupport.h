#pragma once

#include "QMScreenTestSupport.h"

#include "Platform/QMAlertController.h"
#include "Config/QMConst.h"
#include "Class/Common/V/QMGiftTableViewCell.h"
#include "Class/My/M/QMLoignModel.h"
#include "Config/FoundationClass/ProgressHUD/QMProgressHUD.h"
#include "Config/FoundationClass/Navigation/QMRootNavigationController.h"
#include "QMSampleCatalog.h"
#include "Platform/QMTableView.h"
#include "Platform/QMUserDefaults.h"

#include <QApplication>
#include <QClipboard>
#include <QPushButton>
#include <QScrollBar>

// What the gift screens' tests add to the shared screen fixture: a fresh account to log in with,
// logging out as the My tab does, the code alert, the claim buttons and the sample server's codes.

// Logs in a new account of its own, so claims of earlier cases do not show.
inline bool qmLogInAsNewUser(QMSampleServer &server)
{
    static int next = 0;
    const QString name = QStringLiteral("gifter%1").arg(++next);
    server.addAccount(name, QStringLiteral("123456"));
    return qmLogIn(name, QStringLiteral("123456"));
}

// Logs out as the My tab does: the stored login goes, the session is emptied, isLogin is assigned.
inline void qmLogOut()
{
    QSettings *defaults = QMUserDefaults::standard();
    defaults->remove(kUserLoginStatus);
    defaults->remove(kUserName);
    defaults->remove(kUserPsw);
    defaults->sync();
    QMLoignModel *s = QMLoignModel::shareQMLogin();
    s->setUid(QStringLiteral(""));
    s->setUsername(QStringLiteral(""));
    s->setToken(QStringLiteral(""));
    s->setIsLogin(false);
}

// The code alert shown over `window` now, or null.
inline QMAlertController *qmShownAlert(QWidget *window)
{
    const auto alerts = QMAlertController::visibleAlerts(window);
    return alerts.isEmpty() ? nullptr : alerts.last();
}

inline QMAlertController *qmWaitForAlert(QWidget *window, int ms = 5000)
{
    qmWaitUntil([&] { return qmShownAlert(window) != nullptr; }, ms);
    return qmShownAlert(window);
}

// The code the sample server gave `uid` for a pack ("" when none).
inline QString qmServerCode(QMSampleServer &server, const QString &packid, const QString &uid)
{
    QMSampleGiftPack *pack = QMSampleCatalog::of(server).pack(packid);
    return pack ? pack->claimed.value(uid) : QString();
}

// A tap on the claim button of a row in sight.
inline bool qmTapGiftButton(QMTableView *table, int row)
{
    auto *cell = qobject_cast<QMGiftTableViewCell *>(table->cellForRowAtIndexPath(row));
    if (!cell)
        return false;
    qmTap(cell->giftButton());
    return true;
}

inline QString qmGiftButtonTitle(QMTableView *table, int row)
{
    auto *cell = qobject_cast<QMGiftTableViewCell *>(table->cellForRowAtIndexPath(row));
    return cell ? cell->giftButton()->text() : QString();
}

// A canned answer that keeps the claim out for a while.
inline QMCannedAnswer qmSlowClaim(const QString &code, int delayMs)
{
    QMCannedAnswer canned;
    canned.body = QStringLiteral(R"({"status":1,"msg":"领取成功","content":{"card":"%1"}})").arg(code).toUtf8();
    canned.delayMs = delayMs;
    return canned;
}
