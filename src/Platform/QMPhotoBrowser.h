#pragma once

#include <QPixmap>
#include <QPointer>
#include <QWidget>

class QLabel;
class QMPhotoBrowser;
class QPropertyAnimation;

// What the photo browser asks of its owner: the picture of an image, which it shows as long as it
// has no better one.
class QMPhotoBrowserDelegate
{
public:
    virtual ~QMPhotoBrowserDelegate() = default;
    virtual QPixmap photoBrowserPlaceholderImageForIndex(QMPhotoBrowser *browser, int index) = 0;
};

// A full-screen photo browser in the window: a black cover showing one image at a time, fitted to
// the window, with "n/count" under it. It opens with the image growing out of its thumbnail in
// the source container; a swipe, the wheel or the arrow keys turn to the next or previous image;
// a tap or Escape closes it. It is modal: it takes every tap and key while shown.
class QMPhotoBrowser : public QWidget
{
    Q_OBJECT
public:
    explicit QMPhotoBrowser(QWidget *parent = nullptr);

    // `delegate` is a QObject that implements QMPhotoBrowserDelegate; the browser does not own it.
    void setDelegate(QObject *delegate);
    void setCurrentImageIndex(int index);
    int currentImageIndex() const { return m_index; }
    void setImageCount(int count);
    int imageCount() const { return m_count; }
    // The view holding the thumbnails (directly or in a scroll area's content), in image order.
    void setSourceImagesContainerView(QWidget *container);
    QWidget *sourceImagesContainerView() const { return m_container; }

    // Shows the browser over the container's window (or `window` when given).
    void present(QWidget *window = nullptr);
    void dismiss();

    QLabel *imageView() const { return m_image; }
    QLabel *indexLabel() const { return m_indexLabel; }
    // The browsers shown in `window` now.
    static QList<QMPhotoBrowser *> visibleBrowsers(QWidget *window);

    static constexpr int kOpenAnimationMs = 200;
    static constexpr int kSwipeDistance = 40;

signals:
    void currentImageIndexChanged(int index);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void showImage();
    void turn(int step);
    QPixmap pictureAt(int index) const;
    QRect fittedRect(const QSize &picture) const;
    QRect sourceRectFor(int index) const;

    QPointer<QObject> m_delegate;
    QPointer<QWidget> m_container;
    int m_index = 0;
    int m_count = 0;
    QLabel *m_image;
    QLabel *m_indexLabel;
    QPropertyAnimation *m_animation;
    QPoint m_pressPos;
    bool m_pressed = false;
    bool m_moved = false;
    int m_wheelAccum = 0;
};
