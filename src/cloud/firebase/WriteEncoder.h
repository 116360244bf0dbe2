#pragma once

#include "ResourceNames.h"
#include "cloud/WriteBatch.h"

#include <QJsonObject>

namespace orvella::cloud::firebase {

// One Write as the REST API's `Write` message. Sentinels become what the server understands:
// server timestamps are `updateTransforms` (REQUEST_TIME), deleted fields are mask entries
// without a value. A merged set masks every leaf it carries, so nested maps merge, as the
// Firestore SDKs do; an update masks each of its field paths, replacing the value there.
class WriteEncoder {
public:
    // The write must be valid (WriteBatch::validate()); throws invalid-argument on update paths
    // that overlap ("a" and "a.b").
    static QJsonObject encode(const Write &write, const ResourceNames &names);
};

} // namespace orvella::cloud::firebase
