/*
 * Converts between JSON and the store's values in two notations, chosen by m_typed when the object
 * is made. Typed JSON is handed to JsonValueCodec; plain JSON is handled here by fromPlain and
 * toPlain, which call themselves for nested arrays and maps. Input text passes through parseJson
 * first, and what cannot be read ends in a usage error that says where the trouble is.
 */
#include "JsonValues.h"

#include "CommandError.h"
#include "cloud/CloudError.h"
#include "cloud/JsonValueCodec.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QVariant>

namespace orvella::tools {

using cloud::Value;
using cloud::ValueMap;

namespace {

// A tag counts only as the sole key of its object: {"$timestamp": "...", "note": 1} is read as an
// ordinary map with two fields.
const QString timestampTag = QStringLiteral("$timestamp");
const QString bytesTag = QStringLiteral("$bytes");

QJsonValue parseJson(const QString &text, const QString &what)
{
    // Wrapped in an array so that a bare scalar ("42", "\"active\"") parses too.
    QJsonParseError error{};
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray("[") + text.toUtf8() + QByteArray("\n]"), &error);
    // The brackets also let empty text and "1, 2" parse, as arrays of no and of two elements, so
    // the size check is what refuses them.
    if (error.error != QJsonParseError::NoError || document.array().size() != 1)
        throw CommandError::usage(QStringLiteral("%1 is not valid JSON: %2")
                                      .arg(what, error.error != QJsonParseError::NoError
                                                     ? error.errorString()
                                                     : QStringLiteral("expected one value")));
    return document.array().first();
}

// Turns the codec's CloudError into a usage error, so that bad input is reported the same way in
// both notations.
Value decodeTyped(const QJsonValue &json, const QString &what)
{
    try {
        return cloud::JsonValueCodec::decodeInput(json, what);
    } catch (const cloud::CloudError &error) {
        throw CommandError::usage(error.message());
    }
}

} // namespace

Value JsonValues::fromPlain(const QJsonValue &json, const QString &where)
{
    switch (json.type()) {
    case QJsonValue::Null:
        return nullptr;
    case QJsonValue::Bool:
        return json.toBool();
    // JSON has a single number type while the store has two: 42 becomes an Integer and 4.5 a
    // Double.
    case QJsonValue::Double:
        // Qt's parser keeps an integral number that fits as qint64, exactly (2^53 + 1 included).
        if (json.toVariant().typeId() == QMetaType::LongLong)
            return static_cast<std::int64_t>(json.toInteger());
        return json.toDouble();
    case QJsonValue::String:
        return json.toString();
    case QJsonValue::Array: {
        cloud::ValueArray array;
        const QJsonArray elements = json.toArray();
        // The location grows with the depth, so an error can name the exact spot: with "VALUE" as
        // the start, the field b in {"a": [1, {"b": ...}]} is reported as VALUE.a[1].b.
        for (qsizetype i = 0; i < elements.size(); ++i)
            array.append(fromPlain(elements.at(i), QStringLiteral("%1[%2]").arg(where).arg(i)));
        return array;
    }
    case QJsonValue::Object: {
        const QJsonObject object = json.toObject();
        if (object.size() == 1 && object.contains(timestampTag)) {
            cloud::Timestamp timestamp;
            if (!cloud::Timestamp::fromRfc3339(object.value(timestampTag).toString(), &timestamp))
                throw CommandError::usage(
                    QStringLiteral("%1: \"$timestamp\" needs RFC 3339 text such as \"2026-09-01T08:00:00Z\".")
                        .arg(where));
            return timestamp;
        }
        if (object.size() == 1 && object.contains(bytesTag)) {
            const auto bytes = QByteArray::fromBase64Encoding(object.value(bytesTag).toString().toLatin1(),
                                                              QByteArray::AbortOnBase64DecodingErrors);
            // The isString() check is needed besides the decoding result: toString() on a number
            // gives empty text, which decodes without error, so {"$bytes": 5} would otherwise pass
            // as empty bytes.
            if (!object.value(bytesTag).isString() || !bytes)
                throw CommandError::usage(QStringLiteral("%1: \"$bytes\" needs base64 text.").arg(where));
            return Value::bytes(*bytes);
        }
        ValueMap map;
        for (auto it = object.constBegin(); it != object.constEnd(); ++it)
            map.insert(it.key(), fromPlain(it.value(),
                                           where.isEmpty() ? it.key() : where + QLatin1Char('.') + it.key()));
        return map;
    }
    // Leaves the switch for the error below. Parsed text does not produce this type, but a caller
    // can pass the result of looking up a missing key.
    case QJsonValue::Undefined:
        break;
    }
    throw CommandError::usage(QStringLiteral("%1 has no value.").arg(where));
}

