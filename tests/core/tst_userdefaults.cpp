#include "QMTestSupport.h"

#include "Platform/QMUserDefaults.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QTemporaryDir>

class UserDefaultsTest : public QObject
{
    Q_OBJECT
private slots:
    void cleanup() { QMUserDefaults::reset(); }

    // A store that cannot be written whole (a full disk) keeps the old file as it was, with the
    // user's own settings, says so, and leaves nothing beside it; the next write that fits lands.
    void failedWriteKeepsOldFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("defaults.ini");
        const QString before = QMUserDefaults::filePath();
        QMUserDefaults::setFilePath(path);
        QSettings *s = QMUserDefaults::standard();
        s->setValue("Config/SignKey", "the-user's-own-key");
        s->setValue("userName", "player1");
        QVERIFY(QMUserDefaults::synchronize());
        const QByteArray old = qmFileContents(path);
        QVERIFY(old.contains("the-user's-own-key"));

        s->setValue("userName", QString(4000, QChar('x')));
        QString error;
        bool saved = true;
        {
            QMFileSizeLimit limit(old.size() + 64);
            saved = QMUserDefaults::synchronize(&error);
        }
        QVERIFY(!saved);
        QVERIFY(error.contains(path));
        QCOMPARE(qmFileContents(path), old);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"defaults.ini"});

        s->setValue("userName", "player2");
        QVERIFY(QMUserDefaults::synchronize());
        QMUserDefaults::reset();
        QCOMPARE(QMUserDefaults::standard()->value("userName").toString(), QString("player2"));
        QCOMPARE(QMUserDefaults::standard()->value("Config/SignKey").toString(), QString("the-user's-own-key"));
        QMUserDefaults::setFilePath(before);
    }

    // Where the old file could not be kept, or there was none, the error says so: it never
    // claims an old file that is not there.
    void failedWriteSaysWhatBecameOfTheOldFile_data()
    {
        QTest::addColumn<bool>("hadFile");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("old file that cannot be kept") << true << "the old file could not be kept";
        QTest::newRow("no old file") << false << "no file is left";
    }
    void failedWriteSaysWhatBecameOfTheOldFile()
    {
        QFETCH(bool, hadFile);
        QFETCH(QString, outcome);
        QTemporaryDir dir;
        const QString path = dir.filePath("defaults.ini");
        const QString before = QMUserDefaults::filePath();
        QMUserDefaults::setFilePath(path);
        QSettings *s = QMUserDefaults::standard();
        if (hadFile) {
            s->setValue("userName", "player1");
            QVERIFY(QMUserDefaults::synchronize());
            // Nothing can take the old file's second name.
            QVERIFY(QDir().mkpath(path + ".kept"));
        } else {
            QVERIFY(QFile::remove(path));
        }
        s->setValue("userName", QString(4000, QChar('x')));
        QString error;
        bool saved = true;
        {
            QMFileSizeLimit limit(hadFile ? qmFileContents(path).size() + 64 : 64);
            saved = QMUserDefaults::synchronize(&error);
        }
        QMUserDefaults::reset();
        QMUserDefaults::setFilePath(before);
        QVERIFY(!saved);
        QVERIFY2(error.contains(outcome), qPrintable(error));
        QVERIFY2(!error.contains("kept") || outcome.contains("kept"), qPrintable(error));
        if (!hadFile)
            QVERIFY(!QFileInfo::exists(path));
    }

    // A symbolic link planted in the settings file's place is replaced by a file of the store's
    // own (0600) before anything is written: what it leads to stays as it was, whether the store
    // writes when told, by itself after a change, or when it closes, and whether the link was
    // there at start or came later.
    void plantedLinkIsNotWrittenThrough_data()
    {
        QTest::addColumn<bool>("atStart");
        QTest::addColumn<QString>("write"); // "told", "by itself", "closing"
        QTest::newRow("at start, told") << true << "told";
        QTest::newRow("at start, by itself") << true << "by itself";
        QTest::newRow("at start, closing") << true << "closing";
        QTest::newRow("later, told") << false << "told";
        QTest::newRow("later, by itself") << false << "by itself";
        QTest::newRow("later, closing") << false << "closing";
    }
    void plantedLinkIsNotWrittenThrough()
    {
        QFETCH(bool, atStart);
        QFETCH(QString, write);
        QTemporaryDir dir;
        const QString path = dir.filePath("defaults.ini");
        const QString victim = dir.filePath("victim.ini");
        const QByteArray victimText = "[General]\nowner=victim\n";
        {
            QFile f(victim);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(victimText);
        }
        const QString before = QMUserDefaults::filePath();
        QMUserDefaults::setFilePath(path);
        if (atStart) {
            QVERIFY(QFile::link(victim, path));
        } else {
            QMUserDefaults::standard()->setValue("userName", "player1");
            QVERIFY(QMUserDefaults::synchronize());
            QVERIFY(QFile::remove(path));
            QVERIFY(QFile::link(victim, path));
        }
        QString error;
        bool saved = true;
        QSettings *s = QMUserDefaults::standard();
        s->setValue("userName", "player2");
        if (write == "told")
            saved = QMUserDefaults::synchronize(&error);
        else if (write == "by itself")
            QVERIFY(qmWaitUntil([&] { return !QFileInfo(path).isSymLink(); }));
        else
            QMUserDefaults::reset();
        QMUserDefaults::reset();
        QMUserDefaults::setFilePath(before);
        QVERIFY2(saved, qPrintable(error));
        QCOMPARE(qmFileContents(victim), victimText);
        QVERIFY(!QFileInfo(path).isSymLink());
        QCOMPARE(QFileInfo(path).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFileDevice::Permissions());
        QCOMPARE(QSettings(path, QSettings::IniFormat).value("userName").toString(), QString("player2"));
    }
};

QM_TEST(UserDefaultsTest)
#include "tst_userdefaults.moc"
