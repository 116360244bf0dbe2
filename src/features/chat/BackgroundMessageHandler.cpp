/*
 * Keeps one process-wide pointer to the background message handler, null until registration stores
 * the function that logs the message id; registering again stores the same pointer.
 */
#include "BackgroundMessageHandler.h"

#include "core/log/Log.h"

namespace orvella::features::chat {

namespace {

BackgroundMessageHandler &registered()
{
    static BackgroundMessageHandler handler = nullptr;
    return handler;
}

} // namespace

void firebaseMessagingBackgroundHandler(const QString &messageId)
{
    core::log::line(QStringLiteral("Handling a background message: ") + messageId);
}

void registerBackgroundMessageHandler()
{
    registered() = &firebaseMessagingBackgroundHandler;
}

BackgroundMessageHandler registeredBackgroundMessageHandler()
{
    return registered();
}

} // namespace orvella::features::chat
