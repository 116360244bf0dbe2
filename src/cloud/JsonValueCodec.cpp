#include "JsonValueCodec.h"

#include "cloud/CloudError.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <cmath>
#include <limits>

namespace orvella::cloud {

namespace {

QJsonValue encodeDouble(double d)
{
    // JSON has no NaN or infinities; the proto3 JSON mapping spells them as strings.
    if (std::isnan(d))
        return QStringLiteral("NaN");
    if (std::isinf(d))
        return d > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    return d;
}

[[noreturn]] void malformed(const QJsonObject &json, const QString &why)
{
    throw CloudError::internal(
        QStringLiteral("The server sent a value that cannot be read (%1): %2")
            .arg(why, QString::fromUtf8(QJsonDocument(json).toJson(QJsonDocument::Compact))));
}

double decodeDouble(const QJsonValue &v, const QJsonObject &json)
{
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
    if (!ok)
        malformed(json, QStringLiteral("doubleValue"));
    return d;
}

std::int64_t decodeInteger(const QJsonValue &v, const QJsonObject &json)
{
    if (v.isDouble()) {
        const qint64 i = v.toInteger(); // 0 for a number that is not a whole qint64
        if (i == 0 && v.toDouble() != 0.0)
            malformed(json, QStringLiteral("integerValue"));
        return i;
    }
    bool ok = false;
    const qlonglong i = v.toString().toLongLong(&ok);
    if (!ok)
        malformed(json, QStringLiteral("integerValue"));
    return i;
}

QByteArray decodeBytes(const QJsonValue &v, const QJsonObject &json)
{
    const QByteArray text = v.toString().toLatin1();
    auto result = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    if (!result)
        result = QByteArray::fromBase64Encoding(text, QByteArray::Base64UrlEncoding |
                                                          QByteArray::AbortOnBase64DecodingErrors);
    if (!result)
        malformed(json, QStringLiteral("bytesValue"));
    return *result;
}

} // namespace

QJsonObject JsonValueCodec::encode(const Value &value)
{
    switch (value.type()) {
    case Value::Type::Null:
        return {{QStringLiteral("nullValue"), QJsonValue::Null}};
    case Value::Type::Boolean:
        return {{QStringLiteral("booleanValue"), value.toBool()}};
    case Value::Type::Integer:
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
    case Value::Type::ServerTimestamp:
    case Value::Type::DeleteField:
        break;
    }
    throw CloudError::invalidArgument(
        QStringLiteral("%1 cannot be stored as a value here.").arg(value.debugString()));
}

QJsonObject JsonValueCodec::encodeFields(const ValueMap &fields)
{
    QJsonObject result;
    for (auto it = fields.cbegin(); it != fields.cend(); ++it)
        result.insert(it.key(), encode(it.value()));
    return result;
}

Value JsonValueCodec::decode(const QJsonObject &json)
{
    if (json.size() != 1)
        malformed(json, QStringLiteral("not exactly one kind"));
    const QString kind = json.constBegin().key();
    const QJsonValue v = json.constBegin().value();
    if (kind == QStringLiteral("nullValue"))
        return nullptr;
    if (kind == QStringLiteral("booleanValue")) {
        if (!v.isBool())
            malformed(json, kind);
        return v.toBool();
    }
    if (kind == QStringLiteral("integerValue"))
        return decodeInteger(v, json);
    if (kind == QStringLiteral("doubleValue"))
        return decodeDouble(v, json);
    if (kind == QStringLiteral("timestampValue")) {
        Timestamp t;
        if (!Timestamp::fromRfc3339(v.toString(), &t))
            malformed(json, kind);
        return t;
    }
    if (kind == QStringLiteral("stringValue")) {
        if (!v.isString())
            malformed(json, kind);
        return v.toString();
    }
    if (kind == QStringLiteral("bytesValue"))
        return Value::bytes(decodeBytes(v, json));
    if (kind == QStringLiteral("arrayValue")) {
        ValueArray array;
        for (const QJsonValue &element : v.toObject().value(QStringLiteral("values")).toArray())
            array.append(decode(element.toObject()));
        return array;
    }
    if (kind == QStringLiteral("mapValue"))
        return decodeFields(v.toObject().value(QStringLiteral("fields")).toObject());
    // The application never writes these; read them as the closest value it knows.
    if (kind == QStringLiteral("referenceValue"))
        return v.toString();
    if (kind == QStringLiteral("geoPointValue")) {
        const QJsonObject point = v.toObject();
        return ValueMap{{QStringLiteral("latitude"), point.value(QStringLiteral("latitude")).toDouble()},
                        {QStringLiteral("longitude"), point.value(QStringLiteral("longitude")).toDouble()}};
    }
    malformed(json, QStringLiteral("unknown kind"));
}

ValueMap JsonValueCodec::decodeFields(const QJsonObject &fields)
{
    ValueMap result;
    for (auto it = fields.constBegin(); it != fields.constEnd(); ++it)
        result.insert(it.key(), decode(it.value().toObject()));
    return result;
}

} // namespace orvella::cloud
