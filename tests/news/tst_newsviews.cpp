/*
 * Tests the news list row and the section header with ads by building them straight from model
 * records and reading back their labels, geometry and tap callbacks. Row cases feed a
 * QMInfoListModel or a QMInfoModel to the cell and check each label's text, its plain-text format
 * and the eight-space indent in front of the description. Header cases set a main-window size
 * through QMScreen before the view is built and restore the default right after; the geometry
 * still follows the chosen width, so the view reads the size when it is made. Tap cases show the
 * header in a real window so qmTap reaches it, and collect ids through setInfoAdClick.
 */
#include "QMNewsTestSupport.h"

#include "Platform/QMImageLoader.h"
#include "Class/Home/V/QMInfoSctionView.h"
#include "Class/Home/V/QMInfoTableViewCell.h"
#include "Platform/QMScreen.h"
#include "Expand/Category/QMStringExtension.h"

#include <QLabel>
#include <QPushButton>

// The news row and the ad header: what they show of their records, and where.
class NewsViewsTest : public QObject
{
    Q_OBJECT

    static QList<QMInfoADModel> ads(int count, const QString &firstId = QStringLiteral("301"))
    {
        // Builds count ad records. The first takes firstId so a case can choose the tapped ad's
        // id; the others get 400 + i, so the second ad is "401", which adTapGivesItsNewsId expects
        // from the last button. Titles carry bold tags so the cases can check that captions show
        // markup literally.
        QList<QMInfoADModel> out;
        for (int i = 0; i < count; ++i) {
            QMInfoADModel ad;
            ad.newid = i == 0 ? firstId : QString::number(400 + i);
            ad.title = QStringLiteral("<b>广告</b> %1").arg(i);
            ad.pic = QStringLiteral("http://127.0.0.1:9/images/ad-%1.png").arg(i);
            out << ad;
        }
        return out;
    }

private slots:
    // Every case starts from the default size; adHeaderLayout changes the size and restores it
    // itself.
    void initTestCase() { QMScreen::setMainWindowSize(kQMDefaultWindowWidth, kQMDefaultWindowHeight); }

    void rowDescription_data()
    {
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("shown");
        // The shown text is the description with blanks and tabs trimmed from both ends, after a
        // fixed eight-space indent. Inner blanks and line breaks at the ends stay, e.g. "\n新版本\n"
        // keeps both breaks, while empty, blank-only and null descriptions all show the indent
        // alone.
        QTest::newRow("plain") << "新版本上线" << "        新版本上线";
        QTest::newRow("blanks and tabs around") << " \t 新版本 上线\t  " << "        新版本 上线";
        QTest::newRow("line breaks stay") << "\n新版本\n" << "        \n新版本\n";
        QTest::newRow("empty") << "" << "        ";
        QTest::newRow("only blanks") << "  \t " << "        ";
        QTest::newRow("missing") << QString() << "        ";
    }
    void rowDescription()
    {
        QFETCH(QString, description);
        QFETCH(QString, shown);
        // The cell has no parent and is never shown; setInfoCellModel fills the labels at once, so
        // they can be read right after it.
        QMInfoTableViewCell cell;
        QMInfoListModel m;
        m.Description = description;
        cell.setInfoCellModel(m);
        QCOMPARE(cell.descriptionLabel()->text(), shown);
    }

    // Both records fill the row the same way; markup in server text shows as it is.
    void rowFillsFromEitherRecord_data()
    {
        QTest::addColumn<bool>("homeFeedRecord");
        QTest::newRow("news list record") << false;
        QTest::newRow("home feed record") << true;
    }
    void rowFillsFromEitherRecord()
    {
        QFETCH(bool, homeFeedRecord);
        // The dateline is seconds since the epoch, as text, and the time label shows only month
        // and day as MM-dd.
        const QString dateline = QString::number(QDateTime(QDate(2024, 3, 7), QTime(12, 0)).toSecsSinceEpoch());
        QMInfoTableViewCell cell;
        if (homeFeedRecord) {
            QMInfoModel m;
            m.title = "<b>新闻</b>";
            m.dateline = dateline;
            // The view count is shown exactly as the server sent it, comma included, not parsed as
            // a number.
            m.viewnum = "1,024";
            m.Description = "摘要";
            m.logo = "http://127.0.0.1:9/images/news.png";
            cell.setCellModel(QVariant::fromValue(m));
        } else {
            QMInfoListModel m;
            m.title = "<b>新闻</b>";
            m.dateline = dateline;
            m.viewnum = "1,024";
            m.Description = "摘要";
            m.logo = "http://127.0.0.1:9/images/news.png";
            cell.setCellModel(QVariant::fromValue(m));
        }
        QCOMPARE(cell.titleLabel()->text(), QString("<b>新闻</b>"));
        // All four labels use plain text, which is why the title's bold tags come back unchanged.
        for (QLabel *l : {cell.titleLabel(), cell.timeLabel(), cell.hotLabel(), cell.descriptionLabel()})
            QCOMPARE(l->textFormat(), Qt::PlainText);
        QCOMPARE(cell.timeLabel()->text(), QString("03-07"));
        QCOMPARE(cell.hotLabel()->text(), QString("1,024"));
        QCOMPARE(cell.descriptionLabel()->text(), QString("        摘要"));
        QVERIFY(!cell.headerImageView()->pixmap().isNull()); // the placeholder until the picture comes
    }

