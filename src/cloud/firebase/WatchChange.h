#pragma once

#include "cloud/CloudError.h"
#include "cloud/Snapshot.h"
#include "cloud/Timestamp.h"

#include <QByteArray>
#include <QList>
#include <optional>

namespace orvella::cloud::firebase {

// One message of Firestore's Listen stream (a ListenResponse), whatever carried it: the gRPC
// stream decodes it from protobuf, the tests from the JSON form of the same message.
struct WatchChange {
    enum class Kind { Document, Delete, Remove, Target, Filter };
    enum class TargetState { NoChange, Add, Remove, Current, Reset };

    Kind kind = Kind::Target;
    // Document: the document as it now is (exists); Delete and Remove: only its path.
    DocumentSnapshot document;
    // Document: the targets it now matches. Target: the targets meant, empty for all of them.
    QList<int> targetIds;
    // Document, Delete and Remove: the targets it no longer matches.
    QList<int> removedTargetIds;
    TargetState targetState = TargetState::NoChange;
    QByteArray resumeToken;          // Target: empty when absent
    Timestamp readTime;              // Target: null when absent
    std::optional<CloudError> cause; // Target Remove ended by an error
    int filterTargetId = 0;          // Filter: the target counted
    int filterCount = 0;             // Filter: how many documents the server holds for it
};

} // namespace orvella::cloud::firebase
