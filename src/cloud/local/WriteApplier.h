#pragma once

#include "cloud/Timestamp.h"
#include "cloud/Value.h"

namespace orvella::cloud::local {

// How one write turns a document's old fields into its new ones, with the sentinels resolved.
namespace WriteApplier {

// A whole set replaces the document; a merged set merges nested maps and honours deleteField.
ValueMap applySet(const ValueMap &old, const ValueMap &data, bool merge, Timestamp now);
// Each key is a field path ("a.b") whose value replaces (or, with deleteField, removes) that field.
// Throws invalid-argument when one path is a prefix of another.
ValueMap applyUpdate(const ValueMap &old, const ValueMap &fields, Timestamp now);

} // namespace WriteApplier

} // namespace orvella::cloud::local
