/*
 * Collects writes in call order and checks them against the store's rules. The builder methods
 * append without checking; validate() goes through the list and throws invalid-argument at the
 * first breach. For one write it looks first at names and at where sentinels and arrays stand,
 * then at depth and byte sizes, and the second step counts on the first having refused malformed
 * names. checkDocumentLimits() runs the second step alone on a whole document's fields, so it does
 * not look for reserved names or misplaced sentinels.
 */
#include "WriteBatch.h"

#include "CloudError.h"

#include <algorithm>

namespace orvella::cloud {

WriteBatch &WriteBatch::set(const DocumentPath &path, ValueMap data, bool merge)
{
    m_writes.append(Write{Write::Kind::Set, path, std::move(data), merge, false});
    return *this;
}

WriteBatch &WriteBatch::create(const DocumentPath &path, ValueMap data)
{
    // A create is a set that does not merge and whose last flag is true, so validate() measures it
    // as a whole document.
    m_writes.append(Write{Write::Kind::Set, path, std::move(data), false, true});
    return *this;
}

WriteBatch &WriteBatch::update(const DocumentPath &path, ValueMap fields)
{
    m_writes.append(Write{Write::Kind::Update, path, std::move(fields), false, false});
    return *this;
}

WriteBatch &WriteBatch::remove(const DocumentPath &path)
{
    m_writes.append(Write{Write::Kind::Delete, path, {}, false, false});
    return *this;
}

namespace {

bool isReservedFieldName(const QString &name)
{
    // The length keeps out two and three underscores, where the start and the end overlap; "____"
    // is reserved.
    return name.size() >= 4 && name.startsWith(QStringLiteral("__")) && name.endsWith(QStringLiteral("__"));
}

void validateFieldName(const QString &name, const QString &where)
{
    if (utf8Length(name) < 0)
        throw CloudError::invalidArgument(
            QStringLiteral("A field name in \"%1\" is not valid Unicode (it holds a lone surrogate).")
                .arg(where));
    if (name.isEmpty())
        throw CloudError::invalidArgument(QStringLiteral("Empty field name in \"%1\".").arg(where));
    if (isReservedFieldName(name))
        throw CloudError::invalidArgument(
            QStringLiteral("Field name \"%1\" is reserved (in \"%2\").").arg(name, where));
}

// Both flags travel down the recursion. insideArray stays true once set, so a server timestamp in
// a map in an array is refused as well, and deletes are refused anywhere below an array.
void validateValue(const Value &value, bool insideArray, bool deleteAllowed, const QString &where)
{
    if (value.type() == Value::Type::DeleteField && (!deleteAllowed || insideArray))
        throw CloudError::invalidArgument(
            QStringLiteral("deleteField() can only be used in update() or a merged set(), not in \"%1\".")
                .arg(where));
    if (value.type() == Value::Type::ServerTimestamp && insideArray)
        throw CloudError::invalidArgument(
            QStringLiteral("serverTimestamp() cannot be used inside an array (\"%1\").").arg(where));
    if (const auto *array = value.arrayPtr()) {
        for (const Value &element : *array) {
            // An array directly in an array is refused; [{a: [1]}] passes, since the inner one
            // belongs to a map.
            if (element.isArray())
                throw CloudError::invalidArgument(
                    QStringLiteral("Nested arrays are not supported (\"%1\").").arg(where));
            validateValue(element, true, false, where);
        }
    }
    if (const auto *map = value.mapPtr()) {
        for (auto it = map->cbegin(); it != map->cend(); ++it) {
            validateFieldName(it.key(), where);
            validateValue(it.value(), insideArray, deleteAllowed && !insideArray, where);
        }
    }
}

[[noreturn]] void refuse(const QString &where, const QString &field, const QString &what)
{
    throw CloudError::invalidArgument(
        QStringLiteral("Document \"%1\", field \"%2\": %3").arg(where, field, what));
}

// A field name's UTF-8 length; its text was checked by validateFieldName, or is stored data.
qsizetype nameBytes(const QString &name)
{
    // utf8Length gives -1 for a lone surrogate; counting it as 0 keeps it from reducing the size.
    return std::max<qsizetype>(utf8Length(name), 0);
}

// Firestore's size of a value (what a document's size adds up), checking on the way the limits that
// production applies to it: nesting depth, field path length, string and bytes sizes, valid text.
// `depth` counts the maps and arrays around the value, `pathBytes` the field path that names it.
qsizetype checkedValueSize(const Value &value, int depth, qsizetype pathBytes, const QString &where,
                           const QString &field)
{
    switch (value.type()) {
    case Value::Type::Null:
    case Value::Type::Boolean:
        return 1;
    case Value::Type::Integer:
    case Value::Type::Double:
    case Value::Type::Timestamp:
    case Value::Type::ServerTimestamp:
        return 8;
    case Value::Type::DeleteField:
        // The value adds nothing, but the caller still counts the field's name.
        return 0;
    case Value::Type::String: {
        const qsizetype n = utf8Length(*value.stringPtr());
        if (n < 0)
            refuse(where, field, QStringLiteral("a text is not valid Unicode (it holds a lone surrogate)."));
        if (n > limits::maxValueBytes)
            refuse(where, field,
                   QStringLiteral("a text is longer than %1 bytes.").arg(limits::maxValueBytes));
        return n + 1;
    }
    case Value::Type::Bytes: {
        const qsizetype n = value.toBytes().size();
        if (n > limits::maxValueBytes)
            refuse(where, field,
                   QStringLiteral("a bytes value is longer than %1 bytes.").arg(limits::maxValueBytes));
        return n;
    }
    case Value::Type::Array:
    case Value::Type::Map:
        break;
    }
    // A map or array directly in a top-level field arrives with depth 0 and counts as level 1, so
    // exactly maxDepth levels pass. Checking before descending also bounds this recursion.
    if (depth + 1 > limits::maxDepth)
        refuse(where, field,
               QStringLiteral("maps and arrays are nested more than %1 deep.").arg(limits::maxDepth));
    qsizetype size = 0;
    if (const auto *array = value.arrayPtr()) {
        // Elements have no name, so the path length stays the same while the depth grows.
        for (const Value &element : *array)
            size += checkedValueSize(element, depth + 1, pathBytes, where, field);
        return size;
    }
    const ValueMap &map = *value.mapPtr();
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        const qsizetype key = nameBytes(it.key());
        // The 1 is the dot: bc under a is a.bc, 1 + 1 + 2 = 4 bytes.
        const qsizetype path = pathBytes + 1 + key;
        if (path > limits::maxFieldPathBytes)
            refuse(where, field,
                   QStringLiteral("a field path is longer than %1 bytes.").arg(limits::maxFieldPathBytes));
        size += key + 1 + checkedValueSize(it.value(), depth + 1, path, where, field);
    }
    return size;
}

qsizetype checkedFieldsSize(const ValueMap &fields, const QString &where)
{
    qsizetype size = 0;
    for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
        const qsizetype key = nameBytes(it.key());
        if (key > limits::maxFieldPathBytes)
            refuse(where, it.key().left(40),
                   QStringLiteral("the name is longer than %1 bytes.").arg(limits::maxFieldPathBytes));
        // A field costs its name, 1 more, and its value: name holding "Ann" is 4 + 1 + (3 + 1) =
        // 9.
        size += key + 1 + checkedValueSize(it.value(), 0, key, where, it.key());
    }
    return size;
}

