// The user centre's calls: the account record, the avatar upload, the password change, the codes
// and the two steps of a phone or e-mail binding, and the real-name check.
#include "QMSampleServer.h"

#include <QBuffer>
#include <QImageReader>
#include <QRegularExpression>
#include <optional>

namespace {

// The largest avatar taken, in bytes of picture data.
constexpr qsizetype kMaxAvatarBytes = 1024 * 1024;
// The widest and tallest avatar taken, in pixels: decoded, at most 16 MB.
constexpr int kMaxAvatarSide = 2048;
// How long a proved old target lets the new one be bound.
constexpr qint64 kProofLifetimeMs = 10 * 60 * 1000;

// A refusal of an upload: its message inside `content`.
QJsonObject refusedInContent(const QString &msg)
{
    return QJsonObject{{QStringLiteral("status"), 0}, {QStringLiteral("content"), QJsonObject{{QStringLiteral("msg"), msg}}}};
}

// The pixel size a PNG's head declares; invalid when it is none.
QSize pngSize(const QByteArray &data)
{
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    return QImageReader(&buffer, "PNG").size();
}

// Whether the PNG decodes to a picture. Reentrant: run on the server's worker.
bool decodes(const QByteArray &data)
{
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    return !QImageReader(&buffer, "PNG").read().isNull();
}

QJsonObject accepted(const QString &msg, const QJsonValue &content = QJsonValue())
{
    QJsonObject o{{QStringLiteral("status"), 1}, {QStringLiteral("msg"), msg}};
    if (!content.isUndefined())
        o.insert(QStringLiteral("content"), content);
    return o;
}

// The sign of the account calls: uid, the MD5 of the account's name, the operation.
bool accountSignMatches(QMSampleServer &server, const QMRecordedRequest &r, const QMSampleAccount &a,
                        const QString &op)
{
    return server.signMatches(r, a.uid + QMSampleServer::md5(a.username) + op, nullptr);
}

QString absolute(const QMSampleServer &server, const QString &url)
{
    return url.startsWith(QLatin1Char('/')) ? server.rootURL() + url : url;
}

// The refusal of a phone or address that another account holds; none when it is free or `a`'s own.
// An address no one has proved is free to the one who proves it.
std::optional<QJsonObject> heldElsewhere(QMSampleServer &server, const QMSampleAccount &a, const QString &target,
                                         bool phone)
{
    const QMSampleAccount *holder = server.accountHolding(target, true);
    if (!holder || holder == &a)
        return std::nullopt;
    return QMSampleServer::refusal(phone ? QStringLiteral("该手机号已被其他账号绑定") : QStringLiteral("该邮箱已被其他账号绑定"));
}

} // namespace

bool QMIsUserCentreCodeType(const QString &type)
{
    return type == QLatin1String("1") || type == QLatin1String("2") || type == QLatin1String("4") ||
           type == QLatin1String("5");
}

