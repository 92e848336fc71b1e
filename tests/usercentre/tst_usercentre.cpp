#include "QMScreenTestSupport.h"

#include "Class/My/Support/QMAccountFormStyle.h"
#include "Platform/QMAlertController.h"
#include "Expand/Category/QMButtonExtension.h"
#include "Config/QMConst.h"
#include "Platform/QMImage.h"
#include "Class/My/C/Account/QMLoginViewController.h"
#include "Class/My/M/QMLoignModel.h"
#include "Class/My/V/Mine/QMMyHeaderView.h"
#include "Class/My/C/Mine/QMMyViewController.h"
#include "Config/FoundationClass/Navigation/QMRootNavigationController.h"
#include "Expand/Category/QMStringExtension.h"
#include "Platform/QMTableView.h"
#include "Class/My/C/UserCentre/QMUserBindingShiMingViewController.h"
#include "Class/My/C/UserCentre/QMUserBindingViewController.h"
#include "Class/My/APIManager/QMUserCenterAPIManager.h"
#include "Class/My/V/UserCentre/QMUserCentreCell.h"
#include "Class/My/C/UserCentre/QMUserCentreViewController.h"
#include "Class/My/C/UserCentre/QMUserChangePswViewController.h"
#include "Platform/QMRefreshHeader.h"
#include "Class/My/APIManager/QMUserAPIManager.h"
#include "Platform/QMUserDefaults.h"
#include "Class/My/C/UserCentre/QMUserHeaderSettingViewController.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>

namespace {
QMLoignModel *session()
{
    return QMLoignModel::shareQMLogin();
}

QImage decodedUpload(const QMRecordedRequest &request)
{
    return QImage::fromData(QByteArray::fromBase64(request.value("uploadedfile").toLatin1()), "PNG");
}

// The colour in the middle of what a label or button shows.
QColor centreColour(const QPixmap &pixmap)
{
    const QImage image = pixmap.toImage();
    return image.isNull() ? QColor() : image.pixelColor(image.width() / 2, image.height() / 2);
}
} // namespace

// The user centre against the sample server: the record, the avatar, the bindings, the password
// change and the real-name check, reached from the My tab as a user reaches them.
class UserCentreTest : public QMServerTest
{
    Q_OBJECT
    QPointer<QMRootNavigationController> nav;
    QPointer<QMMyViewController> my;
    QPointer<QMUserCentreViewController> centre;
    QString name;
    QString password = QStringLiteral("secret1");
    int accounts = 0;

    QMSampleAccount *account() { return (*server)->accountByName(name); }
    int recordLoads() { return int((*server)->requestsFor("userdata", "data").size()); }

    // A fresh account, logged in, with the My tab on screen and the user centre opened from its
    // avatar, its first record shown.
    void openCentre(const QString &tell = QString(), const QString &email = QString())
    {
        name = QStringLiteral("centre%1").arg(++accounts);
        QMSampleAccount &a = (*server)->addAccount(name, password);
        a.tell = tell;
        a.email = email;
        QVERIFY(qmLogIn(name, password));
        my = new QMMyViewController;
        nav = qmShowInNavigation(my);
        QVERIFY(qmWaitUntil([this] { return my->isViewLoaded(); }));
        qmTap(my->headerView()->headerImageBtn());
        QVERIFY(qmWaitUntil([this] {
            return qobject_cast<QMUserCentreViewController *>(nav->topViewController()) && !nav->isTransitioning();
        }));
        centre = qobject_cast<QMUserCentreViewController *>(nav->topViewController());
        QVERIFY(qmWaitUntil([this] { return centre->model().has_value(); }));
    }
    QMUserCentreCell *cell(int row)
    {
        QMTableView *table = centre->tableView();
        table->scrollToRowAtIndexPath(row);
        qmWaitUntil([&] { return table->cellForRowAtIndexPath(row) != nullptr; });
        return static_cast<QMUserCentreCell *>(table->cellForRowAtIndexPath(row));
    }
    QString detail(int row) { return cell(row)->detailTextLabel()->text(); }
    void tapRow(int row) { qmTap(cell(row)); }
    template<typename T>
    T *top()
    {
        qmWaitUntil([this] { return qobject_cast<T *>(nav->topViewController()) && !nav->isTransitioning(); });
        return qobject_cast<T *>(nav->topViewController());
    }
    void tapSheet(const QString &action)
    {
        QMAlertController *sheet = nullptr;
        QVERIFY(qmWaitUntil([&] {
            const auto shown = QMAlertController::visibleAlerts(nav->window());
            return (sheet = shown.isEmpty() ? nullptr : shown.last()) != nullptr;
        }));
        QCOMPARE(sheet->actionTitles(), QStringList({"系统默认头像", "从相册中选择", "拍照", "取消"}));
        qmTap(sheet->actionButton(action));
    }
    // "从相册中选择" from the avatar row: the dialog it opens, or null when none opened.
    QFileDialog *openAlbum()
    {
        tapRow(QMUserCentreViewController::Avatar);
        tapSheet("从相册中选择");
        QFileDialog *picker = nullptr;
        qmWaitUntil([&] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                if (auto *d = qobject_cast<QFileDialog *>(w); d && d->isVisible())
                    picker = d;
            }
            return picker != nullptr;
        });
        return picker;
    }
    // The album, then the user's choice of `file` as the dialog reports it (the screen closes the
    // dialog itself). Returns the dialog, or null when none opened.
    QFileDialog *chooseInAlbum(const QString &file)
    {
        QFileDialog *picker = openAlbum();
        if (picker)
            Q_EMIT picker->fileSelected(file);
        return picker;
    }
    // Asks a code for the binding screen's target and types it in.
    void typeTargetAndCode(QMUserBindingViewController *form, const QString &target)
    {
        QTest::keyClicks(form->phoneTextField(), target);
        const int before = int((*server)->requestsFor("getcode").size());
        qmTap(form->getCodeButton());
        QVERIFY(qmWaitUntil([&] { return (*server)->requestsFor("getcode").size() > before; }));
        QTRY_VERIFY(!form->getCodeButton()->text().startsWith(QMAccountFormCodeTitle()));
        QTest::keyClicks(form->userCodeTextField(), (*server)->codeFor(target, form->type()));
    }
    static QString QMAccountFormCodeTitle() { return QStringLiteral("发送验证码"); }

    void tearDownCase() override
    {
        delete nav;
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (qobject_cast<QFileDialog *>(w))
                w->close();
        }
    }

