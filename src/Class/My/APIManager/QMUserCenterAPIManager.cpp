#include "QMUserCenterAPIManager.h"

#include "QMConst.h"
#include "QMLog.h"
#include "QMLoignModel.h"
#include "QMProgressHUD.h"
#include "QMStringExtension.h"

#include <QBuffer>
#include <QImage>

namespace {
const QString kCodeSentMsg = QStringLiteral("验证码已发送,请您注意查收!");

// The signed text of the account calls: uid, the MD5 of the user name, the operation. A missing
// name has no digest and reads "(null)" like any missing value.
QString accountSign(const QString &op)
{
    QMLoignModel *s = QMLoignModel::shareQMLogin();
    const QString name = s->username();
    const QString nameDigest = name.isNull() ? signPart(name) : stringToMD5(name);
    return stringToMD5(signPart(s->uid()) + nameDigest + op);
}

void putUid(QVariantMap &form)
{
    QMRootAPIManager::setFormValue(form, QStringLiteral("uid"), QMLoignModel::shareQMLogin()->uid());
}

QString msgOf(const QJsonValue &answer)
{
    return QMJson::message(answer, QStringLiteral("msg"));
}

// A failed request of a call with a spinner.
QMFailureBlock timeoutFailure(QMFailureBlock fail)
{
    return [fail = std::move(fail)](const QMError &error) {
        QMProgressHUD::hideHUD();
        QMProgressHUD::showMsgWithoutView(kQMTimeoutMsg);
        if (fail)
            fail(error);
    };
}

// The calls whose success callback runs first and whose answer's `msg` is shown whatever the
// status (password change, binding, real name).
void sendShowingMsg(QVariantMap &form, const QString &name, QMUserCenterAPIManager::VoidBlock success,
                    QMFailureBlock fail)
{
    QMLog(QStringLiteral("*** %1 HTTPRequest ***").arg(name));
    QMProgressHUD::showAnimationHUD();
    QMHTTPSessionManager::POSTWithParameters(
        form,
        [name, success = std::move(success)](const QJsonValue &answer) {
            QMProgressHUD::hideHUD();
            QMLog(QStringLiteral(" %1 return Parameter %2").arg(name, QMLogDescription(answer)));
            if (QMJson::status(answer) == 1 && success)
                success();
            QMProgressHUD::showMsgWithoutView(msgOf(answer));
        },
        timeoutFailure(std::move(fail)));
}
} // namespace

void QMUserCenterAPIManager::fetchUserCenterWithCompletionHandler(
    std::function<void(const QMUserCenterModel &model)> success, QMFailureBlock fail)
{
    QVariantMap form;
    form.insert(QStringLiteral("ac"), QStringLiteral("userdata"));
    putUid(form);
    form.insert(QStringLiteral("op"), QStringLiteral("data"));
    form.insert(QStringLiteral("sign"), accountSign(QStringLiteral("data")));
    QMHTTPSessionManager::POSTWithParameters(
        form,
        [success = std::move(success)](const QJsonValue &answer) {
            QMLog(QStringLiteral("-- accountCenter %1").arg(QMLogDescription(answer)));
            if (QMJson::status(answer) == 1) {
                if (success)
                    success(QMModelFromJSON<QMUserCenterModel>(QMJson::object(answer, QStringLiteral("content"))));
            } else {
                QMProgressHUD::showMsgWithoutView(msgOf(answer));
            }
        },
        [fail = std::move(fail)](const QMError &error) {
            if (fail)
                fail(error);
        });
}

void QMUserCenterAPIManager::uploadingUserHeaderImgWithImg(const QString &img, VoidBlock success, QMFailureBlock fail)
{
    const QString uid = QMLoignModel::shareQMLogin()->uid();
    QVariantMap form;
    form.insert(QStringLiteral("ac"), QStringLiteral("uploadlogo"));
    putUid(form);
    form.insert(QStringLiteral("uploadedfile"), img);
    form.insert(QStringLiteral("sign"), stringToMD5(signPart(uid) + kQMSignKey()));
    QMLog(QStringLiteral("*** UploadLogo HTTPRequest ***"));
    QMProgressHUD::showAnimationHUD();
    QMHTTPSessionManager::POSTWithParameters(
        form,
        [success = std::move(success)](const QJsonValue &answer) {
            QMProgressHUD::hideHUD();
            QMLog(QStringLiteral(" UploadLogo return Parameter %1").arg(QMLogDescription(answer)));
            const long long status = QMJson::status(answer);
            const QJsonObject content = QMJson::object(answer, QStringLiteral("content"));
            if (status == 1) {
                QMLoignModel::shareQMLogin()->setLogo(QMJson::stored(content.value(QStringLiteral("logo"))));
                QMProgressHUD::showMsgWithoutView(QStringLiteral("上传成功!"));
                if (success)
                    success();
            } else if (status == 0) {
                QMProgressHUD::showMsgWithoutView(msgOf(content));
            }
        },
        timeoutFailure(std::move(fail)));
}

