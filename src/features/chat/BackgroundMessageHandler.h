#pragma once

#include <QString>

namespace orvella::features::chat {

using BackgroundMessageHandler = void (*)(const QString &messageId);

// Runs for a push message that arrives while the application is in the background.
void firebaseMessagingBackgroundHandler(const QString &messageId);

// Start-up registers the handler once. The desktop build has no messaging client that would call
// it, so registering only records it.
void registerBackgroundMessageHandler();
// The registered handler, or null before registration.
BackgroundMessageHandler registeredBackgroundMessageHandler();

} // namespace orvella::features::chat
