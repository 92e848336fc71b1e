/*
 * Shows one gift pack. The constructor titles the screen, loads its view and asks for the pack's
 * detail at once. A data answer is kept in m_giftModel; setupViewsData then builds the header, a
 * vertically dragged area of three titled text sections, and a full-width claim button.
 * layoutViews places them and runs again on every resize, returning early while nothing is built.
 * An empty or refused answer shows the empty view, and a failed request shows the no-network view,
 * whose retry asks again. Claims go through QMGiftClaimFlow; on success only the button text
 * changes.
 */
#include "Class/Gift/C/QMGiftDetailViewController.h"

#include "Config/QMConst.h"
#include "Platform/QMFont.h"
#include "Class/Gift/APIManager/QMGiftAPIManager.h"
#include "Class/Gift/Support/QMGiftClaimFlow.h"
#include "Class/Gift/V/QMGiftDetailHeaderView.h"
#include "Class/Common/V/QMGiftTableViewCell.h"
#include "Platform/QMImageLoader.h"
#include "Expand/Category/QMStringExtension.h"
#include "Platform/QMTheme.h"

#include <QLabel>
#include <QPushButton>

namespace {

const QString kLoadingTitle = QStringLiteral("礼包详情");
const QString kPlaceholderImage = QStringLiteral("adapps_placeholderImage");
constexpr int kDateType = 1; // "yyyy-MM-dd"

// A section: its title 10 from the top, 20 high; its text 10 below the title.
constexpr int kSectionTitleTop = kGlobalMargin;
constexpr int kSectionTitleHeight = 20;
constexpr int kSectionTextTop = kSectionTitleTop + kSectionTitleHeight + kGlobalMargin;
constexpr int kSectionTextPixelSize = 16;

// The claim button: 30 high, 40 above the bottom edge, inset by the margin on both sides.
constexpr int kButtonHeight = 30;
constexpr int kButtonBottomOffset = 40;
constexpr int kButtonCornerRadius = 4;

} // namespace

QMGiftDetailViewController::QMGiftDetailViewController(const QString &giftID, QWidget *parent)
    : QMRootViewController(parent), m_giftID(giftID)
{
    setObjectName(QStringLiteral("QMGiftDetailViewController"));
    // A fixed title shows while loading; setupViewsData replaces it with the pack name.
    setTitle(kLoadingTitle);
    loadViewIfNeeded();
    // Asked before the screen is pushed: an opener pushes it right away.
    fetchData();
}

void QMGiftDetailViewController::fetchData()
{
    QMGiftAPIManager::fetchGiftDetailWithGiftID(
        {this, QMFeedback::Spinner | QMFeedback::RefusalToast}, m_giftID,
        [this](int state, const std::optional<QMGiftDetailModel> &gift) {
            // Both the data state and a present model are needed. The empty state, which the
            // manager sends for an empty or refused pack, falls through to the empty view.
            if (state == kQMListStateData && gift) {
                m_giftModel = gift;
                setupViewsData();
                return;
            }
            noContentWarmView();
        },
        [this](const QMError &) {
            noNetworkWarnView();
            // Retry runs the whole request again. The guard in setupViewsData keeps a later
            // success from building the views a second time.
            setAgainBtnClickBlock([this] { fetchData(); });
        });
}

