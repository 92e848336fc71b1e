#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMetaProperty>
#include <QString>
#include <optional>

// The base of every record. Records are Q_GADGETs whose fields are QString Q_PROPERTYs named like
// their JSON keys; `ID` and `Description` read "id" and "description". A field whose key is
// missing (or JSON null) stays a null QString.
class QMRootModel
{
    Q_GADGET
public:
    // The key-renaming table every record inherits.
    static QString jsonKeyForField(const QByteArray &field);
};

namespace QMJson {

// A JSON value as the stored text of a record or session field: numbers as decimal text, a
// boolean as "1"/"0", a JSON null as "<null>", a missing value as a null QString.
QString stored(const QJsonValue &value);
// A JSON value formatted as text ("%@"): as stored(), but a missing value reads "(null)".
QString text(const QJsonValue &value);
// A JSON value as a record's field reads it: as stored(), but a null is no value (a null QString)
// and an object or a list, no value to show, is "".
QString field(const QJsonValue &value);
// The object under a key of a decoded answer, or an empty object when the answer or the value
// is not an object: a malformed answer then reads as one with missing keys.
QJsonObject object(const QJsonValue &answer, const QString &key = QString());
QJsonArray array(const QJsonValue &answer, const QString &key);
// A text meant for the user (a message, a code, an id) under a key of an object: a string as
// given, a number as decimal text; missing, null or any other type is no text (null).
QString message(const QJsonValue &object, const QString &key);
// `status` read as an integer: a missing key reads 0 (as the server's clients always did), text
// reads its leading number, and an answer that is not an object reads kQMStatusMalformed, a value
// that is neither success nor refusal.
inline constexpr long long kQMStatusMalformed = -1;
long long status(const QJsonValue &answer);
// `status` only where the answer writes it as a whole number (a number, or a text of one); none
// where it is missing, null, a fraction, a word or anything else: an answer that says neither yes
// nor no, as a maintenance page does.
std::optional<long long> exactStatus(const QJsonValue &answer);
// A key of an answer read as an integer (`totalpage`): a missing key, or an answer that is not an
// object, reads 0; text reads its leading number.
long long integer(const QJsonValue &answer, const QString &key);

} // namespace QMJson

// Fills every QString property of a gadget from a JSON object; an object or a list where text is
// expected fills it with "". Whether any field was filled (a key of the type with a value).
bool QMMapObject(const QMetaObject &meta, void *gadget, const QJsonObject &json);

template<typename T>
T QMModelFromJSON(const QJsonObject &json)
{
    T record;
    QMMapObject(T::staticMetaObject, &record, json);
    return record;
}

// Whether the object carries any of the record's fields: one with none of them is no record.
bool QMHasAnyField(const QMetaObject &meta, const QJsonObject &json);

// The most records read from one list: more than any list shows (the category grid takes tens of
// thousands), and what the window's thread reads in some tens of milliseconds (a page of 400,000
// held it for a second or more).
inline constexpr qsizetype kQMMaximumRecords = 50000;

// One record per object element, the first kQMMaximumRecords of them; elements that are not
// objects, and objects with none of the record's fields (a blank row), are skipped.
template<typename T>
QList<T> QMModelsFromJSON(const QJsonArray &array)
{
    QList<T> out;
    out.reserve(qMin(array.size(), kQMMaximumRecords));
    for (const QJsonValue &v : array) {
        if (out.size() == kQMMaximumRecords)
            break;
        if (!v.isObject())
            continue;
        T record;
        if (QMMapObject(T::staticMetaObject, &record, v.toObject()))
            out.append(std::move(record));
    }
    return out;
}
