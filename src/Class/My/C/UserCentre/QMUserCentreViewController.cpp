/*
 * Shows the signed-in account as eight fixed rows and sends each tap to the screen that changes
 * that row. Each time the screen appears, the refresh header starts and headerRefresh fetches the
 * user-centre model. The model is stored in m_model and the table is reloaded. Before the first
 * answer, cellForRow fills rows from an empty model. cellForRow also sets m_isShiMing, which
 * didSelectRowAtIndexPath later reads to decide whether the real-name row opens its form. A
 * picture picked from the album or camera is cropped and encoded on a worker thread and then
 * uploaded, and a successful upload starts a new refresh.
 */
#include "Class/My/C/UserCentre/QMUserCentreViewController.h"

#include "Platform/QMAlertController.h"
#include "Config/QMConst.h"
#include "Platform/QMImageLoader.h"
#include "Config/FoundationClass/ProgressHUD/QMProgressHUD.h"
#include "Platform/QMRefreshHeader.h"
#include "Config/FoundationClass/Refresh/QMRefreshTableViewController.h"
#include "Config/FoundationClass/Navigation/QMRootNavigationController.h"
#include "Platform/QMTableView.h"
#include "Platform/QMTheme.h"
#include "Class/My/C/UserCentre/QMUserBindingShiMingViewController.h"
#include "Class/My/C/UserCentre/QMUserBindingViewController.h"
#include "Class/My/APIManager/QMUserCenterAPIManager.h"
#include "Class/My/V/UserCentre/QMUserCentreCell.h"
#include "Class/My/C/UserCentre/QMUserChangePswViewController.h"
#include "Class/My/C/UserCentre/QMUserHeaderSettingViewController.h"
#include "Expand/Tool/ZPImagePickerController.h"

#include <QFileDialog>
#include <QFutureWatcher>
#include <QLabel>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

namespace {
const QString cellIndetifier = QStringLiteral("cell");
const QString kAvatarPlaceholder = QStringLiteral("icon_centeruser");
const QString kNotBound = QStringLiteral("未绑定");
const QString kPictureNotRead = QStringLiteral("无法读取该图片,请选择其他图片");
// The side of an uploaded avatar: a few hundred pixels keep its PNG well under the server's 1 MB.
constexpr int kAvatarSide = 400;
} // namespace

// The titles follow the order of the Row enum, because cellForRow and didSelectRowAtIndexPath use
// one row index for both the title and the case; adding a row means changing both together.
QMUserCentreViewController::QMUserCentreViewController(QWidget *parent)
    : QMRootTableViewController(parent),
      m_dataArray{QStringLiteral("头像"),         QStringLiteral("用户ID"),   QStringLiteral("账号"),
                  QStringLiteral("用户等级"),     QStringLiteral("修改登录密码"), QStringLiteral("绑定手机"),
                  QStringLiteral("绑定邮箱"),     QStringLiteral("实名认证")}
{
    setObjectName(QStringLiteral("QMUserCentreViewController"));
    setTitle(QStringLiteral("用户中心"));
}

ZPImagePickerController *QMUserCentreViewController::imagePickerController()
{
    // The picker is built on first use and then reused. Both delegate callbacks close its dialog
    // before doing anything else, so the failure toast or the upload never runs behind an open
    // picker.
    if (!m_imagePickerController) {
        m_imagePickerController = new ZPImagePickerController(this);
        ZPImagePickerControllerDelegate delegate;
        delegate.selectImageFinished = [this](const QImage &image) { selectImageFinished(image); };
        delegate.selectImageFailed = [this](const QString &) {
            closeImagePicker();
            QMProgressHUD::showMsgWithoutView(kPictureNotRead);
        };
        m_imagePickerController->setDelegate(this, delegate);
        // An album photo is read at the avatar's size, never decoded whole.
        m_imagePickerController->setScaledShortSide(kAvatarSide);
    }
    return m_imagePickerController;
}

void QMUserCentreViewController::viewDidLoad()
{
    QMRootTableViewController::viewDidLoad();
    setTitle(QStringLiteral("用户中心"));
    setupTableView();
}

void QMUserCentreViewController::setupTableView()
{
    QMTableView *table = tableView();
    table->setSeparatorColor(QMTheme::lineGrey());
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Every row has the same cellHeight of 60, the avatar row included.
    table->setRowHeight(cellHeight);
    table->registerClass<QMUserCentreCell>(cellIndetifier);
    // The row count comes from m_dataArray, so it is eight whether or not a model has arrived yet.
    table->setNumberOfRowsProvider([this] { return int(m_dataArray.size()); });
    table->setCellProvider([this](int row) { return cellForRow(row); });
    connect(table, &QMTableView::didSelectRowAtIndexPath, this, &QMUserCentreViewController::didSelectRowAtIndexPath);
    // viewDidAppear and the retry button both start headerRefresh through this header's
    // beginRefreshing rather than by calling it directly.
    table->setRefreshHeader(QMRefreshHeader::headerWithRefreshingTarget(this, &QMUserCentreViewController::headerRefresh));
    table->reloadData();
}

