/*
 * Shows one order, user or role a channel brought, as a grid of twelve caption and value rows
 * built once in the constructor. viewDidLoad presets the voucher value and calls dataRequest.
 * dataRequest picks the title, request op and id key from kKinds by m_detailType, then hands the
 * reply to the setup method for that kind. Each setup method describes the twelve rows as Fill
 * entries, and fill() applies them: it replaces a caption, sets a value from a member pointer, or
 * hides a caption. A failed request shows the no-network view, and its retry calls dataRequest
 * again.
 */
#include "Class/My/C/Channel/QMChannelOrderDetailClickViewController.h"

#include "Class/My/APIManager/Channel/QMChannelOrderAPIManager.h"
#include "Config/QMConst.h"
#include "Platform/QMFont.h"

#include <QGridLayout>
#include <QLabel>

namespace {
// Point size shared by every caption and value label.
constexpr int kFontSize = 15;
// The captions of an order, which the other kinds partly replace.
const QStringList kCaptions = {QStringLiteral("下单时间"), QStringLiteral("订单号"),   QStringLiteral("渠道ID"),
                               QStringLiteral("渠道名称"), QStringLiteral("游戏名称"), QStringLiteral("用户ID"),
                               QStringLiteral("用户名"),   QStringLiteral("订单金额"), QStringLiteral("实付金额"),
                               QStringLiteral("代金券"),   QStringLiteral("账户余额"), QStringLiteral("佣金")};
// Object names of the value labels, indexed by Row. Caption labels get the same name with "left_"
// in front. This table and kCaptions must each hold RowCount (12) entries in Row order, because
// the constructor reads both at indexes 0 to 11.
const char *const kValueNames[] = {"timeLabe",        "orderIDLabel",        "channelIDLabel", "channelNameLabel",
                                   "appNameLabel",    "UIDLabel",            "userNameLabel",  "amoutLabel",
                                   "realAmountLabel", "daibiLabel",          "accountbalanceLabel",
                                   "brokerageLabel"};

// What each detail kind sends: the screen title, the request op, and the key under which m_ID
// travels.
struct Kind
{
    const char *title;
    const char *op;
    const char *idKey;
};
// Indexed by detailType: 0 is order, 1 is user, 2 is role. The order must match the setup dispatch
// in dataRequest and the DetailType values of the list screen that opens this one.
const Kind kKinds[] = {{"订单详情", "chargedetail", "orderid"},
                       {"用户详情", "userdetail", "channeluid"},
                       {"角色详情", "chardetail", "roleid"}};

// Builds a label parented to the given widget, in the grid's font and showing plain text.
QLabel *plainLabel(QWidget *parent)
{
    auto *l = new QLabel(parent);
    l->setTextFormat(Qt::PlainText); // server text is never markup
    l->setFont(QMFont::systemFontOfSize(kFontSize));
    return l;
}
} // namespace

QMChannelOrderDetailClickViewController::QMChannelOrderDetailClickViewController(int detailType, const QString &ID,
                                                                                 QWidget *parent)
    : QMRootViewController(parent), m_detailType(detailType), m_ID(ID)
{
    setObjectName(QStringLiteral("QMChannelOrderDetailClickViewController"));
    // Captions go in column 0 and values in column 1. Column 1 stretches, so long values take the
    // spare width.
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(kGlobalMargin * 2, kGlobalMargin * 2, kGlobalMargin * 2, kGlobalMargin * 2);
    grid->setHorizontalSpacing(kGlobalMargin);
    grid->setVerticalSpacing(kGlobalMargin + 4);
    // Labels are appended in row order, so index r in m_captions and m_values is Row r.
    // valueLabel, captionLabel and fill all rely on this.
    for (int row = 0; row < RowCount; ++row) {
        QLabel *caption = plainLabel(this);
        caption->setObjectName(QStringLiteral("left_%1").arg(QLatin1String(kValueNames[row])));
        caption->setText(kCaptions.at(row));
        caption->setStyleSheet(QStringLiteral("color: rgb(120,120,120);"));
        QLabel *value = plainLabel(this);
        value->setObjectName(QLatin1String(kValueNames[row]));
        // Values can be selected with the mouse, so an order number or ID can be copied.
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        grid->addWidget(caption, row, 0, Qt::AlignLeft | Qt::AlignVCenter);
        grid->addWidget(value, row, 1);
        m_captions.append(caption);
        m_values.append(value);
    }
    grid->setColumnStretch(1, 1);
    // A stretch row below the last one (row 12) takes the spare height and keeps the twelve rows
    // at the top.
    grid->setRowStretch(RowCount, 1);
}

void QMChannelOrderDetailClickViewController::viewDidLoad()
{
    QMRootViewController::viewDidLoad();
    setStyleSheet(QStringLiteral("QMChannelOrderDetailClickViewController { background: white; }"));
    // The Daibi value starts as the voucher name. The order view sets it from daibi and the user
    // view writes IMEI there. The role view hides only that row's caption, so the word stays
    // visible.
    valueLabel(Daibi)->setText(kQMBehaviorTicketName);
    dataRequest();
}

