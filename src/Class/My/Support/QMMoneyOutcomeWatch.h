#pragma once

#include "Class/My/Support/QMMoneyOutcome.h"
#include "Config/FoundationClass/Network/QMCaller.h"
#include "Config/FoundationClass/Network/QMHTTPSessionManager.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <functional>

class QMAlertController;

// What is said of a spending whose outcome is not known. Each names the operation (%1), its amount
// (%2) and the balance it takes from (%3), and where it has one, that balance now (%4).
inline const QString kOutcomeTitle = QStringLiteral("交易结果");
inline const QString kOutcomeUnknownMsg = QStringLiteral("网络异常,无法确认%1(%2)是否已完成,正在核对%3余额");
inline const QString kOutcomeDoneMsg = QStringLiteral("上一笔%1(%2)已完成,%3余额现为%4,请核对后再操作");
inline const QString kOutcomeDoneNoFigureMsg = QStringLiteral("上一笔%1(%2)已完成,请核对%3余额后再操作");
inline const QString kOutcomeUndecidedMsg =
    QStringLiteral("无法确认上一笔%1(%2)是否已完成,%3余额现为%4,请在明细中核对后再操作");
inline const QString kOutcomeUndecidedNoFigureMsg =
    QStringLiteral("无法确认上一笔%1(%2)是否已完成,请在明细中核对%3余额后再操作");
inline const QString kOutcomeNotDoneMsg = QStringLiteral("经核对,上一笔%1(%2)未完成,%3余额为%4");
inline const QString kOutcomeNotDoneNoFigureMsg = QStringLiteral("经核对,上一笔%1(%2)未完成");
// A tap on that money while it is open: the seconds left of the watch (%4), or none left.
inline const QString kOutcomeWaitMsg = QStringLiteral("上一笔%1(%2)的结果尚未确认,为免重复扣款,请%4秒后再试");
inline const QString kOutcomeCannotCheckMsg =
    QStringLiteral("上一笔%1(%2)的结果尚未确认,暂时无法核对余额,为免重复扣款,请检查网络后再试");
// The server refused the last read (%4: its reason, such as a login that has ended).
inline const QString kOutcomeCheckRefusedMsg =
    QStringLiteral("上一笔%1(%2)的结果尚未确认,服务器未能核对(%4),为免重复扣款,请稍后再试");
// The one action of these alerts.
inline const QString kOutcomeReadTitle = QStringLiteral("知道了");

// What a money outcome says stays until the user has read it: an alert with one action, one at a
// time. A later word on the same outcome replaces the text of its alert (shown or waiting); a word
// on another waits until the one shown is dismissed.
class QMMoneyNotice
{
public:
    // `read` runs once the user dismissed the alert that says `text`.
    static void tell(const QString &key, const QString &text, std::function<void()> read = {});
    // Replaces the text of the alert of `key`, where one is shown or waits; whether there was one.
    static bool replace(const QString &key, const QString &text, std::function<void()> read = {});
    // The alert shown now, if any.
    static QMAlertController *shown();
    // Forgets what waits and closes what is shown (tests, between cases).
    static void resetForTesting();
    // Every text an alert showed since the last reset, in order (tests).
    static QStringList shownForTesting();
};

// Reads the server for the open money outcomes of the session's account and tells what became of
// them. Reads go at once after a failure, every kOutcomeCheckEveryMs while the watch lasts, once
// more when it is over, and on each login; what is told is what QMMoneyOutcomeBook decides from
// them. A read is an answer of the session's own account only: one that arrives after a logout or
// another login is dropped by the request layer.
class QMMoneyOutcomeWatch : public QObject
{
public:
    static QMMoneyOutcomeWatch *instance();
    static QMMoneyOutcomeBook &book();
    // Watches, from now on, the outcomes of whichever account logs in (start-up calls it before
    // the silent login, so that what an earlier run left is read and told).
    static void start();

    // The forms that show what a read found of `spends`, as long as they live.
    using Show = std::function<void(const std::function<void()> &shown)>;
    void showOn(QObject *form, const QString &spends, const Show &show);

    // A spending of `account` failed after it may have reached the server: told, and read now.
    // `read` runs once that first read has ended.
    void opened(const QString &account, const QMMoneySpending &spending, std::function<void()> read);
    // Reads the server now for the open outcomes of `account`, telling what they became, then runs
    // `done`. `caller` gives the read's spinner (a tap's blocks).
    void readNow(const QString &account, const QMCaller &caller, std::function<void()> done);
    // Tells what is known of the outcome of `spends` of `account`: why a tap waits while it is
    // open, what it became once told.
    void tell(const QString &account, const QString &spends);

    // Reads the first page of the spendings of `spends` (newest first): `done` gets them, or none
    // with the error (a refused list: none, with a refused error).
    using SpendingsRead = std::function<void(const std::optional<QList<QMSpendingLine>> &lines, const QMError &error)>;
    static void readSpendings(const QString &spends, const QMCaller &caller, SpendingsRead done);

    // Tests shorten the watch and its reads; 0 restores the defaults.
    static void setTimesForTesting(int watchMs, int checkEveryMs);
    // Stops the watch and forgets its forms and alerts, as a new run of the client would; what the
    // settings hold stays.
    static void resetForTesting();

private:
    QMMoneyOutcomeWatch();
    void loggedIn();
    void schedule(const QString &account);
    void decided(const QString &account, const QMMoneyOutcomeBook::Outcome &was,
                 const std::optional<QMMoneyOutcomeBook::State> &after, qint64 figureCents);

    struct Form
    {
        QPointer<QObject> form;
        QString spends;
        Show show;
    };
    QList<Form> m_forms;
    QTimer m_clock;
    int m_checkEveryMs = kOutcomeCheckEveryMs;
    // When the last read went out, per account: whether one was asked after a watch ended.
    QHash<QString, qint64> m_lastAskedAt;
    // Why the server refused the last read of an account's spendings; none when it answered.
    QHash<QString, QString> m_refusedRead;
    bool m_reading = false;
};
