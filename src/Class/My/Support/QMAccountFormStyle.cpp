/*
 * Shared pieces for account forms: helper objects that attach behaviour to a line edit, and font
 * and stylesheet setup for fields and buttons. It also holds a new-password check that reports
 * problems as toasts, a standard layout of a target field with a code button, and the code-button
 * press that starts a countdown. Helper objects are parented to their field, so they need no
 * cleanup and end with it.
 */
#include "Class/My/Support/QMAccountFormStyle.h"

#include "Config/QMConst.h"
#include "Expand/Category/QMButtonExtension.h"
#include "Platform/QMFont.h"
#include "Expand/Category/QMOnePress.h"
#include "Config/FoundationClass/ProgressHUD/QMProgressHUD.h"
#include "Platform/QMTheme.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Shows the field's clear button while it has the focus.
class QMClearWhileEditing : public QObject
{
public:
    // Parented to the field and installed as its event filter, so it is freed along with the
    // field.
    explicit QMClearWhileEditing(QLineEdit *field) : QObject(field) { field->installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A field that is being destroyed loses its focus as a plain widget: the cast finds none.
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
            if (auto *field = qobject_cast<QLineEdit *>(watched))
                field->setClearButtonEnabled(event->type() == QEvent::FocusIn);
        // Returning false lets the field still handle its own focus events.
        return false;
    }
};

// The placeholder is drawn in a bold font; what is typed keeps the field's own font.
class QMPlaceholderFont : public QObject
{
public:
    // m_typed keeps the field's font as it is here. m_showsPlaceholder starts false, so the first
    // apply on an empty field switches to bold, while on a filled field it changes nothing.
    QMPlaceholderFont(QLineEdit *field, qreal size) : QObject(field), m_typed(field->font()), m_size(size)
    {
        connect(field, &QLineEdit::textChanged, this, [this, field] { apply(field); });
        apply(field);
    }

private:
    void apply(QLineEdit *field)
    {
        const bool empty = field->text().isEmpty();
        // Only a switch between empty and non-empty sets the font: typing "a" then "ab" sets it
        // once.
        if (empty == m_showsPlaceholder)
            return;
        m_showsPlaceholder = empty;
        field->setFont(empty ? QMFont::boldSystemFontOfSize(m_size) : m_typed);
    }
    QFont m_typed;
    qreal m_size;
    bool m_showsPlaceholder = false;
};
} // namespace

namespace QMAccountForm {

void drawPlaceholderInBold(QLineEdit *field, qreal size)
{
    // The field owns the helper through its parent; calling this twice on one field adds a second
    // helper.
    new QMPlaceholderFont(field, size);
}

void showClearButtonWhileEditing(QLineEdit *field)
{
    new QMClearWhileEditing(field);
}

void styleField(QLineEdit *field)
{
    field->setStyleSheet(QStringLiteral("QLineEdit { border: 1px solid rgb(204,204,204); border-radius: 5px; "
                                        "background: white; }"));
}

void styleFilledButton(QPushButton *button, const QColor &background, qreal fontSize)
{
    // A size of zero or less falls back to QMFont::labelFont.
    button->setFont(fontSize > 0 ? QMFont::systemFontOfSize(fontSize) : QMFont::labelFont());
    button->setStyleSheet(QStringLiteral("background: %1; color: white; border: none; border-radius: 4px;")
                              .arg(QMTheme::css(background)));
    keepEditingOnTap(button);
}

void styleLinkButton(QPushButton *button, const QColor &color, qreal fontSize, Qt::Alignment alignment)
{
    button->setFlat(true);
    keepEditingOnTap(button);
    button->setFont(QMFont::systemFontOfSize(fontSize));
    // Right wins when both the right and left bits are set; with neither, as with
    // Qt::AlignHCenter, the text is centred.
    const QString align = alignment & Qt::AlignRight ? QStringLiteral("right")
                          : alignment & Qt::AlignLeft ? QStringLiteral("left")
                                                      : QStringLiteral("center");
    button->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; color: %1; text-align: %2; padding: 0; }")
                              .arg(QMTheme::css(color), align));
}

void keepEditingOnTap(QPushButton *button)
{
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::TabFocus);
}

void endEditing(QWidget *screen)
{
    QWidget *focus = QApplication::focusWidget();
    if (focus && screen && screen->isAncestorOf(focus))
        focus->clearFocus();
}

bool checkNewPassword(QWidget *screen, const QString &password, const QString &repeat)
{
    // Focus is cleared before either toast shows.
    endEditing(screen);
    // The length check comes first, so two short passwords that also differ give only the
    // short-password message.
    if (password.size() < kMinPasswordLength || repeat.size() < kMinPasswordLength) {
        QMProgressHUD::showMsgWithoutView(kShortPasswordMsg);
        return false;
    }
    if (password != repeat) {
        QMProgressHUD::showMsgWithoutView(kPasswordsDifferMsg);
        return false;
    }
    // True only when both passwords are long enough and equal.
    return true;
}

QString text(const QLineEdit *field)
{
    const QString t = field->text();
    return t.isNull() ? QStringLiteral("") : t;
}

void layoutCodeForm(QWidget *screen, QLineEdit *target, QPushButton *codeButton, QLineEdit *code,
                    QPushButton *action)
{
    for (QLineEdit *f : {target, code}) {
        f->setFixedHeight(kFieldHeight);
        styleField(f);
    }
    codeButton->setFixedSize(kCodeButtonWidth, kFieldHeight);
    // The code button gets font size 15 and the action button 17.
    styleFilledButton(codeButton, QMTheme::blue(), 15);
    action->setFixedHeight(kFieldHeight);
    styleFilledButton(action, QMTheme::blue(), 17);

    auto *targetRow = new QHBoxLayout;
    targetRow->setSpacing(kGlobalMargin);
    targetRow->addWidget(target, 1);
    targetRow->addWidget(codeButton);
    // Creates the screen's layout, so the screen must not have one already; Qt does not set a
    // second layout on a widget.
    auto *form = new QVBoxLayout(screen);
    form->setContentsMargins(20, kGlobalMargin, 20, kGlobalMargin);
    form->setSpacing(12);
    form->addLayout(targetRow);
    form->addWidget(code);
    form->addSpacing(8);
    form->addWidget(action);
    form->addStretch();
}

void sendCode(QPushButton *codeButton, QMFeedbacks feedback,
              const std::function<void(const QMCaller &caller, std::function<void()> success)> &send)
{
    // send gets a caller built from the button and the feedback, plus a callback; the countdown on
    // the button starts only if send calls that callback.
    qmOnePress(codeButton, [&](const QMHold &hold) {
        // The countdown is the button's: the answer comes through it, after the answer's own toast.
        send(QMCaller(codeButton, feedback),
             [codeButton, hold] { startTime(codeButton, kCodeSeconds, kGetCodeTitle, kGetCodeWaitTitle); });
    });
}

} // namespace QMAccountForm
