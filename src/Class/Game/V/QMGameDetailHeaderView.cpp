/*
 * Builds a fixed header for one game from its own copy of the record: a rounded logo on the left;
 * beside it the name, a row of five star icons and the download line; and, when not on the detail
 * page, a "查 看" button on the right. All widgets are made once, in setupControlsLayout from the
 * constructor. resizeEvent only positions them, lining the text rows up with the 80-pixel logo;
 * the stars keep their fixed places inside their row.
 */
#include "Class/Game/V/QMGameDetailHeaderView.h"

#include "Config/QMConst.h"
#include "Platform/QMFont.h"
#include "Class/Common/V/QMGameTableViewCell.h"
#include "Platform/QMImage.h"
#include "Platform/QMImageLoader.h"
#include "Platform/QMTheme.h"

#include <QLabel>
#include <QPushButton>

namespace {
constexpr int kMargin = 10;
constexpr int kLogoSide = 80;
constexpr int kLineHeight = 20;
constexpr int kStarSide = 20;
constexpr int kStarStep = 22;
constexpr QSize kButtonSize(60, 30);
} // namespace

QMGameDetailHeaderView::QMGameDetailHeaderView(const QRect &frame, const QMGameDetaiModel &model, bool isGameDetail,
                                               QWidget *parent)
    : QMRootView(parent), m_model(model), m_isGameDetail(isGameDetail)
{
    setObjectName(QStringLiteral("QMGameDetailHeaderView"));
    // The frame is set before the children are made, so the first layout in setupControlsLayout
    // already works with the final size.
    setGeometry(frame);
    setupControlsLayout();
}

void QMGameDetailHeaderView::setupControlsLayout()
{
    // The white window colour is filled automatically, so the header covers whatever lies behind
    // it.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    m_headerImgV = new QLabel(this);
    m_headerImgV->setObjectName(QStringLiteral("headerImgV"));
    m_headerImgV->setScaledContents(true);
    m_headerImgV->setStyleSheet(QStringLiteral("border-radius: 10px;"));
    QMImageLoader::shared()->setImageWithURL(m_headerImgV, m_model.logo, kQMDefaultPlaceholderImage);

    m_nameLab = new QLabel(this);
    m_nameLab->setObjectName(QStringLiteral("nameLab"));
    m_nameLab->setTextFormat(Qt::PlainText);
    m_nameLab->setText(m_model.name);

    m_starView = new QWidget(this);
    m_starView->setObjectName(QStringLiteral("starView"));
    // The lit count comes from the star text by the same rule as QMGameTableViewCell; each star
    // whose index is below it gets the pressed icon.
    const int lit = QMGameTableViewCell::litStarCount(m_model.star);
    for (int i = 0; i < 5; ++i) {
        auto *star = new QLabel(m_starView);
        // The object name doubles as the image name, so each star's pixmap matches its lit state.
        // Stars step 22 apart, which leaves a 2-pixel gap between the 20-pixel icons.
        star->setObjectName(i < lit ? QStringLiteral("icon_star_press") : QStringLiteral("icon_star_unpress"));
        star->setPixmap(QMImage::named(star->objectName(), QSize(kStarSide, kStarSide)));
        star->setGeometry(kStarStep * i, 0, kStarSide, kStarSide);
        m_stars << star;
    }

    m_downNumLab = new QLabel(this);
    m_downNumLab->setObjectName(QStringLiteral("downNumLab"));
    m_downNumLab->setTextFormat(Qt::PlainText);
    m_downNumLab->setFont(QMFont::systemFontOfSize(13));
    m_downNumLab->setStyleSheet(QStringLiteral("color: %1;").arg(QMTheme::css(QMTheme::lightGrey())));
    // Download count and size are joined into one line by the game list cell's formatter, so this
    // line reads like the list rows.
    m_downNumLab->setText(QMGameTableViewCell::downloadText(m_model.downloadcount, m_model.size));

    // The button lies above the labels, so a long line runs under it.
    if (!m_isGameDetail) {
        m_chectBtn = new QPushButton(QStringLiteral("查 看"), this);
        m_chectBtn->setObjectName(QStringLiteral("chectBtn"));
        m_chectBtn->setCursor(Qt::PointingHandCursor);
        m_chectBtn->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: 1px solid %1; "
                                                 "border-radius: 4px; background: white; }")
                                      .arg(QMTheme::css(QMTheme::blue())));
        m_chectBtn->raise();
    }
    // Called directly so every widget has its geometry even if no resize event follows
    // construction.
    resizeEvent(nullptr);
}

void QMGameDetailHeaderView::resizeEvent(QResizeEvent *)
{
    const int textLeft = kMargin + kLogoSide + kMargin;
    // Text starts at 10 + 80 + 10 = 100 and runs to the right edge; the width clamps at 0 in a
    // view narrower than that.
    const int textWidth = qMax(0, width() - textLeft);
    m_headerImgV->setGeometry(kMargin, kMargin, kLogoSide, kLogoSide);
    m_nameLab->setGeometry(textLeft, kMargin, textWidth, kLineHeight);
    m_starView->setGeometry(textLeft, kMargin + kLineHeight + kMargin, textWidth, kLineHeight);
    // The download line's bottom meets the logo's bottom: its top is 10 + 80 − 20 = 70. The name
    // sits at 10 and the stars at 10 + 20 + 10 = 40.
    m_downNumLab->setGeometry(textLeft, kMargin + kLogoSide - kLineHeight, textWidth, kLineHeight);
    // The button is centred on the logo's height, top 10 + (80 − 30) / 2 = 35, and its right edge
    // sits 10 from the view's right.
    if (m_chectBtn)
        m_chectBtn->setGeometry(width() - kMargin - kButtonSize.width(), kMargin + (kLogoSide - kButtonSize.height()) / 2,
                                kButtonSize.width(), kButtonSize.height());
}
