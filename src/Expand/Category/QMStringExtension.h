#pragma once

#include <QString>
#include <QVariantMap>

// Helpers on text values, shared by every area. A null QString stands for "no value at all".

// Lower-case hexadecimal MD5 of the UTF-8 bytes (up to the first zero byte).
QString stringToMD5(const QString &text);
// YES for "", "<null>" (a JSON null read as text); NO for a missing value and for blanks.
bool isEmpty(const QString &text);
bool checkPhone(const QString &text);
bool checkEmail(const QString &text);
bool checkIdCard(const QString &text);
// Current Unix time in whole seconds as decimal text.
QString currentDate();
// A Unix time (text) formatted: 0 "MM-dd", 1 "yyyy-MM-dd", 2 "yyyy-MM-dd HH:mm:ss", else the
// locale's medium date and short time; a time before 1970 is no date ("").
QString timestampChangeTimeType(const QString &timestamp, int type);
// A server image path as a URL under the endpoint's root; full http(s) URLs are kept as they are.
QString imgNameIsDomainName(const QString &path);
// The path of a file in the application's Documents folder.
QString getHomeDirectoryFileWithFileName(const QString &fileName);
// Parameters with `ac`, sorted by key with numeric comparison, joined as "k=v&k=v".
QString stringToSignWithAC(const QString &ac, const QVariantMap &parameters);

// A count of things as shown: one that reads negative shows as "0", any other as it is.
QString countText(const QString &count);

// The reads of a text's leading number that the server's values need: "35.9" gives 35,
// "3元" gives 3, "abc" gives 0; floatValue("1.2.3") gives 1.2.
long long integerValue(const QString &text);
double floatValue(const QString &text);
// The leading number floatValue reads, as its text: "-12.5" of " -12.5元", "" of "abc"; it may be
// a lone sign, which reads as 0.
QStringView leadingDecimal(QStringView text);
// A text read as a flag: after leading blanks, a sign and zeros, a digit 1 to 9 or a "Y" or "T"
// in either case reads true; anything else, a missing value too, false.
bool boolValue(const QString &text);

// HTML as the plain text a reader sees: tags dropped, entities decoded, paragraphs and line breaks
// kept as line breaks, scripts and styles left out. Nothing in it is loaded; linear in the length.
QString plainTextFromHTML(const QString &html);

// A value as it takes part in a signed text: a missing value reads "(null)".
QString signPart(const QString &value);
