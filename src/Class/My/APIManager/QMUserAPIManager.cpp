#include "QMUserAPIManager.h"

#include "QMConst.h"
#include "QMCredentialStore.h"
#include "QMLog.h"
#include "QMLoignModel.h"
#include "QMProgressHUD.h"
#include "QMRootModel.h"
#include "QMStringExtension.h"
#include "QMUserDefaults.h"

namespace {
// A store that could not be written keeps its old file; the log says so.
void saveDefaults()
{
    QString error;
    if (!QMUserDefaults::synchronize(&error))
        QMLog(QStringLiteral("settings not saved: %1").arg(error));
}


const QString kCodeSentMsg = QStringLiteral("验证码已发送,请您注意查收!");
const QString kLoginFailedMsg = QStringLiteral("登录失败");
const QString kRegisterFailedMsg = QStringLiteral("注册失败");

// Inserts a key only when the value exists: a missing argument leaves its key out of the form.
void put(QVariantMap &form, const QString &key, const QString &value)
{
    if (!value.isNull())
        form.insert(key, value);
}

// The server's message under a key, as text for a toast.
QString answerText(const QJsonValue &answer, const QString &key)
{
    return QMJson::message(answer, key);
}

// Each store or removal of the credentials starts a new round; a keychain answer of an older
// round stores nothing, so a logout during a login's write leaves no name behind.
int &credentialRound()
{
    static int round = 0;
    return round;
}

// The name is stored only once the keychain holds its password: the old password goes first,
// and a write that fails leaves neither, so the next start has nothing to log in with.
void storeCredentials(const QString &name, const QString &password)
{
    QSettings *defaults = QMUserDefaults::standard();
    defaults->remove(kUserName);
    saveDefaults();
    const int round = ++credentialRound();
    // Keychain jobs run one after another in the order they were started.
    QMCredentialStore::removePassword();
    QMCredentialStore::writePassword(password, [round, name](bool written) {
        if (!written || round != credentialRound())
            return;
        QSettings *defaults = QMUserDefaults::standard();
        defaults->setValue(kUserName, name);
        saveDefaults();
    });
}

void forgetStoredCredentials()
{
    ++credentialRound();
    QSettings *defaults = QMUserDefaults::standard();
    defaults->setValue(kUserLoginStatus, false);
    defaults->remove(kUserPsw);
    defaults->remove(kUserName);
    saveDefaults();
    QMCredentialStore::removePassword();
}

// Refused and failed logins log the account out the same way; a failure also empties the token.
void clearSessionAfterLogin(bool emptyToken)
{
    QMLoignModel *s = QMLoignModel::shareQMLogin();
    s->setIsLogin(false);
    for (auto setter : {&QMLoignModel::setUid, &QMLoignModel::setGroupImg, &QMLoignModel::setGroupName,
                        &QMLoignModel::setTell, &QMLoignModel::setEmail, &QMLoignModel::setLogo,
                        &QMLoignModel::setUsername})
        (s->*setter)(QStringLiteral(""));
    for (auto setter : {&QMLoignModel::setMoney, &QMLoignModel::setTicket, &QMLoignModel::setIntegral,
                        &QMLoignModel::setExperience, &QMLoignModel::setIsChannel})
        (s->*setter)(QStringLiteral("0"));
    if (emptyToken)
        s->setToken(QStringLiteral(""));
    forgetStoredCredentials();
}

void timeoutFailure(const QMError &error, const QMFailureBlock &fail)
{
    QMProgressHUD::hideHUD();
    QMProgressHUD::showMsgWithoutView(kQMTimeoutMsg);
    if (fail)
        fail(error);
}

// The shape shared by the code requests, registrations and recovery calls: blocking spinner,
// POST, answer logged, then the call's own reading of `status`.
void postAccountCall(QVariantMap form, const QString &title, const QString &answerTitle,
                     std::function<void(const QJsonValue &)> onAnswer, QMFailureBlock fail)
{
    QMProgressHUD::showProgressCircleHUD();
    QMLog(title);
    QMHTTPSessionManager::POSTWithParameters(
        form,
        [answerTitle, onAnswer = std::move(onAnswer)](const QJsonValue &answer) {
            QMProgressHUD::hideHUD();
            QMLog(answerTitle.arg(QMLogDescription(answer)));
            onAnswer(answer);
        },
        [fail = std::move(fail)](const QMError &error) { timeoutFailure(error, fail); });
}

void codeRequest(const QString &phone, const QString &type, const QString &name, QMVoidBlock success,
                 QMFailureBlock fail)
{
    QVariantMap form;
    form.insert(QStringLiteral("ac"), QStringLiteral("getcode"));
    put(form, QStringLiteral("email"), phone);
    form.insert(QStringLiteral("type"), type);
    form.insert(QStringLiteral("sign"), stringToMD5(signPart(phone) + kQMSignKey() + type));
    postAccountCall(
        form, QStringLiteral("*** %1 HTTPRequest ***").arg(name), QStringLiteral(" %1 return Parameter %2").arg(name, QStringLiteral("%1")),
        [success](const QJsonValue &answer) {
            const long long status = QMJson::status(answer);
            if (status == 1) {
                QMProgressHUD::showMsgWithoutView(kCodeSentMsg);
                if (success)
                    success();
            } else if (status == 0) {
                QMProgressHUD::showMsgWithoutView(answerText(answer, QStringLiteral("msg")));
            }
        },
        std::move(fail));
}

// An accepted answer must name its user: a session filled from nothing would be logged in as
// nobody, so such an answer is taken as no answer at all.
bool answerHasUser(const QJsonValue &answer)
{
    return !QMJson::message(QMJson::object(answer, QStringLiteral("content")), QStringLiteral("uid")).isEmpty();
}

void registrationAnswer(const QJsonValue &answer, const QString &password, const QMVoidBlock &success)
{
    if (QMJson::status(answer) == 1) {
        if (!answerHasUser(answer)) {
            // Accepted but naming no user: no session, and the user hears why.
            const QString info = answerText(answer, QStringLiteral("info"));
            QMProgressHUD::showMsgWithoutView(info.isEmpty() ? kRegisterFailedMsg : info);
            return;
        }
        QMUserAPIManager::fillSessionFromContent(answer.toObject().value(QStringLiteral("content")), password);
        if (success)
            success();
    } else {
        QMProgressHUD::showMsgWithoutView(answerText(answer, QStringLiteral("info")));
    }
}

} // namespace

