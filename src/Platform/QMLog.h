#pragma once

#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariantMap>

// The program's debug log: one line per call on stderr, "%s (%s:%d)%s\t%s\n\n" with the time,
// source file name, line, function and message.
void QMWriteLog(const char *file, int line, const char *function, const QString &message);
// The time stamp of a log line: week-based year, 12-hour clock, milliseconds.
QString QMLogTimestamp(const QDateTime &when);
// A JSON answer as log text, with every secret masked (QMLogValue) so none reaches the log.
QString QMLogDescription(const QJsonValue &value);
// Keys whose values never reach the log: passwords, the request token, text-message codes, ID
// numbers and real names.
bool QMLogIsSecretKey(const QString &key);
// A value as the log shows it: masked under a secret key; a phone number (under a phone key, or
// any value that reads as a mobile number) keeps only its first three and last four digits.
QString QMLogValue(const QString &key, const QString &value);
// The pairs of a request form as the log shows them: secrets masked, and the `sign` too when the
// form carries a password, a code or an ID number (a sign made from it lets it be tested offline);
// `name` beside an ID number is a real name; long values are cut to their start and length.
QList<QPair<QString, QString>> QMLogFormPairs(const QVariantMap &form);
inline const QString kQMLogMask = QStringLiteral("******");

#define QMLog(message) QMWriteLog(__FILE__, __LINE__, Q_FUNC_INFO, (message))
