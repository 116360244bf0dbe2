#pragma once

// What the files of StoreEngine share (StoreEngine.cpp: schema, id caches, planner and query SQL;
// StoreIndexes.cpp: index maintenance; StoreWrites.cpp: the write path). Not for other users.

#include "StoreEngine.h"

#include <tuple>

namespace orvella::cloud::local {

struct StoreEngine::CompositeTable {
    qint64 id = 0;
    CompositeIndex definition;
    QString table;
};

struct StoreEngine::FieldEntry {
    qint64 field = 0;
    int kind = 0; // 0: the value, 1: an element of an array value
    QByteArray key;
    friend bool operator<(const FieldEntry &a, const FieldEntry &b)
    {
        return std::tie(a.field, a.kind, a.key) < std::tie(b.field, b.kind, b.key);
    }
};

// Ids handed out inside a transaction join the caches only when it commits.
class StoreEngine::PendingIds {
public:
    explicit PendingIds(StoreEngine *engine) : m_engine(engine) {}
    ~PendingIds()
    {
        m_engine->m_pendingCollectionIds.clear();
        m_engine->m_pendingFieldIds.clear();
    }
    void keep()
    {
        m_engine->m_collectionIds.insert(m_engine->m_pendingCollectionIds);
        m_engine->m_fieldIds.insert(m_engine->m_pendingFieldIds);
    }

private:
    StoreEngine *m_engine;
};

namespace engine {

constexpr qint64 nanosPerSecond = 1'000'000'000;

inline qint64 toNanos(Timestamp t)
{
    return t.seconds * nanosPerSecond + t.nanos;
}

inline Timestamp fromNanos(qint64 n)
{
    qint64 seconds = n / nanosPerSecond;
    qint64 nanos = n % nanosPerSecond;
    if (nanos < 0) {
        nanos += nanosPerSecond;
        --seconds;
    }
    return {seconds, static_cast<std::int32_t>(nanos)};
}

} // namespace engine

} // namespace orvella::cloud::local