void QMUserAPIManager::fillSessionFromContent(const QJsonValue &contentValue, const QString &password)
{
    const QJsonObject content = QMJson::object(contentValue);
    auto unchanged = [&](const char *key) { return QMJson::stored(content.value(QLatin1String(key))); };
    auto textForm = [&](const char *key) { return QMJson::text(content.value(QLatin1String(key))); };

    QMLoignModel *s = QMLoignModel::shareQMLogin();
    s->setUid(unchanged("uid"));
    s->setUsername(unchanged("username"));
    s->setEmail(textForm("email"));
    s->setGroupName(textForm("groupName"));
    s->setTell(textForm("tell"));
    s->setLogo(textForm("logo"));
    s->setGroupImg(textForm("groupImg"));
    s->setMoney(unchanged("money"));
    s->setTicket(unchanged("quanmoney"));
    s->setIntegral(unchanged("count_credit"));
    s->setExperience(unchanged("count_experience"));
    s->setIsChannel(unchanged("isunion"));
    s->setAllOrder(unchanged("ordernum"));
    s->setAllEarnings(unchanged("profit"));
    s->setToken(unchanged("token"));
    s->setIsLogin(true);

    QMUserDefaults::standard()->setValue(kUserLoginStatus, true);
    storeCredentials(s->username(), password);
}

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
    ++credentialRound();
    QSettings *defaults = QMUserDefaults::standard();
    defaults->remove(kUserPsw);
    defaults->remove(kUserName);
    defaults->remove(kUserLoginStatus);
    saveDefaults();
    QMCredentialStore::removePassword();
}

