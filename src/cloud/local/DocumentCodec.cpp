/*
 * Converts a document's fields to a compact byte string and back. A value is a one-byte tag
 * followed by its payload; strings, byte strings, arrays and maps start with a 32-bit length or
 * count. The outermost map has no tag, so {"a": 1} takes 18 bytes: 4 for the count, 5 for the key,
 * 1 for the tag and 8 for the integer. The writing functions and Reader mirror each other field by
 * field, so a change to one needs the same change in the other. Reader checks the remaining length
 * before each read and reports damage as data-loss.
 */
#include "DocumentCodec.h"

#include "cloud/CloudError.h"

#include <cstring>

namespace orvella::cloud::local::DocumentCodec {

namespace {

// These numbers, from Null = 0 to Map = 9, are written into stored documents. Reordering them or
// inserting one in the middle would make existing data unreadable; a new tag belongs at the end.
enum Tag : quint8 { Null, False, True, Integer, Double, TimestampTag, String, Bytes, Array, Map };

// Copies the bytes in the machine's own byte order, and Reader::read does the same, so the stored
// form is tied to that order.
template <typename T> void appendRaw(QByteArray &out, T v)
{
    char buffer[sizeof(T)];
    std::memcpy(buffer, &v, sizeof(T));
    out.append(buffer, sizeof(T));
}

// The length counts bytes, not characters: "é" as UTF-8 is stored with length 2.
void appendBlob(QByteArray &out, const QByteArray &data)
{
    appendRaw<quint32>(out, static_cast<quint32>(data.size()));
    out.append(data);
}

// Declared early because maps and values encode each other recursively.
void appendMap(QByteArray &out, const ValueMap &map);

void appendValue(QByteArray &out, const Value &v)
{
    switch (v.type()) {
    case Value::Type::Null:
    case Value::Type::ServerTimestamp: // resolved before storing
    case Value::Type::DeleteField:
        out.append(char(Null));
        break;
    case Value::Type::Boolean:
        out.append(char(v.toBool() ? True : False));
        break;
    case Value::Type::Integer:
        out.append(char(Integer));
        appendRaw<qint64>(out, v.toInteger());
        break;
    case Value::Type::Double:
        out.append(char(Double));
        appendRaw<double>(out, v.toDouble());
        break;
    case Value::Type::Timestamp:
        out.append(char(TimestampTag));
        appendRaw<qint64>(out, v.toTimestamp().seconds);
        appendRaw<qint32>(out, v.toTimestamp().nanos);
        break;
    case Value::Type::String:
        out.append(char(String));
        appendBlob(out, v.stringPtr()->toUtf8());
        break;
    case Value::Type::Bytes:
        out.append(char(Bytes));
        appendBlob(out, v.toBytes());
        break;
    case Value::Type::Array:
        out.append(char(Array));
        appendRaw<quint32>(out, static_cast<quint32>(v.arrayPtr()->size()));
        for (const Value &e : *v.arrayPtr())
            appendValue(out, e);
        break;
    case Value::Type::Map:
        out.append(char(Map));
        appendMap(out, *v.mapPtr());
        break;
    }
}

void appendMap(QByteArray &out, const ValueMap &map)
{
    appendRaw<quint32>(out, static_cast<quint32>(map.size()));
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        appendBlob(out, it.key().toUtf8());
        appendValue(out, it.value());
    }
}

// Far beyond the 20 levels a write may nest now: documents stored before that limit was enforced
// (the command line's JSON reader stops at 1024) still read back.
constexpr int maxDepth = 1100;

// A cursor over the bytes. It keeps only a pointer to them, so the QByteArray must outlive the
// reader.
class Reader {
public:
    explicit Reader(const QByteArray &bytes) : m_data(bytes.constData()), m_size(bytes.size()) {}

    // `depth` counts the maps and arrays around: deeper than the limit is damage, not data (no
    // input could nest that deep), and reading it would only exhaust the stack.
    ValueMap readMap(int depth)
    {
        if (depth > maxDepth)
            fail();
        const quint32 count = read<quint32>();
        ValueMap map;
        // The count needs no check of its own: if it is too large, the loop runs out of bytes and
        // a read fails.
        for (quint32 i = 0; i < count; ++i) {
            const QString key = QString::fromUtf8(readBlob());
            map.insert(key, readValue(depth));
        }
        return map;
    }

    bool atEnd() const { return m_pos == m_size; }

private:
    [[noreturn]] static void fail()
    {
        throw CloudError(ErrorCode::DataLoss, QStringLiteral("A stored document is damaged."));
    }

    template <typename T> T read()
    {
        // Compares with what is left instead of adding to m_pos, so the sum cannot overflow.
        if (m_size - m_pos < qsizetype(sizeof(T)))
            fail();
        T v;
        std::memcpy(&v, m_data + m_pos, sizeof(T));
        m_pos += sizeof(T);
        return v;
    }

    QByteArray readBlob()
    {
        const quint32 n = read<quint32>();
        if (m_size - m_pos < qsizetype(n))
            fail();
        // This constructor copies, so decoded values do not depend on the input buffer.
        QByteArray b(m_data + m_pos, n);
        m_pos += n;
        return b;
    }

    Value readValue(int depth)
    {
        switch (read<quint8>()) {
        case Null:
            return Value();
        case False:
            return Value(false);
        case True:
            return Value(true);
        case Integer:
            return Value(read<qint64>());
        case Double:
            return Value(read<double>());
        case TimestampTag: {
            const qint64 seconds = read<qint64>();
            return Value(Timestamp{seconds, read<qint32>()});
        }
        case String:
            return Value(QString::fromUtf8(readBlob()));
        case Bytes:
            return Value::bytes(readBlob());
        case Array: {
            const quint32 count = read<quint32>();
            // An element takes at least its tag byte, so a count above the bytes left is damage.
            // With 5 bytes left, a count of 4,000,000,000 fails here, before reserve would try to
            // allocate for it.
            if (count > quint32(m_size - m_pos))
                fail();
            ValueArray array;
            array.reserve(count);
            // Arrays check the depth themselves because readValue does not; for maps readMap does
            // it.
            if (depth + 1 > maxDepth)
                fail();
            for (quint32 i = 0; i < count; ++i)
                array.append(readValue(depth + 1));
            return Value(std::move(array));
        }
        case Map:
            return Value(readMap(depth + 1));
        default:
            fail();
        }
    }

    const char *m_data;
    qsizetype m_size;
    qsizetype m_pos = 0;
};

} // namespace

QByteArray encode(const ValueMap &fields)
{
    QByteArray out;
    out.reserve(256);
    appendMap(out, fields);
    return out;
}

ValueMap decode(const QByteArray &bytes)
{
    Reader reader(bytes);
    ValueMap map = reader.readMap(0);
    // Bytes left over after the outermost map count as damage too. An empty input has already
    // failed at its count, since even an empty map is stored as four bytes.
    if (!reader.atEnd())
        throw CloudError(ErrorCode::DataLoss, QStringLiteral("A stored document is damaged."));
    return map;
}

} // namespace orvella::cloud::local::DocumentCodec
