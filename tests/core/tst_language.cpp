#include "QMTestSupport.h"

#include "Platform/QMLanguage.h"

#include <QDialogButtonBox>
#include <QLocale>
#include <QPushButton>

// Qt's own texts (its dialogs' buttons) in the user's language; where Qt has none for it,
// Chinese in the script a Chinese locale reads, or where no language is set, and English for
// every other language.
class QtLanguageTest : public QObject
{
    Q_OBJECT

    // Simplified and Traditional Chinese write "Close" differently.
    static QString closeText()
    {
        QDialogButtonBox box(QDialogButtonBox::Close);
        return box.button(QDialogButtonBox::Close)->text();
    }

private slots:
    // Back to the texts the test main installs.
    void cleanup() { QMLanguage::installQtTranslations(QLocale::c()); }

    void followsTheUserLanguage_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("close");
        QTest::newRow("no language") << "C" << "zh_CN" << "关闭";
        QTest::newRow("Simplified Chinese") << "zh_CN" << "zh_CN" << "关闭";
        QTest::newRow("Singapore") << "zh_SG" << "zh_CN" << "关闭";
        QTest::newRow("Traditional Chinese") << "zh_TW" << "zh_TW" << "關閉";
        QTest::newRow("Hong Kong") << "zh_HK" << "zh_TW" << "關閉";
        QTest::newRow("Macao") << "zh_MO" << "zh_TW" << "關閉";
        QTest::newRow("German") << "de_DE" << "de" << "Schließen";
        QTest::newRow("Austrian German, the language's file") << "de_AT" << "de" << "Schließen";
        QTest::newRow("French") << "fr_FR" << "fr" << "Fermer";
        QTest::newRow("English") << "en_US" << "en" << "Close";
        QTest::newRow("Brazilian Portuguese") << "pt_BR" << "pt_BR" << "Fechar";
        // Qt has no file for these: English, never Chinese (nor Brazil's Portuguese for Portugal).
        QTest::newRow("Portuguese of Portugal") << "pt_PT" << "en" << "Close";
        QTest::newRow("Norwegian Bokmål") << "nb_NO" << "en" << "Close";
        QTest::newRow("Serbian") << "sr_RS" << "en" << "Close";
        QTest::newRow("Swahili") << "sw_KE" << "en" << "Close";
    }
    void followsTheUserLanguage()
    {
        QFETCH(QString, locale);
        QFETCH(QString, language);
        QFETCH(QString, close);
        // A second install takes the place of the first: the texts are the last language's.
        QMLanguage::installQtTranslations(QLocale(QLocale::German));
        QCOMPARE(QMLanguage::installQtTranslations(QLocale(locale)), language);
        QCOMPARE(closeText(), close);
    }
};

QM_TEST(QtLanguageTest)
#include "tst_language.moc"
