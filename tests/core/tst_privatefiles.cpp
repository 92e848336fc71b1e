#include "QMTestSupport.h"

#include "Platform/QMImageLoader.h"
#include "Platform/QMPrivateFolder.h"
#include "Class/Search/V/QMSearchHistory.h"
#include "Platform/QMUserDefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

namespace {
// Mode bits of a path itself (a link is not followed); -1 when nothing is there.
int modeOf(const QString &path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// Another user's uid: the tests run as root, which can hand a folder over to "nobody".
constexpr uid_t kOtherUser = 65534;
} // namespace

// What the client keeps of the user (the account name, the pictures and searches seen) is the
// user's alone: files 0600 in folders 0700, and a folder that is not the user's own is refused.
class PrivateFilesTest : public QObject
{
    Q_OBJECT
private slots:
    void cleanup() { QMUserDefaults::reset(); }

    void settingsFile_data()
    {
        QTest::addColumn<bool>("existing"); // a file and folder left 0644 and 0755 by an older run
        QTest::newRow("first run") << false;
        QTest::newRow("older run") << true;
    }
    void settingsFile()
    {
        QFETCH(bool, existing);
        QTemporaryDir dir;
        const QString folder = dir.filePath("config/zento");
        const QString path = folder + "/defaults.ini";
        if (existing) {
            QVERIFY(QDir().mkpath(folder));
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("[General]\nuserName=player1\n");
            f.close();
            QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0755) == 0);
            QVERIFY(::chmod(QFile::encodeName(path).constData(), 0644) == 0);
        }
        const QString before = QMUserDefaults::filePath();
        QMUserDefaults::setFilePath(path);
        QMUserDefaults::standard()->setValue("userName", "player2");
        QVERIFY(QMUserDefaults::synchronize());
        QMUserDefaults::setFilePath(before);
        QCOMPARE(modeOf(path), 0600);
        QCOMPARE(modeOf(folder), 0700);
        QSettings written(path, QSettings::IniFormat);
        QCOMPARE(written.value("userName").toString(), QString("player2"));
    }

    // The picture cache's folder, new or left open by an older run.
    void pictureCache_data()
    {
        QTest::addColumn<bool>("existing");
        QTest::newRow("new") << false;
        QTest::newRow("left 0755") << true;
    }
    void pictureCache()
    {
        QFETCH(bool, existing);
        QTemporaryDir dir;
        const QString images = dir.filePath("cache/images");
        if (existing) {
            QVERIFY(QDir().mkpath(images));
            QVERIFY(::chmod(QFile::encodeName(images).constData(), 0755) == 0);
        }
        QMImageLoader *loader = QMImageLoader::shared();
        const QString before = loader->cacheDirectory();
        loader->setCacheDirectory(images);
        loader->setCacheDirectory(before);
        QCOMPARE(modeOf(images), 0700);
        if (!existing) // made on the way, by the loader
            QCOMPARE(modeOf(dir.filePath("cache")), 0700);
    }

    // A link is followed only where the user made it to a folder of their own that no one else
    // can write into (a dotfile manager's link): the folder it leads to is used and made 0700.
    void privateFolder_data()
    {
        QTest::addColumn<QString>("standing"); // what stands at the path before
        QTest::addColumn<bool>("made");
        QTest::newRow("nothing, two levels") << "nothing" << true;
        QTest::newRow("own folder, 0777") << "open" << true;
        QTest::newRow("another user's folder") << "other" << false;
        QTest::newRow("link to an own folder") << "link" << true;
        QTest::newRow("link to an own folder, 0700") << "link 0700" << true;
        QTest::newRow("link to an own folder others can write into") << "link 0777" << false;
        QTest::newRow("link to an own folder the group can write into") << "link 0770" << false;
        QTest::newRow("link to another user's folder") << "link other" << false;
        QTest::newRow("link someone else made") << "link by other" << false;
        QTest::newRow("link to a file") << "link to file" << false;
        QTest::newRow("dangling link") << "dangling" << false;
        QTest::newRow("a file") << "file" << false;
    }
    void privateFolder()
    {
        QFETCH(QString, standing);
        QFETCH(bool, made);
        QTemporaryDir dir;
        const QString path = dir.filePath("a/b");
        const QByteArray native = QFile::encodeName(path);
        const QString target = dir.filePath("elsewhere");
        const QByteArray targetNative = QFile::encodeName(target);
        if (standing != "nothing")
            QVERIFY(QDir().mkpath(dir.filePath("a")));
        if (standing == "open") {
            QVERIFY(QDir().mkpath(path));
            QVERIFY(::chmod(native.constData(), 0777) == 0);
        } else if (standing == "other") {
            QVERIFY(QDir().mkpath(path));
            QVERIFY(::chmod(native.constData(), 0755) == 0);
            QVERIFY(::chown(native.constData(), kOtherUser, kOtherUser) == 0);
        } else if (standing.startsWith("link") || standing == "dangling") {
            if (standing == "link to file") {
                QFile f(target);
                QVERIFY(f.open(QIODevice::WriteOnly));
            } else if (standing != "dangling") {
                QVERIFY(QDir().mkpath(target));
                QVERIFY(::chmod(targetNative.constData(), 0755) == 0);
            }
            if (standing == "link 0700" || standing == "link 0777" || standing == "link 0770")
                QVERIFY(::chmod(targetNative.constData(), mode_t(standing.mid(5).toInt(nullptr, 8))) == 0);
            if (standing == "link other")
                QVERIFY(::chown(targetNative.constData(), kOtherUser, kOtherUser) == 0);
            QVERIFY(QFile::link(target, path));
            if (standing == "link by other")
                QVERIFY(::lchown(native.constData(), kOtherUser, kOtherUser) == 0);
        } else if (standing == "file") {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        const bool linked = QFileInfo(path).isSymLink();
        const int modeBefore = modeOf(path);
        const int targetModeBefore = modeOf(target);
        QString error;
        QCOMPARE(QMMakePrivateFolder(path, &error), made);
        if (made) {
            QCOMPARE(modeOf(linked ? target : path), 0700);
            QVERIFY(QMIsOwnUnsharedFolder(path));
            QCOMPARE(QFileInfo(path).isSymLink(), linked); // used where it leads, not replaced
        } else {
            QVERIFY(error.contains(path));
            QCOMPARE(modeOf(path), modeBefore); // nothing of someone else's is changed
            QCOMPARE(modeOf(target), targetModeBefore);
        }
        if (standing == "nothing")
            QCOMPARE(modeOf(dir.filePath("a")), 0700);
    }

    // With the cache folder a link to a folder of the user's own (a dotfile manager's), the search
    // history is saved there and read back on the next visit.
    void historyInALinkedCacheFolder()
    {
        QTemporaryDir home;
        const QByteArray oldHome = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(home.path()));
        const QString folder = QFileInfo(QMSearchHistory::filePath()).absolutePath();
        const QString target = home.filePath("dotfiles/cache");
        const bool laidOut = folder.startsWith(home.path()) && QDir().mkpath(target)
                             && QDir().mkpath(QFileInfo(folder).path()) && QFile::link(target, folder);
        {
            QMSearchHistory history;
            history.addSearchText("kept");
        }
        const QStringList readBack = QMSearchHistory().entries();
        qputenv("HOME", oldHome);
        QVERIFY(laidOut);
        QVERIFY(QFileInfo(folder).isSymLink());
        QVERIFY(QFileInfo::exists(target + "/" + QFileInfo(QMSearchHistory::filePath()).fileName()));
        QCOMPARE(readBack, QStringList{"kept"});
    }
};

QM_TEST(PrivateFilesTest)
#include "tst_privatefiles.moc"
