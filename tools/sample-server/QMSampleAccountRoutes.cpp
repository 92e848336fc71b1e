// Account calls: login, text-message codes, both registrations, password recovery.
#include "QMSampleServer.h"

#include <QJsonArray>
#include <QUuid>
#include <cmath>

// The binding codes of the user centre (types 1, 2, 4 and 5) are its own.
bool QMIsUserCentreCodeType(const QString &type);
QJsonObject QMUserCentreCode(QMSampleServer &server, const QMRecordedRequest &request);
// The real-name rule, shared with the real-name check ("" when the name and number pass).
QString QMRealNameRefusal(const QString &name, const QString &number);
// How the wallet writes an amount (QMSampleWalletRoutes.cpp).
QString QMSampleWalletMoney(long long cents);

namespace {

// The longest password kept.
constexpr qsizetype kMaxPasswordLength = 64;

// A balance as every answer gives it, in the wallet's one spelling ("120.00"), however it was set.
QString balance(const QString &stored)
{
    return QMSampleWalletMoney(std::llround(stored.toDouble() * 100));
}

QJsonObject accountContent(const QMSampleServer &server, const QMSampleAccount &a)
{
    Q_UNUSED(server)
    return QJsonObject{
        {QStringLiteral("uid"), a.uid},
        {QStringLiteral("username"), a.username},
        {QStringLiteral("email"), a.email},
        {QStringLiteral("groupName"), QStringLiteral("青铜玩家")},
        {QStringLiteral("tell"), a.tell},
        // The avatar as the real API gives it: an absolute http URL, never a bare path.
        {QStringLiteral("logo"), a.logo.startsWith(QLatin1Char('/')) ? server.rootURL() + a.logo : a.logo},
        {QStringLiteral("groupImg"), QStringLiteral("/images/group-bronze.png")},
        {QStringLiteral("money"), balance(a.money)},
        {QStringLiteral("quanmoney"), balance(a.quanmoney)},
        {QStringLiteral("count_credit"), a.credit},
        {QStringLiteral("count_experience"), a.experience},
        {QStringLiteral("isunion"), a.isunion},
        {QStringLiteral("ordernum"), a.ordernum},
        {QStringLiteral("profit"), balance(a.earnings)},
        {QStringLiteral("token"), a.token},
    };
}

QJsonObject loggedIn(const QMSampleServer &server, QMSampleAccount &a)
{
    a.token = QUuid::createUuid().toString(QUuid::WithoutBraces);
    return QJsonObject{{QStringLiteral("status"), 1}, {QStringLiteral("msg"), QStringLiteral("登录成功")},
                       {QStringLiteral("content"), accountContent(server, a)}};
}

QJsonObject refusedInfo(const QString &info)
{
    return QJsonObject{{QStringLiteral("status"), 0}, {QStringLiteral("info"), info}, {QStringLiteral("msg"), info}};
}

} // namespace

