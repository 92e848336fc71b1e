#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <QWidget>
class QMHUDSpinner;

// The application's one channel for short messages and waiting indicators: toasts (one at a time:
// alone, long enough to read its words; with newer words waiting, 1.2 s; words left waiting too
// long behind newer ones are dropped), and a spinner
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
    // The spinner of a call under way: it shows while any call's does, blocking while any of
    // theirs blocks, so one call that ends takes down no other's (a money tap's blocking mask
    // stays up while another call's spinner goes). hideHUD takes them all down.
    static void callBegan(bool blocking);
    static void callEnded(bool blocking);

    // The window the HUD draws on; without one it uses the active or first visible window.
    static void setHostWindow(QWidget *window);
    // The window it draws on now (null when there is none).
    static QWidget *hostWindow();

    // What is shown now.
    static bool isSpinnerVisible();
    static bool isSpinnerBlocking();
    static QWidget *spinnerWidget();
    static QList<QWidget *> toastWidgets();
    // How long the toast shown was last set to stay, fading in included, in ms; -1 with none
    // (tests: what the HUD decided, whatever the machine's speed).
    static int toastStayMs();
    // Closes the toast shown and forgets those waiting (tests, between cases).
    static void dropToastsForTesting();

    static const QString &loadingText();

signals:
    // A toast's text as it is asked for, cut to a readable length: it shows now, after the one
    // shown, or not at all once it is stale.
    void messageShown(const QString &message);
    void spinnerShown(unsigned type);
    void spinnerHidden();

private:
    QMProgressHUD() = default;
    bool eventFilter(QObject *watched, QEvent *event) override;
    QWidget *host() const;
    void showToastNow(const QString &message);
    void presentToast(const QString &text);
    void presentNextToast();
    void showSpinnerNow(bool blocking);
    void hideSpinnerNow();

    QPointer<QWidget> m_host;
    QPointer<QMHUDSpinner> m_spinner;
    // The calls under way whose spinner shows, blocking and not.
    int m_blockingCalls = 0;
    int m_plainCalls = 0;
    // The toast shown, its text, and those waiting for it to go (with how long since each was said).
    struct WaitingToast
    {
        QString text;
        QElapsedTimer said;
    };
    QPointer<QWidget> m_toast;
    QString m_toastText;
    QList<WaitingToast> m_waitingToasts;
    bool m_blocking = false;
};
