#pragma once

#include "Path.h"
#include "Value.h"

#include <QList>
#include <optional>

namespace orvella::cloud {

// One write of a batch. For Set the keys of `data` are field names (a merged set merges nested
// maps); for Update they are field paths ("a.b"), each replacing the value at that path.
struct Write {
    enum class Kind { Set, Update, Delete };
    Kind kind = Kind::Set;
    DocumentPath path;
    ValueMap data;
    bool merge = false;
    // Set only: the document must not exist yet (how add() creates documents).
    bool mustNotExist = false;
};

// Writes committed together: all of them, or none.
class WriteBatch {
public:
    WriteBatch &set(const DocumentPath &path, ValueMap data, bool merge = false);
    WriteBatch &create(const DocumentPath &path, ValueMap data); // fails if it exists
    WriteBatch &update(const DocumentPath &path, ValueMap fields);
    WriteBatch &remove(const DocumentPath &path);

    const QList<Write> &writes() const { return m_writes; }
    bool isEmpty() const { return m_writes.isEmpty(); }
    qsizetype size() const { return m_writes.size(); }

    // Checks names and sentinels; throws invalid-argument.
    void validate() const;

private:
    QList<Write> m_writes;
};

} // namespace orvella::cloud
