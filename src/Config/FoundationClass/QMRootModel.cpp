#include "Config/FoundationClass/QMRootModel.h"

#include "Expand/Category/QMStringExtension.h"

#include <QCborMap>
#include <QCborValue>
#include <QHash>
#include <QJsonDocument>
#include <cmath>
#include <unordered_map>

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

QString field(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Null:
        return QString();
    case QJsonValue::Array:
    case QJsonValue::Object:
        return QStringLiteral("");
    default:
        return stored(value);
    }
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

std::optional<long long> exactStatus(const QJsonValue &answer)
{
    const QJsonValue v = answer.toObject().value(QStringLiteral("status"));
    if (v.isDouble()) {
        const double d = v.toDouble();
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9.2e18)
            return static_cast<long long>(d);
        return std::nullopt;
    }
    if (v.isString()) {
        bool ok = false;
        const long long n = v.toString().trimmed().toLongLong(&ok);
        if (ok)
            return n;
    }
    return std::nullopt;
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

// What mapping a record type needs, worked out once per type: lists map thousands of records of
// one type, and neither the fields nor their keys ever change.
struct QMMappedField
{
    const QMetaObject *owner; // where the property is declared; its static_metacall writes it
    int localIndex;
};

struct QMFieldTable
{
    QList<QMMappedField> fields;
    // Every key the type reads, with the fields it fills (two names may read one key).
    QHash<QString, QList<int>> byKey;
    // The keys of the last object mapped, in its order, with their fields (none for a key the
    // type does not read): records of one list carry the same keys, so a key is recognised by
    // one comparison with the one in the same place last time, without a string made for it.
    struct Slot
    {
        QCborValue key;
        const QList<int> *fields;
    };
    QList<Slot> lastLayout;
};

QMFieldTable &fieldTable(const QMetaObject &meta)
{
    // A node map: a table stays where it is while others are added.
    thread_local std::unordered_map<const QMetaObject *, QMFieldTable> cache;
    auto it = cache.find(&meta);
    if (it != cache.end())
        return it->second;
    QMFieldTable table;
    for (int i = 0; i < meta.propertyCount(); ++i) {
        const QMetaProperty p = meta.property(i);
        if (p.metaType().id() != QMetaType::QString)
            continue;
        const QMetaObject *owner = p.enclosingMetaObject();
        table.byKey[QMRootModel::jsonKeyForField(p.name())].append(int(table.fields.size()));
        table.fields.append({owner, p.propertyIndex() - owner->propertyOffset()});
    }
    return cache.emplace(&meta, std::move(table)).first->second;
}

// The fields that the key at `index` of `json` fills, or none.
const QList<int> *fieldsForKey(QMFieldTable &table, QCborMap::ConstIterator key, QJsonObject::const_iterator entry,
                               qsizetype index)
{
    if (index < table.lastLayout.size()) {
        QMFieldTable::Slot &slot = table.lastLayout[index];
        if (key.key() == slot.key)
            return slot.fields;
    }
    const QString name = entry.key();
    const auto found = table.byKey.constFind(name);
    const QMFieldTable::Slot slot{QCborValue(name), found == table.byKey.constEnd() ? nullptr : &*found};
    if (index < table.lastLayout.size())
        table.lastLayout[index] = slot;
    else
        table.lastLayout.append(slot);
    return slot.fields;
}

// Calls `visit(field, value)` for every key of `json` the type reads, walking the object once.
template<typename Visit>
void forEachMappedKey(QMFieldTable &table, const QJsonObject &json, Visit visit)
{
    // The map shares the object's storage: its keys compare without being copied out.
    const QCborMap keys = QCborMap::fromJsonObject(json);
    auto key = keys.constBegin();
    qsizetype index = 0;
    for (auto entry = json.constBegin(); entry != json.constEnd(); ++entry, ++key, ++index) {
        const QList<int> *fields = fieldsForKey(table, key, entry, index);
        if (!fields)
            continue;
        for (int field : *fields) {
            if (!visit(table.fields.at(field), *entry))
                return;
        }
    }
}

// QMJson::field for a value inside an object, text (nearly every value) without a copy of it.
QString storedValue(QJsonValueConstRef value)
{
    if (value.type() == QJsonValue::String) {
        const QString s = value.toString();
        return s.isNull() ? QStringLiteral("") : s;
    }
    return QMJson::field(QJsonValue(value));
}

// What QMetaProperty::writeOnGadget does for a QString, without wrapping the text in a QVariant.
void writeText(const QMMappedField &field, void *gadget, QString &value)
{
    int status = -1;
    int flags = 0;
    void *argv[] = {&value, nullptr, &status, &flags};
    field.owner->d.static_metacall(reinterpret_cast<QObject *>(gadget), QMetaObject::WriteProperty, field.localIndex,
                                   argv);
}

} // namespace

bool QMMapObject(const QMetaObject &meta, void *gadget, const QJsonObject &json)
{
    bool filled = false;
    forEachMappedKey(fieldTable(meta), json, [gadget, &filled](const QMMappedField &field, QJsonValueConstRef v) {
        const QJsonValue::Type type = v.type();
        if (type == QJsonValue::Undefined || type == QJsonValue::Null)
            return true;
        filled = true;
        QString value = storedValue(v);
        // MEMBER properties skip a write that compares equal, and a null QString equals "": pass
        // through another value first so an empty text is kept apart from a missing key.
        if (value.isEmpty()) {
            QString blank = QStringLiteral(" ");
            writeText(field, gadget, blank);
        }
        writeText(field, gadget, value);
        return true;
    });
    return filled;
}

bool QMHasAnyField(const QMetaObject &meta, const QJsonObject &json)
{
    bool any = false;
    forEachMappedKey(fieldTable(meta), json, [&any](const QMMappedField &, QJsonValueConstRef v) {
        const QJsonValue::Type type = v.type();
        any = type != QJsonValue::Undefined && type != QJsonValue::Null;
        return !any;
    });
    return any;
}
