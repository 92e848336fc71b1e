#include "QMTestSupport.h"

#include "QMLanguage.h"

#include <QDialogButtonBox>
#include <QLocale>
#include <QPushButton>

// Qt's own texts (its dialogs' buttons) in the user's language, Chinese where Qt has none for it.
class QtLanguageTest : public QObject
{
    Q_OBJECT

    static QString cancelText()
    {
        QDialogButtonBox box(QDialogButtonBox::Cancel);
        return box.button(QDialogButtonBox::Cancel)->text();
    }

private slots:
    // Back to the texts the test main installs.
    void cleanup() { QMLanguage::installQtTranslations(QLocale::c()); }

    void followsTheUserLanguage_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("cancel");
        QTest::newRow("no language") << "C" << "zh_CN" << "取消";
        QTest::newRow("Simplified Chinese") << "zh_CN" << "zh_CN" << "取消";
        QTest::newRow("Traditional Chinese") << "zh_TW" << "zh_TW" << "取消";
        QTest::newRow("German") << "de_DE" << "de" << "Abbrechen";
        QTest::newRow("French") << "fr_FR" << "fr" << "Annuler";
        QTest::newRow("English") << "en_US" << "en" << "Cancel";
        QTest::newRow("none for Swahili") << "sw_KE" << "zh_CN" << "取消";
    }
    void followsTheUserLanguage()
    {
        QFETCH(QString, locale);
        QFETCH(QString, language);
        QFETCH(QString, cancel);
        // A second install takes the place of the first: the texts are the last language's.
        QMLanguage::installQtTranslations(QLocale(QLocale::German));
        QCOMPARE(QMLanguage::installQtTranslations(QLocale(locale)), language);
        QCOMPARE(cancelText(), cancel);
    }
};

QM_TEST(QtLanguageTest)
#include "tst_language.moc"
