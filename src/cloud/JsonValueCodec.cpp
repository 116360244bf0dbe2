/*
 * Translates between the data model's values and Firestore's typed JSON, in which a value is an
 * object whose single member names its kind. Encoding and decoding both descend through arrays and
 * maps by recursion. One Reader serves both sources of input, its flag choosing the error code and
 * whether references and geo points are accepted. A value that is refused throws, so no partly
 * converted result is returned.
 */
#include "JsonValueCodec.h"

#include "cloud/CloudError.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <cmath>
#include <limits>

namespace orvella::cloud {

namespace {

// number() is the inverse and has to accept the same three spellings.
QJsonValue encodeDouble(double d)
{
    // JSON has no NaN or infinities; the proto3 JSON mapping spells them as strings.
    if (std::isnan(d))
        return QStringLiteral("NaN");
    if (std::isinf(d))
        return d > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    return d;
}

// Reads typed values strictly, from a server (a value it cannot read is an `internal` failure) or
// from a person's input (`invalid-argument`, naming where the value is).
class Reader {
public:
    explicit Reader(bool input) : m_input(input) {}

    // `where` is the path to the value and grows on the way down: the third element of "grades"
    // becomes "grades[2]". The helpers also get the whole typed object as `json`, to quote it in
    // an error while they work on the inner value.
    Value value(const QJsonValue &json, const QString &where) const
    {
        // The size must be checked before constBegin() is read, as an empty object has no first
        // member.
        if (!json.isObject() || json.toObject().size() != 1)
            bad(json, where,
                QStringLiteral("a typed value is an object with exactly one kind, such as "
                               "{\"stringValue\": \"x\"}"));
        const QJsonObject object = json.toObject();
        const QString kind = object.constBegin().key();
        const QJsonValue v = object.constBegin().value();
        if (kind == QStringLiteral("nullValue")) {
            if (!v.isNull())
                bad(json, where, QStringLiteral("nullValue must be null"));
            return nullptr;
        }
        if (kind == QStringLiteral("booleanValue")) {
            if (!v.isBool())
                bad(json, where, QStringLiteral("booleanValue must be true or false"));
            return v.toBool();
        }
        if (kind == QStringLiteral("integerValue"))
            return integer(v, json, where);
        if (kind == QStringLiteral("doubleValue"))
            return number(v, json, where);
        if (kind == QStringLiteral("timestampValue")) {
            Timestamp t;
            if (!v.isString() || !Timestamp::fromRfc3339(v.toString(), &t))
                bad(json, where, QStringLiteral("timestampValue must be RFC 3339 text"));
            return t;
        }
        if (kind == QStringLiteral("stringValue")) {
            if (!v.isString())
                bad(json, where, QStringLiteral("stringValue must be text"));
            return v.toString();
        }
        if (kind == QStringLiteral("bytesValue"))
            return Value::bytes(bytes(v, json, where));
        if (kind == QStringLiteral("arrayValue")) {
            // An empty array arrives as {"arrayValue": {}}, the form encode() writes too. The
            // undefined member passes the check below and toArray() makes it empty.
            const QJsonValue values = member(v, QStringLiteral("values"), json, where);
            if (!values.isUndefined() && !values.isArray())
                bad(json, where, QStringLiteral("arrayValue.values must be an array"));
            const QJsonArray elements = values.toArray();
            ValueArray array;
            array.reserve(elements.size());
            for (qsizetype i = 0; i < elements.size(); ++i)
                array.append(value(elements.at(i), QStringLiteral("%1[%2]").arg(where).arg(i)));
            return array;
        }
        if (kind == QStringLiteral("mapValue")) {
            const QJsonValue fieldsValue = member(v, QStringLiteral("fields"), json, where);
            // An empty map likewise comes without "fields", which is not an error.
            if (fieldsValue.isUndefined())
                return ValueMap();
            return fields(fieldsValue, where);
        }
        if (!m_input) {
            // The application never writes these; read them as the closest value it knows.
            if (kind == QStringLiteral("referenceValue"))
                return v.toString();
            if (kind == QStringLiteral("geoPointValue")) {
                // A coordinate that is absent reads as 0. The proto3 JSON mapping may leave out a
                // member that has its default value.
                const QJsonObject point = v.toObject();
                return ValueMap{
                    {QStringLiteral("latitude"), point.value(QStringLiteral("latitude")).toDouble()},
                    {QStringLiteral("longitude"), point.value(QStringLiteral("longitude")).toDouble()}};
            }
        } else if (kind == QStringLiteral("referenceValue") || kind == QStringLiteral("geoPointValue")) {
            // Read as above, a reference would silently become plain text, so input gets a refusal
            // of its own.
            bad(json, where,
                QStringLiteral("%1 is not supported: the data model has no references or geo points")
                    .arg(kind));
        }
        bad(json, where, QStringLiteral("unknown kind \"%1\"").arg(kind));
    }

