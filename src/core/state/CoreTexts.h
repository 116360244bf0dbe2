#pragma once

#include "core/l10n/LocalizedText.h"

#include <array>

namespace orvella::core::texts {

// Followed by the time chat opens again, in the locale's short time format.
inline constexpr LocalizedText chatLockedUntil{
    "chatLockedUntil",
    "قوتابخانە ئەم تایبەتمەندییەی ناچالاک کردووە تا ",
    "School has disabled this feature until ",
    "عطّلت المدرسة هذه الميزة حتى ",
};

inline constexpr std::array all{&chatLockedUntil};

} // namespace orvella::core::texts
