#include "QMScreenTestSupport.h"

#include "Class/My/APIManager/QMUserAPIManager.h"
#include "Class/My/M/QMLoignModel.h"
#include "Class/My/Support/QMAccountFormStyle.h"
#include "Config/QMConst.h"
#include "Platform/QMUserDefaults.h"

#include <QJsonObject>

// The sample server's guard of the accounts, asked over HTTP from the client's one address: a
// text-message code allows a few wrong tries and ten minutes, a number is sent a few codes an hour,
// a phone or address belongs to one account however it is spelled, logins wait after wrong
// passwords, and registration takes the real-name check's ID-number rule. What callers at other
// addresses meet is tested in tests/server/.
class AccountRulesTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<QMTestServer> server;
    const QString phone = QStringLiteral("13800138000"); // the seeded phone account

    QMSampleServer &sample() { return **server; }
    QJsonObject post(QVariantMap form) { return qmSend(QMHTTPMethod::POST, form).answer.toObject(); }
    static int status(const QJsonObject &answer) { return answer.value("status").toInt(); }
    static QString msg(const QJsonObject &answer) { return answer.value("msg").toString(); }

    QJsonObject askCode(const QString &target, const QString &type)
    {
        QVariantMap form{{"ac", "getcode"}, {"email", target}, {"type", type},
                         {"sign", QMSampleServer::md5(target + sample().signKey() + type)}};
        if (QMLoignModel::shareQMLogin()->isLogin())
            form.insert("uid", QMLoignModel::shareQMLogin()->uid());
        return post(form);
    }
    QJsonObject recoveryCheck(const QString &code)
    {
        return post({{"ac", "getpassword"}, {"mobile", phone}, {"verify_code", code}});
    }
    QJsonObject reset(const QString &code, const QString &password = QStringLiteral("taken-over"))
    {
        return post({{"ac", "getpassword"}, {"mobile", phone}, {"verify_code", code}, {"password", password},
                     {"sign", QMSampleServer::md5(phone + sample().signKey() + code)}});
    }
    // The client sends no address with a phone; anyone else may.
    QJsonObject registerPhone(const QString &number, const QString &code, const QString &email = QString())
    {
        QVariantMap form{{"ac", "register"}, {"username", number}, {"password", "secret1"}, {"verify_code", code},
                         {"realname", ""}, {"idnum", ""}, {"sign", QMSampleServer::md5(number + sample().signKey())}};
        if (!email.isNull())
            form.insert("email", email);
        return post(form);
    }
    QJsonObject logIn(const QString &name, const QString &password)
    {
        return post({{"ac", "login"}, {"username", name}, {"password", password},
                     {"sign", QMSampleServer::md5(password + sample().signKey())}});
    }
    QJsonObject registerName(const QString &name, const QString &email, const QString &realName = QString(),
                             const QString &idNumber = QString())
    {
        return post({{"ac", "register"}, {"username", name}, {"password", "secret1"}, {"email", email},
                     {"realname", realName}, {"idnum", idNumber}, {"sign", QMSampleServer::md5(name + sample().signKey())}});
    }
    // A binding step of the logged-in account.
    QJsonObject bind(const QString &target, const QString &code, const QString &step = QStringLiteral("checknew"))
    {
        QMLoignModel *s = QMLoignModel::shareQMLogin();
        return post({{"ac", "userdata"}, {"op", "bangding"}, {"uid", s->uid()}, {"mobile", target}, {"verify_code", code},
                     {"cz", step}, {"sign", QMSampleServer::md5(s->uid() + QMSampleServer::md5(s->username()) + "bangding")}});
    }
    // A code other than `code`.
    static QString wrong(const QString &code, int n) { return QString::number(100000 + (code.toInt() - 100000 + 1 + n) % 900000); }

