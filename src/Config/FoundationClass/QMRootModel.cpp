#include "QMRootModel.h"

#include "QMStringExtension.h"

#include <QHash>
#include <QJsonDocument>
#include <cmath>

QString QMRootModel::jsonKeyForField(const QByteArray &field)
{
    if (field == "ID")
        return QStringLiteral("id");
    if (field == "Description")
        return QStringLiteral("description");
    return QString::fromLatin1(field);
}

namespace QMJson {

namespace {
QString numberText(double d)
{
    if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9.2e18)
        return QString::number(static_cast<long long>(d));
    return QString::number(d, 'g', QLocale::FloatingPointShortest);
}
} // namespace

QString message(const QJsonValue &object, const QString &key)
{
    const QJsonValue v = object.toObject().value(key);
    return v.isString() || v.isDouble() ? stored(v) : QString();
}

QString stored(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Undefined:
        return QString();
    case QJsonValue::Null:
        return QStringLiteral("<null>");
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QJsonValue::Double:
        if (value.toInteger(LLONG_MIN) != LLONG_MIN || value.toDouble() == double(LLONG_MIN))
            return QString::number(value.toInteger());
        return numberText(value.toDouble());
    case QJsonValue::String: {
        const QString s = value.toString();
        return s.isNull() ? QStringLiteral("") : s; // "" stays apart from a missing value
    }
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    }
    return QString();
}

QString text(const QJsonValue &value)
{
    return value.isUndefined() ? QStringLiteral("(null)") : stored(value);
}

QJsonObject object(const QJsonValue &answer, const QString &key)
{
    const QJsonValue v = key.isEmpty() ? answer : answer.toObject().value(key);
    return v.isObject() ? v.toObject() : QJsonObject();
}

QJsonArray array(const QJsonValue &answer, const QString &key)
{
    const QJsonValue v = answer.toObject().value(key);
    return v.isArray() ? v.toArray() : QJsonArray();
}

long long status(const QJsonValue &answer)
{
    if (!answer.isObject())
        return kQMStatusMalformed;
    return integer(answer, QStringLiteral("status"));
}

namespace {
// Out-of-range numbers (1e300, NaN) saturate instead of being undefined to convert.
long long saturated(double d)
{
    if (std::isnan(d))
        return 0;
    return d >= 9.2e18 ? LLONG_MAX : d <= -9.2e18 ? LLONG_MIN : static_cast<long long>(d);
}
} // namespace

long long integer(const QJsonValue &answer, const QString &key)
{
    const QJsonValue v = answer.toObject().value(key);
    if (v.isDouble()) {
        // Every bit of a 64-bit integer; a double only when the answer has no exact integer.
        const long long exact = v.toInteger(LLONG_MIN);
        return exact != LLONG_MIN ? exact : saturated(v.toDouble());
    }
    if (v.isString()) {
        // A number too long for 64 bits saturates like one written as a number.
        const long long n = integerValue(v.toString());
        return n != 0 ? n : saturated(floatValue(v.toString()));
    }
    if (v.isBool())
        return v.toBool() ? 1 : 0;
    return 0;
}

} // namespace QMJson

namespace {

// The text fields of a record type with their JSON keys, worked out once per type: lists map
// thousands of records of one type, and the key of a field never changes.
struct QMMappedField
{
    QMetaProperty property;
    QString key;
};

const QList<QMMappedField> &mappedFields(const QMetaObject &meta)
{
    thread_local QHash<const QMetaObject *, QList<QMMappedField>> cache;
    auto it = cache.constFind(&meta);
    if (it != cache.constEnd())
        return *it;
    QList<QMMappedField> fields;
    for (int i = 0; i < meta.propertyCount(); ++i) {
        const QMetaProperty p = meta.property(i);
        if (p.metaType().id() == QMetaType::QString)
            fields.append({p, QMRootModel::jsonKeyForField(p.name())});
    }
    return *cache.insert(&meta, fields);
}

} // namespace

void QMMapObject(const QMetaObject &meta, void *gadget, const QJsonObject &json)
{
    for (const QMMappedField &f : mappedFields(meta)) {
        const QJsonValue v = json.value(f.key);
        if (v.isUndefined() || v.isNull())
            continue;
        const QString value = QMJson::stored(v);
        // MEMBER properties skip a write that compares equal, and a null QString equals "": pass
        // through another value first so an empty text is kept apart from a missing key.
        if (value.isEmpty())
            f.property.writeOnGadget(gadget, QStringLiteral(" "));
        f.property.writeOnGadget(gadget, value);
    }
}

bool QMHasAnyField(const QMetaObject &meta, const QJsonObject &json)
{
    for (const QMMappedField &f : mappedFields(meta)) {
        const QJsonValue v = json.value(f.key);
        if (!v.isUndefined() && !v.isNull())
            return true;
    }
    return false;
}
