/*
 * Maps a failed Firestore REST reply to a CloudError. The JSON body's error status decides the
 * code when there is one, and the HTTP status stands in otherwise. The functions keep no state,
 * and a body that cannot be parsed still yields a usable error.
 */
#include "RestError.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <array>

namespace orvella::cloud::firebase {

QString RestError::codeForStatus(const QString &status)
{
    // Matched exactly and in upper case; "OK" is absent, so it gives unknown like any unlisted
    // word.
    static constexpr std::array<const char *, 16> known{
        "CANCELLED",      "UNKNOWN",           "INVALID_ARGUMENT",   "DEADLINE_EXCEEDED",   "NOT_FOUND",
        "ALREADY_EXISTS", "PERMISSION_DENIED", "RESOURCE_EXHAUSTED", "FAILED_PRECONDITION", "ABORTED",
        "OUT_OF_RANGE",   "UNIMPLEMENTED",     "INTERNAL",           "UNAVAILABLE",         "DATA_LOSS",
        "UNAUTHENTICATED"};
    for (const char *name : known)
        if (status == QLatin1StringView(name))
            return status.toLower().replace(QLatin1Char('_'), QLatin1Char('-'));
    return ErrorCode::Unknown;
}

QString RestError::codeForHttpStatus(int httpStatus)
{
    switch (httpStatus) {
    case 400:
        return ErrorCode::InvalidArgument;
    case 401:
        return ErrorCode::Unauthenticated;
    case 403:
        return ErrorCode::PermissionDenied;
    case 404:
        return ErrorCode::NotFound;
    case 409:
        return ErrorCode::Aborted;
    case 412:
        return ErrorCode::FailedPrecondition;
    case 429:
        return ErrorCode::ResourceExhausted;
    case 499:
        return ErrorCode::Cancelled;
    case 500:
        return ErrorCode::Internal;
    case 501:
        return QStringLiteral("unimplemented");
    case 502:
    case 503:
        return ErrorCode::Unavailable;
    case 504:
        return ErrorCode::DeadlineExceeded;
    default:
        return ErrorCode::Unknown;
    }
}

CloudError RestError::fromReply(int httpStatus, const QByteArray &body)
{
    // A streamed method reports its error as the one element of a JSON array.
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    // Stays empty when the body is not JSON or has another shape; the lookups below then give
    // empty strings, which select the fallbacks.
    QJsonObject error;
    if (doc.isObject())
        error = doc.object().value(QStringLiteral("error")).toObject();
    else if (doc.isArray() && !doc.array().isEmpty())
        error = doc.array().first().toObject().value(QStringLiteral("error")).toObject();
    const QString status = error.value(QStringLiteral("status")).toString();
    QString message = error.value(QStringLiteral("message")).toString();
    if (message.isEmpty())
        message =
            QStringLiteral("HTTP %1: %2").arg(httpStatus).arg(QString::fromUtf8(body.left(200)).trimmed());
    // A status in the body wins even when it is unrecognised: "FOO" with HTTP 404 gives unknown,
    // not not-found. A 503 with the body "busy" gives unavailable and the message "HTTP 503:
    // busy".
    return {status.isEmpty() ? codeForHttpStatus(httpStatus) : codeForStatus(status), message};
}

} // namespace orvella::cloud::firebase