private slots:
    void init()
    {
        qmResetClientState();
        server = std::make_unique<QMTestServer>();
    }
    void cleanup() { server.reset(); }

    // Five wrong codes leave the code good; a sixth voids it, and then the right one is refused
    // too. Every step that takes a code counts, the recovery's check included.
    void wrongTries_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<int>("wrongTries");
        QTest::addColumn<bool>("accepted");
        for (const char *step : {"recovery check", "reset", "registration", "binding"}) {
            QTest::addRow("%s, five wrong", step) << step << 5 << false;
            QTest::addRow("%s, four wrong", step) << step << 4 << true;
            QTest::addRow("%s, six wrong", step) << step << 6 << false;
        }
    }
    void wrongTries()
    {
        QFETCH(QString, step);
        QFETCH(int, wrongTries);
        QFETCH(bool, accepted);
        const QString newPhone = QStringLiteral("13912340000");
        std::function<QJsonObject(const QString &)> attempt;
        QString code;
        if (step == "registration") {
            QCOMPARE(status(askCode(newPhone, "3")), 1);
            code = sample().codeFor(newPhone, "3");
            attempt = [&](const QString &c) { return registerPhone(newPhone, c); };
        } else if (step == "binding") {
            QVERIFY(qmLogIn());
            QCOMPARE(status(askCode(newPhone, "1")), 1);
            code = sample().codeFor(newPhone, "1");
            attempt = [&](const QString &c) { return bind(newPhone, c); };
        } else {
            QCOMPARE(status(askCode(phone, "7")), 1);
            code = sample().codeFor(phone, "7");
            if (step == "reset")
                attempt = [&](const QString &c) { return reset(c); };
            else
                attempt = [&](const QString &c) { return recoveryCheck(c); };
        }
        QVERIFY(!code.isEmpty());
        for (int i = 0; i < wrongTries; ++i) {
            const QJsonObject answer = attempt(wrong(code, i));
            QCOMPARE(status(answer), 0);
            QCOMPARE(msg(answer), i < 5 ? QString("验证码错误") : QString("验证码已失效,请重新获取"));
        }
        const QJsonObject answer = attempt(code);
        QCOMPARE(status(answer), accepted ? 1 : 0);
        if (!accepted) {
            QCOMPARE(msg(answer), QString("验证码已失效,请重新获取"));
            QVERIFY(qmLogIn(phone, "654321")); // nothing was reset
            QVERIFY(!sample().accountByName(newPhone));
        }
    }

    // A code is good for ten minutes.
    void expiry_data()
    {
        QTest::addColumn<int>("ageSeconds");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("nine minutes 59") << 599 << true;
        QTest::newRow("ten minutes") << 600 << false;
        QTest::newRow("an hour") << 3600 << false;
    }
    void expiry()
    {
        QFETCH(int, ageSeconds);
        QFETCH(bool, accepted);
        QCOMPARE(status(askCode(phone, "7")), 1);
        const QString code = sample().codeFor(phone, "7");
        sample().advanceClock(qint64(ageSeconds) * 1000);
        const QJsonObject answer = reset(code);
        QCOMPARE(status(answer), accepted ? 1 : 0);
        QCOMPARE(msg(answer), accepted ? QString("密码重置成功") : QString("验证码已失效,请重新获取"));
    }

    // A number is sent five codes an hour, whatever their kind; other numbers are not held up.
    void codesPerNumber()
    {
        for (int i = 0; i < 5; ++i)
            QCOMPARE(status(askCode(phone, "7")), 1);
        const QString last = sample().codeFor(phone, "7");
        const QJsonObject refused = askCode(phone, "7");
        QCOMPARE(status(refused), 0);
        QCOMPARE(msg(refused), QString("验证码发送过于频繁,请稍后再试"));
        QCOMPARE(sample().codeFor(phone, "7"), last); // the live code stays
        QCOMPARE(status(askCode("13912340001", "3")), 1);
        sample().advanceClock(QMSampleServer::kCodeWindowMs);
        QCOMPARE(status(askCode(phone, "7")), 1);
    }

    // A phone or address another account holds is refused at the code, at the binding and at
    // registration, and the holder keeps it.
    void heldTargets_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("holder");
        QTest::addColumn<QString>("message");
        QTest::newRow("binding code, phone account") << "binding code" << "13800138000" << "13800138000" << "该手机号已被其他账号绑定";
        QTest::newRow("binding code, bound phone") << "binding code" << "13955556666" << "holder" << "该手机号已被其他账号绑定";
        QTest::newRow("binding code, address") << "binding code" << "Player1@example.com" << "player1" << "该邮箱已被其他账号绑定";
        QTest::newRow("binding, phone account") << "binding" << "13800138000" << "13800138000" << "该手机号已被其他账号绑定";
        QTest::newRow("binding, bound phone") << "binding" << "13955556666" << "holder" << "该手机号已被其他账号绑定";
        QTest::newRow("binding, address") << "binding" << "channel1@example.com" << "channel1" << "该邮箱已被其他账号绑定";
        QTest::newRow("registration code, bound phone") << "registration code" << "13955556666" << "holder" << "该手机号已注册";
        QTest::newRow("registration, bound phone") << "registration" << "13955556666" << "holder" << "该手机号已注册";
        QTest::newRow("registration, address") << "registration" << "player1@example.com" << "player1" << "该邮箱已被其他账号绑定";
        // Another spelling of the same phone or address.
        QTest::newRow("binding code, phone and a newline") << "binding code" << "13955556666\n" << "holder" << "该手机号已被其他账号绑定";
        QTest::newRow("binding, address in capitals and spaces") << "binding" << "\u3000CHANNEL1@Example.com\u00A0" << "channel1" << "该邮箱已被其他账号绑定";
        QTest::newRow("registration code, phone and a newline") << "registration code" << "13955556666\n" << "holder" << "该手机号已注册";
        QTest::newRow("registration, phone and a tab") << "registration" << "\t13955556666" << "holder" << "该手机号已注册";
        for (const char *spelling : {"player1@example.com\n", "player1@example.com\u00A0", "player1@example.com\u3000",
                                     "\u3000player1@example.com", "Player1@EXAMPLE.com"})
            QTest::addRow("registration, address %s", QByteArray(spelling).toPercentEncoding().constData())
                << "registration" << spelling << "player1" << "该邮箱已被其他账号绑定";
        QTest::newRow("phone registration, address") << "phone registration" << "channel1@example.com" << "channel1" << "该邮箱已被其他账号绑定";
        QTest::newRow("phone registration, address spelled") << "phone registration" << " Channel1@Example.com\r\n" << "channel1" << "该邮箱已被其他账号绑定";
        QTest::newRow("phone registration, no address") << "phone registration" << "channel1" << "channel1" << "邮箱格式不正确";
    }
    void heldTargets()
    {
        QFETCH(QString, step);
        QFETCH(QString, target);
        QFETCH(QString, holder);
        QFETCH(QString, message);
        sample().addAccount("holder", "secret1").tell = "13955556666";
        sample().addAccount("binder", "secret1");
        const bool isPhone = !target.contains('@');
        QJsonObject answer;
        if (step == "registration code") {
            answer = askCode(target, "3");
        } else if (step == "phone registration") {
            const QString fresh = QStringLiteral("13912345678");
            QCOMPARE(status(askCode(fresh, "3")), 1);
            answer = registerPhone(fresh, sample().codeFor(fresh, "3"), target);
            QVERIFY(!sample().accountByName(fresh));
            QCOMPARE(sample().codeFor(fresh, "3").isEmpty(), false); // the code was not spent
        } else if (step == "registration") {
            if (isPhone) {
                // A code sent before the number was bound elsewhere.
                const QString number = QMSampleServer::normalisedTarget(target);
                sample().accountByName(holder)->tell.clear();
                QCOMPARE(status(askCode(target, "3")), 1);
                sample().accountByName(holder)->tell = number;
                answer = registerPhone(target, sample().codeFor(number, "3"));
            } else {
                answer = registerName("newcomer", target);
            }
        } else {
            QVERIFY(qmLogIn("binder", "secret1"));
            if (step == "binding code")
                answer = askCode(target, isPhone ? "1" : "2");
            else // a code issued as if the target were free
                answer = bind(target, sample().issueCode(QMSampleServer::normalisedTarget(target), isPhone ? "1" : "2"));
        }
        QCOMPARE(msg(answer), message);
        QCOMPARE(status(answer), 0);
        QVERIFY(!sample().accountByUid(QString::number(sample().accountByName("binder")->uid.toInt() + 1))); // none opened
        QCOMPARE(sample().accountByName("binder")->tell, QString());
        QCOMPARE(sample().accountByName("binder")->email, QString());
        QCOMPARE(sample().accountHolding(target), sample().accountByName(holder));
    }

    // Every spelling of a phone or address shares its budget: five codes an hour and five wrong
    // tries, which a new code does not give back. Neither a registration nor a binding goes
    // through on a code whose tries are spent.
    void oneBudgetPerTarget_data()
    {
        QTest::addColumn<QString>("type"); // "3" registration by phone, "2" binding an address
        QTest::addColumn<QStringList>("spellings"); // the first as the server keeps it
        QTest::newRow("address, its case") << "2" << QStringList{"victim.user@example.org", "VIcTIm.usEr@eXamPLe.org", "Victim.User@Example.ORG"};
        QTest::newRow("address, white space") << "2" << QStringList{"victim.user@example.org", " victim.user@example.org\r\n",
                                                                    "\tVICTIM.USER@EXAMPLE.ORG\u3000"};
        QTest::newRow("phone, trailing newline") << "3" << QStringList{"13900000077", "13900000077\n"};
        QTest::newRow("phone, no-break space") << "3" << QStringList{"13900000077", "13900000077\u00A0"};
        QTest::newRow("phone, ideographic space before") << "3" << QStringList{"13900000077", "\u300013900000077"};
    }
    void oneBudgetPerTarget()
    {
        QFETCH(QString, type);
        QFETCH(QStringList, spellings);
        const QString target = spellings.first();
        const qsizetype n = spellings.size();
        if (type == "2")
            QVERIFY(qmLogIn(phone, "654321")); // an account with no address yet
        // Sends: five in all, whichever spelling asks.
        for (int i = 0; i < QMSampleServer::kCodesPerTarget; ++i)
            QCOMPARE(status(askCode(spellings.at(i % n), type)), 1);
        for (const QString &spelling : spellings)
            QCOMPARE(msg(askCode(spelling, type)), QString("验证码发送过于频繁,请稍后再试"));

        // Tries: four wrong over the spellings, a new code, a fifth wrong; then the new code is void.
        sample().advanceClock(QMSampleServer::kCodeWindowMs);
        auto attempt = [&](const QString &spelling, const QString &code) {
            return type == "3" ? registerPhone(spelling, code) : bind(spelling, code);
        };
        QCOMPARE(status(askCode(spellings.at(0), type)), 1);
        const QString first = sample().codeFor(target, type);
        for (int i = 0; i < 4; ++i)
            QCOMPARE(msg(attempt(spellings.at(i % n), wrong(first, i))), QString("验证码错误"));
        QCOMPARE(status(askCode(spellings.at(n - 1), type)), 1);
        const QString second = sample().codeFor(target, type);
        QCOMPARE(msg(attempt(spellings.at(1), wrong(second, 7))), QString("验证码错误"));
        QCOMPARE(msg(attempt(spellings.at(0), second)), QString("验证码已失效,请重新获取"));
        // No third code this hour: it could not be used.
        QCOMPARE(msg(askCode(spellings.at(1), type)), QString("验证码发送过于频繁,请稍后再试"));
        QVERIFY(!sample().accountHolding(target));

        // The next hour, a code and the right one go through, and the account keeps one spelling.
        sample().advanceClock(QMSampleServer::kCodeWindowMs);
        QCOMPARE(status(askCode(spellings.at(n - 1), type)), 1);
        QCOMPARE(status(attempt(spellings.at(n - 1), sample().codeFor(target, type))), 1);
        const QMSampleAccount *holder = sample().accountHolding(spellings.at(1));
        QVERIFY(holder);
        QCOMPARE(type == "3" ? holder->tell : holder->email, target);
    }

    // After five wrong passwords from an address that has not logged in to the account, its
    // logins to it wait a minute; while it waits even the right password is refused, and the many
    // tries of a guesser change nothing. Its tenth wrong password is the account's tenth: then
    // each further one, after a wait, starts the next, twice as long, at most fifteen minutes.
    // Other accounts never wait. Once a login goes through, the address is the owner's: what it
    // types wrong there counts nowhere and never makes it wait. A password reset by its code
    // ends every wait.
    void loginsWait()
    {
        const QString refusedWrong = QStringLiteral("用户名或密码错误");
        auto waitMessage = [](int minutes) { return QStringLiteral("密码错误次数过多,请%1分钟后再试").arg(minutes); };
        for (int i = 0; i < QMSampleServer::kFreeLoginTries; ++i)
            QCOMPARE(msg(logIn("player1", "000000")), refusedWrong);
        for (int i = 0; i < 50; ++i)
            QCOMPARE(msg(logIn("player1", i % 2 ? "123456" : "000000")), waitMessage(1));
        // A wait is no refusal (status 0, which makes the client forget its stored login).
        QCOMPARE(status(logIn("player1", "123456")), QMSampleServer::kLoginWaitStatus);
        QCOMPARE(status(logIn("channel1", "888888")), 1);
        // The server's clock runs on meanwhile: the steps leave it a margin.
        const qint64 margin = 20 * 1000;
        sample().advanceClock(QMSampleServer::kLoginWaitMs - margin);
        QCOMPARE(msg(logIn("player1", "123456")), waitMessage(1));
        sample().advanceClock(margin);
        for (int i = 0; i < QMSampleServer::kFreeLoginTries; ++i)
            QCOMPARE(msg(logIn("player1", "000000")), refusedWrong);
        QCOMPARE(msg(logIn("player1", "123456")), waitMessage(2));
        sample().advanceClock(2 * QMSampleServer::kLoginWaitMs);
        for (const int minutes : {2, 4, 8, 15}) {
            QCOMPARE(msg(logIn("player1", "000000")), refusedWrong);
            QCOMPARE(msg(logIn("player1", "123456")), waitMessage(minutes));
            sample().advanceClock(qint64(minutes) * 60 * 1000 - margin);
            QCOMPARE(msg(logIn("player1", "123456")), waitMessage(1));
            sample().advanceClock(margin);
        }
        QCOMPARE(status(logIn("player1", "123456")), 1);
        // The owner's address now: its typos slow nothing.
        for (int i = 0; i < 4 * QMSampleServer::kFreeLoginTries; ++i)
            QCOMPARE(msg(logIn("player1", "000000")), refusedWrong);
        QCOMPARE(status(logIn("player1", "123456")), 1);

        // The owner of a phone account resets the password with a code and logs in at once.
        for (int i = 0; i < QMSampleServer::kFreeLoginTries; ++i)
            QCOMPARE(msg(logIn(phone, "000000")), refusedWrong);
        QCOMPARE(msg(logIn(phone, "654321")), waitMessage(1));
        QCOMPARE(status(askCode(phone, "7")), 1);
        QCOMPARE(status(reset(sample().codeFor(phone, "7"), "fresh-secret")), 1);
        QCOMPARE(status(logIn(phone, "fresh-secret")), 1);
    }

    // The owner's silent login that meets a wait (its address typed wrong before the account
    // logged in from it, as after a start of the server) shows why and keeps the stored login for
    // the next start: a wait says nothing of the password.
    void waitKeepsTheStoredLogin()
    {
        QVERIFY(qmLogIn());
        QTRY_COMPARE(QMUserDefaults::standard()->value(kUserName).toString(), QString("player1"));
        sample().accountByName("player1")->knownCallers.clear();
        for (int i = 0; i < QMSampleServer::kFreeLoginTries; ++i)
            QCOMPARE(msg(logIn("player1", "000000")), QString("用户名或密码错误"));
        QMLoignModel::shareQMLogin()->resetForTesting();
        QMToastRecorder toasts;
        QMUserAPIManager::fetchUserLoginWithAutoLogin(QMCaller(QMAccountForm::kLoginFeedback), true, "player1", "123456",
                                                      nullptr, nullptr);
        QVERIFY(toasts.waitFor(QStringLiteral("密码错误次数过多,请1分钟后再试")));
        QVERIFY(qmWaitUntilQuiet());
        QVERIFY(!QMLoignModel::shareQMLogin()->isLogin());
        // What the settings file and the keychain hold.
        QMUserDefaults::reset();
        QCOMPARE(QMUserDefaults::standard()->value(kUserName).toString(), QString("player1"));
        bool found = false;
        QCOMPARE(qmStoredPassword(&found), QString("123456"));
        QVERIFY(found);
    }

    // A password change takes five wrong old passwords an account, whoever holds its session and
    // wherever from (the owner's own address too: a change is no login); then it waits a minute,
    // the right old password included, and after each wait one more wrong one starts the next,
    // twice as long. The logins go on meanwhile, and the right old password changes it.
    void passwordChangeWaits()
    {
        QVERIFY(qmLogIn());
        const auto change = [&](const QString &old) {
            QMLoignModel *s = QMLoignModel::shareQMLogin();
            return post({{"ac", "userdata"}, {"op", "resetpwd"}, {"uid", s->uid()}, {"password", old},
                         {"newpassword", "changed-1"},
                         {"sign", QMSampleServer::md5(s->uid() + QMSampleServer::md5(s->username()) + "resetpwd")}});
        };
        const QString wrongOld = QStringLiteral("原密码错误");
        auto waitMessage = [](int minutes) { return QStringLiteral("密码错误次数过多,请%1分钟后再试").arg(minutes); };
        for (int i = 0; i < QMSampleServer::kFreeLoginTries; ++i)
            QCOMPARE(msg(change(QStringLiteral("guess%1").arg(i))), wrongOld);
        for (int i = 0; i < 20; ++i)
            QCOMPARE(msg(change(i % 2 ? "123456" : "guess")), waitMessage(1));
        QVERIFY(qmLogIn());
        sample().advanceClock(QMSampleServer::kLoginWaitMs);
        QCOMPARE(msg(change("guess")), wrongOld);
        QCOMPARE(msg(change("123456")), waitMessage(2));
        sample().advanceClock(2 * QMSampleServer::kLoginWaitMs);
        QCOMPARE(msg(change("123456")), QString("密码修改成功,请重新登录"));
        QVERIFY(qmLogIn("player1", "changed-1"));
    }

    // Registration takes an ID number only as the real-name check takes it, and an account
    // registered with its real name shows as verified in the user centre.
    void realNameAtRegistration_data()
    {
        QTest::addColumn<QString>("realName");
        QTest::addColumn<QString>("idNumber");
        QTest::addColumn<QString>("refusal"); // "" when accepted
        QTest::newRow("five digits") << "张三" << "12345" << "身份证号码格式不正确";
        QTest::newRow("fifteen digits") << "张三" << "123456789012345" << "身份证号码格式不正确";
        QTest::newRow("X inside") << "张三" << "11010119900307X777" << "身份证号码格式不正确";
        QTest::newRow("number without a name") << "" << "110101199003077777" << "请输入真实姓名";
        QTest::newRow("name without a number") << "张三" << "" << "身份证号码格式不正确";
        QTest::newRow("eighteen digits") << "张三" << "110101199003077777" << "";
        QTest::newRow("check character x") << "张三" << "11010119900307777x" << "";
        QTest::newRow("neither (switch off)") << "" << "" << "";
    }
    void realNameAtRegistration()
    {
        QFETCH(QString, realName);
        QFETCH(QString, idNumber);
        QFETCH(QString, refusal);
        const QJsonObject answer = registerName("newcomer", "newcomer@example.com", realName, idNumber);
        QCOMPARE(msg(answer), refusal.isEmpty() ? QString("登录成功") : refusal);
        // The real-name check gives the same answer for the same rows.
        QVERIFY(qmLogIn());
        if (!realName.isEmpty() || !idNumber.isEmpty()) {
            const QJsonObject check = post({{"ac", "shiming"}, {"name", realName}, {"sfz", idNumber}});
            QCOMPARE(msg(check), refusal.isEmpty() ? QString("认证成功") : refusal);
        }
        if (!refusal.isEmpty()) {
            QVERIFY(!sample().accountByName("newcomer"));
            return;
        }
        QVERIFY(qmLogIn("newcomer", "secret1"));
        QMLoignModel *s = QMLoignModel::shareQMLogin();
        const QJsonObject record = post({{"ac", "userdata"}, {"op", "data"}, {"uid", s->uid()},
                                         {"sign", QMSampleServer::md5(s->uid() + QMSampleServer::md5("newcomer") + "data")}});
        QCOMPARE(status(record), 1);
        QCOMPARE(record.value("content").toObject().value("idnumber").toString(), idNumber);
    }
};

QM_TEST(AccountRulesTest)
#include "tst_accountrules.moc"
