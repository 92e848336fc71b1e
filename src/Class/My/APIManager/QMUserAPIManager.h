#pragma once

#include "Config/FoundationClass/Network/QMCaller.h"
#include "Config/FoundationClass/Network/QMHTTPSessionManager.h"
#include "Config/FoundationClass/Network/QMRootAPIManager.h"

#include <functional>

using QMVoidBlock = std::function<void()>;

// The account calls: login, text-message codes, both registrations, password recovery. The only
// writer of the whole login session and of the stored credentials, which it updates whatever
// became of the caller's screen.
class QMUserAPIManager : public QMRootAPIManager
{
public:
    // A silent login (`autoLogin`) shows no spinner, whatever the caller asked. The word of
    // success is "登录成功!", shown before the success callback is delivered.
    static void fetchUserLoginWithAutoLogin(const QMCaller &caller, bool autoLogin, const QString &name,
                                            const QString &psw, QMVoidBlock success, QMFailureBlock fail);
    static void getPhoneRegisterCodeWithPhone(const QMCaller &caller, const QString &phone, QMVoidBlock success,
                                              QMFailureBlock fail);
    static void getFindPswPhoneCodeWithPhone(const QMCaller &caller, const QString &phone, QMVoidBlock success,
                                             QMFailureBlock fail);
    static void phoneRegisterwithPhone(const QMCaller &caller, const QString &phone, const QString &code,
                                       const QString &psw, const QString &name, const QString &idCode,
                                       QMVoidBlock success, QMFailureBlock fail);
    static void registerwithUserName(const QMCaller &caller, const QString &userName, const QString &email,
                                     const QString &psw, const QString &idName, const QString &idCode,
                                     QMVoidBlock success, QMFailureBlock fail);
    static void fetchNextRessetVCWithPhone(const QMCaller &caller, const QString &phone, const QString &code,
                                           QMVoidBlock success, QMFailureBlock fail);
    static void resetPswWithPhone(const QMCaller &caller, const QString &phone, const QString &code,
                                  const QString &psw, QMVoidBlock success, QMFailureBlock fail);

    using UpdateBlock = std::function<void(bool update, const QString &notes, const QString &downloadLink)>;
    // Asks whether a newer version exists; also reads the real-name switch. An automatic check
    // shows no spinner and reports no failure, whatever the caller asked.
    static void checkUpdateisAuto(const QMCaller &caller, bool autoCheck, UpdateBlock success, QMFailureBlock fail);
    // The version this build reports to the update check.
    static QString applicationVersion();

    // Logs out on this device only (the My tab's "退出"): the session shows the logged-out texts
    // and zero balances, the token is dropped, and the stored credentials are removed.
    static void logoutLocally();

    // The session fill of an accepted login or registration, and the stored credentials.
    static void fillSessionFromContent(const QJsonValue &content, const QString &password);
};
