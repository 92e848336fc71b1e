#include "Class/My/C/Wallet/QMBehaviorChoicePayTypeViewController.h"

#include "Class/My/APIManager/QMBehaviorAPIManager.h"
#include "Class/My/M/QMLoignModel.h"
#include "Class/My/Support/QMBehaviorFormSupport.h"
#include "Config/QMConst.h"
#include "Platform/QMFont.h"
#include "Platform/QMImage.h"
#include "Platform/Kits/QMPaymentKits.h"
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
constexpr int kPayableLabelHeight = 20;

// What an order's failure says: nothing where the server or the request layer said why; a
// request that never reached the server made no order; one whose answer was lost may have, which
// holds vouchers (`mayHold`: an alert until read) or only waits unpaid. A time-out keeps its words.
void tellLostOrder(const QMError &error, const QString &mayHold)
{
    if (error.refused || error.code == QMHTTPSessionManager::kCredentialsWithheldError ||
        error.code == QMHTTPSessionManager::kLoginChangedError)
        return;
    if (!QMHTTPSessionManager::mayHaveReachedServer(error))
        QMProgressHUD::showMsgWithoutView(kOrderNotSentMsg);
    else if (!mayHold.isEmpty())
        QMMoneyNotice::tell(QStringLiteral("order"), mayHold);
    else
        QMProgressHUD::showMsgWithoutView(QMHTTPSessionManager::timedOut(error) ? kQMTimeoutMsg : kOrderAnswerLostMsg);
}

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
        m_payableLabel = new QLabel(m_payView);
        m_payableLabel->setTextFormat(Qt::PlainText);
        m_payableLabel->setFont(QMFont::systemFontOfSize(15));
        m_payableLabel->setGeometry(10, 10, QMScreen::width() - 20, kPayableLabelHeight);
        m_payableLabel->hide();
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

QString QMBehaviorChoicePayTypeViewController::payableShown() const
{
    return !m_payableShown.isEmpty() ? m_payableShown : m_paySource == 0 ? m_monye : QString();
}

bool QMBehaviorChoicePayTypeViewController::keptForAnotherAmount(const QString &order, const QString &shown,
                                                                 const QString &uid)
{
    const QString fee = QUrlQuery(order).queryItemValue(QStringLiteral("total_fee"), QUrl::FullyDecoded);
    const std::optional<qint64> ordered = QMMoneyOutcomeBook::cents(fee);
    const std::optional<qint64> wasShown = QMMoneyOutcomeBook::cents(shown);
    if (!ordered || !wasShown || *ordered == *wasShown)
        return false;
    // No cashier for an amount the user was not shown: the order's amount is shown now, above the
    // button, and the next tap opens this order rather than making one more.
    m_keptOrder = KeptOrder{order, uid};
    m_payableShown = QMMoneyOutcomeBook::money(*ordered);
    m_payableLabel->setText(QStringLiteral("需要支付%1元").arg(m_payableShown));
    if (m_payableLabel->isHidden()) {
        m_payableLabel->show();
        m_payView->setFixedHeight(kPayViewHeight + kPayableLabelHeight + 5);
        m_payButton->move(10, 10 + kPayableLabelHeight + 5);
        tableView()->setTableFooterView(m_payView);
    }
    QMMoneyNotice::tell(QStringLiteral("order"), (m_isDiscount ? kPayableChangedMsg : kPayableDiffersMsg)
                                                     .arg(m_payableShown, QMMoneyOutcomeBook::money(*wasShown)));
    return true;
}

void QMBehaviorChoicePayTypeViewController::openCashier(const QMHold &hold, const QString &order, const QString &uid)
{
    // Kept until its result comes back or the user has been to its page: a tap meanwhile opens
    // its page again (no page showed, or none the user saw) and makes no second order.
    m_keptOrder = KeptOrder{order, uid};
    QPointer<QMBehaviorChoicePayTypeViewController> self(this);
    const auto forget = [self, order] {
        if (self && self->m_keptOrder && self->m_keptOrder->text == order)
            self->m_keptOrder.reset();
    };
    // The cashier is a page in the browser, not a screen over this one: a tap meanwhile would open
    // a second order, so the button waits for the user to come back from it, or for the order's
    // result, or to hear that no page opened, and says so meanwhile. Let go with no sign that the
    // user saw the page, it says where the order's page is.
    const std::function<void()> release = qmHoldWhileAway(
        hold,
        [order] {
            QMProgressHUD::showMsgWithoutView(AliPayHandle::shareAliPayHandle()->cashierOpened(order)
                                                  ? kCashierInBrowserMsg
                                                  : kCashierNotSeenMsg);
        },
        forget);
    AliPayHandle::shareAliPayHandle()->whenOrderReturns(order, [release, forget, order] {
        release();
        // A result came back (not a page that did not open): the order is done with.
        if (!AliPayHandle::shareAliPayHandle()->awaitsResult(QMAlipayKit::orderIdOf(order)))
            forget();
    });
    qmShowHeld(hold, m_payButton, kOpeningCashierTitle);
    alipayWithOrderID(order);
}

QString QMBehaviorChoicePayTypeViewController::mayHoldVouchersWords() const
{
    const std::optional<qint64> amount = QMMoneyOutcomeBook::cents(m_monye);
    const QString vouchers = (m_heldName.isEmpty() ? kQMBehaviorTicketName : m_heldName) +
                             (m_heldAmount.isEmpty() ? QString() : QStringLiteral("(%1)").arg(m_heldAmount));
    return kOrderMayHoldVouchersMsg.arg(amount ? QMMoneyOutcomeBook::money(*amount) : m_monye, payableShown(), vouchers);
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
    const QString uid = QMLoignModel::shareQMLogin()->uid();
    if (payType == 0 && m_keptOrder && m_keptOrder->uid == uid) {
        const QString order = m_keptOrder->text;
        qmOnePress(m_payButton, [&](const QMHold &hold) { openCashier(hold, order, uid); });
        return;
    }
    m_keptOrder.reset();
    QPointer<QMBehaviorChoicePayTypeViewController> self(this);
    const QString payable = payableShown();
    // An order that sets held vouchers aside says itself what its lost answer may mean.
    const QString mayHold = m_paySource == 1 && m_isDiscount ? mayHoldVouchersWords() : QString();
    // One order per tap: a second tap while the first order is on its way opens none.
    qmOnePress(m_payButton, [&](const QMHold &hold) {
        const QMFailureBlock refresh = QMBehaviorForm::refreshAfterMoneyFailure(hold);
        // No context: a failure's words and balance refresh come even when the screen has closed
        // meanwhile.
        QMBehaviorAPIManager::fetchPayOrderDataWithAC(
            QMCaller(QMFeedback::BlockingSpinner | QMFeedback::RefusalToast), ac, op, m_account, m_monye, m_appid,
            QString::number(m_isDiscount ? 1 : 0), kPayTypes.at(payType), key,
            [self, payType, hold, payable, uid](const QJsonValue &content) {
                if (!self)
                    return;
                if (payType == 0) {
                    const QString order = content.toString();
                    if (!self->keptForAnotherAmount(order, payable, uid))
                        self->openCashier(hold, order, uid);
                } else if (payType == 1) {
                    self->wechatWithOrderID(content.toObject().toVariantMap());
                } else {
                    self->heepayWithOrderID(content.toVariant());
                }
            },
            [mayHold, refresh](const QMError &error) {
                tellLostOrder(error, mayHold);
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
