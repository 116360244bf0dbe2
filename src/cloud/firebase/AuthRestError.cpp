/*
 * Translates a failed reply of the account service into a CloudError. The JSON body is tried
 * first: its error message is split into a service code and details, and the code is looked up in
 * a fixed table. A message the table doesn't know is passed on as it stands, with a code taken
 * from the reply's status text or, failing that, from the HTTP status. A second function tells
 * from the resulting code whether a session is over, so it depends on the codes written in the
 * table.
 */
#include "AuthRestError.h"

#include "RestError.h"
#include "cloud/AuthBackend.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <array>

namespace orvella::cloud::firebase {

namespace {

// One row of the table: what the service sends, what callers receive, and the sentence they can
// show. The table's length is part of its type, so a new row has to raise the number as well.
// Texts are read as Latin-1, so keep to that character set.
struct KnownError {
    const char *serviceCode;
    const char *code;
    const char *message;
};

// The codes the sign-in messages are keyed on come first; the rest follow the client libraries.
constexpr std::array<KnownError, 20> knownErrors{{
    {"EMAIL_NOT_FOUND", "user-not-found", "There is no account with this e-mail address."},
    {"USER_NOT_FOUND", "user-not-found", "The account no longer exists."},
    {"INVALID_PASSWORD", "wrong-password", "The password is wrong."},
    {"INVALID_LOGIN_CREDENTIALS", "invalid-credential", "The e-mail address or the password is wrong."},
    {"INVALID_EMAIL", "invalid-email", "The e-mail address is badly formatted."},
    {"MISSING_EMAIL", "invalid-email", "An e-mail address is needed."},
    {"EMAIL_EXISTS", "email-already-in-use", "Another account already uses this e-mail address."},
    {"USER_DISABLED", "user-disabled", "This account has been disabled."},
    {"WEAK_PASSWORD", "weak-password", "The password is too weak."},
    {"MISSING_PASSWORD", "missing-password", "A password is needed."},
    {"TOO_MANY_ATTEMPTS_TRY_LATER", "too-many-requests",
     "Too many unsuccessful attempts: this account is blocked for a while. Try again later."},
    {"OPERATION_NOT_ALLOWED", "operation-not-allowed",
     "Signing in with an e-mail address and a password is not enabled for this project."},
    {"PASSWORD_LOGIN_DISABLED", "operation-not-allowed",
     "Signing in with an e-mail address and a password is not enabled for this project."},
    {"TOKEN_EXPIRED", "user-token-expired", "The session has expired. Please sign in again."},
    {"CREDENTIAL_TOO_OLD_LOGIN_AGAIN", "user-token-expired",
     "The session has expired. Please sign in again."},
    {"INVALID_REFRESH_TOKEN", "invalid-user-token", "The session is no longer valid. Please sign in again."},
    {"MISSING_REFRESH_TOKEN", "invalid-user-token", "The session is no longer valid. Please sign in again."},
    {"INVALID_ID_TOKEN", "invalid-user-token", "The session is no longer valid. Please sign in again."},
    {"INVALID_API_KEY", "invalid-api-key", "The project's API key is not valid: check the apiKey setting."},
    {"QUOTA_EXCEEDED", "resource-exhausted", "The project's quota for this operation is exhausted."},
}};

} // namespace

CloudError AuthRestError::fromReply(int httpStatus, const QByteArray &body)
{
    // A body that is empty, not JSON or shaped otherwise needs no check of its own: each step then
    // yields an empty object or string, and the missing message leads to the branch below.
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    const QJsonObject error = doc.object().value(QStringLiteral("error")).toObject();
    const QString serviceMessage = error.value(QStringLiteral("message")).toString();
    if (serviceMessage.isEmpty()) {
        // Not the service speaking (a proxy, a wrong URL): only the HTTP status tells something.
        const QString code =
            httpStatus >= 500 ? ErrorCode::Unavailable : RestError::codeForHttpStatus(httpStatus);
        return {
            code,
            QStringLiteral("The account service answered HTTP %1 without an explanation.").arg(httpStatus)};
    }
    // "WEAK_PASSWORD : Password should be at least 6 characters": a code, then details.
    const qsizetype colon = serviceMessage.indexOf(QLatin1StringView(" : "));
    // For "WEAK_PASSWORD : Password should be at least 6 characters" the separator is found at 13,
    // so the code is the first 13 characters and the details start at 16, past the three
    // characters of the separator.
    const QString serviceCode = (colon < 0 ? serviceMessage : serviceMessage.left(colon)).trimmed();
    const QString details = colon < 0 ? QString() : serviceMessage.mid(colon + 3).trimmed();
    for (const KnownError &known : knownErrors) {
        // The comparison is exact and case-sensitive, and no service code occurs twice, so the
        // order of the rows doesn't change the result.
        if (serviceCode == QLatin1StringView(known.serviceCode)) {
            QString message = QString::fromLatin1(known.message);
            if (!details.isEmpty())
                message += QLatin1Char(' ') + details;
            return {QString::fromLatin1(known.code), message};
        }
    }
    // Google's API layer (an invalid key, a disabled API) speaks with a status and a sentence.
    const QString status = error.value(QStringLiteral("status")).toString();
    if (serviceMessage.contains(QLatin1StringView("API key not valid")))
        return {QStringLiteral("invalid-api-key"),
                QStringLiteral("The project's API key is not valid: check the apiKey setting.")};
    // The status text is preferred because it is more specific than the HTTP number. Without it,
    // 503 becomes Unavailable, while 403 is left to the general HTTP mapping.
    const QString code = !status.isEmpty() ? RestError::codeForStatus(status)
                                           : (httpStatus >= 500 ? ErrorCode::Unavailable
                                                                : RestError::codeForHttpStatus(httpStatus));
    return {code, serviceMessage};
}

// FirebaseAuthBackend forgets the stored refresh token when this returns true, so temporary
// failures such as too-many-requests or Unavailable must stay out. The two literals have to match
// the table above, where five service codes lead to them.
bool AuthRestError::endsSession(const QString &code)
{
    return code == AuthErrorCode::UserDisabled || code == AuthErrorCode::UserNotFound ||
           code == QLatin1StringView("user-token-expired") || code == QLatin1StringView("invalid-user-token");
}

} // namespace orvella::cloud::firebase
