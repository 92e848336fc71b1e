/*
 * Handles login, registration, verification codes, password recovery and the update check, and
 * keeps the shared QMLoignModel session, the stored login flag and the stored credentials in step
 * with each answer. A login or registration whose answer names a user goes through
 * fillSessionFromContent, which fills the session, sets the flag and stores the credentials.
 * logoutLocally and clearSessionAfterLogin undo this to different degrees. Account POSTs share
 * postAccountCall, and the two code requests share codeRequest. The login flag is saved through
 * setLoginStatus when it changes, or written directly when the stored login is forgotten.
 */
#include "Class/My/APIManager/QMUserAPIManager.h"

#include "Config/QMConst.h"
#include "Platform/QMLog.h"
#include "Class/My/M/QMLoignModel.h"
#include "Class/My/APIManager/QMMyAPISupport.h"
#include "Class/My/Support/QMStoredLogin.h"
#include "Config/FoundationClass/QMRootModel.h"
#include "Expand/Category/QMStringExtension.h"
#include "Platform/QMUserDefaults.h"

#include <QNetworkReply>

using QMMyAPISupport::answerMsg;

namespace {
// A store that could not be written keeps its old file; the log says so.
void saveDefaults()
{
    QString error;
    if (!QMUserDefaults::synchronize(&error))
        QMWarn(QStringLiteral("settings not saved: %1").arg(error));
}


const QString kCodeSentMsg = QStringLiteral("验证码已发送,请您注意查收!");
const QString kLoginFailedMsg = QStringLiteral("登录失败");
const QString kLoginSuccessMsg = QStringLiteral("登录成功!");
const QString kRegisterFailedMsg = QStringLiteral("注册失败");

// The flag the login gates read, written at once, and only when it changes.
void setLoginStatus(bool loggedIn)
{
    QSettings *defaults = QMUserDefaults::standard();
    // A missing flag counts as a change, so the first call writes and saves even when the value is
    // false.
    if (defaults->contains(kUserLoginStatus) && defaults->value(kUserLoginStatus).toBool() == loggedIn)
        return;
    defaults->setValue(kUserLoginStatus, loggedIn);
    saveDefaults();
}

void forgetStoredCredentials()
{
    // The flag is written without setLoginStatus's compare and save; QMStoredLogin::forget is the
    // counterpart of the store call in fillSessionFromContent.
    QMUserDefaults::standard()->setValue(kUserLoginStatus, false);
    QMStoredLogin::forget();
}

// Refused and failed logins log this run out the same way; a failure also empties the token.
// Only a refusal forgets the stored login: a request that failed (no connection, a time-out, a
// broken answer) says nothing about the name and password, so the next start logs in with them.
void clearSessionAfterLogin(bool failedRequest)
{
    QMLoignModel *s = QMLoignModel::shareQMLogin();
    s->setIsLogin(false);
    // Text fields are emptied and counters set to "0"; username becomes empty rather than
    // logoutLocally's placeholder, and the order and earnings fields keep their values.
    for (auto setter : {&QMLoignModel::setUid, &QMLoignModel::setGroupImg, &QMLoignModel::setGroupName,
                        &QMLoignModel::setTell, &QMLoignModel::setEmail, &QMLoignModel::setLogo,
                        &QMLoignModel::setUsername})
        (s->*setter)(QStringLiteral(""));
    for (auto setter : {&QMLoignModel::setMoney, &QMLoignModel::setTicket, &QMLoignModel::setIntegral,
                        &QMLoignModel::setExperience, &QMLoignModel::setIsChannel})
        (s->*setter)(QStringLiteral("0"));
    // A refusal keeps the token and writes the flag false without saving; a failure empties the
    // token and saves the flag through setLoginStatus.
    if (!failedRequest) {
        forgetStoredCredentials();
        return;
    }
    s->setToken(QStringLiteral(""));
    setLoginStatus(false);
}

// The shape shared by the code requests, registrations and recovery calls: POST, answer logged,
// then the call's own reading of `status`.
void postAccountCall(const QMCaller &caller, QVariantMap form, const QString &title, const QString &answerTitle,
                     std::function<void(const QJsonValue &)> onAnswer, QMFailureBlock fail)
{
    QMRequestLog(title);
    QMHTTPSessionManager::send(
        QMHTTPMethod::POST, QMAnswerOwner::Account, caller, form,
        [answerTitle, onAnswer = std::move(onAnswer)](const QJsonValue &answer) {
            // answerTitle must keep one %1 placeholder, which receives the logged answer.
            QMRequestLog(answerTitle.arg(QMLogDescription(answer)));
            onAnswer(answer);
        },
        caller.bind(std::move(fail)));
}

void codeRequest(const QMCaller &caller, const QString &phone, const QString &type, const QString &name,
                 QMVoidBlock success, QMFailureBlock fail)
{
    auto ok = caller.bind(std::move(success));
    QVariantMap form;
    form.insert(QStringLiteral("ac"), QStringLiteral("getcode"));
    // The phone number is sent under the `email` key; the signature is phone, key, then type, with
    // no separators.
    QMRootAPIManager::setFormValue(form, QStringLiteral("email"), phone);
    form.insert(QStringLiteral("type"), type);
    form.insert(QStringLiteral("sign"), stringToMD5(signPart(phone) + kQMSignKey() + type));
    // The answer title is built with the name and a literal "%1": name "PhoneRegisterGetCode"
    // gives " PhoneRegisterGetCode return Parameter %1", which postAccountCall then fills with the
    // answer.
    postAccountCall(
        caller, form, QStringLiteral("*** %1 HTTPRequest ***").arg(name),
        QStringLiteral(" %1 return Parameter %2").arg(name, QStringLiteral("%1")),
        [caller, ok](const QJsonValue &answer) {
            const long long status = QMJson::status(answer);
            if (status == 1) {
                // The sent word is shown before ok runs; statuses other than 0 and 1 give nothing.
                caller.succeeded(kCodeSentMsg);
                if (ok)
                    ok();
            } else if (status == 0) {
                caller.refused(answerMsg(answer));
            }
        },
        std::move(fail));
}

// An accepted answer must name its user: a session filled from nothing would be logged in as
// nobody, so such an answer is taken as no answer at all.
bool answerHasUser(const QJsonValue &answer)
{
    // The uid is read as message text from `content`; only a non-empty result counts as a user.
    return !QMJson::message(QMJson::object(answer, QStringLiteral("content")), QStringLiteral("uid")).isEmpty();
}

void registrationAnswer(const QMCaller &caller, const QJsonValue &answer, const QString &password,
                        const QMVoidBlock &ok)
{
    // Unlike login, every status other than 1 is a refusal with `info`, and a refusal leaves the
    // session and stored login untouched.
    if (QMJson::status(answer) == 1) {
        if (!answerHasUser(answer)) {
            // Accepted but naming no user: no session, and the user hears why.
            const QString info = answerMsg(answer, QStringLiteral("info"));
            caller.refused(info.isEmpty() ? kRegisterFailedMsg : info);
            return;
        }
        // A registration logs the user in as a login would, storing the password just chosen; no
        // success word is shown.
        QMUserAPIManager::fillSessionFromContent(answer.toObject().value(QStringLiteral("content")), password);
        if (ok)
            ok();
    } else {
        caller.refused(answerMsg(answer, QStringLiteral("info")));
    }
}

} // namespace

