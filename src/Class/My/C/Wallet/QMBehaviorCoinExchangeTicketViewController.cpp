/*
 * Builds the screen that exchanges coins for a game's vouchers. Loading lays out the balance
 * header over a stretch and asks for the exchangeable games; the first answer builds the form and
 * the notice and puts them where the stretch was, and later answers only pick a first game if none
 * is chosen yet. Typing an amount, or picking a game, recomputes the cost preview at the chosen
 * game's rate. Confirm checks the form, then sends the exchange while the button is held; on
 * success it toasts, refreshes the user's data and goes back to the stack's root.
 */
#include "Class/My/C/Wallet/QMBehaviorCoinExchangeTicketViewController.h"

#include "Class/My/Support/QMAccountFormStyle.h"
#include "Class/My/APIManager/QMBehaviorAPIManager.h"
#include "Class/My/Support/QMBehaviorFormSupport.h"
#include "Class/My/V/Wallet/QMBehaviorHeaderView.h"
#include "Expand/Category/QMButtonExtension.h"
#include "Config/QMConst.h"
#include "Platform/QMFont.h"
#include "Class/My/M/QMLoignModel.h"
#include "Class/My/APIManager/QMMyAPIManager.h"
#include "Expand/Category/QMOnePress.h"
#include "Config/FoundationClass/ProgressHUD/QMProgressHUD.h"
#include "Config/FoundationClass/Navigation/QMRootNavigationController.h"
#include "Platform/QMScreen.h"
#include "Expand/Category/QMStringExtension.h"
#include "Expand/Category/QMTextFieldExtension.h"
#include "Platform/QMTheme.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace {
constexpr int kHeaderHeight = 200;
constexpr int kExchangeViewHeight = 230;

// Each caption is a fixed 62 by 15 box at the left margin; makeExchangeView puts every field at
// kGlobalMargin + 62 + kGlobalMargin, so the fields line up just right of this caption column.
QLabel *caption(const QString &text, QWidget *parent, int y)
{
    auto *label = new QLabel(text, parent);
    label->setFont(QMFont::systemFontOfSize(15));
    label->setGeometry(kGlobalMargin, y, 62, 15);
    return label;
}
} // namespace

QMBehaviorCoinExchangeTicketViewController::QMBehaviorCoinExchangeTicketViewController(QWidget *parent)
    : QMRootViewController(parent)
{
    setObjectName(QStringLiteral("QMBehaviorCoinExchangeTicketViewController"));
    setExtendsUnderNavigationBar(true);
}

