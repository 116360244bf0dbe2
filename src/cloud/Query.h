#pragma once

#include "Path.h"
#include "Snapshot.h"
#include "Value.h"

#include <QList>
#include <optional>

namespace orvella::cloud {

enum class FilterOp { Equal, Less, LessOrEqual, Greater, GreaterOrEqual, ArrayContains, In };
enum class Direction { Ascending, Descending };

struct Filter {
    FieldPath field;
    FilterOp op = FilterOp::Equal;
    Value value;

    bool isInequality() const
    {
        return op == FilterOp::Less || op == FilterOp::LessOrEqual || op == FilterOp::Greater ||
               op == FilterOp::GreaterOrEqual;
    }
};

struct OrderBy {
    FieldPath field;
    Direction direction = Direction::Ascending;
    friend bool operator==(const OrderBy &, const OrderBy &) = default;
};

// A query on one collection or subcollection. Builders return a new query; validate() checks the
// combination (one inequality field, ordering rules, `in` lists) and throws invalid-argument.
class Query {
public:
    Query() = default;
    explicit Query(CollectionPath collection) : m_collection(std::move(collection)) {}

    Query where(const QString &field, FilterOp op, Value value) const;
    Query where(FieldPath field, FilterOp op, Value value) const;
    Query orderBy(const QString &field, Direction direction = Direction::Ascending) const;
    Query limit(int count) const;
    Query startAfter(const DocumentSnapshot &document) const;

    const CollectionPath &collection() const { return m_collection; }
    const QList<Filter> &filters() const { return m_filters; }
    const QList<OrderBy> &explicitOrderBy() const { return m_orderBy; }
    std::optional<int> limitCount() const { return m_limit; }
    const std::optional<DocumentSnapshot> &startAfterDocument() const { return m_startAfter; }

    // The full ordering the store applies: the explicit orderings, then an inequality field that
    // is not ordered explicitly, then the document name in the direction of the last ordering.
    QList<OrderBy> normalizedOrderBy() const;

    // The cursor values of startAfter: one per normalized ordering on a field (the document name,
    // the last ordering, is the cursor document's own path). Throws invalid-argument when the
    // cursor document lacks an ordered field.
    QList<Value> cursorValues() const;

    void validate() const;
    QString debugString() const;

private:
    CollectionPath m_collection;
    QList<Filter> m_filters;
    QList<OrderBy> m_orderBy;
    std::optional<int> m_limit;
    std::optional<DocumentSnapshot> m_startAfter;
};

} // namespace orvella::cloud