    ValueMap fields(const QJsonValue &json, const QString &where) const
    {
        if (!json.isObject())
            bad(json, where, QStringLiteral("fields must be an object of typed values"));
        const QJsonObject object = json.toObject();
        ValueMap result;
        // At the top level `where` may be empty, which gives "city" and not ".city"; inside
        // "address" the same key gives "address.city".
        for (auto it = object.constBegin(); it != object.constEnd(); ++it)
            result.insert(it.key(), value(it.value(),
                                          where.isEmpty() ? it.key() : where + QLatin1Char('.') + it.key()));
        return result;
    }

private:
    // Both ways through this method throw. The callers rely on that: code after a call to bad()
    // takes the check as passed.
    [[noreturn]] void bad(const QJsonValue &json, const QString &where, const QString &why) const
    {
        // QJsonDocument holds only an object or an array at its top level, so a scalar cannot be
        // printed this way and is just described.
        const QString text =
            json.isObject() ? QString::fromUtf8(QJsonDocument(json.toObject()).toJson(QJsonDocument::Compact))
                            : QStringLiteral("a JSON %1")
                                  .arg(json.isArray() ? QStringLiteral("array") : QStringLiteral("scalar"));
        // A person is told the place and sees at most 200 characters of the value; the server
        // failure quotes all of it without the place.
        if (m_input)
            throw CloudError::invalidArgument(
                QStringLiteral("The value at \"%1\" is refused (%2): %3").arg(where, why, text.left(200)));
        throw CloudError::internal(
            QStringLiteral("The server sent a value that cannot be read (%1): %2").arg(why, text));
    }

    // The one member an arrayValue or mapValue object may have.
    QJsonValue member(const QJsonValue &v, const QString &name, const QJsonValue &json,
                      const QString &where) const
    {
        if (!v.isObject())
            bad(json, where, QStringLiteral("the value must be an object"));
        const QJsonObject object = v.toObject();
        // Without this check a misspelt member, such as "value" for "values", would pass as an
        // empty array and its data would be lost. The absent member itself comes back as
        // undefined, for the caller to judge.
        for (auto it = object.constBegin(); it != object.constEnd(); ++it)
            if (it.key() != name)
                bad(json, where, QStringLiteral("unexpected member \"%1\"").arg(it.key()));
        return object.value(name);
    }

    double number(const QJsonValue &v, const QJsonValue &json, const QString &where) const
    {
        // Accepts more than encodeDouble() writes: a number given as text, such as "1.5", is read
        // as well.
        if (v.isDouble())
            return v.toDouble();
        const QString text = v.toString();
        if (text == QStringLiteral("NaN"))
            return std::numeric_limits<double>::quiet_NaN();
        if (text == QStringLiteral("Infinity"))
            return std::numeric_limits<double>::infinity();
        if (text == QStringLiteral("-Infinity"))
            return -std::numeric_limits<double>::infinity();
        bool ok = false;
        const double d = text.toDouble(&ok);
        if (!v.isString() || !ok)
            bad(json, where,
                QStringLiteral("doubleValue must be a number, \"NaN\", \"Infinity\" or \"-Infinity\""));
        return d;
    }

    std::int64_t integer(const QJsonValue &v, const QJsonValue &json, const QString &where) const
    {
        if (v.isDouble()) {
            const qint64 i = v.toInteger(); // 0 for a number that is not a whole qint64
            if (i == 0 && v.toDouble() != 0.0)
                bad(json, where, QStringLiteral("integerValue must be a whole 64-bit number"));
            return i;
        }
        bool ok = false;
        // Text such as "1.5", or "9223372036854775808", one above the largest qint64, clears `ok`.
        const qlonglong i = v.toString().toLongLong(&ok);
        if (!v.isString() || !ok)
            bad(json, where, QStringLiteral("integerValue must be a whole 64-bit number"));
        return i;
    }

