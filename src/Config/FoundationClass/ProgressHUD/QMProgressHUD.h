#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <QWidget>
class QMHUDSpinner;

// The application's one channel for short messages and waiting indicators: toasts (one at a time,
// each shown long enough to read its words), and a spinner
// with "加载中..." that blocks input (type 1) or lets it through (type 2). Every operation may be
// called from any thread; drawing happens later on the GUI thread, each operation in one queued
// step, in the order of the calls: a hideHUD called after a show runs after it.
class QMProgressHUD : public QObject
{
    Q_OBJECT
public:
    static QMProgressHUD *shareQMProgressHUD();

    static void showMsgWithoutView(const QString &message);
    static void showProgressCircleHUD();
    static void showAnimationHUD();
    static void showHUDPublicMethodWithHUDType(unsigned type, const QString &message);
    static void hideHUD();
    static void showNoNetworkMsg();

    // The window the HUD draws on; without one it uses the active or first visible window.
    static void setHostWindow(QWidget *window);
    // The window it draws on now (null when there is none).
    static QWidget *hostWindow();

    // What is shown now.
    static bool isSpinnerVisible();
    static bool isSpinnerBlocking();
    static QWidget *spinnerWidget();
    static QList<QWidget *> toastWidgets();
    // Closes the toast shown and forgets those waiting (tests, between cases).
    static void dropToastsForTesting();

    static const QString &loadingText();

signals:
    // A toast's text as it shows, now or once those before it have gone: a long message is cut to
    // a readable length.
    void messageShown(const QString &message);
    void spinnerShown(unsigned type);
    void spinnerHidden();

private:
    QMProgressHUD() = default;
    bool eventFilter(QObject *watched, QEvent *event) override;
    QWidget *host() const;
    void showToastNow(const QString &message);
    void presentToast(const QString &text);
    void showSpinnerNow(bool blocking);
    void hideSpinnerNow();

    QPointer<QWidget> m_host;
    QPointer<QMHUDSpinner> m_spinner;
    // The toast shown, its text, and those waiting for it to go.
    QPointer<QWidget> m_toast;
    QString m_toastText;
    QStringList m_waitingToasts;
    bool m_blocking = false;
};
