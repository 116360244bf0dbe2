/*
 * Turns a Query into the JSON object that Firestore's REST API takes as structuredQuery, and finds
 * the parent path the request is sent to. structuredQuery() puts together the collection, filters,
 * orderings, cursor and limit, and leaves out the parts the query does not have; the helpers each
 * build one nested piece and keep no state. The cursor has to be built from the same ordering list
 * that is written as orderBy, because the server matches the two by position.
 */
#include "QueryEncoder.h"

#include "cloud/JsonValueCodec.h"

#include <QJsonArray>
#include <cmath>

namespace orvella::cloud::firebase {

namespace {

QJsonObject fieldReference(const FieldPath &field)
{
    return {{QStringLiteral("fieldPath"), field.canonical()}};
}

QString operatorName(FilterOp op)
{
    switch (op) {
    case FilterOp::Equal:
        return QStringLiteral("EQUAL");
    case FilterOp::Less:
        return QStringLiteral("LESS_THAN");
    case FilterOp::LessOrEqual:
        return QStringLiteral("LESS_THAN_OR_EQUAL");
    case FilterOp::Greater:
        return QStringLiteral("GREATER_THAN");
    case FilterOp::GreaterOrEqual:
        return QStringLiteral("GREATER_THAN_OR_EQUAL");
    case FilterOp::ArrayContains:
        return QStringLiteral("ARRAY_CONTAINS");
    case FilterOp::In:
        return QStringLiteral("IN");
    }
    // Reached only by a value outside the cases above, which gives an empty operator name; a new
    // FilterOp needs its own case here.
    return {};
}

QJsonObject encodeFilter(const Filter &filter)
{
    // The server rejects `== null` and `== NaN` as field filters; they have unary forms.
    if (filter.op == FilterOp::Equal &&
        (filter.value.isNull() || (filter.value.isDouble() && std::isnan(filter.value.toDouble())))) {
        // The condition above admits only null and NaN, so a value that is not null here must be
        // NaN.
        const QString op = filter.value.isNull() ? QStringLiteral("IS_NULL") : QStringLiteral("IS_NAN");
        return {{QStringLiteral("unaryFilter"),
                 QJsonObject{{QStringLiteral("op"), op},
                             {QStringLiteral("field"), fieldReference(filter.field)}}}};
    }
    return {{QStringLiteral("fieldFilter"),
             QJsonObject{{QStringLiteral("field"), fieldReference(filter.field)},
                         {QStringLiteral("op"), operatorName(filter.op)},
                         {QStringLiteral("value"), JsonValueCodec::encode(filter.value)}}}};
}

QJsonObject encodeWhere(const QList<Filter> &filters)
{
    // One filter goes out bare; two or more are joined with AND, so a document has to match them
    // all. The caller skips an empty list, which would otherwise become a composite without
    // filters.
    if (filters.size() == 1)
        return encodeFilter(filters.first());
    QJsonArray all;
    for (const Filter &filter : filters)
        all.append(encodeFilter(filter));
    return {{QStringLiteral("compositeFilter"),
             QJsonObject{{QStringLiteral("op"), QStringLiteral("AND")}, {QStringLiteral("filters"), all}}}};
}

// The cursor position of startAfter: one value per ordering, the document's name for `__name__`.
QJsonObject encodeCursor(const Query &query, const QList<OrderBy> &orderBy, const ResourceNames &names)
{
    const QList<Value> fieldValues = query.cursorValues();
    // Moves on only for orderings that take a field value. With orderings `a`, `__name__`, the
    // loop uses fieldValues.at(0) for `a` and the document's name for `__name__`. cursorValues()
    // must hold a value for each ordering other than the document id, in the same order, since
    // at() requires a valid index.
    qsizetype next = 0;
    QJsonArray values;
    for (const OrderBy &o : orderBy) {
        if (o.field.isDocumentId())
            values.append(QJsonObject{
                {QStringLiteral("referenceValue"), names.documentName(query.startAfterDocument()->path())}});
        else
            values.append(JsonValueCodec::encode(fieldValues.at(next++)));
    }
    // `before: false` puts the start just after these values, so the cursor's own document is not
    // returned again.
    return {{QStringLiteral("values"), values}, {QStringLiteral("before"), false}};
}

} // namespace

QJsonObject QueryEncoder::structuredQuery(const Query &query, const ResourceNames &names)
{
    QJsonObject result{{QStringLiteral("from"),
                        QJsonArray{QJsonObject{{QStringLiteral("collectionId"), query.collection().id()}}}}};
    if (!query.filters().isEmpty())
        result.insert(QStringLiteral("where"), encodeWhere(query.filters()));
    // The server adds the implicit orderings itself; a cursor needs them spelled out, so that its
    // values line up with them.
    const QList<OrderBy> orderBy =
        query.startAfterDocument() ? query.normalizedOrderBy() : query.explicitOrderBy();
    QJsonArray orders;
    for (const OrderBy &o : orderBy)
        orders.append(QJsonObject{{QStringLiteral("field"), fieldReference(o.field)},
                                  {QStringLiteral("direction"), o.direction == Direction::Ascending
                                                                    ? QStringLiteral("ASCENDING")
                                                                    : QStringLiteral("DESCENDING")}});
    if (!orders.isEmpty())
        result.insert(QStringLiteral("orderBy"), orders);
    if (query.startAfterDocument())
        result.insert(QStringLiteral("startAt"), encodeCursor(query, orderBy, names));
    if (const auto limit = query.limitCount())
        result.insert(QStringLiteral("limit"), *limit);
    return result;
}

QStringList QueryEncoder::parentSegments(const Query &query)
{
    // Dropping the last segment, the collection's own id, leaves the parent: rooms/r1/messages
    // gives rooms, r1, and a top-level rooms gives an empty list.
    const QStringList &segments = query.collection().segments();
    return segments.mid(0, segments.size() - 1);
}

} // namespace orvella::cloud::firebase
