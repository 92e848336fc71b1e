/*
 * Builds and lays out one promotion-channel row: four grey captions, each beside a plain-text
 * value label, and three outlined buttons along the bottom. The constructor creates every child,
 * styles the buttons through setButtonLayer and resizes to the default width and
 * kQMChannelGeneralizeCellHeight, so resizeEvent places the children before the cell is shown.
 * resizeEvent pairs captions and values by index. setCellModel takes a QVariant, unpacks a
 * QMChannelGeneralizeGameModel and writes its four texts. No button action is connected here.
 */
#include "Class/My/V/Channel/QMChannelGeneralizeGameTableViewCell.h"

#include "Config/QMConst.h"
#include "Platform/QMFont.h"

#include <QLabel>
#include <QPushButton>

namespace {
constexpr int kLineHeight = 22;
constexpr int kCaptionWidth = 80;
constexpr int kTop = 8;
constexpr int kButtonHeight = 30;
constexpr int kButtonGap = 12;
constexpr int kFontSize = 14;
// The one blue that setButtonLayer uses for both the text and the border of the row buttons.
constexpr int kBorderRGB[3] = {0, 114, 182};

// Makes the value labels and also the captions; plain text keeps any markup in server strings from
// being rendered.
QLabel *valueLabel(QWidget *parent, const char *name)
{
    auto *l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    l->setTextFormat(Qt::PlainText); // server text is never markup
    l->setFont(QMFont::systemFontOfSize(kFontSize));
    return l;
}

QPushButton *rowButton(const QString &title, const char *name, QWidget *parent)
{
    auto *b = new QPushButton(title, parent);
    b->setObjectName(QLatin1String(name));
    b->setCursor(Qt::PointingHandCursor);
    b->setFont(QMFont::systemFontOfSize(kFontSize));
    return b;
}
} // namespace

QMChannelGeneralizeGameTableViewCell::QMChannelGeneralizeGameTableViewCell(QWidget *parent)
    : QMRootTableViewCell(parent), m_channelNameLabel(valueLabel(this, "channelNameLabel")),
      m_channelIDLabel(valueLabel(this, "channelIDLabel")), m_patternLabel(valueLabel(this, "patternLabel")),
      m_statusLabel(valueLabel(this, "statusLabel")),
      m_applyGameButton(rowButton(QStringLiteral("申请游戏"), "applyGameButton", this)),
      m_channelGameButton(rowButton(QStringLiteral("推广游戏"), "channelGameButton", this)),
      m_changeButton(rowButton(QStringLiteral("修改"), "changeButton", this))
{
    // Captions are appended in the same order as the value list in resizeEvent, so caption i sits
    // beside value i.
    for (const QString &caption : {QStringLiteral("渠道名称:"), QStringLiteral("渠道ID:"), QStringLiteral("推广模式:"),
                                   QStringLiteral("状态:")}) {
        QLabel *l = valueLabel(this, "caption");
        l->setText(caption);
        l->setStyleSheet(QStringLiteral("color: rgb(120,120,120);"));
        m_captions.append(l);
    }
    setButtonLayer(m_applyGameButton);
    setButtonLayer(m_channelGameButton);
    setButtonLayer(m_changeButton);
    resize(kQMDefaultWindowWidth, kQMChannelGeneralizeCellHeight);
}

void QMChannelGeneralizeGameTableViewCell::setButtonLayer(QPushButton *button)
{
    // QString::arg replaces every %1, so this one string fills both the text colour and the border
    // colour below.
    const QString blue =
        QStringLiteral("rgb(%1,%2,%3)").arg(kBorderRGB[0]).arg(kBorderRGB[1]).arg(kBorderRGB[2]);
    button->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: 1px solid %1; border-radius: 4px; "
                                         "background: white; } QPushButton:pressed { background: rgb(204,227,240); }")
                              .arg(blue));
}

void QMChannelGeneralizeGameTableViewCell::resizeEvent(QResizeEvent *event)
{
    QMRootTableViewCell::resizeEvent(event);
    const QList<QLabel *> values = {m_channelNameLabel, m_channelIDLabel, m_patternLabel, m_statusLabel};
    // Values take what is left after both margins and the caption column; qMax turns a cell
    // narrower than that into zero-width labels instead of a negative width.
    const int valueWidth = qMax(0, width() - 2 * kGlobalMargin - kCaptionWidth);
    for (int i = 0; i < values.size(); ++i) {
        // Rows are 22 apart from y 8, so they start at 8, 30, 52 and 74, and the last one ends at
        // 96.
        const int y = kTop + i * kLineHeight;
        m_captions.at(i)->setGeometry(kGlobalMargin, y, kCaptionWidth, kLineHeight);
        values.at(i)->setGeometry(kGlobalMargin + kCaptionWidth, y, valueWidth, kLineHeight);
    }
    const QList<QPushButton *> buttons = {m_applyGameButton, m_channelGameButton, m_changeButton};
    // Integer division shares the width left after both margins and the two 12-pixel gaps: if 300
    // is left, each button is 100 wide and they start at margin, margin + 112 and margin + 224. A
    // remainder of 1 or 2 pixels falls to the right margin.
    const int buttonWidth = (width() - 2 * kGlobalMargin - 2 * kButtonGap) / 3;
    // With the 160-high cell, the buttons' top is 160 − margin − 30, so their bottom keeps one
    // margin from the cell's bottom.
    const int y = height() - kGlobalMargin - kButtonHeight;
    for (int i = 0; i < buttons.size(); ++i)
        buttons.at(i)->setGeometry(kGlobalMargin + i * (buttonWidth + kButtonGap), y, buttonWidth, kButtonHeight);
}

void QMChannelGeneralizeGameTableViewCell::setCellModel(const QVariant &model)
{
    // A variant holding any other type leaves the labels as they were.
    if (model.canConvert<QMChannelGeneralizeGameModel>())
        setCellModel(model.value<QMChannelGeneralizeGameModel>());
}

void QMChannelGeneralizeGameTableViewCell::setCellModel(const QMChannelGeneralizeGameModel &model)
{
    // Texts are written as given, with no check for empty values.
    m_channelNameLabel->setText(model.name);
    m_channelIDLabel->setText(model.ID);
    m_patternLabel->setText(model.checkType);
    m_statusLabel->setText(model.status);
}