private slots:
    // The sign of each call, as the text it is the MD5 of, and the keys each call sends.
    void signPreimages_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QString>("preimage"); // U uid, N MD5 of the name, K the key, T target, C type
        QTest::newRow("record") << "record" << QStringList{"ac", "op", "sign", "uid"} << "U N data";
        QTest::newRow("avatar") << "avatar" << QStringList{"ac", "sign", "uid", "uploadedfile"} << "U K";
        QTest::newRow("password") << "password" << QStringList{"ac", "newpassword", "op", "password", "sign", "uid"}
                                  << "U N resetpwd";
        QTest::newRow("code") << "code" << QStringList{"ac", "email", "sign", "type", "uid"} << "T K C";
        QTest::newRow("binding") << "binding" << QStringList{"ac", "cz", "mobile", "op", "sign", "uid", "verify_code"}
                                 << "U N bangding";
        QTest::newRow("real name") << "realname" << QStringList{"ac", "name", "sfz"} << "";
    }
    void signPreimages()
    {
        QFETCH(QString, call);
        QFETCH(QStringList, keys);
        QFETCH(QString, preimage);
        name = QStringLiteral("signer%1").arg(++accounts);
        (*server)->addAccount(name, password);
        QVERIFY(qmLogIn(name, password));
        (*server)->clearRequests();
        const QString target = QStringLiteral("a@b.cn");
        const QString type = QStringLiteral("2");
        if (call == "record")
            QMUserCenterAPIManager::fetchUserCenterWithCompletionHandler(QMCaller(), nullptr, nullptr);
        else if (call == "avatar")
            QMUserCenterAPIManager::uploadingUserHeaderImgWithImg(QMCaller(), "aGk=", nullptr, nullptr);
        else if (call == "password")
            QMUserCenterAPIManager::changeUserPswWithOldPsw(QMCaller(), "wrong!", "newsecret", nullptr, nullptr);
        else if (call == "code")
            QMUserCenterAPIManager::userGetCodeWithCodeType(QMCaller(), type, target, nullptr, nullptr);
        else if (call == "binding")
            QMUserCenterAPIManager::userBindingWithPhone(QMCaller(), target, "123456", "checknew", nullptr, nullptr);
        else
            QMUserCenterAPIManager::userBindingShiMingWithName(QMCaller(), "张三", "12345", nullptr, nullptr);
        QVERIFY(qmWaitUntil([&] { return !(*server)->requests().isEmpty(); }));
        const QMRecordedRequest r = (*server)->requests().last();
        QCOMPARE(r.method, QString("POST"));
        QVariantMap own = qmOwnForm(r);
        QCOMPARE(QStringList(own.keys()), keys);
        if (call == "realname") {
            QCOMPARE(r.value("token"), session()->token());
            return;
        }
        QString plain = preimage;
        plain.replace("U", session()->uid())
            .replace("N", stringToMD5(name))
            .replace("K", (*server)->signKey())
            .replace("T", target)
            .replace("C", type)
            .remove(' ');
        QCOMPARE(r.value("sign"), QMSampleServer::md5(plain));
    }

    // The eight rows show the record; each form sends the user centre back to the server for the
    // record when it closes.
    void recordShownAndReloadedAfterEachForm_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("screen");
        QTest::newRow("password") << int(QMUserCentreViewController::Password) << "QMUserChangePswViewController";
        QTest::newRow("phone") << int(QMUserCentreViewController::Phone) << "QMUserBindingViewController";
        QTest::newRow("mail") << int(QMUserCentreViewController::Mail) << "QMUserBindingViewController";
        QTest::newRow("real name") << int(QMUserCentreViewController::RealName) << "QMUserBindingShiMingViewController";
        QTest::newRow("preset avatar") << int(QMUserCentreViewController::Avatar) << "QMUserHeaderSettingViewController";
    }
    void recordShownAndReloadedAfterEachForm()
    {
        QFETCH(int, row);
        QFETCH(QString, screen);
        openCentre(QString(), QStringLiteral("mail@example.com"));
        QCOMPARE(centre->title(), QString("用户中心"));
        QCOMPARE(cell(0)->textLabel()->text(), QString("头像"));
        QVERIFY(cell(0)->avatarView()->isVisible());
        QVERIFY(qmDrawsRoundAndSmooth(cell(0)->avatarView()));
        QCOMPARE(detail(QMUserCentreViewController::UserID), account()->uid);
        QCOMPARE(detail(QMUserCentreViewController::Account), name);
        QCOMPARE(detail(QMUserCentreViewController::Level), QString("青铜玩家"));
        QCOMPARE(detail(QMUserCentreViewController::Phone), QString("未绑定"));
        QCOMPARE(detail(QMUserCentreViewController::Mail), QString("mail@example.com"));
        QCOMPARE(detail(QMUserCentreViewController::RealName), QString("未认证"));
        QVERIFY(!cell(QMUserCentreViewController::RealName)->accessoryView()->pixmap().isNull());
        QVERIFY(cell(QMUserCentreViewController::UserID)->accessoryView()->pixmap().isNull());
        QVERIFY(!cell(QMUserCentreViewController::Password)->avatarView()->isVisible());

        const int loads = recordLoads();
        tapRow(row);
        if (row == QMUserCentreViewController::Avatar)
            tapSheet("系统默认头像");
        QVERIFY(qmWaitUntil([&] {
            return nav->topViewController() && nav->topViewController()->inherits(qPrintable(screen)) &&
                   !nav->isTransitioning();
        }));
        if (row == QMUserCentreViewController::Mail)
            QCOMPARE(top<QMUserBindingViewController>()->type(), QString("4")); // the bound address is changed
        if (row == QMUserCentreViewController::Phone)
            QCOMPARE(top<QMUserBindingViewController>()->type(), QString("1")); // no phone yet: bind one
        nav->popViewControllerAnimated(true);
        QVERIFY(qmWaitUntil([&] { return recordLoads() > loads; }));
        QTRY_VERIFY(!centre->tableView()->refreshHeader()->isRefreshing());
    }

    // An album picture is cropped to a square and uploaded; the session's avatar, the My tab header
    // and the user centre then show the uploaded picture from the server.
    void albumPictureUploadsAsSquare()
    {
        openCentre();
        QTemporaryDir dir;
        const QString file = dir.filePath("wide.png");
        QImage wide(300, 200, QImage::Format_RGB32);
        wide.fill(QColor(220, 20, 20));
        QVERIFY(wide.save(file));
        const QString before = session()->logo();

        const int loads = recordLoads();
        QFileDialog *picker = chooseInAlbum(file);
        QVERIFY(picker);
        QVERIFY(qmWaitUntil([&] { return !(*server)->requestsFor("uploadlogo").isEmpty(); }));
        QVERIFY(!picker->isVisible());
        const QImage sent = decodedUpload((*server)->requestsFor("uploadlogo").last());
        QCOMPARE(sent.size(), QSize(200, 200));
        QTRY_VERIFY(session()->logo() != before);
        QVERIFY(session()->logo().startsWith((*server)->rootURL() + "/images/upload-"));
        QCOMPARE(session()->logo(), (*server)->rootURL() + account()->logo);
        // The header redraws from the session, the centre from its reloaded record.
        QTRY_COMPARE(centreColour(my->headerView()->headerImageBtn()->icon().pixmap(60, 60)), QColor(220, 20, 20));
        QVERIFY(qmWaitUntil([&] { return recordLoads() > loads; }));
        QTRY_COMPARE(centreColour(cell(QMUserCentreViewController::Avatar)->avatarView()->pixmap()), QColor(220, 20, 20));
    }

    // The avatar's sheet stands its four actions in a column as wide as its box: every title
    // shows whole, with no empty band above them (the sheet has no title). "取消" closes it.
    void avatarSheetStacksItsActions()
    {
        openCentre();
        tapRow(QMUserCentreViewController::Avatar);
        QMAlertController *sheet = nullptr;
        QVERIFY(qmWaitUntil([&] {
            const auto shown = QMAlertController::visibleAlerts(nav->window());
            return (sheet = shown.isEmpty() ? nullptr : shown.last()) != nullptr;
        }));
        QPushButton *previous = nullptr;
        for (const QString &title : sheet->actionTitles()) {
            QPushButton *b = sheet->actionButton(title);
            QVERIFY(b->isVisible());
            QVERIFY2(b->width() >= b->sizeHint().width(), qPrintable(title));
            QVERIFY2(b->contentsRect().width() > b->fontMetrics().horizontalAdvance(title), qPrintable(title));
            QVERIFY(nav->window()->rect().contains(QRect(b->mapTo(nav->window(), QPoint(0, 0)), b->size())));
            if (previous) {
                QCOMPARE(b->x(), previous->x());
                QCOMPARE(b->width(), previous->width());
                QVERIFY(b->y() >= previous->y() + previous->height());
            }
            previous = b;
        }
        QWidget *box = sheet->findChild<QWidget *>("alertBox");
        QVERIFY(box);
        const int above = sheet->actionButton("系统默认头像")->mapTo(box, QPoint(0, 0)).y();
        const int below = box->height() - previous->mapTo(box, QPoint(0, previous->height())).y();
        QVERIFY2(above <= below, qPrintable(QString("%1 above the actions, %2 below").arg(above).arg(below)));
        qmTap(sheet->actionButton("取消"));
        QTRY_VERIFY(QMAlertController::visibleAlerts(nav->window()).isEmpty());
        QCOMPARE(nav->topViewController(), static_cast<QMViewController *>(centre.data()));
    }

    // "拍照" is listed, but there is no camera on this machine and its access was never refused:
    // the sheet closes and nothing follows, no message, dialog or upload, each time.
    void cameraDoesNothing()
    {
        openCentre();
        QVERIFY(qmWaitUntilQuiet());
        QMToastRecorder toasts;
        for (int time = 1; time <= 2; ++time) {
            tapRow(QMUserCentreViewController::Avatar);
            tapSheet("拍照");
            QTRY_VERIFY(QMAlertController::visibleAlerts(nav->window()).isEmpty());
            QVERIFY(qmWaitUntilQuiet());
        }
        for (QWidget *w : QApplication::topLevelWidgets())
            QVERIFY(!(qobject_cast<QFileDialog *>(w) && w->isVisible()));
        QCOMPARE(toasts.messages(), QStringList());
        QVERIFY((*server)->requestsFor("uploadlogo").isEmpty());
        QCOMPARE(nav->topViewController(), static_cast<QMViewController *>(centre.data()));
    }

    // A 12-megapixel photo is read at the avatar's size and encoded off the window's thread: the
    // upload is a square of a few hundred pixels, far under the server's 1 MB, and becomes the avatar.
    void largePhotoBecomesAvatar()
    {
        openCentre();
        QTemporaryDir dir;
        const QString file = dir.filePath("photo.jpg");
        QImage photo(4000, 3000, QImage::Format_RGB32);
        for (int y = 0; y < photo.height(); ++y)
            QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(photo.scanLine(y)), photo.width());
        QVERIFY(photo.save(file, "JPEG", 90));
        QVERIFY(QFileInfo(file).size() > 4 * 1024 * 1024); // noise: a photo's worth of data
        const QString before = session()->logo();

        QMToastRecorder toasts;
        QVERIFY(chooseInAlbum(file));
        QVERIFY(qmWaitUntil([&] { return !(*server)->requestsFor("uploadlogo").isEmpty(); }));
        const QMRecordedRequest sent = (*server)->requestsFor("uploadlogo").last();
        const QByteArray data = QByteArray::fromBase64(sent.value("uploadedfile").toLatin1());
        QVERIFY2(data.size() < 1024 * 1024, qPrintable(QString::number(data.size())));
        const QImage picture = decodedUpload(sent);
        QVERIFY(picture.width() >= 200 && picture.width() <= 600);
        QCOMPARE(picture.height(), picture.width());
        QVERIFY(toasts.waitFor("上传成功!"));
        QTRY_VERIFY(session()->logo() != before);
        QCOMPARE(session()->logo(), (*server)->rootURL() + account()->logo);
    }

    // The album's dialog is Qt's own: its buttons speak Chinese, as the application does.
    void albumDialogSpeaksChinese()
    {
        openCentre();
        QFileDialog *picker = openAlbum();
        QVERIFY(picker);
        auto *buttons = picker->findChild<QDialogButtonBox *>();
        QVERIFY(buttons);
        QCOMPARE(buttons->button(QDialogButtonBox::Cancel)->text(), QString("取消"));
        qmTap(buttons->button(QDialogButtonBox::Cancel));
        QTRY_VERIFY(!picker->isVisible());
        QVERIFY((*server)->requestsFor("uploadlogo").isEmpty());
    }

    // The album opens in the user's pictures folder, or at home where there is none; never in the
    // folder the client was started from.
    void albumOpensInPicturesOrHome_data()
    {
        QTest::addColumn<QString>("made"); // what the home holds as Pictures: "folder", "file" or ""
        QTest::addColumn<QString>("opened");
        QTest::newRow("pictures folder") << "folder" << "Pictures";
        QTest::newRow("no pictures folder") << "" << "";
        QTest::newRow("a file named Pictures") << "file" << "";
    }
    void albumOpensInPicturesOrHome()
    {
        QFETCH(QString, made);
        QFETCH(QString, opened);
        openCentre();
        // The home and the working folder of this process, for the dialog the album makes.
        QTemporaryDir home;
        const QByteArray homeBefore = qgetenv("HOME");
        const QString folderBefore = QDir::currentPath();
        const auto restore = qScopeGuard([&] {
            qputenv("HOME", homeBefore);
            QDir::setCurrent(folderBefore);
        });
        qputenv("HOME", home.path().toLocal8Bit());
        QTemporaryDir started;
        QVERIFY(QDir::setCurrent(started.path()));
        if (made == "folder")
            QVERIFY(QDir(home.path()).mkdir("Pictures"));
        if (made == "file") {
            QFile file(home.filePath("Pictures"));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        QFileDialog *picker = openAlbum();
        QVERIFY(picker);
        QCOMPARE(picker->directory().absolutePath(), opened.isEmpty() ? home.path() : home.filePath(opened));
    }

    // The album's dialog keeps its own double clicks: one on a folder opens it, one on a picture
    // picks it, and the picture is sent.
    void albumDialogKeepsItsDoubleClicks()
    {
        openCentre();
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir("photos"));
        QImage picture(60, 60, QImage::Format_RGB32);
        picture.fill(QColor(20, 120, 220));
        QVERIFY(picture.save(dir.filePath("photos/pick.png")));
        QFileDialog *picker = openAlbum();
        QVERIFY(picker);
        picker->setDirectory(dir.path());
        // The entry `name` in the view the dialog shows, once the folder has been read.
        const auto entry = [picker](const QString &name, QAbstractItemView **shownIn) {
            for (QAbstractItemView *view : picker->findChildren<QAbstractItemView *>()) {
                if (!view->isVisible() || !view->model())
                    continue;
                for (int row = 0; row < view->model()->rowCount(view->rootIndex()); ++row) {
                    const QModelIndex index = view->model()->index(row, 0, view->rootIndex());
                    if (index.data().toString() == name) {
                        *shownIn = view;
                        return index;
                    }
                }
            }
            return QModelIndex();
        };
        QAbstractItemView *view = nullptr;
        QModelIndex folder;
        QVERIFY(qmWaitUntil([&] { return (folder = entry("photos", &view)).isValid(); }));
        view->scrollTo(folder);
        qmDoubleTapAt(view->viewport(), view->visualRect(folder).center());
        QTRY_COMPARE(QDir(picker->directory()).dirName(), QString("photos"));
        QModelIndex file;
        QVERIFY(qmWaitUntil([&] { return (file = entry("pick.png", &view)).isValid(); }));
        view->scrollTo(file);
        qmDoubleTapAt(view->viewport(), view->visualRect(file).center());
        QVERIFY(qmWaitUntil([&] { return !(*server)->requestsFor("uploadlogo").isEmpty(); }));
        QVERIFY(!picker->isVisible());
        QCOMPARE(decodedUpload((*server)->requestsFor("uploadlogo").last()).size(), QSize(60, 60));
    }

    // A chosen file that is no picture says so, and nothing is sent.
    void unreadablePictureSaysSo()
    {
        openCentre();
        QTemporaryDir dir;
        const QString file = dir.filePath("broken.jpg");
        QFile broken(file);
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("\xff\xd8 not really a picture");
        broken.close();
        QMToastRecorder toasts;
        QFileDialog *picker = chooseInAlbum(file);
        QVERIFY(picker);
        QVERIFY(toasts.waitFor("无法读取该图片,请选择其他图片"));
        QVERIFY(!picker->isVisible());
        QVERIFY(qmWaitUntilQuiet());
        QVERIFY((*server)->requestsFor("uploadlogo").isEmpty());
    }

    // An avatar of 5600 × 5600 (120 MB in full) is decoded at the row's size, and each drawing of
    // the row after a reload takes it from the cache: the server is asked for it once.
    void avatarDecodedSmallAndCached()
    {
        openCentre();
        const QString picture = "huge-avatar-" + account()->uid;
        (*server)->storeImage(picture, qmHugePNG(5600, QColor(30, 160, 60)));
        account()->logo = "/images/" + picture + ".png";
        for (int i = 0; i < 3; ++i) {
            const int loads = recordLoads();
            centre->tableView()->refreshHeader()->beginRefreshing();
            QVERIFY(qmWaitUntil([&] { return recordLoads() > loads; }));
            QTRY_VERIFY(!centre->tableView()->refreshHeader()->isRefreshing());
            QTRY_COMPARE(centreColour(cell(QMUserCentreViewController::Avatar)->avatarView()->pixmap()), QColor(30, 160, 60));
        }
        const QPixmap shown = cell(QMUserCentreViewController::Avatar)->avatarView()->pixmap();
        QVERIFY2(shown.width() <= 120 && shown.height() <= 120, qPrintable(QString("%1 x %2").arg(shown.width()).arg(shown.height())));
        QCOMPARE((*server)->imageRequests(picture), 1);
    }

    // A preset uploads its own picture; saving pops back to the user centre.
    void presetUploads()
    {
        openCentre();
        const QString before = session()->logo();
        tapRow(QMUserCentreViewController::Avatar);
        tapSheet("系统默认头像");
        auto *presets = top<QMUserHeaderSettingViewController>();
        QVERIFY(presets);
        QCOMPARE(presets->title(), QString("更改头像"));
        QCOMPARE(presets->previewImageName(), QString("icon_homeuser"));
        QCOMPARE(presets->headerButtons().size(), 9);
        // The nine buttons lie in a grid of three inside the header area.
        for (QPushButton *b : presets->headerButtons())
            QVERIFY(presets->headerView()->rect().contains(b->geometry()));
        qmTap(presets->headerButtons().at(3));
        QCOMPARE(presets->previewImageName(), QString("default_img3"));
        QCOMPARE(presets->index(), 3);
        qmTap(presets->saveButton());
        QVERIFY(qmWaitUntil([&] { return !(*server)->requestsFor("uploadlogo").isEmpty(); }));
        const QImage sent = decodedUpload((*server)->requestsFor("uploadlogo").last());
        const QImage preset = QMImage::named("default_img3", sent.size()).toImage();
        QCOMPARE(sent.convertToFormat(QImage::Format_ARGB32), preset.convertToFormat(QImage::Format_ARGB32));
        QVERIFY(top<QMUserCentreViewController>());
        QTRY_VERIFY(session()->logo() != before);
        QCOMPARE(session()->logo(), (*server)->rootURL() + account()->logo);
        const QColor presetColour = centreColour(QPixmap::fromImage(preset));
        QTRY_COMPARE(centreColour(my->headerView()->headerImageBtn()->icon().pixmap(sent.size())), presetColour);
    }

    // A picture above the server's limit is refused with its message; the avatar stays. (About
    // 1.3 MB of noise: over the avatar's 1 MB, under the 2 MB the server reads of a body.)
    void oversizedUploadRefused()
    {
        name = QStringLiteral("big%1").arg(++accounts);
        (*server)->addAccount(name, password);
        QVERIFY(qmLogIn(name, password));
        const QString before = session()->logo();
        QImage noise(650, 650, QImage::Format_RGB32);
        auto *rng = QRandomGenerator::global();
        for (int y = 0; y < noise.height(); ++y)
            for (int x = 0; x < noise.width(); ++x)
                noise.setPixel(x, y, rng->generate());
        QMToastRecorder toasts;
        bool succeeded = false;
        QMUserCenterAPIManager::uploadingUserHeaderImgWithImg(QMCaller(QMAccountForm::kUserCentreCallFeedback),
                                                              QMUserCenterAPIManager::uploadTextForImage(noise),
                                                              [&] { succeeded = true; }, nullptr);
        QVERIFY(toasts.waitFor("图片不能超过1M"));
        QVERIFY(!succeeded);
        QCOMPARE(session()->logo(), before);
    }

    // Binding a first phone number: code, confirm, back at the user centre, which shows it; the
    // code is good only once. The server's word shows after the form has closed.
    void bindNewPhone()
    {
        openCentre();
        tapRow(QMUserCentreViewController::Phone);
        auto *form = top<QMUserBindingViewController>();
        QVERIFY(form);
        QCOMPARE(form->title(), QString("绑定手机号码"));
        QCOMPARE(form->enterButton()->text(), QString("确认"));
        QMToastRecorder toasts;
        typeTargetAndCode(form, "13911112222");
        QVERIFY(toasts.waitFor("验证码已发送,请您注意查收!"));
        QMStackAtToast atWord(nav, "绑定成功");
        qmTap(form->enterButton());
        QVERIFY(toasts.waitFor("绑定成功"));
        QCOMPARE(atWord.depth(), 2);
        QVERIFY(top<QMUserCentreViewController>());
        QTRY_COMPARE(detail(QMUserCentreViewController::Phone), QString("13911112222"));
        QCOMPARE(account()->tell, QString("13911112222"));
    }

    // Changing a bound phone: the old number is proved first (checkold), then the new one is
    // bound on a second screen (checknew); both screens close together.
    void changeBoundPhone()
    {
        openCentre("13800001111");
        QCOMPARE(detail(QMUserCentreViewController::Phone), QString("13800001111"));
        tapRow(QMUserCentreViewController::Phone);
        auto *old = top<QMUserBindingViewController>();
        QVERIFY(old);
        QCOMPARE(old->title(), QString("更改手机号码"));
        QCOMPARE(old->enterButton()->text(), QString("下一步"));
        typeTargetAndCode(old, "13800001111");
        const QString oldCode = old->userCodeTextField()->text();
        // The step's word shows once the screen of the new number is pushed.
        QMStackAtToast atStep(nav, "验证成功");
        qmTap(old->enterButton());
        QVERIFY(qmWaitUntil([&] {
            auto *f = qobject_cast<QMUserBindingViewController *>(nav->topViewController());
            return f && f != old && !nav->isTransitioning();
        }));
        auto *fresh = top<QMUserBindingViewController>();
        QTRY_COMPARE(atStep.depth(), 4);
        QCOMPARE(fresh->type(), QString("1"));
        QCOMPARE(nav->viewControllers().size(), 4);
        // A code is good once.
        QMToastRecorder toasts;
        QMUserCenterAPIManager::userBindingWithPhone(QMCaller(QMAccountForm::kUserCentreCallFeedback), "13800001111",
                                                     oldCode, "checkold", nullptr, nullptr);
        QVERIFY(toasts.waitFor("验证码错误"));
        typeTargetAndCode(fresh, "13722223333");
        qmTap(fresh->enterButton());
        QVERIFY(qmWaitUntil([&] { return nav->viewControllers().size() == 2 && !nav->isTransitioning(); }));
        QCOMPARE(nav->topViewController(), static_cast<QMViewController *>(centre.data()));
        const auto steps = (*server)->requestsFor("userdata", "bangding");
        QCOMPARE(steps.size(), 3); // the step, the reused code, the new number
        QCOMPARE(steps.first().value("cz"), QString("checkold"));
        QCOMPARE(steps.last().value("cz"), QString("checknew"));
        QCOMPARE(steps.last().value("mobile"), QString("13722223333"));
        QTRY_COMPARE(detail(QMUserCentreViewController::Phone), QString("13722223333"));
    }

    // Without the first step the server refuses the new number, with its message; the screen stays.
    void checknewWithoutProofRefused()
    {
        openCentre("13800002222");
        auto *form = new QMUserBindingViewController(1);
        nav->pushViewController(form, false);
        QVERIFY(top<QMUserBindingViewController>());
        QMToastRecorder toasts;
        typeTargetAndCode(form, "13733334444");
        qmTap(form->enterButton());
        QVERIFY(toasts.waitFor("请先验证原手机号"));
        QVERIFY(qmWaitUntilQuiet());
        QCOMPARE(nav->topViewController(), static_cast<QMViewController *>(form));
        QCOMPARE(account()->tell, QString("13800002222"));
    }

    // The form's own checks come before anything is sent.
    void passwordFormChecks_data()
    {
        QTest::addColumn<QString>("oldPsw");
        QTest::addColumn<QString>("one");
        QTest::addColumn<QString>("two");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focused");
        QTest::newRow("empty old") << "" << "newpass" << "newpass" << "" << "oldPswTextField";
        QTest::newRow("five characters") << "x" << "12345" << "12345" << "密码不得少于6位!" << "onePswTextField";
        QTest::newRow("empty repetition") << "x" << "123456" << "" << "两次输入的密码不一致" << "twoPswTextField";
        QTest::newRow("different") << "x" << "123456" << "123457" << "两次输入的密码不一致" << "twoPswTextField";
    }
    void passwordFormChecks()
    {
        QFETCH(QString, oldPsw);
        QFETCH(QString, one);
        QFETCH(QString, two);
        QFETCH(QString, message);
        QFETCH(QString, focused);
        openCentre();
        tapRow(QMUserCentreViewController::Password);
        auto *form = top<QMUserChangePswViewController>();
        QVERIFY(form);
        for (QLineEdit *f : {form->oldPswTextField(), form->onePswTextField(), form->twoPswTextField()})
            QCOMPARE(f->echoMode(), QLineEdit::Password);
        QTest::keyClicks(form->oldPswTextField(), oldPsw);
        QTest::keyClicks(form->onePswTextField(), one);
        QTest::keyClicks(form->twoPswTextField(), two);
        QMToastRecorder toasts;
        (*server)->clearRequests();
        qmTap(form->changeButton());
        if (!message.isEmpty())
            QVERIFY(toasts.waitFor(message));
        QTRY_COMPARE(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(), focused);
        QVERIFY(qmWaitUntilQuiet());
        QVERIFY((*server)->requestsFor("userdata", "resetpwd").isEmpty());
    }

    // An accepted change logs out: the stored keys are gone, the login gate asks again, and only
    // the new password logs in.
    void passwordChangeLogsOut()
    {
        openCentre();
        QVERIFY(QMUserDefaults::standard()->value(kUserLoginStatus, false).toBool());
        tapRow(QMUserCentreViewController::Password);
        auto *form = top<QMUserChangePswViewController>();
        QVERIFY(form);
        QTest::keyClicks(form->oldPswTextField(), password);
        QTest::keyClicks(form->onePswTextField(), "newsecret");
        QTest::keyClicks(form->twoPswTextField(), "newsecret");
        QMToastRecorder toasts;
        QMStackAtToast atWord(nav, "密码修改成功,请重新登录");
        qmTap(form->changeButton());
        QVERIFY(toasts.waitFor("密码修改成功,请重新登录"));
        QCOMPARE(atWord.depth(), 1); // the form logged out and went back first
        QVERIFY(qmWaitUntil([&] { return nav->viewControllers().size() == 1 && !nav->isTransitioning(); }));
        // The keychain's delete runs on after the logout: done once the client is quiet.
        QVERIFY(qmWaitUntilQuiet());
        QSettings *defaults = QMUserDefaults::standard();
        for (const QString &key : {kUserLoginStatus, kUserName, kUserPsw})
            QVERIFY2(!defaults->contains(key), qPrintable(key));
        bool stored = true;
        qmStoredPassword(&stored);
        QVERIFY(!stored);
        QCOMPARE(session()->token(), QString(""));
        QCOMPARE(session()->isChannel(), QString("0"));
        QTRY_COMPARE(my->headerView()->loginBtn()->text(), QString("立即登录"));
        // The gate asks for a login again.
        qmTap(my->headerView()->headerImageBtn());
        QVERIFY(top<QMLoginViewController>());
        // The old password is refused, the new one accepted.
        QMUserAPIManager::fetchUserLoginWithAutoLogin(QMCaller(QMAccountForm::kLoginFeedback), false, name, password,
                                                      nullptr, nullptr);
        QVERIFY(toasts.waitFor("用户名或密码错误"));
        QVERIFY(qmLogIn(name, "newsecret"));
    }

    // The form closed before the change was answered: the old session still ends, as the server
    // no longer takes the old password.
    void passwordChangeAnsweredAfterFormClosedLogsOut()
    {
        openCentre();
        tapRow(QMUserCentreViewController::Password);
        QPointer<QMUserChangePswViewController> form = top<QMUserChangePswViewController>();
        QVERIFY(form);
        QTest::keyClicks(form->oldPswTextField(), password);
        QTest::keyClicks(form->onePswTextField(), "newsecret");
        QTest::keyClicks(form->twoPswTextField(), "newsecret");
        QMCannedAnswer late;
        late.body = R"({"status":1,"msg":"密码修改成功,请重新登录"})";
        late.held = true;
        (*server)->setCannedAnswer("userdata", "resetpwd", late, 1);
        QMToastRecorder toasts;
        qmTap(form->changeButton());
        QVERIFY(qmWaitUntil([&] { return (*server)->heldAnswers() == 1; }));
        nav->popViewControllerAnimated(false);
        QTRY_VERIFY(form.isNull());
        QVERIFY(qmReleaseHeld(**server));
        QVERIFY(toasts.waitFor("密码修改成功,请重新登录"));
        QTRY_VERIFY(!session()->isLogin());
        QCOMPARE(session()->token(), QString(""));
        QVERIFY(!QMUserDefaults::standard()->contains(kUserLoginStatus));
        QTRY_COMPARE(my->headerView()->loginBtn()->text(), QString("立即登录"));
    }

    // The real-name check fills the row, which then opens nothing.
    void realNameFillsRow()
    {
        openCentre();
        tapRow(QMUserCentreViewController::RealName);
        auto *form = top<QMUserBindingShiMingViewController>();
        QVERIFY(form);
        QCOMPARE(form->title(), QString("实名认证"));
        QMToastRecorder toasts;
        // An empty number focuses its field and sends nothing.
        form->nameTextField()->insert("张三"); // typed through the input method
        qmTap(form->bindingBtn());
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(form->idCodeTextField()));
        // A number the server refuses leaves the form as it was.
        QTest::keyClicks(form->idCodeTextField(), "12345");
        qmTap(form->bindingBtn());
        QVERIFY(toasts.waitFor("身份证号码格式不正确"));
        QCOMPARE(nav->topViewController(), static_cast<QMViewController *>(form));
        QCOMPARE(form->idCodeTextField()->text(), QString("12345"));
        form->idCodeTextField()->clear();
        QTest::keyClicks(form->idCodeTextField(), "11010519491231002X");
        QMStackAtToast atWord(nav, "认证成功");
        qmTap(form->bindingBtn());
        QVERIFY(toasts.waitFor("认证成功"));
        QCOMPARE(atWord.depth(), 2);
        QVERIFY(top<QMUserCentreViewController>());
        QTRY_COMPARE(detail(QMUserCentreViewController::RealName), QString("1****************X"));
        QVERIFY(cell(QMUserCentreViewController::RealName)->accessoryView()->pixmap().isNull());
        QVERIFY(centre->isShiMing());
        tapRow(QMUserCentreViewController::RealName);
        QVERIFY(qmWaitUntilQuiet());
        QCOMPARE(nav->topViewController(), static_cast<QMViewController *>(centre.data()));
    }

    void doubleClickSendsOnce_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("ac");
        QTest::addColumn<QString>("op");
        QTest::addColumn<int>("depth"); // of the stack once the action is done
        QTest::addColumn<bool>("answerBetween");
        for (bool between : {false, true}) {
            const char *when = between ? ", answered between the clicks" : "";
            QTest::addRow("code%s", when) << "code" << "getcode" << "" << 3 << between;
            QTest::addRow("下一步%s", when) << "next" << "userdata" << "bangding" << 4 << between;
            QTest::addRow("确认%s", when) << "confirm" << "userdata" << "bangding" << 2 << between;
            QTest::addRow("password change%s", when) << "password" << "userdata" << "resetpwd" << 1 << between;
            QTest::addRow("real-name check%s", when) << "realname" << "shiming" << "" << 2 << between;
            QTest::addRow("preset avatar 保存%s", when) << "avatar" << "uploadlogo" << "" << 2 << between;
        }
    }
    // A double click on an action of the user centre's screens sends it once: one code and one
    // countdown, one pushed second step, one binding, one change, one check, one upload. Its
    // second click comes before the answer, or after the answer has started the countdown or
    // the slide to the next screen; no refusal of a second request shows.
    void doubleClickSendsOnce()
    {
        QFETCH(QString, action);
        QFETCH(QString, ac);
        QFETCH(QString, op);
        QFETCH(int, depth);
        QFETCH(bool, answerBetween);
        openCentre(action == "next" ? "13800004444" : QString());
        QPushButton *button = nullptr;
        if (action == "code" || action == "next" || action == "confirm") {
            tapRow(QMUserCentreViewController::Phone);
            auto *form = top<QMUserBindingViewController>();
            QVERIFY(form);
            if (action == "code") {
                // A number of its own per row: the server keeps what the class's cases bound.
                QTest::keyClicks(form->phoneTextField(), answerBetween ? "13900005556" : "13900005555");
                button = form->getCodeButton();
            } else {
                typeTargetAndCode(form, action == "next" ? "13800004444" : answerBetween ? "13900006667" : "13900006666");
                button = form->enterButton();
            }
        } else if (action == "password") {
            tapRow(QMUserCentreViewController::Password);
            auto *form = top<QMUserChangePswViewController>();
            QVERIFY(form);
            QTest::keyClicks(form->oldPswTextField(), password);
            QTest::keyClicks(form->onePswTextField(), "newsecret");
            QTest::keyClicks(form->twoPswTextField(), "newsecret");
            button = form->changeButton();
        } else if (action == "realname") {
            tapRow(QMUserCentreViewController::RealName);
            auto *form = top<QMUserBindingShiMingViewController>();
            QVERIFY(form);
            form->nameTextField()->insert("张三");
            QTest::keyClicks(form->idCodeTextField(), "11010519491231002X");
            button = form->bindingBtn();
        } else {
            tapRow(QMUserCentreViewController::Avatar);
            tapSheet("系统默认头像");
            auto *presets = top<QMUserHeaderSettingViewController>();
            QVERIFY(presets);
            qmTap(presets->headerButtons().at(2));
            button = presets->saveButton();
        }
        (*server)->clearRequests();
        QMToastRecorder toasts;
        const auto done = [&] {
            if (action == "code")
                return button->text() == QString("重新发送(59)");
            return int(nav->viewControllers().size()) == depth;
        };
        if (answerBetween)
            QVERIFY(qmDoubleTapAnswered(button, done));
        else
            qmDoubleTap(button);
        QVERIFY(qmWaitUntil([&] { return !(*server)->requestsFor(ac, op).isEmpty(); }));
        QVERIFY(qmWaitUntil([&] { return int(nav->viewControllers().size()) == depth && !nav->isTransitioning(); }));
        QVERIFY(qmWaitUntilQuiet());
        QCOMPARE((*server)->requestsFor(ac, op).size(), 1);
        for (const char *refusal : {"请先验证原手机号", "验证码错误", "请先登录"})
            QVERIFY2(!toasts.messages().contains(refusal), refusal);
        QCOMPARE(int(nav->viewControllers().size()), depth);
        if (action == "code") {
            QCOMPARE(button->findChildren<QMCodeCountdown *>().size(), 1);
            QCOMPARE(button->text(), QString("重新发送(59)"));
        }
    }
};
QM_TEST(UserCentreTest)

#include "tst_usercentre.moc"
