#include "QMTestSupport.h"

#include "QMUserDefaults.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {
QByteArray contents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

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
        const QByteArray old = contents(path);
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
        QCOMPARE(contents(path), old);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"defaults.ini"});

        s->setValue("userName", "player2");
        QVERIFY(QMUserDefaults::synchronize());
        QMUserDefaults::reset();
        QCOMPARE(QMUserDefaults::standard()->value("userName").toString(), QString("player2"));
        QCOMPARE(QMUserDefaults::standard()->value("Config/SignKey").toString(), QString("the-user's-own-key"));
        QMUserDefaults::setFilePath(before);
    }
};

QM_TEST(UserDefaultsTest)
#include "tst_userdefaults.moc"