void QMUserAPIManager::fetchUserLoginWithAutoLogin(bool autoLogin, const QString &name, const QString &psw,
                                                   QMVoidBlock success, QMFailureBlock fail)
{
    if (!autoLogin)
        QMProgressHUD::showProgressCircleHUD();
    QVariantMap form;
    form.insert(QStringLiteral("ac"), QStringLiteral("login"));
    put(form, QStringLiteral("username"), name);
    put(form, QStringLiteral("password"), psw);
    form.insert(QStringLiteral("sign"), stringToMD5(signPart(psw) + kQMSignKey()));
    QMLog(QStringLiteral("*** Login HTTPRequest ***"));
    QMHTTPSessionManager::POSTWithParameters(
        form,
        [autoLogin, psw, success = std::move(success)](const QJsonValue &answer) {
            if (!autoLogin)
                QMProgressHUD::hideHUD();
            QMLog(QStringLiteral(" login return Parameter %1").arg(QMLogDescription(answer)));
            const long long status = QMJson::status(answer);
            if (status == 1 && answerHasUser(answer)) {
                fillSessionFromContent(answer.toObject().value(QStringLiteral("content")), psw);
                if (success)
                    success();
            } else if (status == 0) {
                QMProgressHUD::showMsgWithoutView(answerText(answer, QStringLiteral("info")));
                clearSessionAfterLogin(false);
            } else if (status == 1) {
                // Accepted but naming no user: no session, and the user hears why.
                const QString info = answerText(answer, QStringLiteral("info"));
                QMProgressHUD::showMsgWithoutView(info.isEmpty() ? kLoginFailedMsg : info);
            }
        },
        [autoLogin, fail = std::move(fail)](const QMError &error) {
            if (!autoLogin)
                QMProgressHUD::hideHUD();
            QMProgressHUD::showMsgWithoutView(kQMTimeoutMsg);
            clearSessionAfterLogin(true);
            if (fail)
                fail(error);
        });
}

void QMUserAPIManager::getPhoneRegisterCodeWithPhone(const QString &phone, QMVoidBlock success, QMFailureBlock fail)
{
    codeRequest(phone, kPhoneRegisterGetCodeType, QStringLiteral("PhoneRegisterGetCode"), std::move(success), std::move(fail));
}

void QMUserAPIManager::getFindPswPhoneCodeWithPhone(const QString &phone, QMVoidBlock success, QMFailureBlock fail)
{
    codeRequest(phone, kFindPswGetCodeType, QStringLiteral("FindPswPhoneGetCode"), std::move(success), std::move(fail));
}

void QMUserAPIManager::phoneRegisterwithPhone(const QString &phone, const QString &code, const QString &psw,
                                              const QString &name, const QString &idCode, QMVoidBlock success,
                                              QMFailureBlock fail)
{
    QVariantMap form;
    form.insert(QStringLiteral("ac"), QStringLiteral("register"));
    put(form, QStringLiteral("username"), phone);
    put(form, QStringLiteral("password"), psw);
    put(form, QStringLiteral("verify_code"), code);
    put(form, QStringLiteral("realname"), name);
    put(form, QStringLiteral("idnum"), idCode);
    form.insert(QStringLiteral("sign"), stringToMD5(signPart(phone) + kQMSignKey()));
    postAccountCall(
        form, QStringLiteral("*** PhoneRegister HTTPRequest ***"), QStringLiteral(" PhoneRegister return Parameter %1"),
        [psw, success](const QJsonValue &answer) { registrationAnswer(answer, psw, success); }, std::move(fail));
}

void QMUserAPIManager::registerwithUserName(const QString &userName, const QString &email, const QString &psw,
                                            const QString &idName, const QString &idCode, QMVoidBlock success,
                                            QMFailureBlock fail)
{
    QVariantMap form;
    form.insert(QStringLiteral("ac"), QStringLiteral("register"));
    put(form, QStringLiteral("username"), userName);
    put(form, QStringLiteral("password"), psw);
    put(form, QStringLiteral("email"), email);
    put(form, QStringLiteral("realname"), idName);
    put(form, QStringLiteral("idnum"), idCode);
    form.insert(QStringLiteral("sign"), stringToMD5(signPart(userName) + kQMSignKey()));
    postAccountCall(
        form, QStringLiteral("*** Register HTTPRequest ***"), QStringLiteral(" Register return Parameter %1"),
        [psw, success](const QJsonValue &answer) { registrationAnswer(answer, psw, success); }, std::move(fail));
}

