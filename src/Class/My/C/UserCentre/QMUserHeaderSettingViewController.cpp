/*
 * Lets the user choose one of nine bundled pictures as the avatar. The constructor makes one
 * button per preset name, tagged with kTagBase plus its index. resizeEvent stacks the preview, the
 * header and the save button from top to bottom, then calls addAllHeaderImgBtn to spread the
 * buttons over three columns. A tap turns the button's tag back into m_index and shows that
 * picture in the preview. saveClick encodes the picture at m_index and uploads it, and on success
 * it pops this screen if the screen is still on top.
 */
#include "Class/My/C/UserCentre/QMUserHeaderSettingViewController.h"

#include "Class/My/Support/QMAccountFormStyle.h"
#include "Expand/Category/QMButtonExtension.h"
#include "Config/QMConst.h"
#include "Platform/QMImage.h"
#include "Expand/Category/QMOnePress.h"
#include "Config/FoundationClass/Navigation/QMRootNavigationController.h"
#include "Platform/QMTheme.h"
#include "Class/My/APIManager/QMUserCenterAPIManager.h"

#include <QLabel>
#include <QPainterPath>
#include <QRegion>
#include <QPushButton>

namespace {
// Preset names run from default_img0 to default_img8, and each one's index is its button tag minus
// kTagBase.
constexpr int kPresetCount = 9;
constexpr int kColumns = 3;
constexpr int kTagBase = 1000;
constexpr int kHeaderHeight = 300;
constexpr int kSaveHeight = 45;
const QColor kHeaderColour(169, 219, 202);
const QString kStartPreview = QStringLiteral("icon_homeuser");
} // namespace

QMUserHeaderSettingViewController::QMUserHeaderSettingViewController(QWidget *parent)
    : QMRootViewController(parent),
      m_previewImageView(new QLabel(this)),
      m_headerView(new QWidget(this)),
      m_saveButton(new QPushButton(QStringLiteral("保存"), this))
{
    setObjectName(QStringLiteral("QMUserHeaderSettingViewController"));
    m_previewImageView->setObjectName(QStringLiteral("previewImageView"));
    m_headerView->setObjectName(QStringLiteral("headerView"));
    m_saveButton->setObjectName(QStringLiteral("saveButton"));
    for (int i = 0; i < kPresetCount; ++i)
        m_dataArr << QStringLiteral("default_img%1").arg(i);
    // The buttons are made once; each layout only places them.
    for (int i = 0; i < m_dataArr.size(); ++i) {
        auto *button = new QPushButton(m_headerView);
        button->setObjectName(m_dataArr.at(i));
        // The tag is the only link from a button back to its preset; headerBtnClick subtracts
        // kTagBase to get the index back.
        button->setProperty("tag", kTagBase + i);
        button->setFixedSize(kButtonSide, kButtonSide);
        button->setFlat(true);
        button->setIcon(QMImage::named(m_dataArr.at(i), QSize(kButtonSide, kButtonSide)));
        button->setIconSize(QSize(kButtonSide, kButtonSide));
        button->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"));
        connect(button, &QPushButton::clicked, this, [this, button] { headerBtnClick(button); });
        m_buttons << button;
    }
    m_previewImageView->setFixedSize(kPreviewSide, kPreviewSide);
    m_previewImageView->setScaledContents(true);
    connect(m_saveButton, &QPushButton::clicked, this, &QMUserHeaderSettingViewController::saveClick);
}

