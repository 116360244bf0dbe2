/*
 * Walks a field path one segment at a time through nested maps, without copying the maps on the
 * way.
 */
#include "Snapshot.h"

namespace orvella::cloud {

std::optional<Value> lookupField(const ValueMap &data, const FieldPath &path)
{
    const ValueMap *current = &data;
    const QStringList &segments = path.segments();
    for (qsizetype i = 0; i < segments.size(); ++i) {
        const auto it = current->constFind(segments[i]);
        if (it == current->cend())
            return std::nullopt;
        if (i + 1 == segments.size())
            return *it;
        // Null when the value is not a map, so "a.b" finds nothing where a is 5.
        current = it->mapPtr();
        if (!current)
            return std::nullopt;
    }
    // Reached only with an empty path.
    return std::nullopt;
}

std::optional<Value> DocumentSnapshot::field(const FieldPath &path) const
{
    if (!m_exists)
        return std::nullopt;
    return lookupField(m_data, path);
}

} // namespace orvella::cloud
