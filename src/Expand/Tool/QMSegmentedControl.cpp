/*
 * Builds a row of checkable push buttons from a list of titles and puts them in a button group,
 * with each button keyed by its position. m_selected is the single record of which segment is on.
 * A click goes through the group to setSelectedSegmentIndex, which checks the button and restyles
 * every segment. Only clicks emit valueChanged.
 */
#include "Expand/Tool/QMSegmentedControl.h"

#include "Platform/QMFont.h"
#include "Platform/QMTheme.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPushButton>

namespace {
constexpr int kCornerRadius = 4;

QString tint()
{
    return QMTheme::css(QMTheme::blue());
}
} // namespace

QMSegmentedControl::QMSegmentedControl(const QStringList &items, QWidget *parent)
    : QWidget(parent), m_group(new QButtonGroup(this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (const QString &item : items) {
        auto *b = new QPushButton(item, this);
        b->setCheckable(true);
        b->setFont(QMFont::systemFontOfSize(13));
        b->setFocusPolicy(Qt::NoFocus);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        // The id is the button's position, so idClicked reports the same index that m_buttons and
        // m_selected use.
        m_group->addButton(b, int(m_buttons.size()));
        m_buttons.append(b);
        layout->addWidget(b);
    }
    // A click on the already selected segment emits nothing. A new segment is selected and styled
    // before valueChanged fires, so a listener that reads selectedSegmentIndex sees the new index.
    connect(m_group, &QButtonGroup::idClicked, this, [this](int index) {
        if (index == m_selected)
            return;
        setSelectedSegmentIndex(index);
        emit valueChanged(index);
    });
    if (!m_buttons.isEmpty())
        setSelectedSegmentIndex(0);
}

void QMSegmentedControl::setSelectedSegmentIndex(int index)
{
    if (index < 0 || index >= m_buttons.size())
        return;
    m_selected = index;
    m_buttons.at(index)->setChecked(true);
    restyle();
}

QString QMSegmentedControl::titleForSegmentAtIndex(int index) const
{
    return index >= 0 && index < m_buttons.size() ? m_buttons.at(index)->text() : QString();
}

void QMSegmentedControl::restyle()
{
    // Every segment is restyled at once because a change of selection affects two of them. With
    // three buttons, only button 0 gets left corners and only button 2 gets right ones, and
    // buttons 1 and 2 drop their left border so neighbours share one line. A single button gets
    // both pairs of corners.
    const int last = int(m_buttons.size()) - 1;
    for (int i = 0; i <= last; ++i) {
        const bool on = i == m_selected;
        QString radius;
        if (i == 0)
            radius += QStringLiteral("border-top-left-radius: %1px; border-bottom-left-radius: %1px;").arg(kCornerRadius);
        if (i == last)
            radius += QStringLiteral("border-top-right-radius: %1px; border-bottom-right-radius: %1px;").arg(kCornerRadius);
        m_buttons.at(i)->setStyleSheet(
            QStringLiteral("QPushButton { border: 1px solid %1; %2 background: %3; color: %4; padding: 0 4px; %5 }")
                .arg(tint(), i > 0 ? QStringLiteral("border-left: none;") : QString(), on ? tint() : QStringLiteral("white"),
                     on ? QStringLiteral("white") : tint(), radius));
    }
}