qsizetype nameSize(const DocumentPath &path)
{
    // For users/ann the result is 16 + (5 + 1) + (3 + 1) = 26.
    qsizetype size = 16;
    for (const QString &segment : path.segments())
        size += nameBytes(segment) + 1;
    return size;
}

void checkTotal(const DocumentPath &path, qsizetype size)
{
    if (size > limits::maxDocumentBytes)
        throw CloudError::invalidArgument(
            QStringLiteral("Document \"%1\" would be %2 bytes; the most a document may hold is %3 bytes.")
                .arg(path.toString())
                .arg(size)
                .arg(limits::maxDocumentBytes));
}

} // namespace

void checkDocumentLimits(const DocumentPath &path, const ValueMap &fields)
{
    // With the single field name holding "Ann" in users/ann this is 26 + 9 + 32 = 67. The field
    // checks run before the total is compared, so an oversized value is reported by its field.
    checkTotal(path, nameSize(path) + checkedFieldsSize(fields, path.toString()) + 32);
}

// The first breach throws, so later writes go unchecked then. A remove carries no data, so just
// its path is checked.
void WriteBatch::validate() const
{
    for (const Write &w : m_writes) {
        if (!w.path.isValid())
            throw CloudError::invalidArgument(QStringLiteral("A write has no document path."));
        const QString where = w.path.toString();
        // Nothing to change is a caller's mistake, not a way to check that the document exists.
        if (w.kind == Write::Kind::Update && w.data.isEmpty())
            throw CloudError::invalidArgument(
                QStringLiteral("An update of \"%1\" names no field.").arg(where));
        for (auto it = w.data.cbegin(); it != w.data.cend(); ++it) {
            if (w.kind == Write::Kind::Update) {
                // An update's key is a path, so its segments are checked one by one as names; in a
                // set the key is one name as it stands.
                const FieldPath path = FieldPath::parse(it.key());
                for (const QString &segment : path.segments())
                    validateFieldName(segment, where);
            } else {
                validateFieldName(it.key(), where);
            }
            // An update may delete whole fields only; a merged set may delete at any depth.
            if (w.kind == Write::Kind::Update && it.value().isMap())
                validateValue(it.value(), false, false, where);
            else
                validateValue(it.value(), false, w.kind == Write::Kind::Update || w.merge, where);
        }
        // The limits: a whole set is the document itself; an update or a merge only adds to one, so
        // the store checks the document it results in as well.
        if (w.kind == Write::Kind::Set && !w.merge) {
            checkDocumentLimits(w.path, w.data);
        } else if (w.kind == Write::Kind::Update) {
            for (auto it = w.data.cbegin(); it != w.data.cend(); ++it) {
                const QStringList segments = FieldPath::parse(it.key()).segments();
                // Starts with the dots between segments, so a.bc counts 1 + 1 + 2 = 4, as in
                // checkedValueSize.
                qsizetype bytes = segments.size() - 1;
                for (const QString &segment : segments)
                    bytes += nameBytes(segment);
                if (bytes > limits::maxFieldPathBytes)
                    refuse(
                        where, it.key().left(40),
                        QStringLiteral("the path is longer than %1 bytes.").arg(limits::maxFieldPathBytes));
                // The leading segments are maps around the value, so for a.b.c the depth starts at
                // 2. The returned size is dropped; the call is made for its checks.
                checkedValueSize(it.value(), int(segments.size()) - 1, bytes, where, it.key());
            }
        } else if (w.kind == Write::Kind::Set) {
            // Limits on names, depth and single values apply to a merge, but no total is compared
            // here.
            checkedFieldsSize(w.data, where);
        }
    }
}

} // namespace orvella::cloud