    QByteArray bytes(const QJsonValue &v, const QJsonValue &json, const QString &where) const
    {
        const QByteArray text = v.toString().toLatin1();
        // Tries the standard alphabet first, then the URL-safe one. Aborting on errors is what
        // makes the second attempt work: by default the decoder skips foreign characters, so
        // "_w==" would count as decoded with the wrong bytes instead of giving the single byte
        // 0xFF.
        auto result = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
        if (!result)
            result = QByteArray::fromBase64Encoding(text, QByteArray::Base64UrlEncoding |
                                                              QByteArray::AbortOnBase64DecodingErrors);
        // A value that is not text becomes an empty string, which decodes without error, so
        // isString() has to refuse it.
        if (!v.isString() || !result)
            bad(json, where, QStringLiteral("bytesValue must be base64 text"));
        return *result;
    }

    // True for a person's input, false for data from a server.
    bool m_input;
};

} // namespace

QJsonObject JsonValueCodec::encode(const Value &value)
{
    switch (value.type()) {
    case Value::Type::Null:
        return {{QStringLiteral("nullValue"), QJsonValue::Null}};
    case Value::Type::Boolean:
        return {{QStringLiteral("booleanValue"), value.toBool()}};
    case Value::Type::Integer:
        // Written as text because many JSON readers hold numbers as doubles, which are exact only
        // up to 2^53: 9007199254740993 would come back as 9007199254740992.
        return {{QStringLiteral("integerValue"), QString::number(value.toInteger())}};
    case Value::Type::Double:
        return {{QStringLiteral("doubleValue"), encodeDouble(value.toDouble())}};
    case Value::Type::Timestamp:
        return {{QStringLiteral("timestampValue"), value.toTimestamp().toRfc3339()}};
    case Value::Type::String:
        return {{QStringLiteral("stringValue"), value.toString()}};
    case Value::Type::Bytes:
        return {{QStringLiteral("bytesValue"), QString::fromLatin1(value.toBytes().toBase64())}};
    case Value::Type::Array: {
        QJsonArray values;
        for (const Value &element : *value.arrayPtr())
            values.append(encode(element));
        QJsonObject array;
        // An empty array leaves "values" out, and an empty map below leaves "fields" out; the
        // Reader takes both as empty.
        if (!values.isEmpty())
            array.insert(QStringLiteral("values"), values);
        return {{QStringLiteral("arrayValue"), array}};
    }
    case Value::Type::Map: {
        QJsonObject map;
        if (!value.mapPtr()->isEmpty())
            map.insert(QStringLiteral("fields"), encodeFields(*value.mapPtr()));
        return {{QStringLiteral("mapValue"), map}};
    }
    // These two are instructions for a write, not values to store. They leave the switch and reach
    // the throw, also when nested in an array or map, since elements come through here too.
    case Value::Type::ServerTimestamp:
    case Value::Type::DeleteField:
        break;
    }
    throw CloudError::invalidArgument(
        QStringLiteral("%1 cannot be stored as a value here.").arg(value.debugString()));
}

// Gives the bare object of named values, without the "mapValue" wrapper that encode() adds for a
// nested map.
QJsonObject JsonValueCodec::encodeFields(const ValueMap &fields)
{
    QJsonObject result;
    for (auto it = fields.cbegin(); it != fields.cend(); ++it)
        result.insert(it.key(), encode(it.value()));
    return result;
}

// The path can start empty because server failures do not report it.
Value JsonValueCodec::decode(const QJsonObject &json)
{
    return Reader(false).value(json, QString());
}

ValueMap JsonValueCodec::decodeFields(const QJsonObject &fields)
{
    return Reader(false).fields(fields, QString());
}

// Takes any JSON value, not just an object, so that a bare number or array reaches the Reader and
// is refused with a message naming `where`.
Value JsonValueCodec::decodeInput(const QJsonValue &json, const QString &where)
{
    return Reader(true).value(json, where);
}

ValueMap JsonValueCodec::decodeInputFields(const QJsonValue &fields, const QString &where)
{
    return Reader(true).fields(fields, where);
}

} // namespace orvella::cloud
