#include "QMSearchTestSupport.h"
#include "QMScreenTestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace {

// A search page shown on its own, as a fresh launch would build it.
struct Page
{
    QMScreenHost host;
    QPointer<QMSearchPageViewController> page;
    QStringList searched;

    Page()
    {
        page = new QMSearchPageViewController({}, "任性的搜索呗",
                                              [this](QMSearchPageViewController *, QLineEdit *bar, const QString &text) {
                                                  // Called before the history records the text.
                                                  searched << text + "|" + QString::number(page->searchHistories().size())
                                                                  + "|" + QString::number(bar->hasFocus());
                                              });
        host.nav->pushViewController(page, false);
        QVERIFY(qmWaitUntilQuiet());
    }
    void submit(const QString &text)
    {
        page->searchBar()->setFocus();
        page->searchBar()->setText(text);
        QTest::keyClick(page->searchBar(), Qt::Key_Return);
    }
};

} // namespace

class SearchHistoryTest : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        qmResetClientState();
        qmClearSearchHistory();
    }
    void cleanupTestCase() { qmClearSearchHistory(); }

    void recordsSubmissions_data()
    {
        QTest::addColumn<QStringList>("submitted");
        QTest::addColumn<QStringList>("history");
        QTest::newRow("latest first") << QStringList{"甲", "乙", "丙"} << QStringList{"丙", "乙", "甲"};
        QTest::newRow("duplicate moves to the top") << QStringList{"甲", "乙", "丙", "甲"} << QStringList{"甲", "丙", "乙"};
        QTest::newRow("blanks removed") << QStringList{" 星河 远征 ", "星河远征", "a\tb"} << QStringList{"ab", "星河远征"};
        QTest::newRow("empty and blank not recorded") << QStringList{"甲", "", "   "} << QStringList{"甲"};
        QTest::newRow("form characters kept") << QStringList{"a+b&c=d"} << QStringList{"a+b&c=d"};
    }
    void recordsSubmissions()
    {
        QFETCH(QStringList, submitted);
        QFETCH(QStringList, history);
        Page p;
        for (const QString &s : submitted)
            p.submit(s);
        QCOMPARE(p.page->searchHistories(), history);
        // The callback had the bar's text unchanged, before it was recorded and with the keyboard up.
        QCOMPARE(p.searched.size(), submitted.size());
        QCOMPARE(p.searched.first(), submitted.first() + "|0|1");
        QVERIFY(!p.page->searchBar()->hasFocus());
        QVERIFY(qmWaitUntilQuiet());
        QCOMPARE(qmTagTexts(p.page->searchHistoryTags()), history);
    }

    void keepsTwentyLatest()
    {
        Page p;
        QStringList expected;
        for (int i = 1; i <= 25; ++i) {
            p.submit(QStringLiteral("词%1").arg(i));
            expected.prepend(QStringLiteral("词%1").arg(i));
        }
        expected = expected.mid(0, 20);
        QCOMPARE(p.page->searchHistories(), expected);
        // An old entry searched again comes back to the top and still only twenty are kept.
        p.submit("词10");
        QCOMPARE(p.page->searchHistories().size(), 20);
        QCOMPARE(p.page->searchHistories().first(), QString("词10"));
        QCOMPARE(p.page->searchHistories().last(), QString("词6"));
    }

    void keptAfterRestart()
    {
        {
            Page p;
            p.submit("甲");
            p.submit("乙");
        }
        QVERIFY(QFile::exists(QMSearchHistory::filePath()));
        QVERIFY(QMSearchHistory::filePath().startsWith(QStandardPaths::writableLocation(QStandardPaths::CacheLocation)));
        // A new page reads what the last one wrote.
        Page again;
        QCOMPARE(again.page->searchHistories(), QStringList({"乙", "甲"}));
        QCOMPARE(qmTagTexts(again.page->searchHistoryTags()), QStringList({"乙", "甲"}));
        again.submit("丙");
        QCOMPARE(QMSearchHistory().entries(), QStringList({"丙", "乙", "甲"}));
    }

    // A write that fails halfway (the file system full) leaves the stored history as it was, says
    // so in the log and leaves no partial file behind; the page keeps the search all the same.
    void failedWriteKeepsOldFile()
    {
        {
            QMSearchHistory history;
            history.addSearchText("甲");
            history.addSearchText("乙");
        }
        QFile file(QMSearchHistory::filePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray before = file.readAll();
        file.close();
        const QStringList filesBefore = QFileInfo(file).dir().entryList(QDir::Files);

        QMSearchHistory history;
        // Longer than the limit; the log line fits under it.
        const QString longText(400, QChar(0x8BCD));
        const QString log = qmCaptureStderr([&] {
            QMFileSizeLimit limit(1024);
            history.addSearchText(longText);
        });
        QVERIFY2(log.contains("search history not saved"), qPrintable(log));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), before);
        file.close();
        QCOMPARE(QFileInfo(file).dir().entryList(QDir::Files), filesBefore);
        QCOMPARE(history.entries(), QStringList({longText, "乙", "甲"}));
        QCOMPARE(QMSearchHistory().entries(), QStringList({"乙", "甲"}));
    }

    // A link planted at the history's path (to a file of the user's, such as .bashrc) is
    // replaced by the save, never written through; the file is the user's alone (0600 in 0700).
    void saveReplacesALinkAtItsPath()
    {
        QTemporaryDir elsewhere;
        const QString target = elsewhere.filePath(".bashrc");
        {
            QFile f(target);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("export PATH\n");
        }
        const QString path = QMSearchHistory::filePath();
        const QString folder = QFileInfo(path).absolutePath();
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0755) == 0);
        QVERIFY(QFile::link(target, path));

        QMSearchHistory history;
        history.addSearchText("三国");
        QFile f(target);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("export PATH\n"));
        const QFileInfo saved(path);
        QVERIFY(!saved.isSymLink());
        QVERIFY(saved.isFile());
        QCOMPARE(QMSearchHistory().entries(), QStringList({"三国"}));
        struct stat st {};
        QVERIFY(::stat(QFile::encodeName(path).constData(), &st) == 0);
        QCOMPARE(int(st.st_mode & 07777), 0600);
        QVERIFY(::stat(QFile::encodeName(folder).constData(), &st) == 0);
        QCOMPARE(int(st.st_mode & 07777), 0700);
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QFileInfo(path).fileName()});
    }

    void unreadableFileGivesEmptyHistory()
    {
        QDir().mkpath(QFileInfo(QMSearchHistory::filePath()).absolutePath());
        QFile f(QMSearchHistory::filePath());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("not json at all");
        f.close();
        Page p;
        QVERIFY(p.page->searchHistories().isEmpty());
        p.submit("甲");
        QCOMPARE(QMSearchHistory().entries(), QStringList({"甲"}));
    }

    void tagTapSubmitsItsText()
    {
        Page p;
        p.page->setHotSearches({"热一", "热二"});
        p.submit("旧词");
        p.searched.clear();
        QVERIFY(qmWaitUntilQuiet());
        QCOMPARE(qmTagTexts(p.page->hotSearchTags()), QStringList({"热一", "热二"}));
        qmTap(p.page->hotSearchTags().at(1));
        QCOMPARE(p.page->searchBar()->text(), QString("热二"));
        QCOMPARE(p.page->searchHistories(), QStringList({"热二", "旧词"}));
        QVERIFY(qmWaitUntilQuiet());
        qmTap(p.page->searchHistoryTags().at(1));
        QCOMPARE(p.page->searchBar()->text(), QString("旧词"));
        QCOMPARE(p.page->searchHistories(), QStringList({"旧词", "热二"}));
        QCOMPARE(p.searched.size(), 2);
        QVERIFY(p.searched.at(0).startsWith("热二|"));
        QVERIFY(p.searched.at(1).startsWith("旧词|"));
    }

    // An "&" in a hot word or a kept search is text: shown, searched for, never a shortcut.
    void ampersandIsText()
    {
        Page p;
        p.page->setHotSearches({"R&D", "Tom & Jerry"});
        p.submit("A&B");
        p.searched.clear();
        QVERIFY(qmWaitUntilQuiet());
        const QList<QPushButton *> tags = p.page->hotSearchTags() + p.page->searchHistoryTags();
        QCOMPARE(qmTagTexts(tags), QStringList({"R&D", "Tom & Jerry", "A&B"}));
        for (QPushButton *tag : tags)
            QVERIFY2(tag->shortcut().isEmpty(), qPrintable(tag->shortcut().toString()));
        // Alt+D would have been the first tag's shortcut.
        p.page->searchBar()->clearFocus();
        QTest::keyClick(p.page->window(), Qt::Key_D, Qt::AltModifier);
        QVERIFY(qmWaitUntilQuiet());
        QVERIFY(p.searched.isEmpty());
        qmTap(tags.at(0));
        QCOMPARE(p.page->searchBar()->text(), QString("R&D"));
        QVERIFY(p.searched.value(0).startsWith("R&D|"));
    }
};

QM_TEST(SearchHistoryTest)
#include "tst_searchhistory.moc"
