/*
 * Builds and sends the user centre's form posts and turns each answer into the caller's feedback
 * and callbacks. Each method fills a QVariantMap with an `ac` action (often with an `op`), the
 * user's uid or token and usually an MD5 `sign`, then hands it to QMHTTPSessionManager::send along
 * with the caller. The password change, binding and real-name calls share sendShowingMsg, which
 * leaves the message and the order of callbacks to QMMyAPISupport::showingMsg. The record fetch,
 * the avatar upload and the code request read the status themselves. The avatar upload is the one
 * call here that writes the login session.
 */
#include "Class/My/APIManager/QMUserCenterAPIManager.h"

#include "Config/QMConst.h"
#include "Platform/QMLog.h"
#include "Class/My/M/QMLoignModel.h"
#include "Class/My/APIManager/QMMyAPISupport.h"
#include "Expand/Category/QMStringExtension.h"

#include <QBuffer>
#include <QImage>

using QMMyAPISupport::answerMsg;
using QMMyAPISupport::putUid;

namespace {
// Shown by the code request on status 1, before its success callback runs.
const QString kBindingCodeSentMsg = QStringLiteral("验证码已发送,请您注意查收!");

// The signed text of the account calls: uid, the MD5 of the user name, the operation. A missing
// name has no digest and reads "(null)" like any missing value.
QString accountSign(const QString &op)
{
    QMLoignModel *s = QMLoignModel::shareQMLogin();
    const QString name = s->username();
    // A name that is empty but not null is hashed like any other name; only a null name takes
    // signPart's text.
    const QString nameDigest = name.isNull() ? signPart(name) : stringToMD5(name);
    // The op signed here must match the form's `op`, and each caller passes the same literal to
    // both.
    return stringToMD5(signPart(s->uid()) + nameDigest + op);
}

// The calls whose success callback runs first and whose answer's `msg` is shown whatever the
// status (password change, binding, real name).
void sendShowingMsg(const QMCaller &caller, QVariantMap &form, const QString &name,
                    QMUserCenterAPIManager::VoidBlock success, QMFailureBlock fail)
{
    auto ok = caller.bind(std::move(success));
    QMRequestLog(QStringLiteral("*** %1 HTTPRequest ***").arg(name));
    QMHTTPSessionManager::send(
        QMHTTPMethod::POST, QMAnswerOwner::Account, caller, form,
        [caller, name, ok](const QJsonValue &answer) {
            QMRequestLog(QStringLiteral(" %1 return Parameter %2").arg(name, QMLogDescription(answer)));
            QMMyAPISupport::showingMsg(caller, answer, ok);
        },
        caller.bind(std::move(fail)));
}
} // namespace

void QMUserCenterAPIManager::fetchUserCenterWithCompletionHandler(
    const QMCaller &caller, std::function<void(const QMUserCenterModel &model)> success, QMFailureBlock fail)
{
    auto ok = caller.bind(std::move(success));
    QVariantMap form;
    form.insert(QStringLiteral("ac"), QStringLiteral("userdata"));
    putUid(form);
    form.insert(QStringLiteral("op"), QStringLiteral("data"));
    form.insert(QStringLiteral("sign"), accountSign(QStringLiteral("data")));
    // A refusal is the call's failure: the screen ends its pull and shows the server's word.
    auto refused = refusalAsFailure(caller, fail);
    QMHTTPSessionManager::send(
        QMHTTPMethod::ReadPOST, QMAnswerOwner::Account, caller, form,
        [refused, ok](const QJsonValue &answer) {
            QMRequestLog(QStringLiteral("-- accountCenter %1").arg(QMLogDescription(answer)));
            // Only status 1 carries a record: its `content` object is mapped to a
            // QMUserCenterModel, and every other status goes to refused.
            if (QMJson::status(answer) == 1) {
                if (ok)
                    ok(QMModelFromJSON<QMUserCenterModel>(QMJson::object(answer, QStringLiteral("content"))));
            } else {
                refused(answer);
            }
        },
        caller.bind(std::move(fail)));
}

void QMUserCenterAPIManager::uploadingUserHeaderImgWithImg(const QMCaller &caller, const QString &img,
                                                           VoidBlock success, QMFailureBlock fail)
{
    auto ok = caller.bind(std::move(success));
    const QString uid = QMLoignModel::shareQMLogin()->uid();
    QVariantMap form;
    form.insert(QStringLiteral("ac"), QStringLiteral("uploadlogo"));
    putUid(form);
    form.insert(QStringLiteral("uploadedfile"), img);
    // Unlike accountSign, this sign has no user-name digest and no op: it is the MD5 of the uid's
    // text followed by the key.
    form.insert(QStringLiteral("sign"), stringToMD5(signPart(uid) + kQMSignKey()));
    QMRequestLog(QStringLiteral("*** UploadLogo HTTPRequest ***"));
    QMHTTPSessionManager::send(
        QMHTTPMethod::POST, QMAnswerOwner::Account, caller, form,
        [caller, ok](const QJsonValue &answer) {
            QMRequestLog(QStringLiteral(" UploadLogo return Parameter %1").arg(QMLogDescription(answer)));
            // Status 1 stores the answer's logo in the shared session and reports "上传成功!" before
            // the success callback. Status 0 shows the message taken from `content`. Any other
            // status shows nothing and calls no callback.
            const long long status = QMJson::status(answer);
            const QJsonObject content = QMJson::object(answer, QStringLiteral("content"));
            if (status == 1) {
                QMLoignModel::shareQMLogin()->setLogo(QMJson::stored(content.value(QStringLiteral("logo"))));
                caller.succeeded(QStringLiteral("上传成功!"));
                if (ok)
                    ok();
            } else if (status == 0) {
                caller.refused(answerMsg(content));
            }
        },
        caller.bind(std::move(fail)));
}

