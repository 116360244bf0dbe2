#pragma once

#include "Path.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace orvella::cloud {

struct IndexField {
    enum class Mode { Ascending, Descending, ArrayContains };
    FieldPath field;
    Mode mode = Mode::Ascending;
    friend bool operator==(const IndexField &, const IndexField &) = default;
};

struct CompositeIndex {
    QString collectionGroup; // the last segment of the collections it serves
    QList<IndexField> fields;
    friend bool operator==(const CompositeIndex &, const CompositeIndex &) = default;
    QString signature() const; // stable text naming the index, e.g. "students|schoolId:asc|name:desc"
};

// The composite indexes of a `firestore.indexes.json` file (Firestore's deploy format).
// Throws CloudError invalid-argument on a file that is not of that format.
QList<CompositeIndex> parseIndexDefinitions(const QByteArray &json);

} // namespace orvella::cloud