void QMUserAPIManager::fillSessionFromContent(const QJsonValue &contentValue, const QString &password)
{
    const QJsonObject content = QMJson::object(contentValue);
    // Kept as they come, but an object or a list (no text to show) is blank, and a null no value,
    // as in every record.
    auto unchanged = [&](const char *key) { return QMJson::field(content.value(QLatin1String(key))); };
    auto textForm = [&](const char *key) {
        const QJsonValue v = content.value(QLatin1String(key));
        return v.isObject() || v.isArray() ? QStringLiteral("") : QMJson::text(v);
    };

    QMLoignModel *s = QMLoignModel::shareQMLogin();
    // The uid is written first and isLogin last, so the session reads as logged in only once every
    // field is set.
    s->setUid(unchanged("uid"));
    s->setUsername(unchanged("username"));
    s->setEmail(textForm("email"));
    s->setGroupName(textForm("groupName"));
    s->setTell(textForm("tell"));
    s->setLogo(textForm("logo"));
    s->setGroupImg(textForm("groupImg"));
    s->setMoney(unchanged("money"));
    s->setTicket(unchanged("quanmoney"));
    // Points and experience come from the `count_` keys here, whereas the balance refresh reads
    // `credit` and `experience`.
    s->setIntegral(unchanged("count_credit"));
    s->setExperience(unchanged("count_experience"));
    s->setIsChannel(unchanged("isunion"));
    s->setAllOrder(unchanged("ordernum"));
    s->setAllEarnings(unchanged("profit"));
    s->setToken(unchanged("token"));
    s->setIsLogin(true);

    setLoginStatus(true);
    // The credentials are stored under the username the answer just gave, not the name the user
    // typed.
    QMStoredLogin::store(s->username(), password);
}

