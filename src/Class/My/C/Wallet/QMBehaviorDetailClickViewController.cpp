/*
 * Shows one record's detail as six caption-and-value rows. The rows are built in the constructor
 * and filled once the request for the order id answers. viewDidLoad sets the title, the top margin
 * and the white background, then calls dataRequest. dataRequest registers itself as the retry
 * action and asks through the overridable fetchDetail: a success stores the model and calls
 * setupView, and a failure shows the no-network view unless the login changed. addRow keeps each
 * value label's caption in m_captions, so setRowHidden can hide both together.
 */
#include "Class/My/C/Wallet/QMBehaviorDetailClickViewController.h"

#include "Class/My/APIManager/QMBehaviorAPIManager.h"
#include "Config/QMConst.h"
#include "Platform/QMFont.h"
#include "Platform/QMScreen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {
// Fixed width of every caption, so the value column starts at the same x in all six rows.
constexpr int kCaptionWidth = 90;
constexpr int kFontSize = 15;
// Top margin of the name row: the layout gets it in viewDidLoad, and it is added to the bar height
// for nameLabCons.
constexpr int kNameTopMargin = 20;
} // namespace

QMBehaviorDetailClickViewController::QMBehaviorDetailClickViewController(const QString &orderID, QWidget *parent)
    : QMRootViewController(parent), m_orderID(orderID)
{
    setObjectName(QStringLiteral("QMBehaviorDetailClickViewController"));
    // The rows are there from the start, as the captions of a laid-out page are.
    m_layout = new QVBoxLayout(this);
    // The top margin is zero here; viewDidLoad replaces it with kNameTopMargin.
    m_layout->setContentsMargins(kGlobalMargin * 2, 0, kGlobalMargin * 2, 0);
    m_layout->setSpacing(kGlobalMargin * 2);
    // Rows appear in the order of these calls, since each addRow appends to m_layout, which must
    // already exist.
    m_nameLabel = addRow(QStringLiteral("名称:"));
    m_acountLabel = addRow(QStringLiteral("金额:"));
    m_typeLabel = addRow(QStringLiteral("类型:"));
    m_timeLabel = addRow(QStringLiteral("时间:"));
    m_orderLabel = addRow(QStringLiteral("订单号:"));
    m_payNameLabel = addRow(QStringLiteral("账号:"));
    // The trailing stretch keeps the rows packed at the top instead of spread over the page
    // height.
    m_layout->addStretch();
}

QLabel *QMBehaviorDetailClickViewController::addRow(const QString &caption)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(kGlobalMargin);
    auto *captionLabel = new QLabel(caption, this);
    captionLabel->setFont(QMFont::systemFontOfSize(kFontSize));
    captionLabel->setStyleSheet(QStringLiteral("color: rgb(153, 153, 153);"));
    captionLabel->setFixedWidth(kCaptionWidth);
    auto *value = new QLabel(this);
    value->setFont(QMFont::systemFontOfSize(kFontSize));
    // Plain text, so server values containing markup characters show exactly as sent.
    value->setTextFormat(Qt::PlainText);
    value->setWordWrap(true);
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The caption is aligned to the top so it stays beside the first line when a long value wraps.
    row->addWidget(captionLabel, 0, Qt::AlignTop);
    // Stretch factor 1 gives the value all the width left after the fixed-width caption.
    row->addWidget(value, 1);
    m_layout->addLayout(row);
    // Keyed by the value label, so setRowHidden finds the caption from the pointer that callers
    // hold.
    m_captions.insert(value, captionLabel);
    return value;
}

void QMBehaviorDetailClickViewController::setRowHidden(QLabel *value, bool hidden)
{
    // A label not made by addRow, or a null one, finds no caption; only its own visibility
    // changes.
    if (QLabel *caption = m_captions.value(value))
        caption->setHidden(hidden);
    if (value)
        value->setHidden(hidden);
}

void QMBehaviorDetailClickViewController::viewDidLoad()
{
    QMRootViewController::viewDidLoad();
    setTitle(QStringLiteral("明细"));
    // The page sits below the bar already; the constant keeps the bar's height for its callers.
    m_nameLabCons = QMScreen::navigationBarHeight() + kNameTopMargin;
    m_layout->setContentsMargins(kGlobalMargin * 2, kNameTopMargin, kGlobalMargin * 2, 0);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("QMBehaviorDetailClickViewController { background: white; }"));
    // Requested on every load; the values stay empty until the answer arrives.
    dataRequest();
}

void QMBehaviorDetailClickViewController::dataRequest()
{
    // Set before each request, so the retry on the failure view repeats this same request.
    setAgainBtnClickBlock([this] { dataRequest(); });
    fetchDetail(
        [this](const QMBehaviorDetailModel &model) {
            m_model = model;
            // setupView is virtual, so a subclass showing another record fills its own labels
            // here.
            setupView();
        },
        [this](const QMError &error) {
            // Dropped for a login that has ended: nothing to say.
            if (error.code != QMHTTPSessionManager::kLoginChangedError)
                noNetworkWarnView();
        });
}

void QMBehaviorDetailClickViewController::fetchDetail(std::function<void(const QMBehaviorDetailModel &)> success,
                                                      QMFailureBlock failure)
{
    // The spinner feedback ties the loading indicator to this screen while the request runs.
    QMBehaviorAPIManager::fetchDetailClickDataWithOrderID({this, QMFeedback::Spinner}, m_orderID, std::move(success),
                                                          std::move(failure));
}

void QMBehaviorDetailClickViewController::setupView()
{
    // Guards calls made before any successful answer; the labels then stay empty.
    if (!m_model)
        return;
    m_nameLabel->setText(m_model->paytitle);
    m_timeLabel->setText(m_model->dateline);
    m_typeLabel->setText(m_model->paytype);
    m_payNameLabel->setText(m_model->username);
    m_orderLabel->setText(m_model->orderid);
    m_acountLabel->setText(m_model->amount);
}
