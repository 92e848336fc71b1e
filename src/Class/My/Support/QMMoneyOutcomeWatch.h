#pragma once

#include "Class/My/Support/QMMoneyOutcome.h"
#include "Config/FoundationClass/Network/QMCaller.h"
#include "Config/FoundationClass/Network/QMHTTPSessionManager.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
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
// An earlier run ended with the request under way (quit, killed, a crash): the same, said so.
inline const QString kOutcomeInterruptedMsg =
    QStringLiteral("%1(%2)发出后未收到结果(程序曾中断),无法确认是否已完成,正在核对%3余额");
// A tap on that money while it is open: the seconds left of the watch (%4), or none left.
inline const QString kOutcomeWaitMsg = QStringLiteral("上一笔%1(%2)的结果尚未确认,为免重复扣款,请%4秒后再试");
inline const QString kOutcomeCannotCheckMsg =
    QStringLiteral("上一笔%1(%2)的结果尚未确认,暂时无法核对余额,为免重复扣款,请检查网络后再试");
// The server refused the last read (%4: its reason, such as a login that has ended).
inline const QString kOutcomeCheckRefusedMsg =
    QStringLiteral("上一笔%1(%2)的结果尚未确认,服务器未能核对(%4),为免重复扣款,请稍后再试");
// A tap on that money while its request is still under way.
inline const QString kOutcomeSendingMsg = QStringLiteral("上一笔%1(%2)正在处理,为免重复扣款,请等待结果");
// The record of a spending could not be written before it went out: it does not go.
inline const QString kOutcomeNotRecordedMsg =
    QStringLiteral("无法保存本次交易的记录,为免重复扣款,请求未发出,请检查磁盘空间后再试");
// The one action of these alerts.
inline const QString kOutcomeReadTitle = QStringLiteral("知道了");

// What a money outcome says stays until the user has read it: an alert with one action, one at a
// time. A later word on the same outcome replaces the text of its alert (shown or waiting); a word
// on another waits until the one shown is dismissed. A live word is said anew every second while
// it is shown (a count of seconds, a watch that has stopped reading), and when it comes up.
class QMMoneyNotice
{
public:
    using Text = std::function<QString()>;
    // `read` runs once the user dismissed the alert that says `text`.
    static void tell(const QString &key, const QString &text, std::function<void()> read = {});
    static void tellLive(const QString &key, Text text, std::function<void()> read = {});
    // Replaces the text of the alert of `key`, where one is shown or waits; whether there was one.
    static bool replace(const QString &key, const QString &text, std::function<void()> read = {});
    // Takes back, unread, every word whose key does not start with `keep` (the words of an account
    // that has left the session: its outcomes are told again at its next login).
    static void takeBackAllBut(const QString &keep);
    // The alert shown now, if any.
    static QMAlertController *shown();
    // Forgets what waits and closes what is shown (tests, between cases).
    static void resetForTesting();
    // Every text an alert showed since the last reset, in order (tests); a live word's changes
    // from one second to the next are not listed.
    static QStringList shownForTesting();
};

class QMMoneyLook;

// Reads the server for the open money outcomes of the session's account and tells what became of
// them. Reads go at once after a failure, every kOutcomeCheckEveryMs while the watch lasts, once
// more when it is over, on each login, and at each tap on that money; what is told is what
// QMMoneyOutcomeBook decides from them. Each read is a look owned by the account it is for, every
// step of it sent for that account: once the account is not the session's, or the application
// quits, the look ends without deciding and says nothing; the watch of the account logged in
// runs on.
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

    // The spending `id` of `account` failed after it may have reached the server: told, and read
    // now. `read` runs once that first read has ended, if the account still holds the session.
    void opened(const QString &account, const QString &spends, const QString &id, std::function<void()> read);
    // Reads the server now for the open outcomes of `account`, telling what they became, then runs
    // `done`: not when the account has left the session meanwhile (the look ends unsaid), and at
    // once when nothing is open. `caller` gives the read's spinner (a tap's blocks).
    void readNow(const QString &account, const QMCaller &caller, std::function<void()> done);
    // Tells what is known of the outcome of `spends` of `account`: why a tap waits while it is
    // under way or open, what it became once told.
    void tell(const QString &account, const QString &spends);

    // Reads the first page of the spendings of `spends` (newest first): `done` gets them, or none
    // with the error (a refused list: none, with a refused error).
    using SpendingsRead = std::function<void(const std::optional<QList<QMSpendingLine>> &lines, const QMError &error)>;
    static void readSpendings(const QString &spends, const QMCaller &caller, SpendingsRead done);

    // Tests shorten the watch and its reads; 0 restores the defaults.
    static void setTimesForTesting(int watchMs, int checkEveryMs);
    // Stops the watch and forgets its forms, alerts and what this run had under way, as a new run
    // of the client would; what the settings hold stays.
    static void resetForTesting();

private:
    friend class QMMoneyLook;
    // What an open outcome's alert says while it is open.
    enum class Said { Unknown, Interrupted, Wait };

    QMMoneyOutcomeWatch();
    void loggedIn();
    void quitting();
    void schedule(const QString &account);
    void look(const QString &account, const QMCaller &caller, std::function<void()> done, bool timed = false);
    void lookEnded(QMMoneyLook *look);
    void decided(const QString &account, const QMMoneyOutcomeBook::Outcome &was,
                 const std::optional<QMMoneyOutcomeBook::State> &after, qint64 figureCents);
    void tellOpen(const QString &account, const QString &spends, Said said);
    QString openText(const QString &account, const QString &spends, Said said) const;
    bool reading(const QString &account) const;
    void showOnForms(const QString &spends);

    struct Form
    {
        QPointer<QObject> form;
        QString spends;
        Show show;
    };
    QList<Form> m_forms;
    QList<QPointer<QMMoneyLook>> m_looks;
    QPointer<QMMoneyLook> m_timedLook;
    QTimer m_clock;
    int m_checkEveryMs = kOutcomeCheckEveryMs;
    // The outcomes (by id) a read was asked of once their watch was over.
    QSet<QString> m_askedAfterWatch;
    // Why the server refused the last read of an account's spendings; none when it answered.
    QHash<QString, QString> m_refusedRead;
    bool m_quitting = false;
};
