#pragma once

#include "ResourceNames.h"
#include "cloud/Query.h"

#include <QJsonObject>

namespace orvella::cloud::firebase {

// A Query as the REST API's `structuredQuery`, and the URL path of the resource it runs under.
class QueryEncoder {
public:
    // The query must be valid (Query::validate()).
    static QJsonObject structuredQuery(const Query &query, const ResourceNames &names);
    // The parent document of the collection, or the database's root for a top-level collection.
    static QStringList parentSegments(const Query &query);
};

} // namespace orvella::cloud::firebase