void QMUserAPIManager::fetchNextRessetVCWithPhone(const QString &phone, const QString &code, QMVoidBlock success,
                                                  QMFailureBlock fail)
{
    QVariantMap form;
    form.insert(QStringLiteral("ac"), QStringLiteral("getpassword"));
    put(form, QStringLiteral("mobile"), phone);
    put(form, QStringLiteral("verify_code"), code);
    postAccountCall(
        form, QStringLiteral("*** FindPswNext HTTPRequest ***"), QStringLiteral(" FindPswNext return Parameter %1"),
        [success](const QJsonValue &answer) {
            const long long status = QMJson::status(answer);
            if (status == 1) {
                if (success)
                    success();
            } else if (status == 0) {
                QMProgressHUD::showMsgWithoutView(answerText(answer, QStringLiteral("info")));
            }
        },
        std::move(fail));
}

void QMUserAPIManager::resetPswWithPhone(const QString &phone, const QString &code, const QString &psw,
                                         QMVoidBlock success, QMFailureBlock fail)
{
    QVariantMap form;
    form.insert(QStringLiteral("ac"), QStringLiteral("getpassword"));
    put(form, QStringLiteral("mobile"), phone);
    put(form, QStringLiteral("verify_code"), code);
    put(form, QStringLiteral("password"), psw);
    form.insert(QStringLiteral("sign"), stringToMD5(signPart(phone) + kQMSignKey() + signPart(code)));
    postAccountCall(
        form, QStringLiteral("*** ResetPsw HTTPRequest ***"), QStringLiteral(" ResetPsw return Parameter %1"),
        [success](const QJsonValue &answer) {
            if (QMJson::status(answer) == 1 && success)
                success();
            QMProgressHUD::showMsgWithoutView(answerText(answer, QStringLiteral("msg")));
        },
        std::move(fail));
}

QString QMUserAPIManager::applicationVersion()
{
    return QStringLiteral(QM_APP_VERSION);
}

void QMUserAPIManager::checkUpdateisAuto(bool autoCheck, UpdateBlock success, QMFailureBlock fail)
{
    // The real-name switch stays on unless an accepted answer turns it off.
    QMLoignModel::shareQMLogin()->setIsShiMingRenZheng(true);
    if (!autoCheck)
        QMProgressHUD::showProgressCircleHUD();
    QVariantMap form;
    form.insert(QStringLiteral("ac"), QStringLiteral("iosversion"));
    form.insert(QStringLiteral("time"), currentDate());
    QMLog(QStringLiteral("*** checkUpdate HTTPRequest ***"));
    QMHTTPSessionManager::GETWithParameters(
        form,
        [autoCheck, success = std::move(success)](const QJsonValue &answer) {
            if (!autoCheck)
                QMProgressHUD::hideHUD();
            QMLog(QStringLiteral(" checkUpdate return Parameter %1").arg(QMLogDescription(answer)));
            if (QMJson::status(answer) != 1) {
                QMProgressHUD::showMsgWithoutView(answerText(answer, QStringLiteral("msg")));
                return;
            }
            const QJsonObject content = QMJson::object(answer, QStringLiteral("content"));
            const double appVersion = floatValue(applicationVersion());
            const double serverVersion = floatValue(QMJson::text(content.value(QStringLiteral("version"))));
            const bool realName = static_cast<long long>(floatValue(QMJson::text(content.value(QStringLiteral("shimingrenzheng"))))) != 0;
            QMLoignModel::shareQMLogin()->setIsShiMingRenZheng(realName);
            const bool update = serverVersion > appVersion;
            QMLog(QStringLiteral("app_version %1, version %2, isupdata %3")
                      .arg(appVersion, 0, 'f', 6)
                      .arg(serverVersion, 0, 'f', 6)
                      .arg(int(update)));
            if (success)
                success(update, QMJson::text(content.value(QStringLiteral("content"))),
                        QMJson::text(content.value(QStringLiteral("downurl"))));
        },
        [autoCheck, fail = std::move(fail)](const QMError &error) {
            if (autoCheck)
                return;
            QMProgressHUD::hideHUD();
            QMProgressHUD::showMsgWithoutView(kQMTimeoutMsg);
            if (fail)
                fail(error);
        });
}