void QMChannelOrderDetailClickViewController::dataRequest()
{
    // std::size(kKinds) is 3, so only 0, 1 and 2 count as known.
    const bool known = m_detailType >= 0 && m_detailType < int(std::size(kKinds));
    if (known)
        setTitle(QString::fromUtf8(kKinds[m_detailType].title));
    // An unknown type still sends the request, with an empty op and id key, and keeps whatever
    // title it had.
    const QString op = known ? QLatin1String(kKinds[m_detailType].op) : QStringLiteral("");
    const QString idKey = known ? QLatin1String(kKinds[m_detailType].idKey) : QStringLiteral("");
    QMChannelOrderAPIManager::fetchDetailClickWihtOP(
        {this, QMFeedback::Spinner | QMFeedback::RefusalToast}, op, idKey, m_ID,
        [this](const std::optional<QMChannelPublicDetailModel> &record) {
            // The reply may be an empty optional; each setup method falls back to a
            // default-constructed model. A type outside 0..2 fills nothing.
            if (m_detailType == 0)
                setupOrderView(record);
            else if (m_detailType == 1)
                setupUserView(record);
            else if (m_detailType == 2)
                setupRoleView(record);
        },
        [this](const QMError &error) {
            // Dropped for a login that has ended: nothing to say.
            if (error.code == QMHTTPSessionManager::kLoginChangedError)
                return;
            // The retry sends the same op, id key and m_ID again.
            setAgainBtnClickBlock([this] { dataRequest(); });
            noNetworkWarnView();
        });
}

void QMChannelOrderDetailClickViewController::fill(const QList<Fill> &rows, const QMChannelPublicDetailModel &record)
{
    // Rows past the list's end or past RowCount are left as they are, so a shorter list changes
    // only the top rows.
    for (int row = 0; row < rows.size() && row < RowCount; ++row) {
        const Fill &f = rows.at(row);
        if (f.hideCaption) {
            // Only the caption goes: the value keeps what it showed (a role's voucher word).
            m_captions.at(row)->hide();
            continue;
        }
        // A default QString is null and keeps the constructor's caption. Any set caption, even an
        // empty one, replaces it.
        if (!f.caption.isNull())
            m_captions.at(row)->setText(f.caption);
        // The member pointer picks the record's field for this row. A null field leaves the value
        // text untouched.
        if (f.field)
            m_values.at(row)->setText(record.*(f.field));
    }
}

void QMChannelOrderDetailClickViewController::setupOrderView(const std::optional<QMChannelPublicDetailModel> &model)
{
    using M = QMChannelPublicDetailModel;
    // The constructor's captions are already the order captions, so every row keeps its caption
    // and takes the field in Row order.
    fill({{{}, &M::dateline}, {{}, &M::orderid}, {{}, &M::channelId}, {{}, &M::channelName}, {{}, &M::appName},
          {{}, &M::uid}, {{}, &M::username}, {{}, &M::amount}, {{}, &M::realamount}, {{}, &M::daibi},
          {{}, &M::accountbalance}, {{}, &M::brokerage}},
         model.value_or(M()));
}

void QMChannelOrderDetailClickViewController::setupUserView(const std::optional<QMChannelPublicDetailModel> &model)
{
    using M = QMChannelPublicDetailModel;
    // The record is copied out once because it is read both for the IMSI test and for the fill.
    const M record = model.value_or(M());
    // A device that reports an empty IMSI has no IMSI row; a missing one still shows its caption.
    const bool noImsi = !record.imsi.isNull() && record.imsi.isEmpty();
    // Row 9 (Daibi) shows IMEI here and overwrites the voucher word. Row 10 is IMSI or a hidden
    // caption, and row 11 always hides its caption. The value labels of hidden rows keep whatever
    // they already showed.
    fill({{QStringLiteral("注册时间"), &M::addtime},
          {QStringLiteral("注册IP"), &M::regip},
          {QStringLiteral("登录IP"), &M::lastip},
          {QStringLiteral("最后登录时间"), &M::lastlogin},
          {{}, &M::appName},
          {{}, &M::uid},
          {{}, &M::username},
          {QStringLiteral("推广渠道"), &M::channelName},
          {QStringLiteral("渠道ID"), &M::channelId},
          {QStringLiteral("IMEI"), &M::imei},
          noImsi ? Fill{{}, nullptr, true} : Fill{QStringLiteral("IMSI"), &M::imsi},
          {{}, nullptr, true}},
         record);
}

void QMChannelOrderDetailClickViewController::setupRoleView(const std::optional<QMChannelPublicDetailModel> &model)
{
    using M = QMChannelPublicDetailModel;
    // Roles read the lower-case channelid and channelname and name, not the order fields. Rows 9
    // to 11 hide their captions, and the Daibi value keeps the voucher word from viewDidLoad.
    fill({{QStringLiteral("创建时间"), &M::dateline},
          {QStringLiteral("最后登录时间"), &M::updatetime},
          {{}, &M::channelid},
          {{}, &M::channelname},
          {{}, &M::name},
          {{}, &M::uid},
          {QStringLiteral("服务区"), &M::servername},
          {QStringLiteral("角色名"), &M::rolename},
          {QStringLiteral("等级"), &M::rolelevel},
          {{}, nullptr, true},
          {{}, nullptr, true},
          {{}, nullptr, true}},
         model.value_or(M()));
}
