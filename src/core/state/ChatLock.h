#pragma once

#include "cloud/Value.h"
#include "core/l10n/AppLocalizations.h"

#include <QDateTime>
#include <QString>

namespace orvella::core {

struct ChatLockState {
    bool locked = false;
    QString message; // empty when not locked
    friend bool operator==(const ChatLockState &, const ChatLockState &) = default;
};

// Whether a school's scheduled chat lock holds at `nowLocal` (the device's local time), from its
// `school_settings` fields. A lock whose disable time is later than its enable time spans
// midnight. A time that cannot be read is logged and counts as not locked.
ChatLockState evaluateChatLock(const cloud::ValueMap &settings, const QDateTime &nowLocal,
                               const AppLocalizations &l10n);

} // namespace orvella::core