void QMUserCentreViewController::viewDidAppear(bool animated)
{
    QMRootTableViewController::viewDidAppear(animated);
    // Refreshing on every appearance means that coming back from a binding, password or avatar
    // screen shows the server's current values.
    tableView()->refreshHeader()->beginRefreshing();
}

void QMUserCentreViewController::headerRefresh()
{
    QMUserCenterAPIManager::fetchUserCenterWithCompletionHandler(
        this,
        [this](const QMUserCenterModel &model) {
            tableView()->refreshHeader()->endRefreshing();
            // On success the new model replaces the previous one whole, and every row is redrawn
            // from it.
            m_model = model;
            tableView()->reloadData();
        },
        [this](const QMError &error) {
            // When either helper returns true, the handler stops there and the rows already shown
            // stay. Any other failure arms the retry button and shows the no-network view.
            if (qmEndRefusedRefresh(tableView()->refreshHeader(), error) ||
                qmEndDroppedRefresh(tableView()->refreshHeader(), error))
                return;
            setAgainBtnClickBlock([this] { tableView()->refreshHeader()->beginRefreshing(); });
            tableView()->refreshHeader()->endRefreshing();
            noNetworkWarnView();
        });
}

QMRootTableViewCell *QMUserCentreViewController::cellForRow(int row)
{
    auto *cell = static_cast<QMUserCentreCell *>(tableView()->dequeueReusableCellWithIdentifier(cellIndetifier));
    cell->textLabel()->setText(m_dataArray.value(row));
    // Before the first successful fetch, every row reads from a default-constructed model.
    const QMUserCenterModel m = m_model.value_or(QMUserCenterModel());
    QString detail;
    bool disclosure = false;
    switch (row) {
    case Avatar:
        disclosure = true;
        break;
    case UserID:
        detail = m.uid;
        break;
    case Account:
        detail = m.username;
        break;
    case Level:
        detail = m.groupname;
        break;
    case Password:
        disclosure = true;
        break;
    case Phone:
        // Only the string "1" counts as bound. Any other value, including an empty one, shows
        // "未绑定" in place of the number.
        detail = m.ischecktell == QLatin1String("1") ? m.tell : kNotBound;
        disclosure = true;
        break;
    case Mail:
        detail = m.ischeckmail == QLatin1String("1") ? m.email : kNotBound;
        disclosure = true;
        break;
    case RealName:
        // Without a record there is no empty `idnumber`: the row counts as verified.
        m_isShiMing = !(m_model && !m.idnumber.isNull() && m.idnumber.isEmpty());
        // An unverified row shows "未认证" and an arrow. A verified row masks the number: an
        // 18-character ID becomes its first character, 16 asterisks and its last. A number of two
        // characters or fewer is shown unchanged, and a verified row with no number stays blank.
        if (!m_isShiMing) {
            detail = QStringLiteral("未认证");
            disclosure = true;
        } else if (!m.idnumber.isEmpty()) {
            // The ID number shows only its first and last characters.
            detail = m.idnumber.size() <= 2 ? m.idnumber
                                            : m.idnumber.left(1) + QString(m.idnumber.size() - 2, QLatin1Char('*')) +
                                                  m.idnumber.right(1);
        }
        break;
    default:
        break;
    }
    // Text and arrow are set on every row, so a reused cell never keeps another row's detail.
    cell->detailTextLabel()->setText(detail);
    cell->setDisclosure(disclosure);
    QLabel *avatar = cell->avatarView();
    // Cells are reused, so the avatar label is hidden on every row except Avatar.
    avatar->setVisible(row == Avatar);
    if (row == Avatar) {
        // Cached like every picture: a new avatar comes with a new address, and the session's
        // observers drop the entry under the address they are handed.
        QMImageLoader::shared()->setImageWithURL(avatar, m.userlogo, kAvatarPlaceholder);
    }
    return cell;
}

void QMUserCentreViewController::push(QMViewController *vc)
{
    // Without a navigation controller the new screen is deleted at once, since nothing else would
    // own it.
    if (navigationController())
        navigationController()->pushViewController(vc, true);
    else
        delete vc;
}

