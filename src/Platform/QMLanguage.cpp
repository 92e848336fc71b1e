#include "QMLanguage.h"

#include "QMLog.h"

#include <QApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QPointer>
#include <QTranslator>

namespace {
const QString kCatalogue = QStringLiteral("qtbase");
const QString kFallbackLanguage = QStringLiteral("zh_CN");

QPointer<QTranslator> &installed()
{
    static QPointer<QTranslator> translator;
    return translator;
}
} // namespace

namespace QMLanguage {

QString installQtTranslations(const QLocale &locale)
{
    const QString dir = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    auto *translator = new QTranslator(qApp);
    if (!translator->load(locale, kCatalogue, QStringLiteral("_"), dir)
        && !translator->load(kCatalogue + QLatin1Char('_') + kFallbackLanguage, dir)) {
        QMLog(QStringLiteral("No translations of Qt's texts in %1").arg(dir));
        delete translator;
        return QString();
    }
    if (installed()) {
        QCoreApplication::removeTranslator(installed());
        delete installed();
    }
    QCoreApplication::installTranslator(translator);
    installed() = translator;
    // "qtbase_de.qm" names its language after the catalogue's name.
    return QFileInfo(translator->filePath()).completeBaseName().mid(kCatalogue.size() + 1);
}

} // namespace QMLanguage
