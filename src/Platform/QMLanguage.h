#pragma once

#include <QLocale>
#include <QString>

// Qt's own texts (the buttons and captions of its dialogs, the album's file dialog among them)
// in the user's language, as the application's are Chinese.
namespace QMLanguage {
// Installs Qt's translations for the first language of `locale` that has them, Chinese (zh_CN)
// when none has, in place of any installed before. Returns the file's language ("de", "zh_CN"),
// empty when not even the Chinese one is there. Start-up and the test main call it once.
QString installQtTranslations(const QLocale &locale = QLocale());
} // namespace QMLanguage
