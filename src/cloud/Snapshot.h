#pragma once

#include "Path.h"
#include "Value.h"

#include <QList>
#include <optional>

namespace orvella::cloud {

// A document as read: a missing document reads as not existing, never as an error.
class DocumentSnapshot {
public:
    DocumentSnapshot() = default;
    DocumentSnapshot(DocumentPath path, bool exists, ValueMap data = {}, Timestamp updateTime = {})
        : m_path(std::move(path)), m_exists(exists), m_data(std::move(data)), m_updateTime(updateTime)
    {
    }

    const DocumentPath &path() const { return m_path; }
    QString id() const { return m_path.id(); }
    bool exists() const { return m_exists; }
    const ValueMap &data() const { return m_data; }
    Timestamp updateTime() const { return m_updateTime; }

    // The value at a field path ("a.b" for nested maps); nullopt when absent.
    std::optional<Value> field(const FieldPath &path) const;
    std::optional<Value> field(const QString &dottedPath) const
    {
        return field(FieldPath::parse(dottedPath));
    }
    // Convenience readers for a top-level field with a neutral default.
    Value value(const QString &name) const { return m_data.value(name); }

    // Same document, same data (update times are ignored).
    friend bool operator==(const DocumentSnapshot &a, const DocumentSnapshot &b)
    {
        return a.m_exists == b.m_exists && a.m_path == b.m_path && a.m_data == b.m_data;
    }

private:
    DocumentPath m_path;
    bool m_exists = false;
    ValueMap m_data;
    Timestamp m_updateTime;
};

using QuerySnapshot = QList<DocumentSnapshot>;

// Looks a field path up in a document's fields.
std::optional<Value> lookupField(const ValueMap &data, const FieldPath &path);

} // namespace orvella::cloud