// Unlike clearSessionAfterLogin, it puts placeholder texts in username and group name, always
// empties the token, and removes the login flag instead of setting it false, so a later
// setLoginStatus(false) sees it missing and saves.
void QMUserAPIManager::logoutLocally()
{
    QMLoignModel *s = QMLoignModel::shareQMLogin();
    s->setIsLogin(false);
    s->setUsername(QStringLiteral("立即登录"));
    s->setUid(QStringLiteral(""));
    s->setGroupName(QStringLiteral("登录签到领积分"));
    for (auto setter : {&QMLoignModel::setTell, &QMLoignModel::setGroupImg, &QMLoignModel::setEmail,
                        &QMLoignModel::setLogo})
        (s->*setter)(QStringLiteral(""));
    for (auto setter : {&QMLoignModel::setMoney, &QMLoignModel::setTicket, &QMLoignModel::setIntegral,
                        &QMLoignModel::setExperience, &QMLoignModel::setIsChannel})
        (s->*setter)(QStringLiteral("0"));
    s->setToken(QStringLiteral(""));
    QMUserDefaults::standard()->remove(kUserLoginStatus);
    QMStoredLogin::forget();
}

void QMUserAPIManager::fetchUserLoginWithAutoLogin(const QMCaller &caller, bool autoLogin, const QString &name,
                                                   const QString &psw, QMVoidBlock success, QMFailureBlock fail)
{
    // An automatic login drops both spinners; from here on only `call` is used, so the request and
    // its answer handlers run without them.
    const QMCaller call =
        autoLogin ? caller.without(QMFeedback::BlockingSpinner | QMFeedback::Spinner) : caller;
    auto ok = call.bind(std::move(success));
    auto failed = call.bind(std::move(fail));
    QVariantMap form;
    form.insert(QStringLiteral("ac"), QStringLiteral("login"));
    setFormValue(form, QStringLiteral("username"), name);
    setFormValue(form, QStringLiteral("password"), psw);
    // The signature is the password's sign part followed by the key.
    form.insert(QStringLiteral("sign"), stringToMD5(signPart(psw) + kQMSignKey()));
    QMRequestLog(QStringLiteral("*** Login HTTPRequest ***"));
    // A login only reads the account: a closed connection or a proxy's challenge may send it again.
    QMHTTPSessionManager::send(
        QMHTTPMethod::ReadPOST, QMAnswerOwner::Account, call, form,
        [call, psw, ok, failed](const QJsonValue &answer) {
            QMRequestLog(QStringLiteral(" login return Parameter %1").arg(QMLogDescription(answer)));
            // Only a refusal of these credentials forgets them: an answer that says neither yes
            // nor no (a maintenance page, an empty object) is a broken answer, a failed login.
            // The server's word, when it gave one, is what the user reads.
            const QString info = answerMsg(answer, QStringLiteral("info"));
            const std::optional<long long> readable = QMJson::exactStatus(answer);
            // With no readable status, the session is cleared as a failed request (token emptied,
            // stored login kept) and fail receives an UnknownContentError.
            if (!readable) {
                if (info.isEmpty())
                    call.failed();
                else
                    call.refused(info);
                clearSessionAfterLogin(true);
                if (failed)
                    failed(QMError{QNetworkReply::UnknownContentError, 0,
                                   QStringLiteral("The login answer carries no status"), false});
                return;
            }
            const long long status = *readable;
            // Status 1 also needs a named user: status 1 with an empty `content` falls to the last
            // branch, and the current session stays untouched.
            if (status == 1 && answerHasUser(answer)) {
                fillSessionFromContent(answer.toObject().value(QStringLiteral("content")), psw);
                call.succeeded(kLoginSuccessMsg);
                if (ok)
                    ok();
            } else if (status == 0) {
                call.refused(info);
                // Only here are the stored credentials forgotten.
                clearSessionAfterLogin(false);
            } else {
                // Accepted but naming no user, or another status: the login stays as it was, and
                // the user hears why nothing happened.
                call.refused(info.isEmpty() ? kLoginFailedMsg : info);
            }
        },
        [failed](const QMError &error) {
            // Another login holds the session by now: this one's answer says nothing of it.
            if (error.code != QMHTTPSessionManager::kLoginChangedError)
                clearSessionAfterLogin(true);
            // fail runs after any clearing, so it already sees the emptied session.
            if (failed)
                failed(error);
        });
}

