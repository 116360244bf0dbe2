#pragma once

#include "cloud/Value.h"

#include <QByteArray>

namespace orvella::cloud::local {

// Order-preserving binary keys: comparing two keys byte by byte (SQLite's BLOB order) gives
// Firestore's value order, and equal query values (1 and 1.0) get equal keys.
namespace IndexKey {

QByteArray encode(const Value &value);

// The smallest key of the type class of `value` and the first key after that class, so that
// a range filter only matches values of its own type, as in Firestore.
QByteArray typeLowerBound(const Value &value);
QByteArray typeUpperBound(const Value &value);

} // namespace IndexKey

} // namespace orvella::cloud::local
