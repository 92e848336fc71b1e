#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>

class QAbstractButton;
class QTimer;

// The text-message code countdown: at once and then every second the button reads
// "waitTittle(NN)" with the seconds left (59 down to 01 for 60), greyed and deaf to clicks; after
// `seconds` − 1 seconds it gets back its earlier look, reads `title` and takes clicks again. Its
// enabled state is left alone. The countdown lives on the button and ends with it; while one
// runs, another start on the button does nothing.
void startTime(QAbstractButton *button, int seconds, const QString &title, const QString &waitTittle);

// One running countdown (a child of its button).
class QMCodeCountdown : public QObject
{
    Q_OBJECT
public:
    QMCodeCountdown(QAbstractButton *button, int seconds, const QString &title, const QString &waitTittle);

    // One tick of the timer.
    void fire();
    QTimer *timer() const { return m_timer; }
    bool isRunning() const;

    static constexpr int kTickMs = 1000;

protected:
    // While counting the button takes no clicks, also none sent straight to it, and no keys.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool m_counting = false;
    QPointer<QAbstractButton> m_button;
    QString m_title;
    QString m_waitTittle;
    QString m_savedStyleSheet;
    Qt::FocusPolicy m_savedFocusPolicy;
    int m_counter;
    QTimer *m_timer;
};

// The image centred above the title, `spacing` apart, the pair centred in the button.
void zp_VerticalImageAndTitleWithSpacing(QAbstractButton *button, int spacing);
struct QMVerticalButtonLayout
{
    QRect image;
    QRect title;
};
QMVerticalButtonLayout zp_verticalImageAndTitleLayout(const QRect &bounds, const QSize &imageSize,
                                                      const QSize &titleSize, int spacing);

// Corners rounded to 5 points; the content is clipped to them.
void zp_SetBtnBorderRadius(QAbstractButton *button);

// Server text as a button's title: an "&" in it shows as itself and never makes a shortcut.
void zp_SetPlainTitle(QAbstractButton *button, const QString &title);
// The title as zp_SetPlainTitle was given it.
QString zp_PlainTitle(const QAbstractButton *button);
