#pragma once

#include <QList>
#include <QStringList>
#include <QTimer>
#include <QWidget>

class QLabel;
class QVariantAnimation;

// The picture banner: pages that turn by themselves and by a sideways drag, with page dots; a
// tap reports the index of the picture it landed on. It holds still while the pointer is over it,
// so no click on it is lost to a turn (a click right after a turn reaches nothing); the next turn
// comes a whole interval after the pointer left. Only the current page and its two neighbours
// have a view (and a picture); the others cost their URL.
class QMCycleScrollView : public QWidget
{
    Q_OBJECT
public:
    explicit QMCycleScrollView(const QString &placeholderImage, QWidget *parent = nullptr);

    void setImageURLStringsGroup(const QStringList &urls);
    QStringList imageURLStringsGroup() const { return m_urls; }
    int currentIndex() const { return m_current; }
    void scrollToIndex(int index, bool animated = true);
    void setCurrentPageDotColor(const QColor &color);
    void setAutoScrollTimeInterval(int ms);
    int autoScrollTimeInterval() const { return m_timer.interval(); }
    // The label showing page `index`; null while that page is out of sight.
    QLabel *pageLabel(int index) const;
    // The page dots, drawn over the pages.
    QWidget *pageControl() const { return m_pageControl; }
    QColor currentPageDotColor() const { return m_dotColor; }
    // Where dot `index` is drawn, in the banner's coordinates; an empty rectangle for a page whose
    // dot is not shown (of many pages, only a window of dots around the current one is).
    QRect dotRect(int index) const;
    // More pages than this show a window of dots that follows the current page.
    static constexpr int kMaxDots = 9;

    static constexpr int kDefaultIntervalMs = 2000;

signals:
    void didSelectItemAtIndex(int index);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void layoutPages(double offset);
    void turn();
    // Starts the interval to the next turn anew, where the banner turns now.
    void restartTurns();
    int pageCount() const { return int(m_urls.size()); }

    QString m_placeholder;
    QStringList m_urls;
    // The views of the pages in sight: the current one, the next and the previous.
    QList<QLabel *> m_pages;
    int m_current = 0;
    int m_pendingTarget = -1; // where a running turn lands
    double m_offset = 0; // pixels the current page is moved left
    QTimer m_timer;
    QColor m_dotColor = Qt::white;
    QVariantAnimation *m_animation = nullptr;
    QWidget *m_pageControl = nullptr;
    bool m_pressed = false;
    bool m_dragging = false;
    bool m_pointerOver = false;
    QPoint m_pressPos;
};
