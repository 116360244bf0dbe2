#pragma once

namespace orvella::core {

// One user-visible text in the three languages (UTF-8). `key` is stable and unique; the English
// member is the documented text letter for letter. Declared `inline constexpr` in the texts header
// of the area that shows it, and listed there in that area's `all` array, which the table test walks.
struct LocalizedText {
    const char *key;
    const char *ku;
    const char *en;
    const char *ar;
};

} // namespace orvella::core
