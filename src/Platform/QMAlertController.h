#pragma once

#include <QList>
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

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    // Shows the title and the message only when they hold text.
    void showHeading();

    QWidget *m_box;
    QLabel *m_title;
    QLabel *m_message;
    // The message scrolls when the alert would otherwise grow past the window.
    QScrollArea *m_messageScroll;
    QBoxLayout *m_actions;
    QList<QPushButton *> m_buttons;
};
