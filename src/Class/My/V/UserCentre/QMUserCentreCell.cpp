/*
 * A white table row laid out left to right: the title, then the detail text, which stretches and
 * is right-aligned, then the arrow. The round avatar is kept out of the layout. It is placed by
 * hand near the right edge on each resize and starts hidden, so a row that needs it must show it.
 * Every child label lets mouse events pass through to the row.
 */
#include "Class/My/V/UserCentre/QMUserCentreCell.h"

#include "Platform/QMImage.h"
#include "Platform/QMRoundImageView.h"

#include <QHBoxLayout>
#include <QLabel>

namespace {
// The avatar's left edge sits width() - 60; with its 30-point side, its right edge ends 30 short
// of the row's edge.
constexpr int kAvatarRightGap = 60;
constexpr int kAvatarTop = 15;
// Round: half the avatar's side.
constexpr qreal kAvatarCornerRadius = 15;
}

QMUserCentreCell::QMUserCentreCell(QWidget *parent)
    : QMRootTableViewCell(parent),
      m_title(new QLabel(this)),
      m_detail(new QLabel(this)),
      m_arrow(new QLabel(this)),
      m_avatar(new QMRoundImageView(kAvatarCornerRadius, this))
{
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("QMUserCentreCell { background: white; }"));
    m_title->setObjectName(QStringLiteral("textLabel"));
    m_detail->setObjectName(QStringLiteral("detailTextLabel"));
    m_avatar->setObjectName(QStringLiteral("avatarView"));
    for (QLabel *l : {m_title, m_detail})
        l->setTextFormat(Qt::PlainText);
    m_detail->setStyleSheet(QStringLiteral("color: rgb(142,142,147);"));
    m_detail->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_arrow->setPixmap(QMImage::named(QStringLiteral("icon_more"), QSize(8, 13)));
    m_avatar->setFixedSize(kAvatarSide, kAvatarSide);
    m_avatar->hide();
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(15, 0, 15, 0);
    row->setSpacing(10);
    row->addWidget(m_title);
    // Stretch 1 gives all spare width to the detail, which keeps the arrow pinned at the right
    // margin.
    row->addWidget(m_detail, 1);
    row->addWidget(m_arrow);
    for (QLabel *l : {m_title, m_detail, m_arrow, m_avatar})
        l->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void QMUserCentreCell::setDisclosure(bool shown)
{
    // The arrow keeps its place so the detail texts line up.
    m_arrow->setPixmap(shown ? QMImage::named(QStringLiteral("icon_more"), QSize(8, 13)) : QPixmap());
    m_arrow->setFixedWidth(8);
}

void QMUserCentreCell::resizeEvent(QResizeEvent *event)
{
    QMRootTableViewCell::resizeEvent(event);
    // Raised each time, so the avatar stays above the laid-out labels it may overlap.
    m_avatar->move(width() - kAvatarRightGap, kAvatarTop);
    m_avatar->raise();
}
