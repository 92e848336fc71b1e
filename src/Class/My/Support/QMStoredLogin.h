#pragma once

#include <QString>
#include <functional>

// The login kept for the next start: the name in the settings ("userName"), its password in the
// keychain. The two live in two stores that cannot be written together, so a new password goes
// to the keychain entry the stored name does not use, and one write of the settings then names
// the new name and that entry ("userPswKey") at once; the old entry goes last. Whenever the
// process ends, the settings name the old pair or the new one, and its entry holds its password.
namespace QMStoredLogin {

// The stored name and its password; `found` is false when no whole pair is stored (no name, or
// no keychain answer). The keychain is not asked when no name is stored.
void read(std::function<void(bool found, const QString &name, const QString &password)> done);

// Keeps `name` and `password` as the stored login once the keychain holds the password. Nothing
// is written when they are the pair stored already (the silent login at each start). When the
// keychain refuses the password, the user is told once, and the stored login is forgotten: the
// next start logs in as nobody rather than as the account before.
void store(const QString &name, const QString &password);

// Forgets the stored login: the name first, then both keychain entries. A store still waiting for
// the keychain stores nothing.
void forget();

// The keychain entry that holds the stored name's password (tests read it).
QString passwordKey();

} // namespace QMStoredLogin
