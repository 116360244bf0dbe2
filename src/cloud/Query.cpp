/*
 * Assembles a query step by step and works out what it means to the store. The builders copy the
 * query and change the copy, so a base query can be shared and extended in several directions.
 * They accept combinations that do not fit together; validate() is where those are refused, so it
 * has to be called before a query is relied on. The effective ordering is derived on demand from
 * filters and explicit orderings, and the cursor values follow that same ordering.
 */
#include "Query.h"

#include "CloudError.h"

#include <QStringList>
#include <cmath>

namespace orvella::cloud {

Query Query::where(const QString &field, FilterOp op, Value value) const
{
    return where(FieldPath::parse(field), op, std::move(value));
}

Query Query::where(FieldPath field, FilterOp op, Value value) const
{
    Query q = *this;
    // Filters accumulate, as orderings do, while a second limit() or startAfter() replaces the
    // first.
    q.m_filters.append(Filter{std::move(field), op, std::move(value)});
    return q;
}

Query Query::orderBy(const QString &field, Direction direction) const
{
    Query q = *this;
    q.m_orderBy.append(OrderBy{FieldPath::parse(field), direction});
    return q;
}

Query Query::limit(int count) const
{
    Query q = *this;
    // Any number is stored here; zero and negative limits are refused by validate().
    q.m_limit = count;
    return q;
}

Query Query::startAfter(const DocumentSnapshot &document) const
{
    Query q = *this;
    q.m_startAfter = document;
    return q;
}

// With a filter age > 5 and no explicit ordering, the result is age ascending, then __name__
// ascending. With an explicit ordering on age descending, it is age descending, then __name__
// descending. If the document name is already ordered explicitly, the list is returned unchanged.
QList<OrderBy> Query::normalizedOrderBy() const
{
    QList<OrderBy> result = m_orderBy;
    bool hasName = false;
    for (const OrderBy &o : result)
        hasName = hasName || o.field.isDocumentId();
    if (!hasName) {
        for (const Filter &f : m_filters) {
            if (!f.isInequality())
                continue;
            bool ordered = false;
            // Searches the growing result, not just the explicit orderings, so age > 5 together
            // with age < 10 adds age once.
            for (const OrderBy &o : result)
                ordered = ordered || o.field == f.field;
            if (!ordered)
                result.append(OrderBy{f.field, Direction::Ascending});
        }
        // Read after the inequality field was added, since that field may now be the last ordering
        // and then sets the direction of the name.
        const Direction last = result.isEmpty() ? Direction::Ascending : result.last().direction;
        result.append(OrderBy{FieldPath::documentId(), last});
    }
    return result;
}

QList<Value> Query::cursorValues() const
{
    QList<Value> values;
    if (!m_startAfter)
        return values;
    // Values are appended in the order of the normalized orderings, so both lists must be walked
    // alike, leaving out the document name. Without a cursor the list is empty.
    for (const OrderBy &o : normalizedOrderBy()) {
        if (o.field.isDocumentId())
            continue;
        const auto v = m_startAfter->field(o.field);
        if (!v)
            throw CloudError::invalidArgument(
                QStringLiteral("The cursor document has no field \"%1\", which the query orders by.")
                    .arg(o.field.canonical()));
        values.append(*v);
    }
    return values;
}

namespace {

// Descends into arrays and maps, so a sentinel nested at any depth of a filter value is found as
// well.
bool containsSentinel(const Value &v)
{
    if (v.isSentinel())
        return true;
    if (const auto *a = v.arrayPtr())
        for (const Value &e : *a)
            if (containsSentinel(e))
                return true;
    if (const auto *m = v.mapPtr())
        for (const Value &e : *m)
            if (containsSentinel(e))
                return true;
    return false;
}

} // namespace

void Query::validate() const
{
    if (!m_collection.isValid())
        throw CloudError::invalidArgument(QStringLiteral("Query has no collection."));
    if (m_limit && *m_limit <= 0)
        throw CloudError::invalidArgument(QStringLiteral("Query limit must be positive."));
    std::optional<FieldPath> inequalityField;
    int arrayContains = 0;
    int inFilters = 0;
    for (const Filter &f : m_filters) {
        if (f.field.isDocumentId())
            throw CloudError::invalidArgument(
                QStringLiteral("Filters on the document id are not supported."));
        if (containsSentinel(f.value))
            throw CloudError::invalidArgument(QStringLiteral("A filter value cannot be a write sentinel."));
        if (f.isInequality()) {
            if (f.value.isNull() || (f.value.isDouble() && std::isnan(f.value.toDouble())))
                throw CloudError::invalidArgument(
                    QStringLiteral("Null and NaN support only equality filters."));
            // Several bounds on one field are allowed, such as age >= 5 with age < 10; a bound on
            // a second field is not.
            if (inequalityField && !(*inequalityField == f.field))
                throw CloudError::invalidArgument(
                    QStringLiteral("Inequality filters on more than one field (\"%1\" and \"%2\").")
                        .arg(inequalityField->canonical(), f.field.canonical()));
            inequalityField = f.field;
        }
        // The counter goes up only for array-contains filters, because && skips the increment for
        // the others.
        if (f.op == FilterOp::ArrayContains && ++arrayContains > 1)
            throw CloudError::invalidArgument(QStringLiteral("At most one array-contains filter per query."));
        if (f.op == FilterOp::In) {
            ++inFilters;
            const auto *list = f.value.arrayPtr();
            // A value that is not an array gives a null pointer, which is tested before the list
            // is used.
            if (!list || list->isEmpty() || list->size() > 30)
                throw CloudError::invalidArgument(
                    QStringLiteral("An 'in' filter needs a list of 1 to 30 values."));
        }
    }
    if (inFilters > 1)
        throw CloudError::invalidArgument(QStringLiteral("At most one 'in' filter per query."));
    // With age > 5, the first explicit ordering has to be on age. Without explicit orderings there
    // is nothing to check, because normalizedOrderBy() adds age itself.
    if (inequalityField && !m_orderBy.isEmpty() && !(m_orderBy.first().field == *inequalityField))
        throw CloudError::invalidArgument(
            QStringLiteral("The first ordering must be on \"%1\", the field of the inequality filter.")
                .arg(inequalityField->canonical()));
    // Compares the full collection path, so a document from a subcollection of the same name under
    // another parent is refused.
    if (m_startAfter && !(m_startAfter->path().parent() == m_collection))
        throw CloudError::invalidArgument(
            QStringLiteral("The cursor document is not in the queried collection."));
    if (m_startAfter && !m_startAfter->exists())
        throw CloudError::invalidArgument(QStringLiteral("The cursor document does not exist."));
}

QString Query::debugString() const
{
    // Indexed by the numeric value of FilterOp, so the strings must keep the order of the enum,
    // and a new operator needs an entry here.
    static const char *const ops[] = {"==", "<", "<=", ">", ">=", "array-contains", "in"};
    QStringList parts{m_collection.toString()};
    // The three texts are filled in by one arg() call, so a "%1" inside a value is not taken for a
    // placeholder.
    for (const Filter &f : m_filters)
        parts << QStringLiteral("where %1 %2 %3")
                     .arg(f.field.canonical(), QLatin1StringView(ops[int(f.op)]), f.value.debugString());
    // Prints the explicit orderings only, without those normalizedOrderBy() adds. A query on
    // students might read "students orderBy age desc limit 10".
    for (const OrderBy &o : m_orderBy)
        parts << QStringLiteral("orderBy %1 %2")
                     .arg(o.field.canonical(), o.direction == Direction::Ascending ? QStringLiteral("asc")
                                                                                   : QStringLiteral("desc"));
    if (m_limit)
        parts << QStringLiteral("limit %1").arg(*m_limit);
    if (m_startAfter)
        parts << QStringLiteral("startAfter %1").arg(m_startAfter->path().toString());
    return parts.join(QLatin1Char(' '));
}

} // namespace orvella::cloud
