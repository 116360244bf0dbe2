#pragma once

#include "Timestamp.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <cstdint>
#include <variant>

namespace orvella::cloud {

class Value;
using ValueArray = QList<Value>;
using ValueMap = QMap<QString, Value>;

// One field value of a document, with Cloud Firestore's types, order and equality.
// Besides data it can hold the two write sentinels: "server timestamp" and "delete this field".
class Value {
public:
    // Declared in Firestore's cross-type order (integers and doubles share one place).
    enum class Type {
        Null,
        Boolean,
        Integer,
        Double,
        Timestamp,
        String,
        Bytes,
        Array,
        Map,
        ServerTimestamp,
        DeleteField
    };

    Value() = default;
    Value(std::nullptr_t) {}
    Value(bool b) : m_data(b) {}
    Value(int i) : m_data(static_cast<std::int64_t>(i)) {}
    Value(std::int64_t i) : m_data(i) {}
    Value(long long i) : m_data(static_cast<std::int64_t>(i)) {}
    Value(double d) : m_data(d) {}
    Value(Timestamp t) : m_data(t) {}
    Value(QString s) : m_data(std::move(s)) {}
    Value(QLatin1StringView s) : m_data(QString(s)) {}
    Value(const char *) = delete; // would silently become a bool
    Value(ValueArray a) : m_data(std::move(a)) {}
    Value(ValueMap m) : m_data(std::move(m)) {}

    static Value bytes(QByteArray data);
    static Value serverTimestamp();
    static Value deleteField();

    Type type() const { return static_cast<Type>(m_data.index()); }
    bool isNull() const { return type() == Type::Null; }
    bool isBoolean() const { return type() == Type::Boolean; }
    bool isInteger() const { return type() == Type::Integer; }
    bool isDouble() const { return type() == Type::Double; }
    bool isNumber() const { return isInteger() || isDouble(); }
    bool isTimestamp() const { return type() == Type::Timestamp; }
    bool isString() const { return type() == Type::String; }
    bool isBytes() const { return type() == Type::Bytes; }
    bool isArray() const { return type() == Type::Array; }
    bool isMap() const { return type() == Type::Map; }
    bool isSentinel() const { return type() == Type::ServerTimestamp || type() == Type::DeleteField; }

    // Readers return a neutral value when the type differs (false, 0, "", empty).
    bool toBool() const;
    std::int64_t toInteger() const; // a double is truncated
    double toDouble() const;        // an integer is converted
    Timestamp toTimestamp() const;
    QString toString() const;
    QByteArray toBytes() const;
    ValueArray toArray() const;
    ValueMap toMap() const;
    const ValueArray *arrayPtr() const { return std::get_if<ValueArray>(&m_data); }
    const ValueMap *mapPtr() const { return std::get_if<ValueMap>(&m_data); }
    const QString *stringPtr() const { return std::get_if<QString>(&m_data); }

    // The position of this value's type in the cross-type order; integers and doubles share one.
    int typeOrder() const;

    // Firestore's total order: negative, zero or positive. 1 and 1.0 compare equal;
    // NaN sorts before every other number and equals itself.
    static int compare(const Value &a, const Value &b);

    // Query equality: what `==` in a filter means (1 == 1.0).
    static bool queryEquals(const Value &a, const Value &b) { return compare(a, b) == 0; }

    // Exact equality of stored data: types must agree (1 != 1.0).
    friend bool operator==(const Value &a, const Value &b);

    QString debugString() const;

private:
    struct ServerTimestampTag {
        friend bool operator==(ServerTimestampTag, ServerTimestampTag) { return true; }
    };
    struct DeleteFieldTag {
        friend bool operator==(DeleteFieldTag, DeleteFieldTag) { return true; }
    };
    struct BytesTag {
        QByteArray data;
        friend bool operator==(const BytesTag &a, const BytesTag &b) { return a.data == b.data; }
    };
    explicit Value(BytesTag b) : m_data(std::move(b)) {}
    explicit Value(ServerTimestampTag t) : m_data(t) {}
    explicit Value(DeleteFieldTag t) : m_data(t) {}

    std::variant<std::monostate, bool, std::int64_t, double, Timestamp, QString, BytesTag, ValueArray,
                 ValueMap, ServerTimestampTag, DeleteFieldTag>
        m_data;
};

// Compares two strings the way Firestore does: by their UTF-8 bytes.
int compareUtf8(const QString &a, const QString &b);

// The length of `text` in UTF-8, or -1 when it holds a lone surrogate (not valid Unicode, so it
// could only be stored altered).
qsizetype utf8Length(const QString &text);

} // namespace orvella::cloud