void QMUserCenterAPIManager::changeUserPswWithOldPsw(const QString &oldPsw, const QString &newPsw, VoidBlock success,
                                                     QMFailureBlock fail)
{
    QVariantMap form;
    form.insert(QStringLiteral("ac"), QStringLiteral("userdata"));
    form.insert(QStringLiteral("op"), QStringLiteral("resetpwd"));
    putUid(form);
    setFormValue(form, QStringLiteral("password"), oldPsw);
    setFormValue(form, QStringLiteral("newpassword"), newPsw);
    form.insert(QStringLiteral("sign"), accountSign(QStringLiteral("resetpwd")));
    sendShowingMsg(form, QStringLiteral("userChangePsw"), std::move(success), std::move(fail));
}

void QMUserCenterAPIManager::userGetCodeWithCodeType(const QString &codeType, const QString &phone,
                                                     VoidBlock success, QMFailureBlock fail)
{
    QVariantMap form;
    form.insert(QStringLiteral("ac"), QStringLiteral("getcode"));
    setFormValue(form, QStringLiteral("type"), codeType);
    putUid(form);
    setFormValue(form, QStringLiteral("email"), phone);
    form.insert(QStringLiteral("sign"), stringToMD5(signPart(phone) + kQMSignKey() + signPart(codeType)));
    QMLog(QStringLiteral("*** userGetCode HTTPRequest ***"));
    QMProgressHUD::showAnimationHUD();
    QMHTTPSessionManager::POSTWithParameters(
        form,
        [success = std::move(success)](const QJsonValue &answer) {
            QMProgressHUD::hideHUD();
            QMLog(QStringLiteral(" userGetCode return Parameter %1").arg(QMLogDescription(answer)));
            if (QMJson::status(answer) == 1) {
                QMProgressHUD::showMsgWithoutView(kCodeSentMsg);
                if (success)
                    success();
            } else {
                QMProgressHUD::showMsgWithoutView(msgOf(answer));
            }
        },
        timeoutFailure(std::move(fail)));
}

void QMUserCenterAPIManager::userBindingWithPhone(const QString &phone, const QString &code, const QString &cz,
                                                  VoidBlock success, QMFailureBlock fail)
{
    QVariantMap form;
    form.insert(QStringLiteral("ac"), QStringLiteral("userdata"));
    form.insert(QStringLiteral("op"), QStringLiteral("bangding"));
    setFormValue(form, QStringLiteral("cz"), cz);
    setFormValue(form, QStringLiteral("mobile"), phone);
    putUid(form);
    setFormValue(form, QStringLiteral("verify_code"), code);
    form.insert(QStringLiteral("sign"), accountSign(QStringLiteral("bangding")));
    sendShowingMsg(form, QStringLiteral("userBinding"), std::move(success), std::move(fail));
}

void QMUserCenterAPIManager::userBindingShiMingWithName(const QString &name, const QString &code, VoidBlock success,
                                                        QMFailureBlock fail)
{
    QVariantMap form;
    form.insert(QStringLiteral("ac"), QStringLiteral("shiming"));
    setFormValue(form, QStringLiteral("name"), name);
    setFormValue(form, QStringLiteral("sfz"), code);
    setFormValue(form, QStringLiteral("token"), QMLoignModel::shareQMLogin()->token());
    sendShowingMsg(form, QStringLiteral("userBindingShiMing"), std::move(success), std::move(fail));
}

QString QMUserCenterAPIManager::uploadTextForImage(const QImage &image)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QString::fromLatin1(png.toBase64());
}
