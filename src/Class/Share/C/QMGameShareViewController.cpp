/*
 * Shows the share panel: a centred white block with a title, a grid of the share targets in
 * kTargets, and a cancel button. The constructor fixes the block's size from the screen width and
 * sets the popup's content size. viewDidLoad builds the header, one cell per target, and the
 * footer. A tap maps the cell's row to a share-kit platform, builds the parameters from the shared
 * QMShareModel, and hands both to QMUMShareHelper, whose callback closes the popup.
 */
#include "Class/Share/C/QMGameShareViewController.h"

#include "Platform/QMFont.h"
#include "Platform/QMImage.h"
#include "Class/Share/V/QMMyShareCollectionViewCell.h"
#include "Platform/QMPopupController.h"
#include "Platform/QMScreen.h"
#include "Platform/Kits/QMShareKit.h"
#include "Class/Share/M/QMShareModel.h"
#include "Platform/QMTheme.h"
#include "Class/Share/Support/QMUMShareHelper.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>

namespace {
constexpr int kSideMargins = 40;
constexpr int kColumns = 3;
constexpr int kRows = 2;
constexpr int kHeaderLabelHeight = 18;
constexpr int kCloseButtonHeight = 30;
constexpr int kCloseButtonBottom = 20;

// One share target holds its label, its image name and its share-kit platform; its index in
// kTargets is its position in the grid.
struct Target
{
    const char16_t *name;
    const char *image;
    QMShareKit::Platform platform;
};
// In row order: left to right, top to bottom.
const Target kTargets[] = {
    {u"微信朋友圈", "sheetShare_circle", QMShareKit::WechatTimeLine},
    {u"微信好友", "sheetShare_wechat", QMShareKit::WechatSession},
    {u"手机QQ", "sheetShare_qq", QMShareKit::QQ},
    {u"QQ空间", "sheetShare_qq_zone", QMShareKit::Qzone},
    {u"新浪微博", "sheetShare_sina", QMShareKit::Sina},
    {u"微信收藏", "sheetShare_wechat_collection", QMShareKit::WechatFavorite},
};
// The element count of kTargets, which bounds platformForRow and the cell loop.
constexpr int kTargetCount = int(sizeof(kTargets) / sizeof(kTargets[0]));
} // namespace

QMGameShareViewController::QMGameShareViewController(QWidget *parent) : QMRootViewController(parent)
{
    setObjectName(QStringLiteral("QMGameShareViewController"));
    // The block is the screen width less 40 pixels; on a 375-pixel screen that is 335.
    m_collectionWidth = QMScreen::width() - kSideMargins;
    // The height is two rows of square cells, each a third of the width, plus the header and
    // footer. With width 335, the side is 111 and the height is 2 × 111 + 70 + 70 = 362.
    m_viewHeight = kRows * (m_collectionWidth / kColumns) + kHeaderHeight + kFooterHeight;
    for (const Target &t : kTargets) {
        m_dataArray << QString::fromUtf16(t.name);
        m_headerImageArray << QString::fromLatin1(t.image);
    }
    // The popup gets the full screen width and the block's height, and resizeEvent centres the
    // narrower block inside it.
    QMPopupController::setContentSizeInPopup(this, QSize(QMScreen::width(), m_viewHeight));
}

int QMGameShareViewController::platformForRow(int row)
{
    // A row outside the table gives -1, which didSelectItemAtIndexPath treats as no target.
    return row >= 0 && row < kTargetCount ? int(kTargets[row].platform) : -1;
}

QVariantMap QMGameShareViewController::shareParameters()
{
    // A game without a name, picture or link shares empty texts.
    const QMShareModel *model = QMShareModel::shareModel();
    const QString name = model->name.isNull() ? QStringLiteral("") : model->name;
    QVariantMap parameters;
    parameters.insert(QStringLiteral("name"), name);
    // The name is put into the description as well as under its own key.
    parameters.insert(QStringLiteral("descr"), QStringLiteral("好游戏一起玩\r\n我正在玩[%1]").arg(name));
    parameters.insert(QStringLiteral("icon"), model->logo.isNull() ? QStringLiteral("") : model->logo);
    parameters.insert(QStringLiteral("url"), model->shareURL.isNull() ? QStringLiteral("") : model->shareURL);
    return parameters;
}

