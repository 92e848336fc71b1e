#pragma once

#include "Config/FoundationClass/Base/QMRootTableViewController.h"

#include <QStringList>

class QMMyHeaderView;

// The channel home, "渠道商": the user header with the channel's totals (earnings and orders in
// place of points and experience), kept current by observing the session field by field, over
// six entry rows: promotion channels, coin recharge, coin-to-voucher exchange, and the order,
// user and role lists. Its only request is the balance refresh behind the header's button.
class QMChannelViewController : public QMRootTableViewController
{
    Q_OBJECT
public:
    explicit QMChannelViewController(QWidget *parent = nullptr);

    QStringList dataArray() const { return m_dataArray; }
    QStringList headerImageArray() const { return m_headerImageArray; }
    QMMyHeaderView *headerView();
    // Every observed session field is assigned its own value again, so the header is drawn anew.
    QMMyHeaderView *viewForHeaderInSection();

    // Header actions.
    void headerImageBtnClick();
    void updataBtnClick();
    void coinBtnClick();
    void ticketBtnClick();
    void integralBtnClick();
    void experienceBtnClick();
    void didSelectRowAtIndexPath(int row);

    enum Row { GeneralizeGame, CoinRecharge, CoinExchange, OrderDetail, UserDetail, RoleDetail };
    static constexpr int cellHeight = 60;
    static constexpr int headerViewHeigth = 190;

protected:
    void viewDidLoad() override;

private:
    void push(QMViewController *vc);

    QStringList m_dataArray;
    QStringList m_headerImageArray;
    QMMyHeaderView *m_headerView = nullptr;
};