void QMRegisterAccountRoutes(QMSampleServer &server)
{
    QMSampleAccount &player = server.addAccount(QStringLiteral("player1"), QStringLiteral("123456"));
    player.email = QStringLiteral("player1@example.com");
    player.money = QStringLiteral("120");
    player.quanmoney = QStringLiteral("35.5");
    player.credit = QStringLiteral("80");
    player.experience = QStringLiteral("240");
    QMSampleAccount &phone = server.addAccount(QStringLiteral("13800138000"), QStringLiteral("654321"));
    phone.tell = QStringLiteral("13800138000");
    // A channel member: the My tab shows the channel button and the channel calls answer it.
    QMSampleAccount &member = server.addAccount(QStringLiteral("channel1"), QStringLiteral("888888"));
    member.email = QStringLiteral("channel1@example.com");
    member.money = QStringLiteral("60");
    member.quanmoney = QStringLiteral("12");
    member.credit = QStringLiteral("30");
    member.experience = QStringLiteral("90");
    member.isunion = QStringLiteral("1");

    server.addHandler(QStringLiteral("login"), [&server](const QMRecordedRequest &r) {
        QJsonObject refused;
        if (!server.signMatches(r, r.value(QStringLiteral("password")) + server.signKey(), &refused))
            return refusedInfo(QStringLiteral("签名错误"));
        QMSampleAccount *a = server.accountByName(r.value(QStringLiteral("username")).trimmed());
        if (!a)
            return refusedInfo(QStringLiteral("用户名或密码错误"));
        // While the caller waits, no password is tried: the answer tells a guesser nothing.
        if (const QJsonObject wait = server.loginWaitRefusal(*a, r.caller); !wait.isEmpty())
            return wait;
        const bool right = a->password == r.value(QStringLiteral("password"));
        server.noteLogin(*a, right, r.caller);
        if (!right)
            return refusedInfo(QStringLiteral("用户名或密码错误"));
        return loggedIn(server, *a);
    });

    server.addHandler(QStringLiteral("getcode"), [&server](const QMRecordedRequest &r) {
        const QString sent = r.value(QStringLiteral("email"));
        const QString type = r.value(QStringLiteral("type"));
        if (QMIsUserCentreCodeType(type))
            return QMUserCentreCode(server, r);
        QJsonObject refused;
        if (!server.signMatches(r, sent + server.signKey() + type, &refused))
            return refused;
        // Only the codes the client asks: a registration's and a recovery's.
        if (type != QLatin1String("3") && type != QLatin1String("7"))
            return QMSampleServer::refusal(QStringLiteral("验证码类型不正确"));
        const QString phone = QMSampleServer::normalisedTarget(sent);
        if (!QMSampleServer::isPhone(phone))
            return QMSampleServer::refusal(QStringLiteral("手机号码格式不正确"));
        // A number bound to an account, as its name or its phone, is taken.
        if (type == QLatin1String("3") && server.accountHolding(phone))
            return QMSampleServer::refusal(QStringLiteral("该手机号已注册"));
        if (type == QLatin1String("7") && !server.accountByName(phone))
            return QMSampleServer::refusal(QStringLiteral("该手机号未注册"));
        const QString code = server.issueCode(phone, type, r.caller);
        if (code.isEmpty())
            return QMSampleServer::tooManyCodes();
        QMSampleServer::announceCode(phone, code);
        return QJsonObject{{QStringLiteral("status"), 1}, {QStringLiteral("msg"), QStringLiteral("验证码已发送")}};
    });

    // Registration by phone (with a code of type 3, sent to that number) or by user name and
    // e-mail address; a user name that is a phone number would take the number without its code.
    // An address given with either is refused when another account has proved it; given without
    // a code, it is not proved, and a binding that proves it takes it from this account. A user
    // name is one clear spelling, unlike every held one.
    server.addHandler(QStringLiteral("register"), [&server](const QMRecordedRequest &r) {
        const bool byPhone = r.has(QStringLiteral("verify_code"));
        if (!server.signMatches(r, r.value(QStringLiteral("username")) + server.signKey(), nullptr))
            return refusedInfo(QStringLiteral("签名错误"));
        // By phone the name is the number, in its one spelling.
        const QString name = byPhone ? QMSampleServer::normalisedTarget(r.value(QStringLiteral("username")))
                                     : r.value(QStringLiteral("username")).trimmed();
        const QString email = QMSampleServer::normalisedTarget(r.value(QStringLiteral("email")));
        const QString password = r.value(QStringLiteral("password"));
        if (name.isEmpty() || password.size() < 6)
            return refusedInfo(QStringLiteral("用户名或密码不符合要求"));
        if (password.size() > kMaxPasswordLength)
            return refusedInfo(QStringLiteral("密码不得多于%1位").arg(kMaxPasswordLength));
        if (byPhone && !QMSampleServer::isPhone(name))
            return refusedInfo(QStringLiteral("手机号码格式不正确"));
        if (!byPhone && QMSampleServer::isPhone(name))
            return refusedInfo(QStringLiteral("请使用手机注册"));
        if (!byPhone) {
            if (const QString refusal = QMSampleServer::userNameRefusal(name); !refusal.isEmpty())
                return refusedInfo(refusal);
        }
        if ((!byPhone || !email.isEmpty()) && !QMSampleServer::isAddress(email))
            return refusedInfo(QStringLiteral("邮箱格式不正确"));
        // The real-name rows: both empty (the switch is off, or left blank), or both as the
        // real-name check takes them.
        const QString realName = r.value(QStringLiteral("realname")).trimmed();
        const QString idNumber = r.value(QStringLiteral("idnum")).trimmed();
        if (!realName.isEmpty() || !idNumber.isEmpty()) {
            if (const QString refusal = QMRealNameRefusal(realName, idNumber); !refusal.isEmpty())
                return refusedInfo(refusal);
        }
        if (const QString refusal = server.registrationRefusal(r.caller); !refusal.isEmpty())
            return refusedInfo(refusal);
        const QString code = r.value(QStringLiteral("verify_code"));
        if (byPhone) {
            const auto check = server.checkCode(name, QStringLiteral("3"), code, r.caller);
            if (check != QMSampleServer::CodeCheck::Good)
                return QMSampleServer::codeRefusal(check);
        }
        if (server.accountByName(name))
            return refusedInfo(QStringLiteral("用户名已存在"));
        if (server.accountLookingLike(name))
            return refusedInfo(QStringLiteral("用户名与已有账号过于相似,请换一个"));
        if (byPhone && server.accountHolding(name))
            return refusedInfo(QStringLiteral("该手机号已注册"));
        if (server.accountProving(email))
            return refusedInfo(QStringLiteral("该邮箱已被其他账号绑定"));
        if (byPhone)
            server.takeCode(name, QStringLiteral("3"), code, r.caller);
        QMSampleAccount &a = server.addAccount(name, password);
        a.email = email;
        a.emailProved = email.isEmpty();
        if (byPhone)
            a.tell = name;
        if (!idNumber.isEmpty()) {
            a.realName = realName;
            a.idNumber = idNumber;
        }
        server.noteRegistration(r.caller, a);
        return loggedIn(server, a);
    });

    // Recovery: the check (no sign) and the reset both verify the code of type 7, and a wrong
    // code spends a try at either; only a reset that goes through spends the code.
    server.addHandler(QStringLiteral("getpassword"), [&server](const QMRecordedRequest &r) {
        const QString sent = r.value(QStringLiteral("mobile"));
        const QString phone = QMSampleServer::normalisedTarget(sent);
        const QString code = r.value(QStringLiteral("verify_code"));
        if (!r.has(QStringLiteral("password"))) {
            const auto check = server.checkCode(phone, QStringLiteral("7"), code, r.caller);
            if (check != QMSampleServer::CodeCheck::Good)
                return QMSampleServer::codeRefusal(check);
            return QJsonObject{{QStringLiteral("status"), 1}, {QStringLiteral("msg"), QStringLiteral("验证通过")}};
        }
        QJsonObject refused;
        if (!server.signMatches(r, sent + server.signKey() + code, &refused))
            return refused;
        const auto check = server.checkCode(phone, QStringLiteral("7"), code, r.caller);
        if (check != QMSampleServer::CodeCheck::Good)
            return QMSampleServer::codeRefusal(check);
        QMSampleAccount *a = server.accountByName(phone);
        if (!a)
            return QMSampleServer::refusal(QStringLiteral("该手机号未注册"));
        const QString password = r.value(QStringLiteral("password"));
        if (password.size() < 6)
            return QMSampleServer::refusal(QStringLiteral("密码不得少于6位"));
        if (password.size() > kMaxPasswordLength)
            return QMSampleServer::refusal(QStringLiteral("密码不得多于%1位").arg(kMaxPasswordLength));
        server.takeCode(phone, QStringLiteral("7"), code, r.caller);
        server.changePassword(*a, password);
        return QJsonObject{{QStringLiteral("status"), 1}, {QStringLiteral("msg"), QStringLiteral("密码重置成功")}};
    });

    // The update check: the version the sample server offers equals the client's own, so the
    // run command opens without an update alert; tests give other answers.
    server.addHandler(QStringLiteral("iosversion"), [](const QMRecordedRequest &) {
        return QJsonObject{{QStringLiteral("status"), 1},
                           {QStringLiteral("content"),
                            QJsonObject{{QStringLiteral("version"), QStringLiteral("2.1")},
                                        {QStringLiteral("content"), QStringLiteral("修复已知问题")},
                                        {QStringLiteral("downurl"), QStringLiteral("https://download.example.com/zento")},
                                        {QStringLiteral("shimingrenzheng"), QStringLiteral("1")}}}};
    });

    // `common`: the balance refresh ("recache") of the logged-in user.
    server.addHandler(QStringLiteral("common"), QStringLiteral("recache"), [&server](const QMRecordedRequest &r) {
        const QString uid = r.value(QStringLiteral("uid"));
        {
            QJsonObject refused;
            if (!server.signMatches(r, server.signKey() + QLatin1Char('@') + uid, &refused))
                return refused;
            QMSampleAccount *a = server.authorisedAccount(r);
            if (!a)
                return QMSampleServer::refusal(QStringLiteral("请先登录"));
            return QJsonObject{{QStringLiteral("status"), 1},
                               {QStringLiteral("content"),
                                QJsonObject{{QStringLiteral("money"), balance(a->money)},
                                            {QStringLiteral("quanmoney"), balance(a->quanmoney)},
                                            {QStringLiteral("credit"), a->credit},
                                            {QStringLiteral("experience"), a->experience},
                                            {QStringLiteral("ordernum"), a->ordernum},
                                            {QStringLiteral("profit"), balance(a->earnings)},
                                            {QStringLiteral("groupName"), QStringLiteral("青铜玩家")}}}};
        }
    });
}
