#pragma once

#include "Config/FoundationClass/Network/QMCaller.h"
#include "Config/FoundationClass/Network/QMHTTPSessionManager.h"
#include "Config/FoundationClass/Network/QMRootAPIManager.h"
#include "Class/My/M/QMUserCenterModel.h"

#include <functional>

// The user centre's calls: the account record, the avatar upload, the password change, the codes
// and steps of a phone or e-mail binding, and the real-name check.
class QMUserCenterAPIManager : public QMRootAPIManager
{
public:
    using VoidBlock = std::function<void()>;

    static void fetchUserCenterWithCompletionHandler(const QMCaller &caller,
                                                     std::function<void(const QMUserCenterModel &model)> success,
                                                     QMFailureBlock fail);
    // `img`: the Base64 text (no line breaks) of the avatar's PNG data. Sets the session's logo.
    static void uploadingUserHeaderImgWithImg(const QMCaller &caller, const QString &img, VoidBlock success,
                                              QMFailureBlock fail);
    static void changeUserPswWithOldPsw(const QMCaller &caller, const QString &oldPsw, const QString &newPsw,
                                        VoidBlock success, QMFailureBlock fail);
    // `codeType`: "1" bind a phone, "2" bind an e-mail, "4" change the e-mail, "5" change the phone.
    static void userGetCodeWithCodeType(const QMCaller &caller, const QString &codeType, const QString &phone,
                                        VoidBlock success, QMFailureBlock fail);
    // `cz`: "checkold" proves the bound target, "checknew" binds the new one.
    static void userBindingWithPhone(const QMCaller &caller, const QString &phone, const QString &code,
                                     const QString &cz, VoidBlock success, QMFailureBlock fail);
    static void userBindingShiMingWithName(const QMCaller &caller, const QString &name, const QString &code,
                                           VoidBlock success, QMFailureBlock fail);

    // The PNG data of an image as Base64 text, as the upload takes it.
    static QString uploadTextForImage(const QImage &image);
};
