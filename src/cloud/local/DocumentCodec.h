#pragma once

#include "cloud/Value.h"

#include <QByteArray>

namespace orvella::cloud::local {

// The stored form of a document's fields: compact, lossless (1 stays an integer, 1.0 a double).
namespace DocumentCodec {

QByteArray encode(const ValueMap &fields);
// Throws CloudError `data-loss` on bytes that are not a stored document.
ValueMap decode(const QByteArray &bytes);

} // namespace DocumentCodec

} // namespace orvella::cloud::local