    // A reused row keeps nothing of its last record.
    void reusedRowForgetsTheLastRecord()
    {
        QMInfoTableViewCell cell;
        QMInfoListModel first;
        first.title = "一";
        first.viewnum = "99";
        first.Description = "甲";
        first.dateline = "86400";
        cell.setInfoCellModel(first);
        // A default-constructed record must blank every field that the first record set; the
        // description still keeps its indent.
        cell.setInfoCellModel(QMInfoListModel());
        QCOMPARE(cell.titleLabel()->text(), QString());
        QCOMPARE(cell.hotLabel()->text(), QString());
        QCOMPARE(cell.descriptionLabel()->text(), QString("        "));
    }

    void adHeaderLayout_data()
    {
        QTest::addColumn<int>("screenWidth");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("shown");
        QTest::addColumn<int>("adWidth");
        QTest::addColumn<QList<int>>("xs");
        // Ad width is (screenWidth - 30) / 2 rounded down and the second ad starts at adWidth +
        // 20. For 375 this gives 172 and 192, for 414 it gives 192 and 212. At most two ads are
        // laid out, so three records show two.
        QTest::newRow("no ads") << 375 << 0 << 0 << 0 << QList<int>{};
        QTest::newRow("one ad") << 375 << 1 << 1 << 172 << QList<int>{10};
        QTest::newRow("two ads") << 375 << 2 << 2 << 172 << QList<int>{10, 192};
        QTest::newRow("three ads show two") << 375 << 3 << 2 << 172 << QList<int>{10, 192};
        QTest::newRow("wider screen") << 414 << 2 << 2 << 192 << QList<int>{10, 212};
    }
    void adHeaderLayout()
    {
        QFETCH(int, screenWidth);
        QFETCH(int, count);
        QFETCH(int, shown);
        QFETCH(int, adWidth);
        QFETCH(QList<int>, xs);
        QMScreen::setMainWindowSize(screenWidth, kQMDefaultWindowHeight);
        // The header is built while the chosen width is in force; restoring the default size right
        // after must not move anything already laid out.
        QMInfoSctionView header("攻略", ads(count));
        QMScreen::setMainWindowSize(kQMDefaultWindowWidth, kQMDefaultWindowHeight);

        // The title strip spans the full width and is 40 high, with the label inset 10 on each
        // side. The 6×10 arrow sits 16 from the right edge, and the 1-pixel line at y 39 is the
        // strip's last row.
        QCOMPARE(header.infoSectionTitleView()->geometry(), QRect(0, 0, screenWidth, 40));
        QCOMPARE(header.titleLabel()->text(), QString("攻略"));
        QCOMPARE(header.titleLabel()->geometry(), QRect(10, 10, screenWidth - 20, 20));
        // The arrow and the line are found by object name, so renaming either breaks these
        // lookups.
        auto *arrow = header.infoSectionTitleView()->findChild<QLabel *>("sectionArrow");
        QVERIFY(arrow);
        QCOMPARE(arrow->geometry(), QRect(screenWidth - 16, 15, 6, 10));
        auto *line = header.infoSectionTitleView()->findChild<QLabel *>("sectionLine");
        QVERIFY(line);
        QCOMPARE(line->geometry(), QRect(0, 39, screenWidth, 1));

        QCOMPARE(header.adButtons().size(), shown);
        QCOMPARE(header.adCaptions().size(), shown);
        for (int i = 0; i < shown; ++i) {
            // Buttons start at y 45 and are 85 high, ending at 130; each caption is 15 high at y
            // 115, so it covers the bottom of its own button.
            QCOMPARE(header.adButtons().at(i)->geometry(), QRect(xs.at(i), 45, adWidth, 85));
            QCOMPARE(header.adCaptions().at(i)->geometry(), QRect(xs.at(i), 115, adWidth, 15));
            QCOMPARE(header.adCaptions().at(i)->text(), QString("<b>广告</b> %1").arg(i));
            QCOMPARE(header.adCaptions().at(i)->textFormat(), Qt::PlainText);
        }
    }

    // A tap on an ad, also on its caption, hands the ad's news id over; a non-number reads as 0.
    void adTapGivesItsNewsId_data()
    {
        QTest::addColumn<QString>("newid");
        QTest::addColumn<bool>("onCaption");
        QTest::addColumn<long long>("given");
        // The id is read as a leading integer: "12abc" gives 12, while "abc" and a null string
        // give 0.
        QTest::newRow("number") << "301" << false << 301LL;
        QTest::newRow("on the caption") << "301" << true << 301LL;
        QTest::newRow("leading number") << "12abc" << false << 12LL;
        QTest::newRow("not a number") << "abc" << false << 0LL;
        QTest::newRow("missing") << QString() << false << 0LL;
    }
    void adTapGivesItsNewsId()
    {
        QFETCH(QString, newid);
        QFETCH(bool, onCaption);
        QFETCH(long long, given);
        // A shown, exposed window is needed so that taps are delivered to the header's children.
        QWidget window;
        window.resize(kQMDefaultWindowWidth, 200);
        auto *header = new QMInfoSctionView("新闻", ads(2, newid), &window);
        // A height of 135 covers the ad buttons, which end at y 130.
        header->setGeometry(0, 0, kQMDefaultWindowWidth, 135);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        // Without a callback a tap does nothing.
        qmTap(header->adButtons().first());

        // The earlier tap came before any callback was set; taps starting empty and ending with
        // exactly one entry shows that it was dropped.
        QList<long long> taps;
        header->setInfoAdClick([&taps](long long id) { taps << id; });
        qmTap(onCaption ? static_cast<QWidget *>(header->adCaptions().first()) : header->adButtons().first());
        QCOMPARE(taps, QList<long long>{given});
        // The last button is the second ad, whose id ads() fixes at "401", whatever newid the row
        // uses.
        qmTap(header->adButtons().last());
        QCOMPARE(taps, (QList<long long>{given, 401}));
    }
};

QM_TEST(NewsViewsTest)
#include "tst_newsviews.moc"
