#pragma once

#include "core/l10n/LocalizedText.h"

#include <array>

namespace orvella::core::texts {

// %1: the time chat opens again, in the locale's short time format.
inline constexpr LocalizedText chatLockedUntil{
    "chatLockedUntil",
    "قوتابخانە ئەم تایبەتمەندییەی تا %1 ناچالاک کردووە",
    "School has disabled this feature until %1",
    "عطّلت المدرسة هذه الميزة حتى %1",
};

inline constexpr std::array all{&chatLockedUntil};

} // namespace orvella::core::texts