void QMBehaviorCoinExchangeTicketViewController::viewDidLoad()
{
    QMRootViewController::viewDidLoad();
    setTitle(QStringLiteral("兑换%1").arg(kQMBehaviorTicketName));
    setAutoFillBackground(true);
    setStyleSheet(QStringLiteral("QMBehaviorCoinExchangeTicketViewController { background: white; }"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(headerView());
    layout->addStretch(1);
    // Asked only after the layout exists, because setupViews inserts into it by index and expects
    // the header at 0 and the stretch at 1.
    httpRequest();
}

void QMBehaviorCoinExchangeTicketViewController::viewWillAppear(bool animated)
{
    QMRootViewController::viewWillAppear(animated);
    if (navigationController()) {
        // A clear bar lets the header show through under it, as the constructor's
        // extends-under-bar setting allows.
        navigationController()->navigationBar()->setBarBackgroundColor(Qt::transparent);
        navigationController()->navigationBar()->setShadowImageHidden(true);
    }
}

void QMBehaviorCoinExchangeTicketViewController::viewWillDisappear(bool animated)
{
    QMRootViewController::viewWillDisappear(animated);
    // The clear bar is undone when this screen goes, so it is not left on the bar for the screens
    // shown next.
    if (navigationController())
        navigationController()->navigationBar()->resetBarBackground();
}

QMBehaviorHeaderView *QMBehaviorCoinExchangeTicketViewController::headerView()
{
    // Made once, on first use, so the layout and the exchange's outcome step share the one header;
    // the connection's context is the header, so it ends when the header is destroyed.
    if (!m_headerView) {
        m_headerView = new QMBehaviorHeaderView(QRect(0, 0, QMScreen::width(), kHeaderHeight),
                                                QMLoignModel::shareQMLogin()->money(), kQMBehaviorCoinName, this);
        // Whatever read the coins since (a paid recharge, the watch of an outcome), the header
        // shows them as they are.
        connect(QMLoignModel::shareQMLogin(), &QMLoignModel::moneyChanged, m_headerView,
                [header = m_headerView](const QString &coins) { header->setContent(coins); });
    }
    return m_headerView;
}

void QMBehaviorCoinExchangeTicketViewController::httpRequest()
{
    QMBehaviorForm::loadExchangeGames(
        this, [this](const QList<QMBehaviorExchangeGameTicketModel> &games) {
            // Each answer's games are appended to what is already held before the form is built or
            // updated.
            m_dataArray.append(games);
            setupViews();
        });
}

void QMBehaviorCoinExchangeTicketViewController::setupViews()
{
    if (m_exchangeView) {
        // The form is built once; a later answer only brings the first game when there was none.
        if (!m_model && !m_dataArray.isEmpty()) {
            m_model = m_dataArray.first();
            zp_SetPlainTitle(m_choiceGameBtn, m_model->name);
        }
        return;
    }
    // Before this call the layout holds the header at 0 and the stretch at 1; inserting the form
    // at 1 and the notice at 2 moves the stretch to 3, which is the item taken and deleted below.
    auto *layout = static_cast<QVBoxLayout *>(this->layout());
    m_exchangeView = makeExchangeView();
    m_warnScrollView = makeWarnScrollView();
    // Below the header: the form, then the notice down to the bottom.
    layout->insertWidget(1, m_exchangeView);
    layout->insertWidget(2, m_warnScrollView, 1);
    // The stretch that held the place of the form until it came.
    delete layout->takeAt(3);
}

QWidget *QMBehaviorCoinExchangeTicketViewController::makeExchangeView()
{
    auto *view = new QWidget;
    view->setFixedHeight(kExchangeViewHeight);
    const int w = QMScreen::width();
    const int fieldX = kGlobalMargin + 62 + kGlobalMargin;
    // With a margin of 15 and a width of 375, for example, fieldX is 15 + 62 + 15 = 92 and fieldW
    // is 375 - 92 - 15 = 268.
    const int fieldW = w - fieldX - kGlobalMargin;

    QLabel *gameLabel = caption(QStringLiteral("选择游戏"), view, 32);
    m_choiceGameBtn = new QPushButton(view);
    m_choiceGameBtn->setFont(QMFont::systemFontOfSize(QMFont::kLabelFontSize));
    m_choiceGameBtn->setStyleSheet(QStringLiteral("QPushButton { color: black; background: white; "
                                                  "border: 0.5px solid lightgray; border-radius: 4px; }"));
    // With no games the button shows a placeholder and m_model stays empty; setupViews sets the
    // first game if a later answer brings one.
    if (m_dataArray.isEmpty()) {
        m_choiceGameBtn->setText(QStringLiteral("暂无游戏"));
    } else {
        m_model = m_dataArray.first();
        zp_SetPlainTitle(m_choiceGameBtn, m_model->name);
    }
    // The 45-high button is centred on its caption: a caption at y 32, 15 high, has its centre at
    // 39, so the button spans 17 to 61.
    m_choiceGameBtn->setGeometry(fieldX, gameLabel->geometry().center().y() - 22, fieldW, 45);
    connect(m_choiceGameBtn, &QPushButton::clicked, this,
            &QMBehaviorCoinExchangeTicketViewController::choiceGameBtnClick);

    // The next caption sits 55 below the end of the previous one: 32 + 15 + 55 = 102.
    QLabel *amountLabel = caption(QStringLiteral("兑换金额"), view, gameLabel->y() + 15 + 55);
    m_exchangeMoneyTFd = new QLineEdit(view);
    m_exchangeMoneyTFd->setFont(QMFont::systemFontOfSize(15));
    QMAccountForm::styleField(m_exchangeMoneyTFd);
    setTextFieldInputAccessoryView(m_exchangeMoneyTFd);
    m_exchangeMoneyTFd->setGeometry(fieldX, amountLabel->geometry().center().y() - 22, fieldW, 45);
    connect(m_exchangeMoneyTFd, &QLineEdit::textChanged, this,
            &QMBehaviorCoinExchangeTicketViewController::updatePreview);

    // 102 + 15 + 32 = 149, so the cost caption comes right under the amount field.
    QLabel *costLabel = caption(QStringLiteral("需要支出"), view, amountLabel->y() + 15 + 32);
    m_exchangeMonyeLab = new QLabel(QStringLiteral("0.00"), view);
    m_exchangeMonyeLab->setFont(QMFont::systemFontOfSize(15));
    m_exchangeMonyeLab->setGeometry(fieldX, costLabel->y(), fieldW, 15);

    m_confirmButton = new QPushButton(QStringLiteral("确认兑换"), view);
    QMAccountForm::styleFilledButton(m_confirmButton, QMTheme::blue());
    m_confirmButton->setGeometry(kGlobalMargin, costLabel->y() + 15 + kGlobalMargin, w - 2 * kGlobalMargin, 45);
    connect(m_confirmButton, &QPushButton::clicked, this, &QMBehaviorCoinExchangeTicketViewController::exchangeBtnClick);
    return view;
}

QScrollArea *QMBehaviorCoinExchangeTicketViewController::makeWarnScrollView()
{
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget;
    content->setFixedSize(QMScreen::width(), 130);
    auto *title = new QLabel(QStringLiteral("温馨提醒"), content);
    title->setFont(QMFont::systemFontOfSize(19));
    title->setGeometry(kGlobalMargin, 10, QMScreen::width() - kGlobalMargin, 20);
    auto *notice = new QLabel(QStringLiteral("%1可以在所有游戏中使用\n%2仅限规定的游戏中使用\n%3兑换%4的比例不一样,请看清后在兑换")
                                  .arg(kQMBehaviorCoinName, kQMBehaviorTicketName, kQMBehaviorCoinName,
                                       kQMBehaviorTicketName),
                              content);
    notice->setFont(QMFont::systemFontOfSize(15));
    notice->setStyleSheet(QStringLiteral("color: lightgray;"));
    notice->setWordWrap(true);
    notice->setGeometry(kGlobalMargin, 20, QMScreen::width() - 2 * kGlobalMargin, 100);
    scroll->setWidget(content);
    return scroll;
}

void QMBehaviorCoinExchangeTicketViewController::updatePreview(const QString &amountText)
{
    // The cost uses the chosen game's percent; with no game chosen an empty rate is passed, and
    // the label shows whatever payableText makes of that.
    m_exchangeMonyeLab->setText(
        QMBehaviorForm::payableText(amountText, m_model ? m_model->percent : QString(), QString(), false));
}

void QMBehaviorCoinExchangeTicketViewController::choiceGameBtnClick()
{
    // No games, no picker: there is nothing to choose from.
    if (m_dataArray.isEmpty())
        return;
    QMBehaviorGamePickerView::present(m_pickView, this, m_dataArray, this);
}

void QMBehaviorCoinExchangeTicketViewController::dropPicker()
{
    QMBehaviorGamePickerView::dismiss(m_pickView);
}

void QMBehaviorCoinExchangeTicketViewController::PickerCancleAction()
{
    dropPicker();
}

void QMBehaviorCoinExchangeTicketViewController::PickerEnterActionWithModel(
    const QMBehaviorExchangeGameTicketModel &model)
{
    // The picked game replaces the current one, and the preview is recomputed for the amount
    // already typed, before the picker closes.
    m_model = model;
    zp_SetPlainTitle(m_choiceGameBtn, model.name);
    updatePreview(m_exchangeMoneyTFd->text());
    dropPicker();
}

void QMBehaviorCoinExchangeTicketViewController::exchangeBtnClick()
{
    if (m_dataArray.isEmpty()) {
        QMProgressHUD::showMsgWithoutView(QStringLiteral("暂无可兑换的游戏"));
        return;
    }
    // An empty amount sends nothing; focus goes to the field so the user can type it.
    if (isEmpty(m_exchangeMoneyTFd->text())) {
        m_exchangeMoneyTFd->setFocus();
        return;
    }
    // Editing ends before the request, so the typed amount is final when it is read.
    QMAccountForm::endEditing(this);
    // Without an answer the coins may be spent all the same: the header shows what is left. A
    // request that never went out says "网络连接失败,请检查网络", the exchange's own word.
    const QMBehaviorForm::MoneyAction exchange(
        this,
        [cost = QMBehaviorForm::typedCents(m_exchangeMonyeLab->text())] {
            // The cost is the preview label's amount, read when confirm is pressed, so it is the
            // price at the rate shown then; the balance passed is the session's at the time this
            // step runs.
            return QMBehaviorForm::spendingOf(kSpendsCoins,
                                              QStringLiteral("%1兑换%2").arg(kQMBehaviorCoinName, kQMBehaviorTicketName),
                                              kQMBehaviorCoinName, cost, QMLoignModel::shareQMLogin()->money(),
                                              QString(), kKindIntoVouchers);
        },
        [this](const std::function<void()> &shown) {
            // The header is set from the session's balance before the outcome's own step runs, so
            // the coins shown match whatever the outcome left.
            headerView()->setContent(QMLoignModel::shareQMLogin()->money());
            shown();
        },
        QMFeedback::NoNetworkToast);
    // The amount and game id are copied at the press, so a later edit or pick does not change the
    // request in flight; the appID is empty only if no game was chosen, and the guarded pointer
    // goes null if the form is destroyed before the answer.
    exchange.press(m_confirmButton, [self = QPointer<QMBehaviorCoinExchangeTicketViewController>(this),
                                     money = m_exchangeMoneyTFd->text(), appID = m_model ? m_model->ID : QString()](
                                        const QMHold &hold, const QMBehaviorForm::MoneyReply &reply) {
        // No context: once coins are spent, the toast and the balance refresh come even when the
        // form has closed meanwhile; only the return needs the form.
        QMBehaviorAPIManager::exchangeGameTicketWithMonye(
            reply.caller(QMFeedback::BlockingSpinner | QMFeedback::RefusalToast), money, appID,
            [self, hold] {
                QMProgressHUD::showMsgWithoutView(QStringLiteral("兑换成功!"));
                // The user's data is fetched again; a refusal or failure here only toasts and has
                // no handler.
                QMMyAPIManager::userUpdataCompletionHandlerSuccess(
                    QMCaller(QMFeedback::RefusalToast | QMFeedback::FailureToast), nullptr, nullptr);
                // The return is queued to the event loop, so it runs after this callback has
                // returned; it does nothing if the form or its navigation controller is gone by
                // then.
                QTimer::singleShot(0, [self] {
                    if (self && self->navigationController())
                        self->navigationController()->popToRootViewControllerAnimated(true);
                });
            },
            reply.failed);
    });
}