void QMGameShareViewController::viewDidLoad()
{
    QMRootViewController::viewDidLoad();
    const int side = m_collectionWidth / kColumns;

    m_collectionView = new QWidget(this);
    m_collectionView->setObjectName(QStringLiteral("collectionView"));
    m_collectionView->setAutoFillBackground(true);
    QPalette pal = m_collectionView->palette();
    pal.setColor(QPalette::Window, Qt::white);
    m_collectionView->setPalette(pal);
    m_collectionView->resize(m_collectionWidth, m_viewHeight);

    m_headerView = new QWidget(m_collectionView);
    m_headerView->setObjectName(QStringLiteral("headerView"));
    m_headerView->setGeometry(0, 0, m_collectionWidth, kHeaderHeight);
    auto *title = new QLabel(QStringLiteral("选择要分享的平台"), m_headerView);
    title->setObjectName(QStringLiteral("headerTitle"));
    title->setTextFormat(Qt::PlainText);
    title->setAlignment(Qt::AlignCenter);
    title->setFont(QMFont::systemFontOfSize(17));
    title->setStyleSheet(QStringLiteral("color: rgb(44,52,55);"));
    title->setGeometry(0, (kHeaderHeight - kHeaderLabelHeight) / 2, m_collectionWidth, kHeaderLabelHeight);

    for (int row = 0; row < kTargetCount; ++row) {
        auto *cell = new QMMyShareCollectionViewCell(m_collectionView);
        cell->setGeometry((row % kColumns) * side, kHeaderHeight + (row / kColumns) * side, side, side);
        cell->headerImgView()->setPixmap(QMImage::named(m_headerImageArray.at(row),
                                                        QSize(QMMyShareCollectionViewCell::kIconSide * 2,
                                                              QMMyShareCollectionViewCell::kIconSide * 2)));
        cell->nameLab()->setText(m_dataArray.at(row));
        // Each lambda captures its own row, so a tap reports the row its cell was built for.
        connect(cell, &QMMyShareCollectionViewCell::clicked, this, [this, row] { didSelectItemAtIndexPath(row); });
        m_cells << cell;
    }

    m_footerView = new QWidget(m_collectionView);
    m_footerView->setObjectName(QStringLiteral("footerView"));
    // The footer sits right under the last grid row.
    m_footerView->setGeometry(0, kHeaderHeight + kRows * side, m_collectionWidth, kFooterHeight);
    m_closeButton = new QPushButton(QStringLiteral("取消分享"), m_footerView);
    m_closeButton->setObjectName(QStringLiteral("closeButton"));
    m_closeButton->setCursor(Qt::PointingHandCursor);
    m_closeButton->setFont(QMFont::systemFontOfSize(13));
    m_closeButton->setStyleSheet(QStringLiteral("QPushButton { color: rgba(44,52,55,138); "
                                                "border: 0.5px solid %1; border-radius: 15px; "
                                                "background: white; }")
                                     .arg(QMTheme::css(QMTheme::lightGrey())));
    // The button sits kCloseButtonBottom above the footer's bottom, so 70 - 20 - 30 puts its top
    // at 20.
    m_closeButton->setGeometry(0, kFooterHeight - kCloseButtonBottom - kCloseButtonHeight, m_collectionWidth,
                               kCloseButtonHeight);
    connect(m_closeButton, &QPushButton::clicked, this, &QMGameShareViewController::closeBtnClick);
    // Called directly so the block is centred at load, before any real resize; resizeEvent does
    // not read its argument, so passing null works.
    resizeEvent(nullptr);
}

void QMGameShareViewController::resizeEvent(QResizeEvent *)
{
    // The block is moved only after viewDidLoad has made it. In a 375 × 600 window, the 335 × 362
    // block goes to (20, 119).
    if (m_collectionView)
        m_collectionView->move((width() - m_collectionWidth) / 2, (height() - m_viewHeight) / 2);
}

void QMGameShareViewController::didSelectItemAtIndexPath(int row)
{
    const int platform = platformForRow(row);
    if (platform < 0)
        return;
    // The tapped target is recorded before the share starts, so platform() reports it while the
    // share runs.
    m_platform = platform;
    QPointer<QMGameShareViewController> self(this);
    // The callback holds a QPointer, so a panel deleted before the share finishes is not touched.
    QMUMShareHelper::initWithType(m_platform, shareParameters(), this, [self] {
        if (self)
            self->closeBtnClick();
    });
}

void QMGameShareViewController::closeBtnClick()
{
    // Only a panel shown in a popup closes; outside a popup the button does nothing.
    if (QMPopupController *popup = QMPopupController::popupControllerOf(this))
        popup->popViewControllerAnimated(true);
}
