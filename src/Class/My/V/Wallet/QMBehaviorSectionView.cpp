/*
 * Builds a fixed-height white section header from three hand-placed children: a 20-point picture
 * at the left, the title to its right, and a one-point grey line along the bottom. Nothing is kept
 * after construction, so the title and picture cannot change later.
 */
#include "Class/My/V/Wallet/QMBehaviorSectionView.h"

#include "Config/QMConst.h"
#include "Platform/QMFont.h"
#include "Platform/QMImage.h"
#include "Platform/QMScreen.h"
#include "Platform/QMTheme.h"

#include <QLabel>

QMBehaviorSectionView::QMBehaviorSectionView(const QRect &frame, const QString &title, const QString &img,
                                             QWidget *parent)
    : QMRootView(parent)
{
    setGeometry(frame);
    setFixedHeight(frame.height());
    setupViewsWithTitle(title, img);
}

void QMBehaviorSectionView::setupViewsWithTitle(const QString &title, const QString &img)
{
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("QMBehaviorSectionView { background: white; }"));
    auto *picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("sectionImage"));
    picture->setGeometry(10, 20, 20, 20);
    picture->setPixmap(QMImage::named(img, QSize(20, 20)));

    auto *label = new QLabel(title, this);
    label->setObjectName(QStringLiteral("sectionTitle"));
    label->setTextFormat(Qt::PlainText);
    label->setFont(QMFont::systemFontOfSize(kTitleFontSize));
    // Centred where a 20-point line sits, tall enough for the glyphs of a 20-point font.
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The label spans 16 to 43 and the picture spans 20 to 39; both centre on the same middle
    // line.
    label->setGeometry(40, 16, QMScreen::width() - 40, 28);

    auto *line = new QWidget(this);
    line->setObjectName(QStringLiteral("sectionLine"));
    line->setAttribute(Qt::WA_StyledBackground);
    line->setStyleSheet(QStringLiteral("background: %1;")
                            .arg(QMTheme::css(QMTheme::lineGrey())));
    // height() is the frame height set before setup, so the line sits on the last pixel row. It is
    // indented 15 points at the left and runs to the right edge.
    line->setGeometry(15, height() - 1, QMScreen::width() - 15, 1);
}
