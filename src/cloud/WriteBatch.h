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

    // Checks names, sentinels and Firestore's limits; throws invalid-argument.
    void validate() const;

private:
    QList<Write> m_writes;
};

// Firestore's limits, which production enforces and the local store enforces alike.
namespace limits {
constexpr int maxDepth = 20;                      // maps and arrays nested in one field value
constexpr qsizetype maxFieldPathBytes = 1500;     // "a.b.c" in UTF-8, without quoting
constexpr qsizetype maxValueBytes = 1'048'487;    // one string or bytes value
constexpr qsizetype maxDocumentBytes = 1'048'576; // as documentSize() counts
} // namespace limits

// Checks a whole document as it would be stored: depth, field paths, value sizes, valid text, and
// its size as Firestore counts it (its name, field names and values, plus 32 bytes).
// Throws invalid-argument naming the document.
void checkDocumentLimits(const DocumentPath &path, const ValueMap &fields);

} // namespace orvella::cloud
