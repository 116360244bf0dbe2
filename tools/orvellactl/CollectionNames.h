#pragma once

#include "cloud/Path.h"

#include <QString>

namespace orvella::tools {

// The collections of the data model, each where it lives (top level or under its parent
// collection), so that a typing mistake in a path is refused instead of creating a stray collection.
class CollectionNames {
public:
    // Both throw CommandError::usage for a malformed path or a collection the model does not have.
    static cloud::CollectionPath collection(const QString &path);
    static cloud::DocumentPath document(const QString &path);

    // Throws CommandError::usage when a collection of the path is not where the model has it.
    static void check(const cloud::CollectionPath &path);
};

} // namespace orvella::tools
