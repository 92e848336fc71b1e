#pragma once

#include <QLocale>
#include <QString>

// Qt's own texts (the buttons and captions of its dialogs, the album's file dialog among them)
// in the user's language, as the application's are Chinese.
namespace QMLanguage {
// Installs Qt's translations for `locale` (its own file or its language's), in place of any
// installed before. Where Qt has none: Chinese for a Chinese locale (Traditional for Taiwan, Hong
// Kong and Macao, "zh_TW"; else "zh_CN") and where no language is set, English for any other
// language. Returns the language installed ("de", "zh_CN", "en"), empty when the Chinese file is
// missing. Start-up and the test main call it once.
QString installQtTranslations(const QLocale &locale = QLocale());
} // namespace QMLanguage
