/*
 * Lets a user pick a picture file through a non-native file dialog that is made on first use, then
 * decodes the file, scaled down while it is read if a short side is set. The picture goes to a
 * delegate whose owner is watched through a QPointer. The dialog's fileSelected signal drives
 * imagePickerController(picker, file), which keeps the picture in m_image. For a caching picker
 * with an identifier, it first writes the picture as a JPEG under cachesFolder() through
 * saveImageToCaches. The cache helpers all go through fileFor() and isPlainFileName(), so reads,
 * writes and removals stay inside that one folder.
 */
#include "Expand/Tool/ZPImagePickerController.h"

#include "Platform/QMLog.h"
#include "Platform/QMPrivateFolder.h"
#include "Platform/QMSafeWrite.h"

#include <QBuffer>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QImageReader>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <QUrl>

namespace {
// Shared by every instance and touched only through the static accessors.
bool g_isEditImage = false;
constexpr int kJPEGQuality = 50;
Q_LOGGING_CATEGORY(lcPicker, "zento.imagepicker", QtInfoMsg)
// The picker's own lines are written only while the debug log is on; its faults always.
#define QM_PICKER_INFO(...)                                                                                            \
    do {                                                                                                               \
        if (QMDebugLogShown())                                                                                         \
            qCInfo(lcPicker, __VA_ARGS__);                                                                             \
    } while (false)

// Where the album opens: the user's pictures, else home. A pictures folder that does not exist
// (none was ever made) would leave the dialog in the process's working folder.
QString startFolder()
{
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    return !pictures.isEmpty() && QFileInfo(pictures).isDir() ? pictures : QDir::homePath();
}

// Accepts a name only if it is non-empty, is not "." or "..", and has no slash of either kind. For
// example, "avatar_42" passes, while "../x" and "a/b" are refused, so fileFor() cannot reach
// outside the caches folder.
bool isPlainFileName(const QString &identifier)
{
    return !identifier.isEmpty() && identifier != QLatin1String(".") && identifier != QLatin1String("..")
           && !identifier.contains(QLatin1Char('/')) && !identifier.contains(QLatin1Char('\\'));
}
} // namespace

ZPImagePickerController::ZPImagePickerController(QObject *parent) : QObject(parent) {}

ZPImagePickerController::ZPImagePickerController(bool isCaches, const QString &identifier, QObject *parent)
    : QObject(parent), m_isCaches(isCaches), m_identifier(identifier)
{
}

ZPImagePickerController::~ZPImagePickerController()
{
    QM_PICKER_INFO("dealloc : %p", static_cast<void *>(this));
    // The dialog is made without a parent, so the controller deletes it itself. If the dialog was
    // already destroyed, the QPointer reads null and deleting null does nothing.
    delete m_picker.data();
}

void ZPImagePickerController::setIsEditImage(bool edit)
{
    g_isEditImage = edit;
}

bool ZPImagePickerController::isEditImage()
{
    return g_isEditImage;
}

void ZPImagePickerController::setDelegate(QObject *owner, ZPImagePickerControllerDelegate delegate)
{
    m_delegateOwner = owner;
    m_delegate = std::move(delegate);
}

bool ZPImagePickerController::hasCamera()
{
    return false;
}

QFileDialog *ZPImagePickerController::imagePickerController()
{
    if (!m_picker) {
        m_picker = new QFileDialog;
        m_picker->setFileMode(QFileDialog::ExistingFile);
        m_picker->setAcceptMode(QFileDialog::AcceptOpen);
        m_picker->setOption(QFileDialog::DontUseNativeDialog);
        m_picker->setDirectory(startFolder());
        // The filter gets one "*.ext" pattern for each format the installed image plugins can
        // read, such as "Images (*.bmp *.jpg *.png)".
        QStringList patterns;
        for (const QByteArray &format : QImageReader::supportedImageFormats())
            patterns << QStringLiteral("*.") + QString::fromLatin1(format);
        m_picker->setNameFilter(tr("Images (%1)").arg(patterns.join(QLatin1Char(' '))));
        // The lambda captures the dialog itself rather than reading m_picker later, so the handler
        // is given the dialog that emitted the choice.
        QFileDialog *picker = m_picker;
        connect(m_picker, &QFileDialog::fileSelected, this,
                [this, picker](const QString &file) { imagePickerController(picker, file); });
    }
    return m_picker;
}

void ZPImagePickerController::selectImageFromCameraSuccess(PickerBlock success, PickerBlock fail)
{
    // Without a camera neither callback runs; nothing here can deny camera access.
    if (!hasCamera())
        return;
    Q_UNUSED(fail)
    if (success)
        success(imagePickerController());
}

void ZPImagePickerController::selectImageFromAlbumSuccess(PickerBlock success, PickerBlock fail)
{
    // The files of the desktop need no permission: asking is always granted.
    if (fail)
        QM_PICKER_INFO("Authorized");
    // The dialog is handed over without being shown, and the caller opens it. `fail` only decides
    // whether a line is logged.
    if (success)
        success(imagePickerController());
}

