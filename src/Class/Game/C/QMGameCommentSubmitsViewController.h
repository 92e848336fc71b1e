#pragma once

#include "Config/FoundationClass/Base/QMRootViewController.h"

class QPushButton;
class ZPPlaceholderTextView;

// The form in which a logged-in user writes a comment on one game. A comment the server accepts
// is announced (kNotificationGameCommentSuccess) and closes the form; a refused one stays.
class QMGameCommentSubmitsViewController : public QMRootViewController
{
    Q_OBJECT
public:
    explicit QMGameCommentSubmitsViewController(const QString &gameID, QWidget *parent = nullptr);

    QString gameID() const { return m_gameID; }
    ZPPlaceholderTextView *textView() const { return m_textView; }
    QPushButton *sendButton() const { return m_sendButton; }

    void sendFeedBack();

    static const QString &tooShortMessage();
    static constexpr int kMinimumLength = 6; // UTF-16 units
    static constexpr int kTextViewHeight = 180;
    static constexpr int kButtonHeight = 40;

protected:
    void viewDidLoad() override;
    void setupControlsLayout() override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QString m_gameID;
    ZPPlaceholderTextView *m_textView = nullptr;
    QPushButton *m_sendButton = nullptr;
};
