/*
 * Builds the header of a news section: the shared title bar from createTitleBar at the top, then
 * up to kMaxAds ad pictures side by side, each with a dark caption laid over its lower edge. Each
 * ad button keeps its ad's news id as a dynamic property. A click runs buttonClick, which reads
 * the id back and passes it to the callback from setInfoAdClick. Sizes come from the screen width,
 * not the view's own width, and everything is placed once in the constructor.
 */
#include "Class/Home/V/QMInfoSctionView.h"

#include "Config/QMConst.h"
#include "Platform/QMFont.h"
#include "Platform/QMImage.h"
#include "Platform/QMImageLoader.h"
#include "Platform/QMScreen.h"
#include "Expand/Category/QMStringExtension.h"
#include "Platform/QMTheme.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace {
constexpr int kTitleTop = 10;
constexpr int kTitleLabelHeight = 20;
constexpr int kLineHeight = 1;
constexpr QSize kArrowSize(6, 10);
constexpr int kArrowRightInset = 16;
constexpr int kArrowTop = 15;
// Ads span y 45 to 130, so the caption at 115 covers their bottom 15 pixels.
constexpr int kAdTop = 45;
constexpr int kAdHeight = 85;
constexpr int kCaptionTop = 115;
constexpr int kCaptionHeight = 15;
constexpr int kCaptionFontSize = 10;
// Dynamic property name under which each ad button stores its news id.
const char kNewIdProperty[] = "qmNewId";

QString grey()
{
    return QMTheme::css(QMTheme::lineGrey());
}

QColor greyColor()
{
    return QMTheme::lineGrey();
}

// The ad's picture fills the whole button, as a background image does, over the grey.
class QMInfoAdButton : public QPushButton
{
public:
    using QPushButton::QPushButton;

protected:
    // The grey shows until the picture arrives, or when there is none. The icon's first available
    // size is drawn stretched over the whole button, and a pressed button gets a dark translucent
    // overlay.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), greyColor());
        const QIcon picture = icon();
        if (!picture.isNull()) {
            const QList<QSize> sizes = picture.availableSizes();
            p.drawPixmap(rect(), picture.pixmap(sizes.isEmpty() ? size() : sizes.first()));
        }
        if (isDown())
            p.fillRect(rect(), QColor(0, 0, 0, 40));
    }
};

void setWhiteBackground(QWidget *view)
{
    view->setAutoFillBackground(true);
    QPalette pal = view->palette();
    pal.setColor(QPalette::Window, Qt::white);
    view->setPalette(pal);
}
} // namespace

QMInfoSctionView::QMInfoSctionView(const QString &title, const QList<QMInfoADModel> &adArr, QWidget *parent)
    : QMRootView(parent)
{
    setObjectName(QStringLiteral("QMInfoSctionView"));
    setWhiteBackground(this);
    creatViewWithTitle(title, adArr);
}

// Static so other section headers can build the same bar. The bar sits at 0,0 of parent, and the
// label pointer is written only when titleLabel is not null.
QWidget *QMInfoSctionView::createTitleBar(const QString &title, QWidget *parent, QLabel **titleLabel)
{
    const int w = QMScreen::width();
    auto *bar = new QWidget(parent);
    bar->setObjectName(QStringLiteral("infoSectionTitleView"));
    setWhiteBackground(bar);
    bar->setGeometry(0, 0, w, kTitleHeight);
    // The bar handles no tap itself; the owner attaches it.
    bar->setCursor(Qt::PointingHandCursor);

    auto *label = new QLabel(bar);
    label->setObjectName(QStringLiteral("sectionTitleLabel"));
    label->setTextFormat(Qt::PlainText);
    label->setText(title);
    label->setGeometry(kGlobalMargin, kTitleTop, w - 2 * kGlobalMargin, kTitleLabelHeight);

    auto *line = new QLabel(bar);
    line->setObjectName(QStringLiteral("sectionLine"));
    line->setStyleSheet(QStringLiteral("background: %1;").arg(grey()));
    line->setGeometry(0, kTitleHeight - kLineHeight, w, kLineHeight);

    auto *arrow = new QLabel(bar);
    arrow->setObjectName(QStringLiteral("sectionArrow"));
    arrow->setScaledContents(true);
    arrow->setPixmap(QMImage::named(QStringLiteral("icon_more"), kArrowSize));
    // The arrow runs from 16 to 10 pixels left of the right edge.
    arrow->setGeometry(w - kArrowRightInset, kArrowTop, kArrowSize.width(), kArrowSize.height());

    if (titleLabel)
        *titleLabel = label;
    return bar;
}

void QMInfoSctionView::creatViewWithTitle(const QString &title, const QList<QMInfoADModel> &adArr)
{
    m_infoSectionTitleView = createTitleBar(title, this, &m_titleLabel);
    // With no ads the view is the title bar alone.
    if (adArr.isEmpty())
        return;
    // Three margins: left, between and right. With a 375 screen and a margin of 10, each ad is
    // (375 - 30) / 2 = 172 wide, at x 10 and 192.
    const int adWidth = (QMScreen::width() - 3 * kGlobalMargin) / 2;
    // Ads past kMaxAds are not shown.
    for (int i = 0; i < adArr.size() && i < kMaxAds; ++i) {
        const QMInfoADModel &ad = adArr.at(i);
        const int x = kGlobalMargin + i * (adWidth + kGlobalMargin);

        auto *button = new QMInfoAdButton(this);
        button->setObjectName(QStringLiteral("adButton"));
        button->setCursor(Qt::PointingHandCursor);
        button->setGeometry(x, kAdTop, adWidth, kAdHeight);
        // A news id that is not a number opens the article 0.
        button->setProperty(kNewIdProperty, integerValue(ad.newid));
        QMImageLoader::shared()->setImageWithURL(button, ad.pic, kQMDefaultPlaceholderImage);
        // The button is captured so the click reads this button's own id.
        connect(button, &QPushButton::clicked, this, [this, button] { buttonClick(button); });
        m_adButtons << button;

        auto *caption = new QLabel(this);
        caption->setObjectName(QStringLiteral("adCaption"));
        caption->setTextFormat(Qt::PlainText);
        caption->setText(ad.title);
        caption->setFont(QMFont::systemFontOfSize(kCaptionFontSize));
        caption->setStyleSheet(QStringLiteral("color: white; background: rgba(0,0,0,153);"));
        caption->setGeometry(x, kCaptionTop, adWidth, kCaptionHeight);
        // Over the lower edge of the picture; a tap on it still reaches the picture.
        caption->setAttribute(Qt::WA_TransparentForMouseEvents);
        // Keeps the caption above the picture in stacking order.
        caption->raise();
        m_adCaptions << caption;
    }
}

void QMInfoSctionView::buttonClick(QPushButton *button)
{
    // Nothing happens without a button or a callback; the id goes out as long long, the type it
    // was stored as.
    if (button && m_infoAdClick)
        m_infoAdClick(button->property(kNewIdProperty).toLongLong());
}
