#include "QMMyTableViewCell.h"

#include "QMConst.h"
#include "QMFont.h"
#include "QMImage.h"

#include <QHBoxLayout>
#include <QLabel>

QMMyTableViewCell::QMMyTableViewCell(QWidget *parent)
    : QMRootTableViewCell(parent), m_icon(new QLabel(this)), m_title(new QLabel(this)), m_arrow(new QLabel(this))
{
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("QMMyTableViewCell { background: white; }"));
    m_icon->setFixedSize(kIconSize, kIconSize);
    m_title->setObjectName(QStringLiteral("titleLabel"));
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(QMFont::systemFontOfSize(kTitleFontSize));
    m_arrow->setPixmap(QMImage::named(QStringLiteral("icon_more"), QSize(8, 13)));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(15, 0, 15, 0);
    row->setSpacing(15);
    row->addWidget(m_icon);
    row->addWidget(m_title, 1);
    row->addWidget(m_arrow);
    for (QLabel *l : {m_icon, m_title, m_arrow})
        l->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void QMMyTableViewCell::setIconName(const QString &name)
{
    m_icon->setPixmap(QMImage::named(name, QSize(kIconSize, kIconSize)));
}

void QMMyTableViewCell::setTitle(const QString &title)
{
    m_title->setText(title);
}
