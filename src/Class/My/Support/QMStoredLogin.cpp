#include "Class/My/Support/QMStoredLogin.h"

#include "Config/FoundationClass/Network/QMCaller.h"
#include "Config/QMConst.h"
#include "Platform/QMCredentialStore.h"
#include "Platform/QMLog.h"
#include "Platform/QMUserDefaults.h"

#include <QCryptographicHash>
#include <optional>

namespace {
// The second keychain entry: a new password goes to the one the stored name does not use.
const QString kOtherUserPsw = QStringLiteral("userPsw2");
// The keychain refused the password (its dialog cancelled, or no keychain runs).
const QString kPasswordNotKeptMsg = QStringLiteral("密码未能保存,下次启动需重新登录");

// Each store or forget starts a new round; a keychain answer of an older round writes nothing,
// so a logout during a login's write leaves no name behind.
int &currentRound()
{
    static int round = 0;
    return round;
}

// The pair this run knows the stores hold (read at start or written since), as a digest: the
// password itself is not kept.
std::optional<QByteArray> &knownPair()
{
    static std::optional<QByteArray> pair;
    return pair;
}

QByteArray digest(const QString &name, const QString &password)
{
    return QCryptographicHash::hash(name.toUtf8() + '\0' + password.toUtf8(), QCryptographicHash::Sha256);
}

// A store that could not be written keeps its old file; the log says so.
bool save()
{
    QString error;
    if (QMUserDefaults::synchronize(&error))
        return true;
    QMWarn(QStringLiteral("settings not saved: %1").arg(error));
    return false;
}

QString otherKey(const QString &key)
{
    return key == kOtherUserPsw ? kUserPsw : kOtherUserPsw;
}
} // namespace

QString QMStoredLogin::passwordKey()
{
    // Anything but the second entry's name (none at all: a version before the two entries) is
    // the first entry.
    return QMUserDefaults::standard()->value(kUserPswKey).toString() == kOtherUserPsw ? kOtherUserPsw : kUserPsw;
}

void QMStoredLogin::read(std::function<void(bool, const QString &, const QString &)> done)
{
    const QVariant stored = QMUserDefaults::standard()->value(kUserName);
    if (!stored.isValid()) {
        if (done)
            done(false, QString(), QString());
        return;
    }
    const QString name = stored.toString();
    const QString key = passwordKey();
    const int round = currentRound();
    QMCredentialStore::readPassword(key, [done = std::move(done), name, key, round](bool found, const QString &password) {
        // What was read is what is stored unless a login or logout has moved on since.
        if (found && round == currentRound())
            knownPair() = digest(name, password);
        if (done)
            done(found, name, found ? password : QString());
    });
}

void QMStoredLogin::store(const QString &name, const QString &password)
{
    QSettings *defaults = QMUserDefaults::standard();
    const QByteArray pair = digest(name, password);
    if (knownPair() == pair && defaults->contains(kUserName) && defaults->value(kUserName).toString() == name)
        return;
    const int round = ++currentRound();
    knownPair().reset();
    const QString from = passwordKey();
    const QString to = otherKey(from);
    QMCredentialStore::writePassword(to, password, [round, name, pair, from, to](bool written) {
        if (round != currentRound())
            return;
        if (!written) {
            // The login goes on; the user learns, once, that the next start will not log in.
            QMCaller::notice(kPasswordNotKeptMsg);
            forget();
            return;
        }
        QSettings *settings = QMUserDefaults::standard();
        settings->setValue(kUserName, name);
        settings->setValue(kUserPswKey, to);
        // A file that could not be written still names the old pair, whose entry stays.
        if (!save())
            return;
        knownPair() = pair;
        QMCredentialStore::removePassword(from, {});
    });
}

void QMStoredLogin::forget()
{
    ++currentRound();
    knownPair().reset();
    QSettings *defaults = QMUserDefaults::standard();
    // Older versions kept the password in the settings file.
    defaults->remove(kUserPsw);
    defaults->remove(kUserName);
    defaults->remove(kUserPswKey);
    save();
    QMCredentialStore::removePassword(kUserPsw, {});
    QMCredentialStore::removePassword(kOtherUserPsw, {});
}