void QMUserHeaderSettingViewController::setupXIBControlsAttribute()
{
    // The preview starts on kStartPreview, not on a preset, while m_index stays 0 until a button
    // is tapped.
    showPreview(kStartPreview);
    // Corner radius 20, the picture clipped to it.
    QPainterPath rounded;
    rounded.addRoundedRect(QRectF(0, 0, kPreviewSide, kPreviewSide), 20, 20);
    // The mask matches the label's fixed kPreviewSide square, so a resize never needs to rebuild
    // it.
    m_previewImageView->setMask(QRegion(rounded.toFillPolygon().toPolygon()));
    // A plain QWidget paints a stylesheet background only with this attribute set.
    m_headerView->setAttribute(Qt::WA_StyledBackground);
    m_headerView->setStyleSheet(QStringLiteral("#headerView { background: %1; }").arg(QMTheme::css(kHeaderColour)));
    // Our content already starts under the bar; the value is kept for what reads it.
    m_headerImgViewCons = kGlobalMargin;
    QMAccountForm::styleFilledButton(m_saveButton, QMTheme::blue());
    zp_SetBtnBorderRadius(m_saveButton);
}

void QMUserHeaderSettingViewController::viewWillAppear(bool animated)
{
    QMRootViewController::viewWillAppear(animated);
    setTitle(QStringLiteral("更改头像"));
}

void QMUserHeaderSettingViewController::resizeEvent(QResizeEvent *event)
{
    QMRootViewController::resizeEvent(event);
    const int w = width();
    // With a width of 375 the preview sits at x = (375 − 100) / 2 = 137.
    m_previewImageView->move((w - kPreviewSide) / 2, m_headerImgViewCons);
    // The header starts two margins below the preview. The save button sits two margins below the
    // header and is inset two margins on each side.
    const int headerTop = m_headerImgViewCons + kPreviewSide + 2 * kGlobalMargin;
    m_headerView->setGeometry(0, headerTop, w, kHeaderHeight);
    m_saveButton->setGeometry(2 * kGlobalMargin, headerTop + kHeaderHeight + 2 * kGlobalMargin,
                              w - 4 * kGlobalMargin, kSaveHeight);
    // The buttons are placed again after the header has taken its new width.
    addAllHeaderImgBtn();
}

void QMUserHeaderSettingViewController::addAllHeaderImgBtn()
{
    const int w = m_headerView->width();
    const int h = m_headerView->height();
    // For 9 buttons, rows is 3. A 375×300 header gives gx = (375 − 210) / 4 = 41 and gy = (300 −
    // 210) / 4 = 22, so button 4 (column 1, row 1) moves to (41 + 111, 22 + 92) = (152, 114).
    const int rows = (int(m_buttons.size()) + kColumns - 1) / kColumns;
    const int gx = (w - kColumns * kButtonSide) / (kColumns + 1);
    const int gy = (h - rows * kButtonSide) / (rows + 1);
    for (int i = 0; i < m_buttons.size(); ++i) {
        const int column = i % kColumns;
        const int row = i / kColumns;
        m_buttons.at(i)->move(gx + column * (kButtonSide + gx), gy + row * (kButtonSide + gy));
    }
}

void QMUserHeaderSettingViewController::showPreview(const QString &name)
{
    // Keeps the shown name so previewImageName can report it.
    m_previewName = name;
    m_previewImageView->setPixmap(QMImage::named(name, QSize(kPreviewSide, kPreviewSide)));
}

void QMUserHeaderSettingViewController::headerBtnClick(QPushButton *button)
{
    m_index = button->property("tag").toInt() - kTagBase;
    // value() gives an empty name for an index outside the list.
    showPreview(m_dataArr.value(m_index));
}

void QMUserHeaderSettingViewController::saveClick()
{
    // The picture is loaded at the preview's 100-pixel square and encoded on the window's thread
    // before the request.
    const QImage image = QMImage::named(m_dataArr.value(m_index), QSize(kPreviewSide, kPreviewSide)).toImage();
    qmOnePress(m_saveButton, [&](const QMHold &hold) {
        QMUserCenterAPIManager::uploadingUserHeaderImgWithImg(
            {this, QMAccountForm::kUserCentreCallFeedback},
            QMUserCenterAPIManager::uploadTextForImage(image),
            [this, hold] {
                // Pops only when this screen is still on top, so a late success does not pop a
                // different screen.
                if (navigationController() && navigationController()->topViewController() == this)
                    navigationController()->popViewControllerAnimated(true);
            },
            nullptr);
    });
}
