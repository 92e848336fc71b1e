#pragma once

#include "Config/FoundationClass/Base/QMRootTableViewController.h"

#include <QStringList>

class QMMyHeaderView;

// The fourth tab's root, "我的": the user header drawn from the login session, which it observes
// field by field, and five rows: daily sign-in, followed games, clearing the picture cache, the
// about page and logout.
class QMMyViewController : public QMRootTableViewController
{
    Q_OBJECT
public:
    explicit QMMyViewController(QWidget *parent = nullptr);

    QStringList dataArray() const { return m_dataArray; }
    QStringList headerImageArray() const { return m_headerImageArray; }
    QMMyHeaderView *headerView();

    // Header actions.
    void headerImageBtnClick();
    void updataBtnClick();
    void channelBtnClick();
    void coinBtnClick();
    void ticketBtnClick();
    void integralBtnClick();
    void experienceBtnClick();
    // Row actions.
    void didSelectRowAtIndexPath(int row);
    void everydaySingIn();
    void myAttention();
    void clearCache();
    void aboutUs();
    void userQuit();

    // The header as the list asks for it: every observed session field is assigned its own value
    // again, so the header is drawn anew from the session.
    QMMyHeaderView *viewForHeaderInSection();

    static constexpr int headerViewHeigth = 190;
    static constexpr int kRowHeight = 60;
    // The cache size in the clear-cache question: decimal megabytes with two decimals.
    static QString cacheQuestion(qint64 bytes);

protected:
    void viewDidLoad() override;

private:
    void push(QMViewController *vc);
    // A screen behind the login gate: pushed when the session is logged in, the login screen
    // otherwise. The stored flag stays set from the last run while the start-up login waits, and a
    // screen opened then would send its user calls without a uid.
    void pushLoggedIn(const std::function<QMViewController *()> &make);
    static bool loggedIn();

    QStringList m_dataArray;
    QStringList m_headerImageArray;
    QMMyHeaderView *m_headerView = nullptr;
};