QImage ZPImagePickerController::readPicture(const QString &file, int shortSide)
{
    QImageReader reader(file);
    const QSize full = reader.size();
    const int shorter = qMin(full.width(), full.height());
    // Scales only when asked to and when the picture is larger. A 4000×3000 file with shortSide
    // 300 has a shorter side of 3000, so it is read at 400×300. The 64-bit products avoid int
    // overflow, and qMax keeps each side at least 1.
    if (shortSide > 0 && full.isValid() && shorter > shortSide) {
        // The decoder scales while it reads (a JPEG in its DCT), so the whole picture never sits in memory.
        reader.setScaledSize(QSize(qMax(1, int(qint64(full.width()) * shortSide / shorter)),
                                   qMax(1, int(qint64(full.height()) * shortSide / shorter))));
    }
    const QImage picture = reader.read();
    if (picture.isNull())
        qCWarning(lcPicker, "picture not read: %s", qPrintable(reader.errorString()));
    return picture;
}

void ZPImagePickerController::imagePickerController(QFileDialog *picker, const QString &chosenFile)
{
    Q_UNUSED(picker)
    const QImage chosen = readPicture(chosenFile, m_scaledShortSide);
    if (chosen.isNull()) {
        // A failure is reported only while the owner is alive and a failure callback is set;
        // m_image keeps the picture chosen before.
        if (m_delegateOwner && m_delegate.selectImageFailed)
            m_delegate.selectImageFailed(chosenFile);
        return;
    }
    m_image = chosen;
    QM_PICKER_INFO("uuu:%s", qPrintable(QUrl::fromLocalFile(chosenFile).toString()));
    // With the owner gone, the picture is still kept in m_image but nothing is reported.
    if (!m_delegateOwner)
        return;
    // A caching picker with an identifier reports only through the caching callback, never through
    // selectImageFinished. The `stored` flag tells the delegate whether the JPEG file was written.
    if (m_isCaches && !m_identifier.isEmpty()) {
        if (m_delegate.selectImageFinishedAndCaches) {
            const bool stored = saveImageToCaches(m_image, m_identifier);
            m_delegate.selectImageFinishedAndCaches(m_image, m_identifier, stored);
        }
        return;
    }
    if (m_delegate.selectImageFinished)
        m_delegate.selectImageFinished(m_image);
}

QString ZPImagePickerController::cachesFolder()
{
    // Uses the first cache location the platform lists, with the picker's folder name appended.
    const QString caches = QStandardPaths::standardLocations(QStandardPaths::CacheLocation).value(0);
    return caches + QStringLiteral("/zpImageCaches");
}

QString ZPImagePickerController::fileFor(const QString &identifier)
{
    return cachesFolder() + QLatin1Char('/') + identifier;
}

bool ZPImagePickerController::saveImageToCaches(const QImage &image, const QString &identifier)
{
    if (image.isNull())
        return false;
    const QString folder = cachesFolder();
    QString folderError;
    // The folder is made before anything is encoded, and a failure is logged with the helper's
    // error text.
    if (!QMMakePrivateFolder(folder, &folderError)) {
        qCWarning(lcPicker, "create cache dir error: %s   path: %s", qPrintable(folderError), qPrintable(folder));
        return false;
    }
    if (!isPlainFileName(identifier))
        return false;
    // Encoded first and written at once: a write that fails keeps the picture stored before.
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    // Encodes at kJPEGQuality on Qt's 0–100 scale. A failed encode returns false before any file
    // is touched.
    if (!image.save(&buffer, "JPEG", kJPEGQuality))
        return false;
    QString error;
    if (!QMSafeWrite(fileFor(identifier), jpeg, &error)) {
        qCWarning(lcPicker, "save picture for id:%s failure: %s", qPrintable(identifier), qPrintable(error));
        return false;
    }
    return true;
}

QImage ZPImagePickerController::readImageFromCachesIdentifier(const QString &identifier) const
{
    if (!isPlainFileName(identifier))
        return QImage();
    // A missing or unreadable file yields a null image.
    return QImage(fileFor(identifier));
}

bool ZPImagePickerController::removeCachePictureForIdentifier(const QString &identifier)
{
    if (!isPlainFileName(identifier))
        return false;
    const QString file = fileFor(identifier);
    // An absent file returns false, the same as a failed removal, but only the failed removal is
    // logged.
    if (!QFileInfo::exists(file))
        return false;
    if (!QFile::remove(file)) {
        qCWarning(lcPicker, "remove picture for id:%s failure", qPrintable(identifier));
        return false;
    }
    return true;
}

bool ZPImagePickerController::removeCachePictures()
{
    const QString folder = cachesFolder();
    // Removes the whole folder with every cached picture. An absent folder returns false without a
    // log line.
    if (!QFileInfo::exists(folder))
        return false;
    if (!QDir(folder).removeRecursively()) {
        qCWarning(lcPicker, "remove pictures fail , error : %s , path = %s", "removeRecursively failed", qPrintable(folder));
        return false;
    }
    return true;
}
