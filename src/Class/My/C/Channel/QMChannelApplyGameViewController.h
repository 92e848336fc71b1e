#pragma once

#include "Class/My/M/Channel/QMChannelApplyGameModel.h"
#include "Config/FoundationClass/Refresh/QMRefreshTableViewController.h"

// A paged game list of one channel (`op` "applygame" or "mygame"), in game rows.
class QMChannelGameListViewController : public QMPagedTableViewController<QMChannelApplyGameModel>
{
    Q_OBJECT
public:
    QString CID() const { return m_CID; }
    QString OP() const { return m_OP; }

protected:
    QMChannelGameListViewController(const QString &cid, const QString &op, const QString &title, QWidget *parent);
    void setupTableView() override;
    void fetchPage(int page, QMListSuccessBlock<QMChannelApplyGameModel> success, QMFailureBlock failure) override;

private:
    QString m_CID;
    QString m_OP;
};

// "申请游戏": the games the member can still apply for on the channel. A row's "申请" applies for
// its game; an accepted application removes that game from the list.
class QMChannelApplyGameViewController : public QMChannelGameListViewController
{
    Q_OBJECT
public:
    explicit QMChannelApplyGameViewController(const QString &cid, QWidget *parent = nullptr);

    void applyGameButton();
    // Whether the application for `gameID` is on its way: a tap on its row meanwhile sends nothing.
    bool isApplying(const QString &gameID) const;

protected:
    QMRootTableViewCell *cellForRowAtIndexPath(int row) override;

private:
    void removeGame(const QString &gameID);
};

// "推广游戏": the games promoted on the channel; a row's button shows the game's state there and
// does nothing.
class QMChannelGameGenerailzeViewController : public QMChannelGameListViewController
{
    Q_OBJECT
public:
    explicit QMChannelGameGenerailzeViewController(const QString &cid, QWidget *parent = nullptr);

protected:
    QMRootTableViewCell *cellForRowAtIndexPath(int row) override;
};
