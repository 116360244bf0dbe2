/*
 * Implements a tagged value over a variant, with tolerant readers, a total order, a strict
 * equality and a debug text. type() is the variant's index, so the enum and the variant's
 * alternatives must stay in the same sequence. compare() first ranks the types through typeOrder()
 * and then compares like with like, recursing into arrays and maps. operator== is separate and
 * stricter, so two values can compare as 0 and still be unequal.
 */
#include "Value.h"

#include <QStringList>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace orvella::cloud {

Value Value::bytes(QByteArray data)
{
    return Value(BytesTag{std::move(data)});
}

Value Value::serverTimestamp()
{
    return Value(ServerTimestampTag{});
}

Value Value::deleteField()
{
    return Value(DeleteFieldTag{});
}

bool Value::toBool() const
{
    const auto *b = std::get_if<bool>(&m_data);
    return b ? *b : false;
}

std::int64_t Value::toInteger() const
{
    if (const auto *i = std::get_if<std::int64_t>(&m_data))
        return *i;
    if (const auto *d = std::get_if<double>(&m_data)) {
        if (std::isnan(*d))
            return 0;
        // The limit is 2^63, just past INT64_MAX. Casting a double outside the range is undefined,
        // so such values are clamped first, infinities included.
        if (*d >= 9.2233720368547758e18)
            return INT64_MAX;
        if (*d <= -9.2233720368547758e18)
            return INT64_MIN;
        // Drops the fraction toward zero: -2.7 gives -2.
        return static_cast<std::int64_t>(*d);
    }
    return 0;
}

double Value::toDouble() const
{
    if (const auto *d = std::get_if<double>(&m_data))
        return *d;
    if (const auto *i = std::get_if<std::int64_t>(&m_data))
        return static_cast<double>(*i);
    return 0.0;
}

Timestamp Value::toTimestamp() const
{
    const auto *t = std::get_if<Timestamp>(&m_data);
    return t ? *t : Timestamp{};
}

QString Value::toString() const
{
    const auto *s = std::get_if<QString>(&m_data);
    return s ? *s : QString();
}

QByteArray Value::toBytes() const
{
    const auto *b = std::get_if<BytesTag>(&m_data);
    return b ? b->data : QByteArray();
}

ValueArray Value::toArray() const
{
    const auto *a = std::get_if<ValueArray>(&m_data);
    return a ? *a : ValueArray();
}

ValueMap Value::toMap() const
{
    const auto *m = std::get_if<ValueMap>(&m_data);
    return m ? *m : ValueMap();
}

int Value::typeOrder() const
{
    switch (type()) {
    case Type::Null:
        return 0;
    case Type::Boolean:
        return 1;
    // Sharing a rank lets compare() go on to the numeric values instead of stopping at the type.
    case Type::Integer:
    case Type::Double:
        return 2;
    case Type::Timestamp:
        return 3;
    case Type::String:
        return 4;
    case Type::Bytes:
        return 5;
    case Type::Array:
        return 6;
    case Type::Map:
        return 7;
    case Type::ServerTimestamp:
        return 8;
    case Type::DeleteField:
        return 9;
    }
    return 10;
}

namespace {

// Needs only operator<, and its result is -1, 0 or 1, so callers may negate it.
template <typename T> int threeWay(const T &a, const T &b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

// Exact comparison of an integer with a double, without the rounding of a plain conversion.
int compareIntDouble(std::int64_t i, double d)
{
    if (std::isnan(d))
        return 1; // NaN sorts first
    // The two bounds keep the cast below defined. -2^63 itself passes, as it fits an int64; 2^63
    // does not.
    if (d < -9.2233720368547758e18)
        return 1;
    if (d >= 9.2233720368547758e18)
        return -1;
    // Whole parts are compared as integers: 9007199254740993 against 9007199254740992.0 gives 1,
    // where converting the integer would round it to a tie. When they match, the fraction decides:
    // 3 against 3.5 gives -1, and -3 against -3.5 gives 1.
    const double truncated = std::trunc(d);
    const auto asInt = static_cast<std::int64_t>(truncated);
    if (i != asInt)
        return threeWay(i, asInt);
    return threeWay(0.0, d - truncated);
}

int compareDoubles(double a, double b)
{
    const bool aNan = std::isnan(a);
    const bool bNan = std::isnan(b);
    // NaN is neither below nor above a number, so threeWay would call it equal to everything and
    // break sorting.
    if (aNan || bNan)
        return aNan && bNan ? 0 : (aNan ? -1 : 1);
    return threeWay(a, b);
}

int compareMaps(const ValueMap &a, const ValueMap &b)
{
    // Entries in key order, key first, then value; a map that runs out first sorts first.
    QStringList aKeys = a.keys();
    // QMap orders its keys by UTF-16 units, which can differ from the order wanted here, so both
    // lists are sorted again.
    QStringList bKeys = b.keys();
    auto byUtf8 = [](const QString &x, const QString &y) { return compareUtf8(x, y) < 0; };
    std::sort(aKeys.begin(), aKeys.end(), byUtf8);
    std::sort(bKeys.begin(), bKeys.end(), byUtf8);
    const qsizetype n = std::min(aKeys.size(), bKeys.size());
    for (qsizetype i = 0; i < n; ++i) {
        if (const int c = compareUtf8(aKeys[i], bKeys[i]))
            return c;
        // Keys and values alternate, so {a: 2} sorts after {a: 1, b: 0} although it is shorter.
        if (const int c = Value::compare(a.value(aKeys[i]), b.value(bKeys[i])))
            return c;
    }
    return threeWay(aKeys.size(), bKeys.size());
}

} // namespace

int compareUtf8(const QString &a, const QString &b)
{
    // UTF-16 order equals UTF-8 order except where surrogates meet U+E000..U+FFFF.
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t x = a.at(i).unicode();
        const char16_t y = b.at(i).unicode();
        if (x == y)
            continue;
        const bool xs = QChar::isSurrogate(x);
        const bool ys = QChar::isSurrogate(y);
        // Surrogates encode U+10000 and above, which take four bytes in UTF-8 and sort last:
        // U+1F600 begins with the unit 0xD83D, below 0xFF5E, yet comes after U+FF5E.
        if (xs != ys && (x >= 0xE000 || y >= 0xE000))
            return xs ? 1 : -1;
        return x < y ? -1 : 1;
    }
    // Equal up to the shorter length, so the prefix sorts first: "ab" before "abc".
    return threeWay(a.size(), b.size());
}

