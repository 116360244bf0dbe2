#pragma once

#include "cloud/CloudError.h"

#include <QByteArray>
#include <QString>

namespace orvella::cloud::firebase {

// Turns Firestore's error replies into CloudError with the client libraries' code strings.
class RestError {
public:
    // "NOT_FOUND" -> "not-found"; a status Firestore does not define -> "unknown".
    static QString codeForStatus(const QString &status);
    // For replies without a JSON error body (a proxy, a wrong URL).
    static QString codeForHttpStatus(int httpStatus);
    // From an HTTP reply whose status is not 2xx.
    static CloudError fromReply(int httpStatus, const QByteArray &body);
};

} // namespace orvella::cloud::firebase
