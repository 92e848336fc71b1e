#pragma once

#include "Class/Common/M/QMGameModel.h"
#include "Config/FoundationClass/Refresh/QMRefreshTableViewController.h"

// One paged list of gift packs: 0 the newest, 1 the recommended, 2 the user's card box. A tap on
// a row opens the pack; the row's button claims a code. Once its view has loaded, the list reloads
// on every assignment of the session's isLogin. The card box opened without a login shows
// "还未登录,请先登录!" and sends nothing until the next such assignment; a logout drops the
// previous user's packs at once.
class QMGiftTableViewController : public QMPagedTableViewController<QMGameModel>
{
    Q_OBJECT
public:
    static constexpr unsigned long kCardBoxType = 2;

    explicit QMGiftTableViewController(unsigned long giftType, QWidget *parent = nullptr);

    QString order() const { return m_order; }
    unsigned long giftType() const { return m_giftType; }
    bool isCardBox() const { return m_giftType == kCardBoxType; }

    void getGiftBtnClick();
    void getGiftWithCode(const QString &code);

    static const QString &notLoggedInText();

protected:
    void viewDidLoad() override;
    void setupTableView() override;
    QMRootTableViewCell *cellForRowAtIndexPath(int row) override;
    void didSelectRowAtIndexPath(int row) override;
    void fetchPage(int page, QMListSuccessBlock<QMGameModel> success, QMFailureBlock failure) override;

private:
    void loginStateAssigned(bool isLogin);
    void reloadAfterSessionChange();

    unsigned long m_giftType;
    QString m_order;
};
