/*
 * Turns a value into bytes whose bytewise order is the order of the values. A stored value becomes
 * a tag byte for its type followed by a payload that unsigned byte comparison can rank: big-endian
 * numbers with adjusted signs, escaped and terminated text, and arrays and maps by recursion. The
 * two bound functions use the same tags without a payload, so the tag values, the encoder and
 * ranges built from the bounds have to change together.
 */
#include "IndexKey.h"

#include <QStringList>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace orvella::cloud::local::IndexKey {

namespace {

// Ascending tag values set the order between types. Terminator is below them all, so [1] sorts
// before [1, null]: after the shared element, 0x00 meets 0x10.
enum Tag : char {
    Terminator = 0x00,
    NullTag = 0x10,
    BooleanTag = 0x20,
    NaNTag = 0x30,
    NumberTag = 0x31,
    TimestampTag = 0x40,
    StringTag = 0x50,
    BytesTag = 0x60,
    ArrayTag = 0x70,
    MapTag = 0x78,
};

void appendBigEndian(QByteArray &out, std::uint64_t v, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        out.append(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// 0x00 becomes 0x00 0xFF and the end is 0x00 0x01, so that a prefix sorts first.
void appendEscaped(QByteArray &out, const QByteArray &bytes)
{
    for (const char c : bytes) {
        out.append(c);
        if (c == '\0')
            out.append('\xFF');
    }
    out.append('\0');
    out.append('\x01');
}

void appendNumber(QByteArray &out, const Value &value)
{
    double d = value.toDouble();
    if (std::isnan(d)) {
        out.append(NaNTag);
        return;
    }
    out.append(NumberTag);
    if (d == 0.0)
        d = 0.0; // -0.0 equals 0.0
    std::uint64_t bits = 0;
    std::memcpy(&bits, &d, sizeof bits);
    // Negative doubles are inverted so that a larger magnitude sorts lower; the others get the top
    // bit set to land above them. So -2.0 gives 0x3FFF..., -1.0 gives 0x400F... and 1.0 gives
    // 0xBFF0....
    bits = (bits & 0x8000000000000000ULL) ? ~bits : (bits | 0x8000000000000000ULL);
    appendBigEndian(out, bits, 8);
    // Integers beyond 2^53 share a double with their neighbours: the exact remainder breaks the tie.
    __extension__ using Int128 = __int128;
    // 2^53 + 1 becomes the double 2^53 and leaves 1. The subtraction needs 128 bits because the
    // largest 64-bit integer rounds up to 2^63, which no longer fits in 64 signed bits; it leaves
    // -1.
    Int128 remainder = 0;
    if (value.isInteger() && std::isfinite(d))
        remainder = Int128(value.toInteger()) - Int128(d);
    appendBigEndian(
        out, static_cast<std::uint64_t>(static_cast<std::int64_t>(remainder)) ^ 0x8000000000000000ULL, 8);
}

void appendValue(QByteArray &out, const Value &value)
{
    switch (value.type()) {
    case Value::Type::Null:
        out.append(NullTag);
        break;
    case Value::Type::Boolean:
        out.append(BooleanTag);
        out.append(value.toBool() ? '\x01' : '\x00');
        break;
    case Value::Type::Integer:
    case Value::Type::Double:
        appendNumber(out, value);
        break;
    case Value::Type::Timestamp: {
        const Timestamp t = value.toTimestamp();
        out.append(TimestampTag);
        // Flipping the sign bit puts negative seconds before positive ones.
        appendBigEndian(out, static_cast<std::uint64_t>(t.seconds) ^ 0x8000000000000000ULL, 8);
        appendBigEndian(out, static_cast<std::uint32_t>(t.nanos), 4);
        break;
    }
    case Value::Type::String:
        out.append(StringTag);
        appendEscaped(out, value.stringPtr()->toUtf8());
        break;
    case Value::Type::Bytes:
        out.append(BytesTag);
        appendEscaped(out, value.toBytes());
        break;
    case Value::Type::Array:
        out.append(ArrayTag);
        for (const Value &element : *value.arrayPtr())
            appendValue(out, element);
        out.append(Terminator);
        break;
    case Value::Type::Map: {
        out.append(MapTag);
        const ValueMap &map = *value.mapPtr();
        QStringList keys = map.keys();
        // Sorted so that equal maps encode alike, whatever order keys() returns.
        std::sort(keys.begin(), keys.end(),
                  [](const QString &a, const QString &b) { return compareUtf8(a, b) < 0; });
        for (const QString &key : keys) {
            appendEscaped(out, key.toUtf8());
            appendValue(out, map.value(key));
        }
        out.append(Terminator);
        break;
    }
    case Value::Type::ServerTimestamp:
    case Value::Type::DeleteField:
        break; // never stored
    }
}

char tagOf(const Value &value)
{
    switch (value.type()) {
    case Value::Type::Null:
        return NullTag;
    case Value::Type::Boolean:
        return BooleanTag;
    case Value::Type::Integer:
    case Value::Type::Double:
        // NaN gets this tag too, so a numeric range starts at 0x31 and passes over NaN keys, which
        // begin with 0x30.
        return NumberTag;
    case Value::Type::Timestamp:
        return TimestampTag;
    case Value::Type::String:
        return StringTag;
    case Value::Type::Bytes:
        return BytesTag;
    case Value::Type::Array:
        return ArrayTag;
    case Value::Type::Map:
        return MapTag;
    case Value::Type::ServerTimestamp:
    case Value::Type::DeleteField:
        break;
    }
    return Terminator;
}

} // namespace

QByteArray encode(const Value &value)
{
    QByteArray out;
    out.reserve(24);
    appendValue(out, value);
    return out;
}

QByteArray typeLowerBound(const Value &value)
{
    return QByteArray(1, tagOf(value));
}

QByteArray typeUpperBound(const Value &value)
{
    // An exclusive end: strings run from 0x50 up to, but not including, 0x51.
    return QByteArray(1, static_cast<char>(tagOf(value) + 1));
}

} // namespace orvella::cloud::local::IndexKey
