/*
 * A white row with the title above the date on the left, centred vertically by stretches, and the
 * amount right-aligned in the theme blue on the right. A model arrives either as a QVariant,
 * converted when possible, or directly. Each call replaces all three texts.
 */
#include "Class/My/V/Wallet/QMBehaviorValueTableViewCell.h"

#include "Config/QMConst.h"
#include "Platform/QMFont.h"
#include "Platform/QMTheme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

QMBehaviorValueTableViewCell::QMBehaviorValueTableViewCell(QWidget *parent)
    : QMRootTableViewCell(parent), m_titleLabel(new QLabel(this)), m_detelineLabel(new QLabel(this)),
      m_amountLabel(new QLabel(this))
{
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("QMBehaviorValueTableViewCell { background: white; }"));
    m_titleLabel->setObjectName(QStringLiteral("titleLabel"));
    m_detelineLabel->setObjectName(QStringLiteral("detelineLabel"));
    m_amountLabel->setObjectName(QStringLiteral("amountLabel"));
    m_titleLabel->setFont(QMFont::systemFontOfSize(kTitleFontSize));
    m_detelineLabel->setFont(QMFont::systemFontOfSize(kDateFontSize));
    m_detelineLabel->setStyleSheet(QStringLiteral("color: rgb(153, 153, 153);"));
    m_amountLabel->setFont(QMFont::systemFontOfSize(kAmountFontSize));
    m_amountLabel->setStyleSheet(QStringLiteral("color: %1;")
                                     .arg(QMTheme::css(QMTheme::blue())));
    m_amountLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The server's texts are shown as they come, never as markup; the row takes the taps.
    for (QLabel *l : {m_titleLabel, m_detelineLabel, m_amountLabel}) {
        l->setTextFormat(Qt::PlainText);
        l->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    // Lets the layout shrink the title below its text width, so a long title does not push the
    // amount out of the row.
    m_titleLabel->setMinimumWidth(1);
    auto *left = new QVBoxLayout;
    left->setContentsMargins(0, 0, 0, 0);
    left->setSpacing(4);
    left->addStretch();
    left->addWidget(m_titleLabel);
    left->addWidget(m_detelineLabel);
    left->addStretch();
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(15, 0, 15, 0);
    row->setSpacing(kGlobalMargin);
    // Stretch 1 gives all spare width to the left column; the amount keeps its natural width.
    row->addLayout(left, 1);
    row->addWidget(m_amountLabel);
}

void QMBehaviorValueTableViewCell::setCellModel(const QVariant &model)
{
    // A QVariant that cannot convert leaves the row's current texts unchanged.
    if (model.canConvert<QMBehaviorValueModel>())
        setCellModel(model.value<QMBehaviorValueModel>());
}

void QMBehaviorValueTableViewCell::setCellModel(const QMBehaviorValueModel &model)
{
    m_titleLabel->setText(model.title);
    m_detelineLabel->setText(model.dateline);
    // For example, operation "+" with amount "10" gives "+ 10". An empty operation leaves a
    // leading space before the amount.
    m_amountLabel->setText(QStringLiteral("%1 %2").arg(model.operation, model.amount));
}