qsizetype utf8Length(const QString &text)
{
    qsizetype bytes = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < 0x80) {
            bytes += 1;
        } else if (c < 0x800) {
            bytes += 2;
        } else if (QChar::isHighSurrogate(c) && i + 1 < n &&
                   QChar::isLowSurrogate(text.at(i + 1).unicode())) {
            bytes += 4;
            // The low half is already counted in the four bytes.
            ++i;
        } else if (QChar::isSurrogate(c)) {
            return -1;
        } else {
            bytes += 3;
        }
    }
    return bytes;
}

int Value::compare(const Value &a, const Value &b)
{
    // Past this point both values have the same type, apart from an integer meeting a double, so
    // the pointers dereferenced below are not null.
    if (const int c = threeWay(a.typeOrder(), b.typeOrder()))
        return c;
    switch (a.type()) {
    case Type::Null:
    case Type::ServerTimestamp:
    case Type::DeleteField:
        return 0;
    case Type::Boolean:
        return threeWay(a.toBool(), b.toBool());
    case Type::Integer:
        return b.isInteger() ? threeWay(a.toInteger(), b.toInteger())
                             : compareIntDouble(a.toInteger(), b.toDouble());
    case Type::Double:
        // The arguments are swapped to reuse the same function, hence the minus: 2.5 against 2
        // gives -(-1) = 1.
        return b.isInteger() ? -compareIntDouble(b.toInteger(), a.toDouble())
                             : compareDoubles(a.toDouble(), b.toDouble());
    case Type::Timestamp:
        return threeWay(a.toTimestamp(), b.toTimestamp());
    case Type::String:
        return compareUtf8(*a.stringPtr(), *b.stringPtr());
    case Type::Bytes: {
        const QByteArray x = a.toBytes();
        const QByteArray y = b.toBytes();
        // memcmp compares unsigned bytes, so 0x80 sorts after 0x7F. Its result may have any
        // magnitude, hence the reduction to -1 or 1.
        const int c = std::memcmp(x.constData(), y.constData(), size_t(std::min(x.size(), y.size())));
        return c != 0 ? (c < 0 ? -1 : 1) : threeWay(x.size(), y.size());
    }
    case Type::Array: {
        const ValueArray &x = *a.arrayPtr();
        const ValueArray &y = *b.arrayPtr();
        const qsizetype n = std::min(x.size(), y.size());
        for (qsizetype i = 0; i < n; ++i)
            if (const int c = compare(x[i], y[i]))
                return c;
        // A shorter array that matches so far sorts first: [1] before [1, 2].
        return threeWay(x.size(), y.size());
    }
    case Type::Map:
        return compareMaps(*a.mapPtr(), *b.mapPtr());
    }
    return 0;
}

bool operator==(const Value &a, const Value &b)
{
    // The variant's own comparison would make NaN unequal to itself. Arrays and maps compare their
    // elements through this operator, so NaN matches there too.
    if (a.isDouble() && b.isDouble()) {
        const double x = a.toDouble();
        const double y = b.toDouble();
        return (std::isnan(x) && std::isnan(y)) || x == y;
    }
    return a.m_data == b.m_data;
}

QString Value::debugString() const
{
    switch (type()) {
    case Type::Null:
        return QStringLiteral("null");
    case Type::Boolean:
        return toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case Type::Integer:
        return QString::number(toInteger());
    case Type::Double:
        // 17 significant digits tell any two different doubles apart, and the suffix separates the
        // double 1 (1d) from the integer 1.
        return QString::number(toDouble(), 'g', 17) + QStringLiteral("d");
    case Type::Timestamp:
        return QStringLiteral("ts(") + toTimestamp().toRfc3339() + QLatin1Char(')');
    case Type::String:
        return QLatin1Char('"') + toString() + QLatin1Char('"');
    case Type::Bytes:
        return QStringLiteral("b64(") + QString::fromLatin1(toBytes().toBase64()) + QLatin1Char(')');
    case Type::Array: {
        QStringList parts;
        for (const Value &v : *arrayPtr())
            parts << v.debugString();
        return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
    }
    case Type::Map: {
        QStringList parts;
        for (auto it = mapPtr()->cbegin(); it != mapPtr()->cend(); ++it)
            parts << it.key() + QStringLiteral(": ") + it.value().debugString();
        return QLatin1Char('{') + parts.join(QStringLiteral(", ")) + QLatin1Char('}');
    }
    case Type::ServerTimestamp:
        return QStringLiteral("<serverTimestamp>");
    case Type::DeleteField:
        return QStringLiteral("<deleteField>");
    }
    return {};
}

} // namespace orvella::cloud
