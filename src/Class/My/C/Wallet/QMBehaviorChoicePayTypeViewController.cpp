#include "Class/My/C/Wallet/QMBehaviorChoicePayTypeViewController.h"

#include "Class/My/APIManager/QMBehaviorAPIManager.h"
#include "Class/My/Support/QMBehaviorFormSupport.h"
#include "Config/QMConst.h"
#include "Platform/QMFont.h"
#include "Platform/QMImage.h"
#include "Expand/Category/QMOnePress.h"
#include "Class/Pay/Support/QMPayHandles.h"
#include "Platform/QMRootTableViewCell.h"
#include "Config/FoundationClass/Navigation/QMRootNavigationController.h"
#include "Config/FoundationClass/ProgressHUD/QMProgressHUD.h"
#include "Platform/QMScreen.h"
#include "Platform/QMTableView.h"
#include "Platform/QMTheme.h"

#include <QHBoxLayout>
#include <QJsonValue>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QUrlQuery>

namespace {
const QString kPayTypeCellIdentifier = QStringLiteral("cell");
const QString kPayTitle = QStringLiteral("去支付");
// What 去支付 reads while the order's cashier page is out in the browser.
const QString kOpeningCashierTitle = QStringLiteral("正在打开支付页面...");
constexpr int kRowHeight = 80;
constexpr int kPayViewHeight = 65;

// A pay-type row: the way's picture and name on the left, the check mark on the right.
class PayTypeCell : public QMRootTableViewCell
{
public:
    PayTypeCell() : m_image(new QLabel(this)), m_title(new QLabel(this)), m_check(new QLabel(this))
    {
        setAttribute(Qt::WA_StyledBackground);
        setStyleSheet(QStringLiteral("background: white;"));
        m_image->setFixedSize(48, 48);
        m_title->setTextFormat(Qt::PlainText);
        m_check->setFixedSize(22, 22);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(15, 0, 15, 0);
        row->setSpacing(15);
        row->addWidget(m_image);
        row->addWidget(m_title, 1);
        row->addWidget(m_check);
        for (QLabel *l : {m_image, m_title, m_check})
            l->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void fill(const QString &image, const QString &title, const QString &check)
    {
        m_image->setPixmap(QMImage::named(image, QSize(48, 48)));
        m_title->setText(title);
        m_check->setObjectName(check);
        m_check->setPixmap(QMImage::named(check, QSize(22, 22)));
    }

private:
    QLabel *m_image;
    QLabel *m_title;
    QLabel *m_check;
};
} // namespace

QMBehaviorChoicePayTypeViewController::QMBehaviorChoicePayTypeViewController(int paySource, const QString &account,
                                                                             const QString &money,
                                                                             const QString &appID, bool isDiscount,
                                                                             QWidget *parent)
    : QMRootTableViewController(parent), m_paySource(paySource), m_account(account), m_monye(money), m_appid(appID),
      m_isDiscount(isDiscount)
{
    setObjectName(QStringLiteral("QMBehaviorChoicePayTypeViewController"));
}

void QMBehaviorChoicePayTypeViewController::viewDidLoad()
{
    QMRootTableViewController::viewDidLoad();
    setTitle(QStringLiteral("选择支付方式"));
    setAutoFillBackground(true);
    setStyleSheet(QStringLiteral("QMBehaviorChoicePayTypeViewController { background: white; }"));
    QMTableView *table = tableView();
    table->setSeparatorColor(QMTheme::lineGrey());
    table->setRowHeight(kRowHeight);
    table->registerCell(kPayTypeCellIdentifier, [] { return new PayTypeCell; });
    table->setNumberOfRowsProvider([this] { return int(m_dataArray.size()); });
    table->setCellProvider([this](int row) -> QMRootTableViewCell * {
        auto *cell = static_cast<PayTypeCell *>(tableView()->dequeueReusableCellWithIdentifier(kPayTypeCellIdentifier));
        cell->fill(m_imgArray.value(row), m_dataArray.value(row), checkImageOfRow(row));
        return cell;
    });
    connect(table, &QMTableView::didSelectRowAtIndexPath, this, &QMBehaviorChoicePayTypeViewController::selectRow);
    table->setTableFooterView(payView());
    table->reloadData();
}

void QMBehaviorChoicePayTypeViewController::viewWillAppear(bool animated)
{
    QMRootTableViewController::viewWillAppear(animated);
    selectRow(0);
}

QString QMBehaviorChoicePayTypeViewController::checkImageOfRow(int row) const
{
    return row == m_payType ? QStringLiteral("check_open") : QStringLiteral("check_close");
}

void QMBehaviorChoicePayTypeViewController::selectRow(int row)
{
    if (row < 0 || row >= m_dataArray.size())
        return;
    m_payType = row;
    tableView()->reloadData();
}

QWidget *QMBehaviorChoicePayTypeViewController::payView()
{
    if (!m_payView) {
        m_payView = new QWidget;
        m_payView->setObjectName(QStringLiteral("payView"));
        m_payView->setAttribute(Qt::WA_StyledBackground);
        m_payView->setStyleSheet(QStringLiteral("#payView { background: white; }"));
        m_payView->setFixedHeight(kPayViewHeight);
        m_payButton = new QPushButton(kPayTitle, m_payView);
        m_payButton->setFont(QMFont::systemFontOfSize(QMFont::kLabelFontSize));
        // Held, it is paler: it cannot be pressed until the cashier is done with.
        m_payButton->setStyleSheet(QStringLiteral("QPushButton { background: rgb(0, 110, 225); color: white; "
                                                  "border-radius: 4px; }"
                                                  "QPushButton:disabled { background: rgb(128, 183, 240); }"));
        m_payButton->setGeometry(10, 10, QMScreen::width() - 20, 45);
        connect(m_payButton, &QPushButton::clicked, this, &QMBehaviorChoicePayTypeViewController::payButtonClick);
    }
    return m_payView;
}

void QMBehaviorChoicePayTypeViewController::payButtonClick()
{
    QString ac, op, key;
    if (m_paySource == 0) {
        ac = QStringLiteral("order");
        op = QStringLiteral("pay");
        key = QStringLiteral("type");
    } else if (m_paySource == 1) {
        ac = QStringLiteral("channel");
        op = QStringLiteral("daibicharge");
        key = QStringLiteral("paytype");
    } else {
        return;
    }
    static const QStringList kPayTypes{QStringLiteral("alipay-kj"), QStringLiteral("wxpay"), QStringLiteral("heepaywx")};
    if (m_payType < 0 || m_payType >= kPayTypes.size())
        return;
    const int payType = m_payType;
    QPointer<QMBehaviorChoicePayTypeViewController> self(this);
    // An order that sets held vouchers aside says itself what its lost answer may mean.
    const bool holdsVouchers = m_paySource == 1 && m_isDiscount;
    const QString payable = !m_payableShown.isEmpty() ? m_payableShown : m_paySource == 0 ? m_monye : QString();
    // One order per tap: a second tap while the first order is on its way opens none.
    qmOnePress(m_payButton, [&](const QMHold &hold) {
        const QMFailureBlock refresh = QMBehaviorForm::refreshAfterMoneyFailure(hold);
        // No context: a failure's balance refresh comes even when the screen has closed meanwhile.
        QMBehaviorAPIManager::fetchPayOrderDataWithAC(
            QMCaller(QMFeedback::BlockingSpinner | QMFeedback::RefusalToast |
                     (holdsVouchers ? QMFeedback::None : QMFeedback::FailureToast)),
            ac, op, m_account, m_monye, m_appid, QString::number(m_isDiscount ? 1 : 0), kPayTypes.at(payType), key,
            [self, payType, hold, payable](const QJsonValue &content) {
                if (!self)
                    return;
                if (payType == 0) {
                    const QString order = content.toString();
                    const QString fee = QUrlQuery(order).queryItemValue(QStringLiteral("total_fee"), QUrl::FullyDecoded);
                    const std::optional<qint64> ordered = QMMoneyOutcomeBook::cents(fee);
                    const std::optional<qint64> shown = QMMoneyOutcomeBook::cents(payable);
                    if (ordered && shown && *ordered != *shown) {
                        QMMoneyNotice::tell(QStringLiteral("order"),
                                            kPayableChangedMsg.arg(QMMoneyOutcomeBook::money(*ordered),
                                                                   QMMoneyOutcomeBook::money(*shown)));
                        return;
                    }
                    // The cashier is a page in the browser, not a screen over this one: a tap
                    // meanwhile would open a second order, so the button waits for the user to
                    // come back from it, or for the order's result, or to hear that no page
                    // opened, and says so meanwhile; let go with no sign of the page, it says so.
                    AliPayHandle::shareAliPayHandle()->whenOrderReturns(
                        order, qmHoldWhileAway(hold, [] { QMProgressHUD::showMsgWithoutView(kCashierNotSeenMsg); }));
                    qmShowHeld(hold, self->m_payButton, kOpeningCashierTitle);
                    self->alipayWithOrderID(order);
                } else if (payType == 1) {
                    self->wechatWithOrderID(content.toObject().toVariantMap());
                } else {
                    self->heepayWithOrderID(content.toVariant());
                }
            },
            [holdsVouchers, refresh](const QMError &error) {
                if (holdsVouchers && !error.refused && error.code != QMHTTPSessionManager::kCredentialsWithheldError &&
                    error.code != QMHTTPSessionManager::kLoginChangedError)
                    QMMoneyNotice::tell(QStringLiteral("order"), kOrderMayHoldVouchersMsg);
                refresh(error);
            });
    });
}

std::function<void()> QMBehaviorChoicePayTypeViewController::popToRootCallback()
{
    QPointer<QMBehaviorChoicePayTypeViewController> self(this);
    return [self] {
        QTimer::singleShot(0, [self] {
            if (self && self->navigationController())
                self->navigationController()->popToRootViewControllerAnimated(true);
        });
    };
}

void QMBehaviorChoicePayTypeViewController::alipayWithOrderID(const QString &order)
{
    AliPayHandle::aliPayBeginPay(order, popToRootCallback());
    AliPayHandle::shareAliPayHandle()->resultBlock = popToRootCallback();
}

void QMBehaviorChoicePayTypeViewController::wechatWithOrderID(const QVariantMap &fields)
{
    WeChatHandle::weChatBeginPay(fields, popToRootCallback());
    WeChatHandle::shareWeChatHandle()->resultBlock = popToRootCallback();
}

void QMBehaviorChoicePayTypeViewController::heepayWithOrderID(const QVariant &order)
{
    HeePayHandle::heePayBeginPay(order, this, popToRootCallback());
}
