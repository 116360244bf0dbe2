/*
 * Writes one log line and keeps no state, so repeated calls are harmless.
 */
#include "PushNotificationService.h"

#include "core/log/Log.h"

namespace orvella::features::chat {

void PushNotificationService::setupPushNotifications()
{
    core::log::line(QStringLiteral("Skipping Push Notification setup: Unsupported platform."));
}

} // namespace orvella::features::chat
