#pragma once

#include <QImage>
#include <QObject>
#include <QPointer>
#include <functional>

class QFileDialog;

// What the picker reports. Either callback may be left empty: it is then not called, and with no
// `selectImageFinishedAndCaches` a caching picker stores nothing.
struct ZPImagePickerControllerDelegate
{
    std::function<void(const QImage &image)> selectImageFinished;
    std::function<void(const QImage &image, const QString &identifier, bool isCachesSuccess)> selectImageFinishedAndCaches;
    // A chosen file that could not be read as a picture.
    std::function<void(const QString &file)> selectImageFailed;
};

// Picks a picture for the avatar. The album is a file dialog that the caller presents (open())
// from the success callback; this machine has no camera, so asking for the camera calls neither
// callback. The chosen picture goes to the delegate, and, for a caching picker, into a JPEG file
// under the caches folder first.
class ZPImagePickerController : public QObject
{
    Q_OBJECT
public:
    using PickerBlock = std::function<void(QFileDialog *picker)>;

    explicit ZPImagePickerController(QObject *parent = nullptr);
    ZPImagePickerController(bool isCaches, const QString &identifier, QObject *parent = nullptr);
    ~ZPImagePickerController() override;

    // One edit flag for every picker. There is no editing step here: the chosen picture is
    // delivered either way.
    static void setIsEditImage(bool edit);
    static bool isEditImage();

    // The delegate, held weakly through `owner`: once the owner is gone nothing is reported.
    void setDelegate(QObject *owner, ZPImagePickerControllerDelegate delegate);

    void selectImageFromCameraSuccess(PickerBlock success, PickerBlock fail);
    void selectImageFromAlbumSuccess(PickerBlock success, PickerBlock fail);
    // The dialog's choice: a file that cannot be read as a picture goes to `selectImageFailed`.
    void imagePickerController(QFileDialog *picker, const QString &chosenFile);

    // Pictures read for a small use (an avatar) are read already scaled down, so that their
    // shorter side is `side` pixels and a large photo is never decoded whole; 0 reads them whole.
    void setScaledShortSide(int side) { m_scaledShortSide = side; }
    int scaledShortSide() const { return m_scaledShortSide; }

    // The platform picker, made on first use.
    QFileDialog *imagePickerController();

    QImage image() const { return m_image; }
    bool isCaches() const { return m_isCaches; }
    QString identifier() const { return m_identifier; }

    // The caches folder ("<caches>/zpImageCaches") and its files. An identifier is a plain file
    // name; one that names another folder (a "/" or "..") is refused.
    static QString cachesFolder();
    bool saveImageToCaches(const QImage &image, const QString &identifier);
    QImage readImageFromCachesIdentifier(const QString &identifier) const;
    bool removeCachePictureForIdentifier(const QString &identifier);
    bool removeCachePictures();

    static bool hasCamera();

    // A picture file, scaled down while it is read as setScaledShortSide() describes; null when
    // the file is not a readable picture.
    static QImage readPicture(const QString &file, int shortSide);

private:
    static QString fileFor(const QString &identifier);

    QPointer<QFileDialog> m_picker;
    QImage m_image;
    bool m_isCaches = false;
    int m_scaledShortSide = 0;
    QString m_identifier;
    QPointer<QObject> m_delegateOwner;
    ZPImagePickerControllerDelegate m_delegate;
};
