#pragma once

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QWidget>
#include <functional>

// The empty and no-network overlays every base screen shows the same way: the picture "no_data"
// with a text ("暂无数据,请到别处瞅瞅!") or the retry button ("点击重新获取数据"). The picture,
// label and button are made on first use and reused by every later overlay of the screen.
class QMWarnOverlay : public QObject
{
    Q_OBJECT
public:
    explicit QMWarnOverlay(QObject *owner);
    ~QMWarnOverlay() override;

    static const QString &defaultEmptyText();
    static const QString &retryTitle();

    // Replaces any shown overlay with an empty view holding `text`.
    void showEmpty(QWidget *parent, const QRect &frame, const QString &text, bool replaceShown = true);
    // Adds the retry button to the shown overlay (under its text, if it has one), or to a new one.
    void showNoNetwork(QWidget *parent, const QRect &frame);
    void remove();

    QWidget *noContentView() const { return m_overlay; }
    QLabel *warmLab() const { return m_label; }
    QPushButton *againBtn() const { return m_button; }
    QLabel *warmImgV() const { return m_image; }

signals:
    void againClicked();

private:
    QWidget *overlayFor(QWidget *parent, const QRect &frame);
    void layoutChild(QWidget *child);

    QPointer<QWidget> m_overlay;
    QPointer<QLabel> m_image;
    QPointer<QLabel> m_label;
    QPointer<QPushButton> m_button;
};
