#pragma once

#include <QString>
#include <cstdint>

namespace orvella::bench {

// People's names from a hash: Kurdish and Arabic names, about a quarter written in Arabic script,
// so that sorting and prefix search meet multi-byte UTF-8 as they do in production.
class NameGenerator {
public:
    // "Given Father Family".
    static QString personName(std::uint64_t hash);
};

} // namespace orvella::bench
