#include "Class/Game/C/QMGameCommentSubmitsViewController.h"

#include "Platform/QMFont.h"

#include <QLabel> // ZPPlaceholderTextView.h reads its label through a QPointer

#include "Config/QMConst.h"
#include "Class/Game/APIManager/QMGameDetailAPIManager.h"
#include "Class/My/C/Account/QMLoginViewController.h"
#include "Class/My/M/QMLoignModel.h"
#include "Platform/QMNotificationCenter.h"
#include "Expand/Category/QMOnePress.h"
#include "Config/FoundationClass/ProgressHUD/QMProgressHUD.h"
#include "Config/FoundationClass/Navigation/QMRootNavigationController.h"
#include "Platform/QMTheme.h"
#include "Expand/Tool/ZPPlaceholderTextView.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>

namespace {
const QString kTooShort = QStringLiteral(".>_<...请在费力写一点点哦!");
const QString kPlaceholder = QStringLiteral("说你想说的，做你想做的...");
constexpr int kTextFontPixels = 14;

QString themeBlue()
{
    return QMTheme::css(QMTheme::blue());
}
} // namespace

QMGameCommentSubmitsViewController::QMGameCommentSubmitsViewController(const QString &gameID, QWidget *parent)
    : QMRootViewController(parent), m_gameID(gameID)
{
    setObjectName(QStringLiteral("QMGameCommentSubmitsViewController"));
}

const QString &QMGameCommentSubmitsViewController::tooShortMessage()
{
    return kTooShort;
}

void QMGameCommentSubmitsViewController::viewDidLoad()
{
    QMRootViewController::viewDidLoad();
    setTitle(QStringLiteral("发表评论"));

    m_textView = new ZPPlaceholderTextView(this);
    m_textView->setObjectName(QStringLiteral("textView"));
    m_textView->setFont(QMFont::systemFontOfSize(kTextFontPixels));
    m_textView->setStyleSheet(QStringLiteral("ZPPlaceholderTextView { border: 1px solid %1; border-radius: 5px; "
                                             "background: white; }")
                                  .arg(themeBlue()));
    m_textView->setPlaceholder(kPlaceholder);
    m_textView->installEventFilter(this);

    m_sendButton = new QPushButton(QStringLiteral("评论"), this);
    m_sendButton->setObjectName(QStringLiteral("sendButton"));
    m_sendButton->setCursor(Qt::PointingHandCursor);
    m_sendButton->setStyleSheet(QStringLiteral("QPushButton { color: white; background: %1; border: none; "
                                               "border-radius: 2px; }")
                                    .arg(themeBlue()));
    connect(m_sendButton, &QPushButton::clicked, this, &QMGameCommentSubmitsViewController::sendFeedBack);
    setupControlsLayout();
    // The screen may be on view already when its view loads.
    m_textView->show();
    m_sendButton->show();
}

// Our content already starts under the navigation bar, so the form sits one margin below it.
void QMGameCommentSubmitsViewController::setupControlsLayout()
{
    if (!m_textView)
        return;
    const int w = qMax(0, width() - 2 * kGlobalMargin);
    m_textView->setGeometry(kGlobalMargin, kGlobalMargin, w, kTextViewHeight);
    m_sendButton->setGeometry(kGlobalMargin, kGlobalMargin + kTextViewHeight + 2 * kGlobalMargin, w, kButtonHeight);
}

void QMGameCommentSubmitsViewController::resizeEvent(QResizeEvent *event)
{
    QMRootViewController::resizeEvent(event);
    setupControlsLayout();
}

// The return key closes the keyboard and puts no line break in the comment.
bool QMGameCommentSubmitsViewController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_textView && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            m_textView->clearFocus();
            return true;
        }
    }
    return QMRootViewController::eventFilter(watched, event);
}

void QMGameCommentSubmitsViewController::sendFeedBack()
{
    const QString text = m_textView->toPlainText();
    if (text.size() < kMinimumLength) {
        QMProgressHUD::showMsgWithoutView(kTooShort);
        return;
    }
    QMRootNavigationController *nav = navigationController();
    // Before the silent login has answered the session has no user yet, and the server would
    // refuse the comment: the user logs in first.
    if (QMLoignModel::shareQMLogin()->uid().isEmpty()) {
        if (nav)
            nav->pushViewController(new QMLoginViewController, true);
        return;
    }
    if (QWidget *focus = QApplication::focusWidget(); focus && isAncestorOf(focus))
        focus->clearFocus();
    // The comment list is told of an accepted comment even when this screen has closed meanwhile:
    // the answer is delivered through the notification centre, and the screen is guarded apart.
    QPointer<QMGameCommentSubmitsViewController> self(this);
    const QMCaller caller(QMNotificationCenter::defaultCenter(),
                          QMFeedback::Spinner | QMFeedback::RefusalToast | QMFeedback::SuccessToast);
    qmOnePress(m_sendButton, [&](const QMHold &hold) {
        QMGameDetailAPIManager::submitCommentWithGameID(
            caller, m_gameID, text,
            [self, hold] {
                QMNotificationCenter::defaultCenter()->post(kNotificationGameCommentSuccess);
                if (!self)
                    return;
                QMRootNavigationController *nav = self->navigationController();
                if (nav && nav->topViewController() == self.data())
                    nav->popViewControllerAnimated(true);
            },
            {});
    });
}
