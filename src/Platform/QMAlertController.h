#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>
#include <functional>

class QLabel;
class QPushButton;
class QScrollArea;
class QBoxLayout;

// An alert in the window: a dimmed cover that takes every tap and key, a box with the title, the
// message and the actions. Any action closes it, then runs its handler. The box never grows past
// the window: a long message scrolls, whole up to a bound that holds a hostile megabyte off; the
// title is cut to a readable length. Two
// actions sit side by side; more stand in a column, each as wide as the box, as a sheet's do.
//
// An alert may come while the user types elsewhere (an answer that arrives meanwhile): the keys of
// that typing are no answer to it. Its keys act only once it has shown and the keyboard has been
// quiet for kKeysQuietMs since then; a key before that, and every key of a burst that goes on,
// does nothing and counts as typing still. Taps act at once. Closed, it gives the focus back to
// the widget that had it (a field keeps its text and its cursor), when that can still take it.
class QMAlertController : public QWidget
{
    Q_OBJECT
public:
    enum ActionStyle { Default, Cancel, Destructive };

    QMAlertController(const QString &title, const QString &message);

    void addAction(const QString &title, ActionStyle style, std::function<void()> handler = {});
    void setMessage(const QString &message);
    QString title() const;
    // The title's label, for a caller that sets its own title font.
    QLabel *titleLabel() const { return m_title; }
    QString message() const;
    QStringList actionTitles() const;
    QPushButton *actionButton(const QString &title) const;

    // Shows the alert over `window` (the HUD's host window when null).
    void present(QWidget *window);
    void dismiss();

    // The alerts shown in `window` now.
    static QList<QMAlertController *> visibleAlerts(QWidget *window);

    // How long the keyboard must have been quiet, from when the alert showed, before a key answers it.
    static constexpr int kKeysQuietMs = 1000;
    // Whether a key pressed now would answer the alert.
    bool keysArmed() const;

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    // Shows the title and the message only when they hold text.
    void showHeading();
    // Whether the key pressed or let go in `event` answers the alert; either way it is noted as
    // the keyboard's latest.
    bool answers(const QKeyEvent *event);

    QWidget *m_box;
    QLabel *m_title;
    QLabel *m_message;
    // The message scrolls when the alert would otherwise grow past the window.
    QScrollArea *m_messageScroll;
    QBoxLayout *m_actions;
    QList<QPushButton *> m_buttons;
    // When it first showed and when the last key came, on m_clock (-1: not yet), and the window
    // system's time of that key (0: none given).
    QElapsedTimer m_clock;
    qint64 m_shownAt = -1;
    qint64 m_lastKeyAt = -1;
    quint64 m_lastKeyStamp = 0;
    // Keys pressed as an answer, until they are let go.
    QSet<int> m_answering;
    // What had the focus before the alert.
    QPointer<QWidget> m_focusBefore;
};