// The reverse of fromPlain, except that plain JSON cannot keep the two number types apart: a
// Double of 3.0 is written as 3 and would be read back as an Integer. The typed notation keeps the
// difference.
QJsonValue JsonValues::toPlain(const Value &value)
{
    switch (value.type()) {
    case Value::Type::Null:
        return QJsonValue::Null;
    case Value::Type::Boolean:
        return value.toBool();
    case Value::Type::Integer:
        return static_cast<qint64>(value.toInteger());
    case Value::Type::Double:
        return value.toDouble(); // NaN and the infinities become null: use --typed
    case Value::Type::Timestamp:
        return QJsonObject{{timestampTag, value.toTimestamp().toRfc3339()}};
    case Value::Type::String:
        return value.toString();
    case Value::Type::Bytes:
        return QJsonObject{{bytesTag, QString::fromLatin1(value.toBytes().toBase64())}};
    case Value::Type::Array: {
        QJsonArray array;
        for (const Value &element : *value.arrayPtr())
            array.append(toPlain(element));
        return array;
    }
    case Value::Type::Map: {
        QJsonObject object;
        for (auto it = value.mapPtr()->cbegin(); it != value.mapPtr()->cend(); ++it)
            object.insert(it.key(), toPlain(it.value()));
        return object;
    }
    case Value::Type::ServerTimestamp:
    case Value::Type::DeleteField:
        break;
    }
    return QJsonValue::Null; // sentinels are never read back from the store
}

Value JsonValues::parseValue(const QString &text, const QString &what) const
{
    const QJsonValue json = parseJson(text, what);
    return m_typed ? decodeTyped(json, what) : fromPlain(json, what);
}

// Fields are converted one at a time rather than as a whole, so that an error names the field it
// is about. In typed mode the outer object is still a plain one, and each field's value is in the
// typed notation.
ValueMap JsonValues::parseFields(const QString &text, const QString &what) const
{
    const QJsonValue json = parseJson(text, what);
    if (!json.isObject())
        throw CommandError::usage(QStringLiteral("%1 must be a JSON object of fields.").arg(what));
    const QJsonObject object = json.toObject();
    ValueMap fields;
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        if (m_typed) {
            fields.insert(it.key(), decodeTyped(it.value(), it.key()));
        } else {
            const QString where = what + QStringLiteral(": field \"") + it.key() + QLatin1Char('"');
            fields.insert(it.key(), fromPlain(it.value(), where));
        }
    }
    return fields;
}

QJsonValue JsonValues::encode(const Value &value) const
{
    return m_typed ? QJsonValue(cloud::JsonValueCodec::encode(value)) : toPlain(value);
}

QJsonObject JsonValues::encodeFields(const ValueMap &fields) const
{
    if (m_typed)
        return cloud::JsonValueCodec::encodeFields(fields);
    QJsonObject object;
    for (auto it = fields.cbegin(); it != fields.cend(); ++it)
        object.insert(it.key(), toPlain(it.value()));
    return object;
}

// Compact output has no line breaks of its own and escapes those inside strings, so a document
// stays on one line. No line end is appended.
QByteArray JsonValues::documentLine(const cloud::DocumentSnapshot &document) const
{
    const QJsonObject line{{QStringLiteral("path"), document.path().toString()},
                           {QStringLiteral("data"), encodeFields(document.data())}};
    return QJsonDocument(line).toJson(QJsonDocument::Compact);
}

} // namespace orvella::tools
