#pragma once

#include "ResourceNames.h"
#include "WatchChange.h"
#include "cloud/Query.h"

#include <google/firestore/v1/firestore.pb.h>

namespace orvella::cloud::firebase {

// Between the Listen stream's protobuf messages and the store's own types. Targets are encoded
// through the REST encoder's JSON (the protobuf JSON mapping is the REST form), so that one
// encoder serves both.
class ListenCodec {
public:
    // Throws internal when the message names a document outside the database or holds a value
    // the data model cannot read.
    static WatchChange decode(const google::firestore::v1::ListenResponse &response,
                              const ResourceNames &names);
    static Value decodeValue(const google::firestore::v1::Value &value);

    // The query must be valid (Query::validate()).
    static google::firestore::v1::Target queryTarget(const Query &query, const ResourceNames &names);
    static google::firestore::v1::Target documentTarget(const DocumentPath &path, const ResourceNames &names);

    // A gRPC status code (google.rpc.Code) and its message as the client libraries' CloudError.
    static CloudError error(int grpcCode, const QString &message);
};

} // namespace orvella::cloud::firebase
