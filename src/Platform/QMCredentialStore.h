#pragma once

#include <QString>
#include <functional>

// The stored password's key in the keychain (older versions kept it in the settings file).
inline const QString kUserPsw = QStringLiteral("userPsw");

// Where the stored password ("userPsw") lives: the system keychain (Secret Service), never the
// settings file. Where no keychain service runs, nothing is stored and reads report failure.
// Each call names its entry (`key`); the jobs run one after another in the order they were asked.
class QMCredentialStore
{
public:
    static void writePassword(const QString &password, std::function<void(bool ok)> done = {});
    static void readPassword(std::function<void(bool ok, const QString &password)> done);
    static void removePassword(std::function<void()> done = {});
    static void writePassword(const QString &key, const QString &password, std::function<void(bool ok)> done);
    static void readPassword(const QString &key, std::function<void(bool ok, const QString &password)> done);
    static void removePassword(const QString &key, std::function<void()> done);
    static QString serviceName();
    // Another keychain service name (each test executable keeps its own).
    static void setServiceName(const QString &name);
    // Tests: every write fails as a keychain that refuses it would (the other jobs still run).
    static void setWritesFailForTesting(bool fail);
};
