/*
 * Computes a document's new field map from its old one and a write, working on copies so that the
 * arguments stay as they were. A plain set rebuilds its data through resolve, a merged set walks
 * the data with mergeInto, and an update parses its keys as field paths, rejects overlapping ones
 * and then applies them one by one with setAtPath. The same `now` is passed down through the
 * recursion, so the server timestamps of one write come out equal.
 */
#include "WriteApplier.h"

#include "cloud/CloudError.h"
#include "cloud/Path.h"

namespace orvella::cloud::local::WriteApplier {

namespace {

// Firestore keeps timestamps to the microsecond.
Timestamp toMicroseconds(Timestamp t)
{
    // The remainder is cut off, not rounded: 123456789 nanoseconds become 123456000.
    return {t.seconds, t.nanos - t.nanos % 1000};
}

Value resolve(const Value &value, Timestamp now)
{
    if (value.type() == Value::Type::ServerTimestamp)
        return Value(toMicroseconds(now));
    if (value.isTimestamp())
        return Value(toMicroseconds(value.toTimestamp()));
    if (const auto *array = value.arrayPtr()) {
        ValueArray out;
        out.reserve(array->size());
        for (const Value &element : *array)
            out.append(resolve(element, now));
        return Value(std::move(out));
    }
    // A deleteField entry is left out of the rebuilt map, so a replacing write simply ends up
    // without that key.
    if (const auto *map = value.mapPtr()) {
        ValueMap out;
        for (auto it = map->cbegin(); it != map->cend(); ++it)
            if (it.value().type() != Value::Type::DeleteField)
                out.insert(it.key(), resolve(it.value(), now));
        return Value(std::move(out));
    }
    return value;
}

void mergeInto(ValueMap &target, const ValueMap &data, Timestamp now)
{
    for (auto it = data.cbegin(); it != data.cend(); ++it) {
        const Value &value = it.value();
        if (value.type() == Value::Type::DeleteField) {
            target.remove(it.key());
        } else if (value.isMap() && !value.mapPtr()->isEmpty()) {
            // A non-empty map merges leaf by leaf; an empty one replaces the field.
            ValueMap nested = target.value(it.key()).toMap();
            // Recurses into a copy of the old nested map, so keys the data does not name survive:
            // {a: {x: 1, y: 2}} merged with {a: {y: 3}} gives {a: {x: 1, y: 3}}.
            mergeInto(nested, *value.mapPtr(), now);
            // Written back even when deletions have emptied it: the field then stays, as an empty
            // map.
            target.insert(it.key(), Value(std::move(nested)));
        } else {
            target.insert(it.key(), resolve(value, now));
        }
    }
}

// Goes down one segment per call and puts each changed map back into its parent on return. Setting
// "a.b" to 2 in {a: {b: 1, c: 3}} gives {a: {b: 2, c: 3}}. `segments` must not be empty.
void setAtPath(ValueMap &target, const QStringList &segments, qsizetype index, const Value &value,
               Timestamp now)
{
    const QString &key = segments[index];
    if (index + 1 == segments.size()) {
        if (value.type() == Value::Type::DeleteField)
            target.remove(key);
        else
            target.insert(key, resolve(value, now));
        return;
    }
    // Without this return, deleting "a.b" would replace a scalar `a` with a map, or create `a`
    // where it was missing.
    if (value.type() == Value::Type::DeleteField && !target.value(key).isMap())
        return; // nothing there to delete
    ValueMap nested = target.value(key).toMap();
    setAtPath(nested, segments, index + 1, value, now);
    target.insert(key, Value(std::move(nested)));
}

} // namespace

ValueMap applySet(const ValueMap &old, const ValueMap &data, bool merge, Timestamp now)
{
    if (!merge)
        return resolve(Value(data), now).toMap();
    ValueMap result = old;
    mergeInto(result, data, now);
    return result;
}

ValueMap applyUpdate(const ValueMap &old, const ValueMap &fields, Timestamp now)
{
    QList<FieldPath> paths;
    for (auto it = fields.cbegin(); it != fields.cend(); ++it)
        paths.append(FieldPath::parse(it.key()));
    // Both orders of a pair are tried, since either path may be the prefix. With "a" and "a.b"
    // together the result would depend on which was applied first.
    for (qsizetype i = 0; i < paths.size(); ++i)
        for (qsizetype j = 0; j < paths.size(); ++j)
            if (i != j && paths[i].isPrefixOf(paths[j]))
                throw CloudError::invalidArgument(QStringLiteral("Field paths \"%1\" and \"%2\" conflict.")
                                                      .arg(paths[i].canonical(), paths[j].canonical()));
    ValueMap result = old;
    // Steps along with the iterator: paths[i] was parsed from the i-th key of the same unchanged
    // map.
    qsizetype i = 0;
    for (auto it = fields.cbegin(); it != fields.cend(); ++it, ++i)
        setAtPath(result, paths[i].segments(), 0, it.value(), now);
    return result;
}

} // namespace orvella::cloud::local::WriteApplier
