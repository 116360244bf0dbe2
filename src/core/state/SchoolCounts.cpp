/*
 * Turns each kind of school count into a query. A fixed table holds the collection and the extra
 * filters of each kind; forSchool() adds the school and yields the query to run, while describe()
 * puts the same conditions into text.
 */
#include "SchoolCounts.h"

#include "core/model/DataModel.h"

namespace orvella::core {

cloud::Query SchoolCountQuery::forSchool(const QString &schoolId) const
{
    cloud::Query query(cloud::CollectionPath::parse(collection));
    query = query.where(model::field::schoolId, cloud::FilterOp::Equal, cloud::Value(schoolId));
    for (const auto &[field, value] : filters)
        query = query.where(field, cloud::FilterOp::Equal, value);
    return query;
}

QString SchoolCountQuery::describe(const QString &schoolId) const
{
    QStringList parts{model::field::schoolId + QStringLiteral(" == ") + schoolId};
    // An array is written as "[]" whatever it holds, which fits the table below, where the only
    // array is empty.
    for (const auto &[field, value] : filters)
        parts.append(field + QStringLiteral(" == ") +
                     (value.isArray() ? QStringLiteral("[]") : value.toString()));
    return parts.join(QStringLiteral(", "));
}

const SchoolCountQuery &schoolCountQuery(SchoolCount count)
{
    using namespace model;
    // The rows are found by position and must follow the order of the SchoolCount values. A row
    // left out would still compile and leave an empty entry at the end.
    static const std::array<SchoolCountQuery, allSchoolCounts.size()> queries{{
        {collection::students, {{field::status, cloud::Value(studentStatus::active)}}},
        {collection::classes, {}},
        {collection::users, {{field::role, cloud::Value(role::teacher)}}},
        {collection::users, {{field::role, cloud::Value(role::parent)}}},
        {collection::students, {{field::status, cloud::Value(studentStatus::archived)}}},
        // Only students whose list is present and empty: a student without the field is not counted.
        {collection::students,
         {{field::status, cloud::Value(studentStatus::active)},
          {field::linkedParentUids, cloud::Value(cloud::ValueArray{})}}},
        {collection::users, {{field::role, cloud::Value(role::admin)}}},
    }};
    return queries.at(static_cast<std::size_t>(count));
}

} // namespace orvella::core