void QMUserAPIManager::getPhoneRegisterCodeWithPhone(const QMCaller &caller, const QString &phone, QMVoidBlock success,
                                                     QMFailureBlock fail)
{
    // The two code requests differ only in the type constant and log name; the type also enters
    // the signature.
    codeRequest(caller, phone, kPhoneRegisterGetCodeType, QStringLiteral("PhoneRegisterGetCode"), std::move(success),
                std::move(fail));
}

void QMUserAPIManager::getFindPswPhoneCodeWithPhone(const QMCaller &caller, const QString &phone, QMVoidBlock success,
                                                    QMFailureBlock fail)
{
    codeRequest(caller, phone, kFindPswGetCodeType, QStringLiteral("FindPswPhoneGetCode"), std::move(success),
                std::move(fail));
}

void QMUserAPIManager::phoneRegisterwithPhone(const QMCaller &caller, const QString &phone, const QString &code,
                                              const QString &psw, const QString &name, const QString &idCode,
                                              QMVoidBlock success, QMFailureBlock fail)
{
    auto ok = caller.bind(std::move(success));
    QVariantMap form;
    form.insert(QStringLiteral("ac"), QStringLiteral("register"));
    setFormValue(form, QStringLiteral("username"), phone);
    setFormValue(form, QStringLiteral("password"), psw);
    setFormValue(form, QStringLiteral("verify_code"), code);
    setFormValue(form, QStringLiteral("realname"), name);
    setFormValue(form, QStringLiteral("idnum"), idCode);
    // The phone doubles as the username, and the signature covers only the phone and the key, not
    // the password or the code.
    form.insert(QStringLiteral("sign"), stringToMD5(signPart(phone) + kQMSignKey()));
    postAccountCall(
        caller, form, QStringLiteral("*** PhoneRegister HTTPRequest ***"),
        QStringLiteral(" PhoneRegister return Parameter %1"),
        [caller, psw, ok](const QJsonValue &answer) { registrationAnswer(caller, answer, psw, ok); }, std::move(fail));
}

void QMUserAPIManager::registerwithUserName(const QMCaller &caller, const QString &userName, const QString &email,
                                            const QString &psw, const QString &idName, const QString &idCode,
                                            QMVoidBlock success, QMFailureBlock fail)
{
    auto ok = caller.bind(std::move(success));
    QVariantMap form;
    form.insert(QStringLiteral("ac"), QStringLiteral("register"));
    setFormValue(form, QStringLiteral("username"), userName);
    setFormValue(form, QStringLiteral("password"), psw);
    setFormValue(form, QStringLiteral("email"), email);
    setFormValue(form, QStringLiteral("realname"), idName);
    setFormValue(form, QStringLiteral("idnum"), idCode);
    // The signature is the user name followed by the key.
    form.insert(QStringLiteral("sign"), stringToMD5(signPart(userName) + kQMSignKey()));
    postAccountCall(
        caller, form, QStringLiteral("*** Register HTTPRequest ***"), QStringLiteral(" Register return Parameter %1"),
        [caller, psw, ok](const QJsonValue &answer) { registrationAnswer(caller, answer, psw, ok); }, std::move(fail));
}

void QMUserAPIManager::fetchNextRessetVCWithPhone(const QMCaller &caller, const QString &phone, const QString &code,
                                                  QMVoidBlock success, QMFailureBlock fail)
{
    auto ok = caller.bind(std::move(success));
    QVariantMap form;
    form.insert(QStringLiteral("ac"), QStringLiteral("getpassword"));
    setFormValue(form, QStringLiteral("mobile"), phone);
    setFormValue(form, QStringLiteral("verify_code"), code);
    // The code is checked without a password or signature; resetPswWithPhone uses the same
    // `getpassword` action and adds both.
    postAccountCall(
        caller, form, QStringLiteral("*** FindPswNext HTTPRequest ***"),
        QStringLiteral(" FindPswNext return Parameter %1"),
        [caller, ok](const QJsonValue &answer) {
            const long long status = QMJson::status(answer);
            if (status == 1) {
                if (ok)
                    ok();
            } else if (status == 0) {
                caller.refused(answerMsg(answer, QStringLiteral("info")));
            }
        },
        std::move(fail));
}

