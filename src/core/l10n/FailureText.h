#pragma once

#include "AppLocalizations.h"

#include <QString>
#include <exception>

namespace orvella::cloud {
class CloudError;
}

namespace orvella::core {

class LocaleProvider;

// The one way a caught failure becomes what the user reads. A cloud service's refusal or outage
// (permission-denied, not-found, unavailable, deadline-exceeded, unauthenticated,
// resource-exhausted, aborted, cancelled, internal, ...) reads as a sentence in the user's
// language; its code and the service's own explanation (a rule's evaluation trace, say) go to the
// log instead. Codes whose explanation is meant for the user stay as the service wrote them:
// failed-precondition (a missing index's definition, which an administrator needs),
// invalid-argument, already-exists and the account service's sign-in codes; so does any other
// exception's what().
QString failureText(std::exception_ptr error, const AppLocalizations &localizations);
QString failureText(std::exception_ptr error, const LocaleProvider &locale);
QString failureText(const cloud::CloudError &error, const AppLocalizations &localizations);
QString failureText(const cloud::CloudError &error, const LocaleProvider &locale);

// The text a code (or a caught failure) reads as, or nullptr when the explanation is shown as it is.
const LocalizedText *failureReason(const QString &code);
const LocalizedText *failureReason(std::exception_ptr error);

} // namespace orvella::core
