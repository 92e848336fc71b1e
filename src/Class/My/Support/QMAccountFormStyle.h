#pragma once

#include "Config/FoundationClass/Network/QMCaller.h"

#include <QString>
#include <Qt>
#include <functional>

class QColor;
class QLineEdit;
class QPushButton;
class QWidget;

// The look and the small habits the account forms share (recovery, reset, both registrations).
namespace QMAccountForm {

inline constexpr int kFieldHeight = 45;
inline constexpr int kMinPasswordLength = 6;

inline const QString kShortPasswordMsg = QStringLiteral("密码不得少于6位!");
inline const QString kPasswordsDifferMsg = QStringLiteral("两次输入的密码不一致!");
inline const QString kBadPhoneMsg = QStringLiteral("请输入正确的手机号!");
inline const QString kGetCodeTitle = QStringLiteral("发送验证码");
inline const QString kGetCodeWaitTitle = QStringLiteral("重新发送");
inline constexpr int kCodeSeconds = 60;
inline constexpr int kCodeButtonWidth = 100;

// What a login shows: the spinner that takes the taps (none for a silent login), the server's
// refusal and a failed request.
inline constexpr QMFeedbacks kLoginFeedback =
    QMFeedback::BlockingSpinner | QMFeedback::RefusalToast | QMFeedback::FailureToast;
// A login the user asked for on a screen: the same, and "登录成功!" as its word of success,
// which shows even when the screen closed before the answer.
inline constexpr QMFeedbacks kLoginScreenFeedback = kLoginFeedback | QMFeedback::SuccessToast;
// What the account forms show of their other calls (codes, registrations, recovery): the same, and
// the server's word of success.
inline constexpr QMFeedbacks kAccountCallFeedback = kLoginFeedback | QMFeedback::SuccessToast;
// The same for the user centre's forms (codes, bindings, password, avatar), whose spinner lets the
// taps through.
inline constexpr QMFeedbacks kUserCentreCallFeedback =
    QMFeedback::Spinner | QMFeedback::RefusalToast | QMFeedback::FailureToast | QMFeedback::SuccessToast;
// The clear button shows while the field is being edited.
void showClearButtonWhileEditing(QLineEdit *field);
// The placeholder in the bold system font of `size`; typed text keeps the field's font.
void drawPlaceholderInBold(QLineEdit *field, qreal size);
// A field with the rounded-rectangle border.
void styleField(QLineEdit *field);
// A filled button with rounded corners and white text, in the system font of `fontSize` (the
// label's font for 0). Bare declarations only, so that the code countdown can lay its grey over it.
void styleFilledButton(QPushButton *button, const QColor &background, qreal fontSize = 0);
// A borderless text button (links under a form), its title aligned as given.
void styleLinkButton(QPushButton *button, const QColor &color, qreal fontSize,
                     Qt::Alignment alignment = Qt::AlignCenter);
// A tap on the button leaves the focus where it was (as a tap on the phone leaves the keyboard);
// the tab key still reaches it.
void keepEditingOnTap(QPushButton *button);
// The code form of recovery and binding, laid on `screen`: the target field with its code button
// beside it, the code field, then the action button, styled as the account forms are.
void layoutCodeForm(QWidget *screen, QLineEdit *target, QPushButton *codeButton, QLineEdit *code,
                    QPushButton *action);
// The code button's tap: `send` asks for a code for the caller it is handed (the button, with
// `feedback`) and with the success it is handed, one request per tap (qmOnePress); the code's
// answer starts the countdown on the button.
void sendCode(QPushButton *codeButton, QMFeedbacks feedback,
              const std::function<void(const QMCaller &caller, std::function<void()> success)> &send);
// Ends editing on the screen: whichever of its fields has the focus gives it up.
void endEditing(QWidget *screen);
// A new password and its repeat, checked as the registration by name and the reset check them:
// editing ends on the screen, and a password too short or a repeat that differs says so and
// answers false.
bool checkNewPassword(QWidget *screen, const QString &password, const QString &repeat);
// The text of a field, never a null text, so an untouched field sends an empty value.
QString text(const QLineEdit *field);

} // namespace QMAccountForm
