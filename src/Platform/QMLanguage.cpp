#include "Platform/QMLanguage.h"

#include "Platform/QMLog.h"

#include <QApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QPointer>
#include <QTranslator>

namespace {
const QString kCatalogue = QStringLiteral("qtbase");
const QString kEnglish = QStringLiteral("en");

QPointer<QTranslator> &installed()
{
    static QPointer<QTranslator> translator;
    return translator;
}

// Where Qt has no file for the locale itself: Chinese in the script the user reads (Hong Kong and
// Macao read Traditional, as Taiwan does), Chinese too where no language is set (the
// application's own), and English, Qt's own texts, for every other language.
QString fallbackLanguage(const QLocale &locale)
{
    if (locale.language() == QLocale::Chinese) {
        const bool traditional = locale.script() == QLocale::TraditionalHanScript
                                 || locale.territory() == QLocale::Taiwan || locale.territory() == QLocale::HongKong
                                 || locale.territory() == QLocale::Macao;
        return traditional ? QStringLiteral("zh_TW") : QStringLiteral("zh_CN");
    }
    if (locale.language() == QLocale::C || locale.language() == QLocale::AnyLanguage)
        return QStringLiteral("zh_CN");
    return kEnglish;
}

void replaceInstalled(QTranslator *translator)
{
    if (installed()) {
        QCoreApplication::removeTranslator(installed());
        delete installed();
    }
    if (translator)
        QCoreApplication::installTranslator(translator);
    installed() = translator;
}
} // namespace

namespace QMLanguage {

QString installQtTranslations(const QLocale &locale)
{
    const QString dir = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    auto *translator = new QTranslator(qApp);
    // The locale's own file, or its language's ("de" for de_AT); never another country's
    // (Portugal's Portuguese is not Brazil's).
    if (translator->load(locale, kCatalogue, QStringLiteral("_"), dir)) {
        replaceInstalled(translator);
        // "qtbase_de.qm" names its language after the catalogue's name.
        return QFileInfo(translator->filePath()).completeBaseName().mid(kCatalogue.size() + 1);
    }
    const QString fallback = fallbackLanguage(locale);
    if (translator->load(kCatalogue + QLatin1Char('_') + fallback, dir)) {
        replaceInstalled(translator);
        return fallback;
    }
    delete translator;
    if (fallback == kEnglish) {
        // Qt's texts are English without any file.
        replaceInstalled(nullptr);
        return kEnglish;
    }
    QMWarn(QStringLiteral("No translations of Qt's texts in %1").arg(dir));
    return QString();
}

} // namespace QMLanguage
