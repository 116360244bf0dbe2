#pragma once

#include "cloud/CloudError.h"

#include <QByteArray>
#include <QString>

namespace orvella::cloud::firebase {

// Turns the error replies of the Identity Toolkit and Secure Token APIs ({"error": {"message":
// "INVALID_PASSWORD"}}, sometimes "WEAK_PASSWORD : details") into CloudError with the client
// libraries' auth codes and a readable English message.
class AuthRestError {
public:
    static CloudError fromReply(int httpStatus, const QByteArray &body);
    // The refresh token can no longer be used: the session is over, not merely interrupted.
    static bool endsSession(const QString &code);
};

} // namespace orvella::cloud::firebase