void QMUserAPIManager::resetPswWithPhone(const QMCaller &caller, const QString &phone, const QString &code,
                                         const QString &psw, QMVoidBlock success, QMFailureBlock fail)
{
    auto ok = caller.bind(std::move(success));
    QVariantMap form;
    form.insert(QStringLiteral("ac"), QStringLiteral("getpassword"));
    setFormValue(form, QStringLiteral("mobile"), phone);
    setFormValue(form, QStringLiteral("verify_code"), code);
    setFormValue(form, QStringLiteral("password"), psw);
    // The signature is phone, key, then code, with no separators.
    form.insert(QStringLiteral("sign"), stringToMD5(signPart(phone) + kQMSignKey() + signPart(code)));
    postAccountCall(
        caller, form, QStringLiteral("*** ResetPsw HTTPRequest ***"), QStringLiteral(" ResetPsw return Parameter %1"),
        [caller, ok](const QJsonValue &answer) { QMMyAPISupport::showingMsg(caller, answer, ok); },
        std::move(fail));
}

QString QMUserAPIManager::applicationVersion()
{
    // The version comes from the QM_APP_VERSION macro as a literal; the update check reads it as a
    // number.
    return QStringLiteral(QM_APP_VERSION);
}

void QMUserAPIManager::checkUpdateisAuto(const QMCaller &caller, bool autoCheck, UpdateBlock success,
                                         QMFailureBlock fail)
{
    // An automatic check silences the spinners and failure toasts, and passes no fail block at
    // all.
    const QMCaller call = autoCheck ? caller.without(QMFeedback::BlockingSpinner | QMFeedback::Spinner |
                                                     QMFeedback::FailureToast | QMFeedback::NoNetworkToast)
                                    : caller;
    auto ok = call.bind(std::move(success));
    auto failed = autoCheck ? QMFailureBlock() : call.bind(std::move(fail));
    // The real-name switch stays on unless an accepted answer turns it off.
    QMLoignModel::shareQMLogin()->setIsShiMingRenZheng(true);
    QVariantMap form;
    form.insert(QStringLiteral("ac"), QStringLiteral("iosversion"));
    form.insert(QStringLiteral("time"), currentDate());
    QMRequestLog(QStringLiteral("*** checkUpdate HTTPRequest ***"));
    QMHTTPSessionManager::send(
        QMHTTPMethod::GET, QMAnswerOwner::Public, call, form,
        [call, ok](const QJsonValue &answer) {
            QMRequestLog(QStringLiteral(" checkUpdate return Parameter %1").arg(QMLogDescription(answer)));
            if (QMJson::status(answer) != 1) {
                call.refused(answerMsg(answer));
                return;
            }
            const QJsonObject content = QMJson::object(answer, QStringLiteral("content"));
            // Versions compare as floating-point numbers, so a server "1.10" reads as 1.1 and is
            // lower than an app "1.9".
            const double appVersion = floatValue(applicationVersion());
            const double serverVersion = floatValue(QMJson::text(content.value(QStringLiteral("version"))));
            // The switch text is read as a float and truncated: "0.5" gives 0 and turns it off,
            // while "1" keeps it on.
            const bool realName = static_cast<long long>(floatValue(QMJson::text(content.value(QStringLiteral("shimingrenzheng"))))) != 0;
            QMLoignModel::shareQMLogin()->setIsShiMingRenZheng(realName);
            const bool update = serverVersion > appVersion;
            QMRequestLog(QStringLiteral("app_version %1, version %2, isupdata %3")
                      .arg(appVersion, 0, 'f', 6)
                      .arg(serverVersion, 0, 'f', 6)
                      .arg(int(update)));
            // ok runs on every accepted answer, even with update false, and receives the `content`
            // text and the `downurl`.
            if (ok)
                ok(update, QMJson::text(content.value(QStringLiteral("content"))),
                   QMJson::text(content.value(QStringLiteral("downurl"))));
        },
        failed);
}
