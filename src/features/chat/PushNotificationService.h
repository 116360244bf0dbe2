#pragma once

namespace orvella::features::chat {

// Push messaging for the signed-in account. The desktop build has no messaging client, so the
// set-up after each sign-in only says that it was skipped.
class PushNotificationService {
public:
    void setupPushNotifications();
};

} // namespace orvella::features::chat