// The real name as this check and the registration take it: a name, and an ID-card number of 17
// digits and a check character (a digit or X). "" when both pass, else the refusal.
QString QMRealNameRefusal(const QString &name, const QString &number)
{
    static const QRegularExpression idRe(QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{17}[0-9Xx]")));
    if (name.isEmpty())
        return QStringLiteral("请输入真实姓名");
    if (name.size() > 30)
        return QStringLiteral("真实姓名过长");
    if (!idRe.match(number).hasMatch())
        return QStringLiteral("身份证号码格式不正确");
    return QString();
}

// A code for a binding: 1 a new phone, 2 a new e-mail address, 4 the bound e-mail address, 5 the
// bound phone number. Sent (printed) only to the signed-in account's own targets.
QJsonObject QMUserCentreCode(QMSampleServer &server, const QMRecordedRequest &r)
{
    const QString sent = r.value(QStringLiteral("email"));
    const QString type = r.value(QStringLiteral("type"));
    QJsonObject refused;
    if (!server.signMatches(r, sent + server.signKey() + type, &refused))
        return refused;
    const QString target = QMSampleServer::normalisedTarget(sent);
    QMSampleAccount *a = server.authorisedAccount(r);
    if (!a)
        return QMSampleServer::refusal(kQMSampleLoginFirst);
    const bool phoneKind = type == QLatin1String("1") || type == QLatin1String("5");
    if (phoneKind && !QMSampleServer::isPhone(target))
        return QMSampleServer::refusal(QStringLiteral("手机号码格式不正确"));
    if (!phoneKind && !QMSampleServer::isAddress(target))
        return QMSampleServer::refusal(QStringLiteral("邮箱格式不正确"));
    if (type == QLatin1String("5") && target != a->tell)
        return QMSampleServer::refusal(QStringLiteral("原手机号不正确"));
    if (type == QLatin1String("4") && target != a->email)
        return QMSampleServer::refusal(QStringLiteral("原邮箱不正确"));
    if (type == QLatin1String("1") || type == QLatin1String("2")) {
        if (const auto refused = heldElsewhere(server, *a, target, phoneKind))
            return *refused;
    }
    const QString code = server.issueCode(target, type, r.caller);
    if (code.isEmpty())
        return QMSampleServer::tooManyCodes();
    QMSampleServer::announceCode(target, code);
    return accepted(QStringLiteral("验证码已发送"));
}

void QMRegisterUserCentreRoutes(QMSampleServer &server)
{
    server.addHandler(QStringLiteral("userdata"), QStringLiteral("data"), [&server](const QMRecordedRequest &r) {
        QMSampleAccount *a = server.authorisedAccount(r);
        if (!a)
            return QMSampleServer::refusal(kQMSampleLoginFirst);
        if (!accountSignMatches(server, r, *a, QStringLiteral("data")))
            return QMSampleServer::refusal(QStringLiteral("签名错误"));
        return accepted(QStringLiteral("获取成功"),
                        QJsonObject{
                            {QStringLiteral("groupname"), QStringLiteral("青铜玩家")},
                            {QStringLiteral("uid"), a->uid},
                            {QStringLiteral("ischecktell"), a->tell.isEmpty() ? QStringLiteral("0") : QStringLiteral("1")},
                            {QStringLiteral("userlogo"), absolute(server, a->logo)},
                            {QStringLiteral("tell"), a->tell},
                            {QStringLiteral("email"), a->email},
                            {QStringLiteral("ischeckmail"), a->email.isEmpty() || !a->emailProved ? QStringLiteral("0") : QStringLiteral("1")},
                            {QStringLiteral("username"), a->username},
                            {QStringLiteral("idnumber"), a->idNumber},
                        });
    });

    // The avatar: Base64 PNG data in `uploadedfile`. A refusal carries its message inside `content`.
    server.addSlowHandler(QStringLiteral("uploadlogo"), [&server](const QMRecordedRequest &r) -> QMSampleServer::SlowAnswer {
        if (!server.signMatches(r, r.value(QStringLiteral("uid")) + server.signKey(), nullptr))
            return {refusedInContent(QStringLiteral("签名错误")), {}, {}};
        QMSampleAccount *a = server.authorisedAccount(r);
        if (!a)
            return {refusedInContent(kQMSampleLoginFirst), {}, {}};
        const QByteArray data = QByteArray::fromBase64(r.value(QStringLiteral("uploadedfile")).toLatin1());
        if (data.size() > kMaxAvatarBytes)
            return {refusedInContent(QStringLiteral("图片不能超过1M")), {}, {}};
        // Its size is read from its head before anything is decoded: a small file can claim a
        // picture of gigabytes.
        const QSize size = pngSize(data);
        if (!size.isValid())
            return {refusedInContent(QStringLiteral("图片格式不正确")), {}, {}};
        if (size.width() > kMaxAvatarSide || size.height() > kMaxAvatarSide)
            return {refusedInContent(QStringLiteral("图片尺寸不能超过%1×%1").arg(kMaxAvatarSide)), {}, {}};
        // Decoding the largest takes tens of milliseconds: on the worker, so that a flood of
        // uploads holds no one's login.
        return {{}, [data] { return QVariant(decodes(data)); }, [&server, uid = a->uid, data](const QVariant &decoded) {
                    QMSampleAccount *a = server.accountByUid(uid);
                    if (!a)
                        return refusedInContent(kQMSampleLoginFirst);
                    if (!decoded.toBool())
                        return refusedInContent(QStringLiteral("图片格式不正确"));
                    static int uploads = 0;
                    const QString name = QStringLiteral("upload-%1-%2").arg(a->uid).arg(++uploads);
                    // Only the account's latest upload is kept.
                    if (a->logo.startsWith(QLatin1String("/images/upload-")))
                        server.dropImage(a->logo.mid(8).chopped(4));
                    server.storeImage(name, data);
                    a->logo = QStringLiteral("/images/%1.png").arg(name);
                    return accepted(QStringLiteral("上传成功"), QJsonObject{{QStringLiteral("logo"), absolute(server, a->logo)}});
                }};
    });

    // A changed password ends the account's session: the token is no longer good. The old password
    // takes so many wrong tries, whoever holds the session.
    server.addHandler(QStringLiteral("userdata"), QStringLiteral("resetpwd"), [&server](const QMRecordedRequest &r) {
        QMSampleAccount *a = server.authorisedAccount(r);
        if (!a)
            return QMSampleServer::refusal(kQMSampleLoginFirst);
        if (!accountSignMatches(server, r, *a, QStringLiteral("resetpwd")))
            return QMSampleServer::refusal(QStringLiteral("签名错误"));
        if (const QJsonObject refused = server.oldPasswordRefusal(*a, r.value(QStringLiteral("password"))); !refused.isEmpty())
            return refused;
        const QString newPassword = r.value(QStringLiteral("newpassword"));
        if (newPassword.size() < 6)
            return QMSampleServer::refusal(QStringLiteral("新密码不得少于6位"));
        if (newPassword.size() > kQMSampleMaxPasswordLength)
            return QMSampleServer::refusal(QStringLiteral("新密码不得多于%1位").arg(kQMSampleMaxPasswordLength));
        server.changePassword(*a, newPassword);
        return accepted(QStringLiteral("密码修改成功,请重新登录"));
    });

    // The two steps: "checkold" proves a bound target with its code (type 5 or 4); "checknew"
    // binds a phone (code type 1) or an e-mail address (type 2), and on an account that already
    // has one only within a while of the proof of the old one.
    server.addHandler(QStringLiteral("userdata"), QStringLiteral("bangding"), [&server](const QMRecordedRequest &r) {
        QMSampleAccount *a = server.authorisedAccount(r);
        if (!a)
            return QMSampleServer::refusal(kQMSampleLoginFirst);
        if (!accountSignMatches(server, r, *a, QStringLiteral("bangding")))
            return QMSampleServer::refusal(QStringLiteral("签名错误"));
        const QString target = QMSampleServer::normalisedTarget(r.value(QStringLiteral("mobile")));
        const QString code = r.value(QStringLiteral("verify_code"));
        const QString step = r.value(QStringLiteral("cz"));
        const qint64 now = server.now();
        if (step == QLatin1String("checkold")) {
            const bool phone = !a->tell.isEmpty() && target == a->tell;
            const bool mail = !a->email.isEmpty() && target == a->email;
            if (!phone && !mail)
                return QMSampleServer::refusal(QStringLiteral("原手机号或邮箱不正确"));
            const auto check = server.takeCode(target, phone ? QStringLiteral("5") : QStringLiteral("4"), code, r.caller);
            if (check != QMSampleServer::CodeCheck::Good)
                return QMSampleServer::codeRefusal(check);
            if (mail) {
                a->emailProved = true;
                server.releaseUnproved(target, a);
            }
            a->provedOld = phone ? QStringLiteral("tell") : QStringLiteral("email");
            a->provedOldAt = now;
            return accepted(QStringLiteral("验证成功"));
        }
        if (step != QLatin1String("checknew"))
            return QMSampleServer::refusal(QStringLiteral("参数错误"));
        const bool phone = QMSampleServer::isPhone(target);
        if (!phone && !QMSampleServer::isAddress(target))
            return QMSampleServer::refusal(QStringLiteral("手机号或邮箱格式不正确"));
        const QString kind = phone ? QStringLiteral("tell") : QStringLiteral("email");
        const bool bound = phone ? !a->tell.isEmpty() : !a->email.isEmpty() && a->emailProved;
        if (bound && (a->provedOld != kind || now - a->provedOldAt > kProofLifetimeMs))
            return QMSampleServer::refusal(phone ? QStringLiteral("请先验证原手机号") : QStringLiteral("请先验证原邮箱"));
        if (const auto refused = heldElsewhere(server, *a, target, phone))
            return *refused;
        const auto check = server.takeCode(target, phone ? QStringLiteral("1") : QStringLiteral("2"), code, r.caller);
        if (check != QMSampleServer::CodeCheck::Good)
            return QMSampleServer::codeRefusal(check);
        (phone ? a->tell : a->email) = target;
        if (!phone) {
            a->emailProved = true;
            server.releaseUnproved(target, a);
        }
        a->provedOld.clear();
        a->provedOldAt = 0;
        return accepted(QStringLiteral("绑定成功"));
    });

    // The real name: the account is the one whose token the request carries. Once passed, the
    // name and number stay: the same ones pass again, others are refused.
    server.addHandler(QStringLiteral("shiming"), [&server](const QMRecordedRequest &r) {
        QMSampleAccount *a = server.accountByToken(r.value(QStringLiteral("token")));
        if (!a)
            return QMSampleServer::refusal(kQMSampleLoginFirst);
        const QString name = r.value(QStringLiteral("name")).trimmed();
        const QString number = r.value(QStringLiteral("sfz")).trimmed();
        if (const QString refusal = QMRealNameRefusal(name, number); !refusal.isEmpty())
            return QMSampleServer::refusal(refusal);
        if (!a->idNumber.isEmpty()) {
            if (name == a->realName && number.compare(a->idNumber, Qt::CaseInsensitive) == 0)
                return accepted(QStringLiteral("认证成功"));
            return QMSampleServer::refusal(QStringLiteral("已完成实名认证,不能更改"));
        }
        a->realName = name;
        a->idNumber = number;
        return accepted(QStringLiteral("认证成功"));
    });
}