void QMGiftDetailViewController::setupViewsData()
{
    // Built once: the request is asked again only from the no-network view.
    if (m_giftHeaderView || !m_giftModel)
        return;
    const QMGiftDetailModel &gift = *m_giftModel;
    setTitle(gift.packname);

    // The header spans the current width at its fixed height; layoutViews places it again on every
    // resize.
    m_giftHeaderView = new QMGiftDetailHeaderView(QRect(0, 0, width(), QMGiftDetailHeaderView::giftHeaderViewHeight), this);
    m_giftHeaderView->timeLab()->setText(
        QStringLiteral("截止时间:%1 剩余:%2")
            .arg(gift.endtime.isNull() ? QString() : timestampChangeTimeType(gift.endtime, kDateType), countText(gift.nums)));
    m_giftHeaderView->nameLab()->setText(gift.packname);
    QMImageLoader::shared()->setImageWithURL(m_giftHeaderView->headerImgV(), imgNameIsDomainName(gift.logo),
                                             kPlaceholderImage);
    m_giftHeaderView->addressLab()->setText(gift.addressnum);

    // Dragged up and down as the other screens' texts are.
    m_giftContentScrollView = new QMDragScrollArea(Qt::Vertical, this);
    m_giftContentScrollView->setObjectName(QStringLiteral("giftContentScrollView"));
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("giftContent"));
    const QList<QPair<QString, QString>> sections{
        {QStringLiteral("礼包说明"), gift.packcontent},
        {QStringLiteral("使用说明"), gift.packuse},
        {QStringLiteral("游戏说明"), gift.briefsummary},
    };
    // Each section is a plain container holding a title label and a wrapped text label. m_sections
    // and m_sectionTexts grow together, so layoutViews can pair them by index.
    for (const auto &[title, text] : sections) {
        auto *section = new QWidget(content);
        auto *titleLab = new QLabel(title, section);
        titleLab->setObjectName(QStringLiteral("sectionTitle"));
        titleLab->setTextFormat(Qt::PlainText);
        auto *textLab = new QLabel(section);
        textLab->setObjectName(QStringLiteral("sectionText"));
        textLab->setTextFormat(Qt::PlainText);
        textLab->setWordWrap(true);
        textLab->setFont(QMFont::systemFontOfSize(kSectionTextPixelSize));
        textLab->setStyleSheet(QStringLiteral("color: %1;").arg(QMTheme::css(QMTheme::lightGrey())));
        textLab->setText(text);
        m_sections << section;
        m_sectionTexts << textLab;
    }
    m_giftContentScrollView->setWidget(content);
    // The sections stand on the screen's white.
    m_giftContentScrollView->showBackgroundThrough();

    // The starting title follows the record's isget through the gift cell's shared rule.
    m_getGiftBtn = new QPushButton(QMGiftTableViewCell::giftButtonTitle(gift.isget), this);
    m_getGiftBtn->setObjectName(QStringLiteral("getGiftBtn"));
    m_getGiftBtn->setCursor(Qt::PointingHandCursor);
    m_getGiftBtn->setStyleSheet(
        QStringLiteral("QPushButton { color: white; border: none; border-radius: %1px; background: %2; }")
            .arg(kButtonCornerRadius)
            .arg(QMTheme::css(QMTheme::blue())));
    connect(m_getGiftBtn, &QPushButton::clicked, this, &QMGiftDetailViewController::getGiftBtnClick);

    layoutViews();
    // Children created after their parent is already visible stay hidden until show() is called,
    // so each built view is shown explicitly after layout.
    m_giftHeaderView->show();
    m_giftContentScrollView->show();
    m_getGiftBtn->show();
}

void QMGiftDetailViewController::layoutViews()
{
    // There is nothing to place before the detail arrives, so resizes before then change nothing.
    if (!m_giftHeaderView)
        return;
    const int w = width();
    const int h = height();
    const int headerHeight = QMGiftDetailHeaderView::giftHeaderViewHeight;
    m_giftHeaderView->setGeometry(0, 0, w, headerHeight);
    // The scroll area fills the space between the header and the 50-high button strip, clamped at
    // 0 in a short window.
    m_giftContentScrollView->setGeometry(0, headerHeight, w, qMax(0, h - headerHeight - kButtonAreaHeight));

    const int textWidth = qMax(0, w - 2 * kGlobalMargin);
    int y = 0;
    for (int i = 0; i < m_sections.size(); ++i) {
        QWidget *section = m_sections.at(i);
        QLabel *textLab = m_sectionTexts.at(i);
        // An empty text takes no height and no width, so its section shrinks to the title.
        // heightForWidth gives a wrapped height because the label has word wrap on.
        const int textHeight = textLab->text().isEmpty() ? 0 : textLab->heightForWidth(textWidth);
        section->findChild<QLabel *>(QStringLiteral("sectionTitle"))->setGeometry(kGlobalMargin, kSectionTitleTop, w, kSectionTitleHeight);
        textLab->setGeometry(kGlobalMargin, kSectionTextTop, textHeight > 0 ? textWidth : 0, textHeight);
        // Section height is text + 20 for the title + two margins; with a 10 margin, a 60-high
        // text gives 100. Sections stack from y = 0.
        const int sectionHeight = textHeight + kSectionTitleHeight + 2 * kGlobalMargin;
        section->setGeometry(0, y, w, sectionHeight);
        y += sectionHeight;
    }
    // Only up and down: the content is as wide as the text area.
    m_giftContentScrollView->widget()->resize(w, y);

    // The button's top is 40 above the bottom edge, so at 30 high it ends 10 above it, inside the
    // 50-high strip the scroll area leaves free.
    m_getGiftBtn->setGeometry(kGlobalMargin, h - kButtonBottomOffset, textWidth, kButtonHeight);
}

void QMGiftDetailViewController::resizeEvent(QResizeEvent *event)
{
    // The base class handles the event first; then the custom layout runs against the new size.
    QMRootViewController::resizeEvent(event);
    layoutViews();
}

void QMGiftDetailViewController::getGiftBtnClick()
{
    // The claim flow gets this screen and the pack id. The block ignores the code and only
    // relabels the button.
    QMGiftClaimFlow::claimGiftWithGiftID(this, m_giftID, [this](const QString &) {
        // The record keeps its `isget`; only the button tells the user the pack is now theirs.
        if (m_getGiftBtn)
            m_getGiftBtn->setText(QMGiftClaimFlow::claimedButtonTitle());
    });
}

void QMGiftDetailViewController::getGiftWithCode(const QString &code)
{
    // Guarded because this can run before the detail has built the button.
    if (m_getGiftBtn)
        m_getGiftBtn->setText(QMGiftClaimFlow::claimedButtonTitle());
    // The code goes to the claim flow together with this screen's top-level window.
    QMGiftClaimFlow::getGiftWithCode(code, window());
}