void QMUserCentreViewController::didSelectRowAtIndexPath(int row)
{
    // Before the first answer both targets count as unbound, so the taps open the bind forms (1
    // and 2), not the change forms (5 and 4).
    const bool phoneBound = m_model && m_model->ischecktell == QLatin1String("1");
    const bool mailBound = m_model && m_model->ischeckmail == QLatin1String("1");
    switch (row) {
    case Avatar:
        showAvatarSheet();
        return;
    case Password:
        push(new QMUserChangePswViewController);
        return;
    case Phone:
        push(new QMUserBindingViewController(phoneBound ? 5 : 1));
        return;
    case Mail:
        push(new QMUserBindingViewController(mailBound ? 4 : 2));
        return;
    case RealName:
        // Uses m_isShiMing as last set when cellForRow built the RealName row. For a verified
        // account the tap does nothing.
        if (!m_isShiMing)
            push(new QMUserBindingShiMingViewController);
        return;
    default:
        return;
    }
}

void QMUserCentreViewController::showAvatarSheet()
{
    // The sheet's actions can run after this screen is gone, so each action checks the guarded
    // pointer first.
    QPointer<QMUserCentreViewController> self(this);
    auto *sheet = new QMAlertController(QString(), QString());
    sheet->addAction(QStringLiteral("系统默认头像"), QMAlertController::Default, [self] {
        if (self)
            self->push(new QMUserHeaderSettingViewController);
    });
    sheet->addAction(QStringLiteral("从相册中选择"), QMAlertController::Default, [self] {
        if (!self)
            return;
        self->imagePickerController()->selectImageFromAlbumSuccess(
            [](QFileDialog *picker) { picker->open(); },
            [](QFileDialog *) { QMProgressHUD::showMsgWithoutView(QStringLiteral("无法获取相簿权限!")); });
    });
    sheet->addAction(QStringLiteral("拍照"), QMAlertController::Default, [self] {
        if (!self)
            return;
        // Where there is no camera and its access was never refused, the picker calls neither
        // callback: nothing shows and nothing happens, as on a phone without one.
        self->imagePickerController()->selectImageFromCameraSuccess(
            [](QFileDialog *picker) { picker->open(); },
            [](QFileDialog *) { QMProgressHUD::showMsgWithoutView(QStringLiteral("无法获取相机权限!")); });
    });
    sheet->addAction(QStringLiteral("取消"), QMAlertController::Cancel);
    sheet->present(window());
}

QImage QMUserCentreViewController::squareCrop(const QImage &image)
{
    // For 800×600 the side is 600 and the offset is (100, 0), giving a 600×600 square from the
    // middle.
    const int side = qMin(image.width(), image.height());
    return image.copy((image.width() - side) / 2, (image.height() - side) / 2, side, side);
}

void QMUserCentreViewController::selectImageFinished(const QImage &image)
{
    // The dialog closes first, so the upload's spinner and any toast appear over this screen.
    closeImagePicker();
    // Cropping and PNG encoding run off the window's thread; the watcher is the screen's child,
    // so a screen closed meanwhile hears nothing.
    auto *encoding = new QFutureWatcher<QString>(this);
    // The watcher deletes itself once it has read the result. An empty result is treated by
    // uploadAvatarText as an unreadable picture.
    connect(encoding, &QFutureWatcher<QString>::finished, this, [this, encoding] {
        encoding->deleteLater();
        uploadAvatarText(encoding->result());
    });
    // The worker gets its own copy of the image and calls the static squareCrop, so it touches no
    // member of this screen.
    encoding->setFuture(QtConcurrent::run(
        [image] { return QMUserCenterAPIManager::uploadTextForImage(squareCrop(image)); }));
}

void QMUserCentreViewController::uploadAvatarText(const QString &text)
{
    // Empty text gives the same toast as a picture that could not be read, and nothing is sent.
    if (text.isEmpty()) {
        QMProgressHUD::showMsgWithoutView(kPictureNotRead);
        return;
    }
    // A successful upload starts a header refresh, so the avatar row reloads from the server's new
    // model.
    QMUserCenterAPIManager::uploadingUserHeaderImgWithImg(
        {this, QMFeedback::Spinner | QMFeedback::RefusalToast | QMFeedback::FailureToast | QMFeedback::SuccessToast},
        text, [this] { tableView()->refreshHeader()->beginRefreshing(); }, nullptr);
}

void QMUserCentreViewController::closeImagePicker()
{
    // Does nothing if the picker was never built or its dialog is already closed.
    if (m_imagePickerController && m_imagePickerController->imagePickerController()->isVisible())
        m_imagePickerController->imagePickerController()->close();
}
