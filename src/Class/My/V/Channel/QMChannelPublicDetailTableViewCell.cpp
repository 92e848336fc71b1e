/*
 * Lays out one row shared by the order, user and role lists: a 60-point icon at the left, three
 * stacked text lines beside it, and a right-hand column holding an amount, a small middle label
 * and an income line. Each of setOrderCellModel, setUserCellModel and setRoleCellModel loads the
 * logo first and then writes its own fields into the same labels. A label that a kind does not
 * write keeps whatever it showed before, so a cell filled again keeps texts from its previous
 * model there. Geometry comes from the current width in resizeEvent.
 */
#include "Class/My/V/Channel/QMChannelPublicDetailTableViewCell.h"

#include "Config/QMConst.h"
#include "Platform/QMFont.h"
#include "Platform/QMImageLoader.h"
#include "Platform/QMTheme.h"

#include <QLabel>

namespace {
constexpr int kDetailIconSide = 60;
// Text starts after the icon, with one margin on each side of it.
constexpr int kDetailTextLeft = kGlobalMargin + kDetailIconSide + kGlobalMargin;
constexpr int kRightWidth = 130;
// What the time line shows where a kind does not fill it (user rows).
const QString kTimePlaceholder = QStringLiteral("--");

// The optional text gives a label a starting value that stays until a setter writes to that label.
QLabel *detailLabel(QWidget *parent, const char *name, int size, const QString &text = QString())
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    l->setTextFormat(Qt::PlainText); // server text is never markup
    l->setFont(QMFont::systemFontOfSize(size));
    return l;
}
} // namespace

QMChannelPublicDetailTableViewCell::QMChannelPublicDetailTableViewCell(QWidget *parent)
    : QMRootTableViewCell(parent), m_headerImageView(detailLabel(this, "headerImageView", 12)),
      m_nameLabel(detailLabel(this, "nameLabel", 15)), m_timeLabel(detailLabel(this, "timeLabel", 12, kTimePlaceholder)),
      m_moneyLabel(detailLabel(this, "moneyLabel", 13)), m_accountLabel(detailLabel(this, "accountLabel", 12)),
      m_incomeLabel(detailLabel(this, "incomeLabel", 13, QStringLiteral("赚: ¥ 0.00"))),
      m_middleLabel(detailLabel(this, "middleLabel", 12))
{
    // Lets a loaded logo of any size fill the 60 by 60 square.
    m_headerImageView->setScaledContents(true);
    for (QLabel *l : {m_timeLabel, m_accountLabel, m_middleLabel})
        l->setStyleSheet(QStringLiteral("color: %1;").arg(QMTheme::css(QMTheme::detailGrey())));
    m_moneyLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_incomeLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_incomeLabel->setStyleSheet(QStringLiteral("color: %1;")
                                     .arg(QMTheme::css(QMTheme::blue())));
    resize(kQMDefaultWindowWidth, kQMChannelDetailCellHeight);
}

void QMChannelPublicDetailTableViewCell::resizeEvent(QResizeEvent *event)
{
    QMRootTableViewCell::resizeEvent(event);
    const int right = width() - kGlobalMargin;
    // The text column runs from kDetailTextLeft to one margin short of the right column, clamped
    // at 0 for narrow cells.
    const int textWidth = qMax(0, right - kRightWidth - kGlobalMargin - kDetailTextLeft);
    // Centres the icon on the constant 80-point height, (80 − 60) / 2 = 10, not on height(), so it
    // stays at y 10 whatever the cell's real height.
    m_headerImageView->setGeometry(kGlobalMargin, (kQMChannelDetailCellHeight - kDetailIconSide) / 2, kDetailIconSide, kDetailIconSide);
    m_nameLabel->setGeometry(kDetailTextLeft, 10, textWidth, 20);
    m_accountLabel->setGeometry(kDetailTextLeft, 32, textWidth, 18);
    m_timeLabel->setGeometry(kDetailTextLeft, 52, textWidth, 18);
    m_moneyLabel->setGeometry(right - kRightWidth, 14, kRightWidth, 20);
    // Only 8 by 16, so any longer text in middleLabel is clipped.
    m_middleLabel->setGeometry(right - kRightWidth, 32, 8, 16);
    m_incomeLabel->setGeometry(right - kRightWidth, 46, kRightWidth, 20);
}

void QMChannelPublicDetailTableViewCell::setLogo(const QMChannelPublicDetailModel &model)
{
    // The URL goes to the shared loader.
    QMImageLoader::shared()->setImageWithURL(m_headerImageView, model.logo);
}

void QMChannelPublicDetailTableViewCell::setOrderCellModel(const QMChannelPublicDetailModel &model)
{
    setLogo(model);
    m_moneyLabel->setText(model.amount);
    m_nameLabel->setText(model.appName);
    m_accountLabel->setText(model.channelName);
    m_timeLabel->setText(model.dateline);
    // The brokerage is appended as given: "3.50" shows as "赚: ¥ 3.50".
    m_incomeLabel->setText(QStringLiteral("赚: ¥ %1").arg(model.brokerage));
}

void QMChannelPublicDetailTableViewCell::setUserCellModel(const QMChannelPublicDetailModel &model)
{
    setLogo(model);
    // User rows show the add time in the amount slot and the nickname in the income slot, and
    // never write timeLabel.
    m_moneyLabel->setText(model.addtime);
    m_nameLabel->setText(model.appName);
    m_accountLabel->setText(model.channelName);
    m_incomeLabel->setText(model.nickname);
}

void QMChannelPublicDetailTableViewCell::setRoleCellModel(const QMChannelPublicDetailModel &model)
{
    setLogo(model);
    // Role rows put the date in the amount slot, the server name on the time line and the username
    // in the income slot.
    m_moneyLabel->setText(model.dateline);
    m_nameLabel->setText(model.appName);
    m_accountLabel->setText(model.rolename);
    m_timeLabel->setText(model.servername);
    m_incomeLabel->setText(model.username);
}
