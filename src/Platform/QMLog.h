#pragma once

#include <QJsonValue>
#include <QList>
#include <QLoggingCategory>
#include <QPair>
#include <QString>
#include <QVariantMap>

// The program's log lines: one line per call on stderr, "%s (%s:%d)%s\t%s\n\n" with the time,
// source file name, line, function and message.
void QMWriteLog(const char *file, int line, const char *function, const QString &message);
// The time stamp of a log line: date, 24-hour clock, milliseconds.
QString QMLogTimestamp(const QDateTime &when);
// A JSON answer as log text, with every secret masked (QMLogValue) so none reaches the log.
QString QMLogDescription(const QJsonValue &value);
// The request log ("zento.requests": every request and answer of the web API) is off unless
// asked for, with `zento --log-requests` or QT_LOGGING_RULES="zento.requests.debug=true".
Q_DECLARE_LOGGING_CATEGORY(qmRequestLog)
bool QMRequestLogShown();
// Turns the request log on whatever the logging rules say (the command line option, the tests).
void QMSetRequestLogShown(bool shown);
// The debug log ("zento.debug": what the screens and kits do, QMLog) is off unless asked for, with
// `zento --log-debug` or QT_LOGGING_RULES="zento.debug.debug=true".
Q_DECLARE_LOGGING_CATEGORY(qmDebugLog)
bool QMDebugLogShown();
void QMSetDebugLogShown(bool shown);
// An endpoint as the log shows it: a user name or password in it never reaches the log.
QString QMLogEndpoint(const QString &endpoint);
// Keys whose values never reach the log: passwords, the request token, text-message codes, ID
// numbers and real names.
bool QMLogIsSecretKey(const QString &key);
// A value as the log shows it: masked under a secret key; a phone number (under a phone key, or
// any value that reads as a mobile number) keeps only its first three and last four digits, an
// e-mail address its first letter and its domain.
QString QMLogValue(const QString &key, const QString &value);
// The pairs of a request form as the log shows them: secrets, phone numbers and addresses masked,
// and every `sign` (the values it is made of can be found from it by trying: the key ships in the
// client); `name` beside an ID number is a real name; long values are cut to their start and
// length.
QList<QPair<QString, QString>> QMLogFormPairs(const QVariantMap &form);
inline const QString kQMLogMask = QStringLiteral("******");

// A line of the debug log; the message is not even made while the log is off.
#define QMLog(message)                                                                                                 \
    do {                                                                                                               \
        if (QMDebugLogShown())                                                                                         \
            QMWriteLog(__FILE__, __LINE__, Q_FUNC_INFO, (message));                                                    \
    } while (false)
// A fault the user may need to know of (settings not saved, no keychain, a bad endpoint): always
// written.
#define QMWarn(message) QMWriteLog(__FILE__, __LINE__, Q_FUNC_INFO, (message))
// A line of the request log; the message is not even made while the log is off.
#define QMRequestLog(message)                                                                                          \
    do {                                                                                                               \
        if (QMRequestLogShown())                                                                                       \
            QMWriteLog(__FILE__, __LINE__, Q_FUNC_INFO, (message));                                                    \
    } while (false)