void QMUserCenterAPIManager::changeUserPswWithOldPsw(const QMCaller &caller, const QString &oldPsw,
                                                     const QString &newPsw, VoidBlock success, QMFailureBlock fail)
{
    QVariantMap form;
    form.insert(QStringLiteral("ac"), QStringLiteral("userdata"));
    form.insert(QStringLiteral("op"), QStringLiteral("resetpwd"));
    putUid(form);
    // Both passwords are sent, but neither is signed: the sign covers only the uid, the name
    // digest and "resetpwd".
    setFormValue(form, QStringLiteral("password"), oldPsw);
    setFormValue(form, QStringLiteral("newpassword"), newPsw);
    form.insert(QStringLiteral("sign"), accountSign(QStringLiteral("resetpwd")));
    sendShowingMsg(caller, form, QStringLiteral("userChangePsw"), std::move(success), std::move(fail));
}

void QMUserCenterAPIManager::userGetCodeWithCodeType(const QMCaller &caller, const QString &codeType,
                                                     const QString &phone, VoidBlock success, QMFailureBlock fail)
{
    auto ok = caller.bind(std::move(success));
    QVariantMap form;
    form.insert(QStringLiteral("ac"), QStringLiteral("getcode"));
    setFormValue(form, QStringLiteral("type"), codeType);
    putUid(form);
    // The phone or e-mail target goes under the `email` key, whatever codeType names.
    setFormValue(form, QStringLiteral("email"), phone);
    // The sign joins the target, the key and codeType in that order; the uid is sent in the form
    // but is not signed.
    form.insert(QStringLiteral("sign"), stringToMD5(signPart(phone) + kQMSignKey() + signPart(codeType)));
    QMRequestLog(QStringLiteral("*** userGetCode HTTPRequest ***"));
    QMHTTPSessionManager::send(
        QMHTTPMethod::POST, QMAnswerOwner::Account, caller, form,
        [caller, ok](const QJsonValue &answer) {
            QMRequestLog(QStringLiteral(" userGetCode return Parameter %1").arg(QMLogDescription(answer)));
            if (QMJson::status(answer) == 1) {
                caller.succeeded(kBindingCodeSentMsg);
                if (ok)
                    ok();
            } else {
                // A refusal here reads its message from the answer itself, while the avatar upload
                // reads it from `content`.
                caller.refused(answerMsg(answer));
            }
        },
        caller.bind(std::move(fail)));
}

void QMUserCenterAPIManager::userBindingWithPhone(const QMCaller &caller, const QString &phone, const QString &code,
                                                  const QString &cz, VoidBlock success, QMFailureBlock fail)
{
    QVariantMap form;
    form.insert(QStringLiteral("ac"), QStringLiteral("userdata"));
    form.insert(QStringLiteral("op"), QStringLiteral("bangding"));
    // `cz` selects the step of the binding, so this one call serves both steps, and its sign
    // always uses "bangding".
    setFormValue(form, QStringLiteral("cz"), cz);
    setFormValue(form, QStringLiteral("mobile"), phone);
    putUid(form);
    setFormValue(form, QStringLiteral("verify_code"), code);
    form.insert(QStringLiteral("sign"), accountSign(QStringLiteral("bangding")));
    sendShowingMsg(caller, form, QStringLiteral("userBinding"), std::move(success), std::move(fail));
}

void QMUserCenterAPIManager::userBindingShiMingWithName(const QMCaller &caller, const QString &name,
                                                        const QString &code, VoidBlock success, QMFailureBlock fail)
{
    QVariantMap form;
    form.insert(QStringLiteral("ac"), QStringLiteral("shiming"));
    setFormValue(form, QStringLiteral("name"), name);
    setFormValue(form, QStringLiteral("sfz"), code);
    // The real-name check is the one call here that sends the session token with no uid and no
    // sign.
    setFormValue(form, QStringLiteral("token"), QMLoignModel::shareQMLogin()->token());
    sendShowingMsg(caller, form, QStringLiteral("userBindingShiMing"), std::move(success), std::move(fail));
}

QString QMUserCenterAPIManager::uploadTextForImage(const QImage &image)
{
    // Encodes through an in-memory buffer. If the image cannot be saved as PNG (a null image, for
    // instance), the buffer stays empty and so does the returned text.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    // Base64 output is plain ASCII, so Latin-1 decoding keeps it unchanged; toBase64 inserts no
    // line breaks.
    return QString::fromLatin1(png.toBase64());
}
