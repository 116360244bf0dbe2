#pragma once

#include <QString>
#include <optional>

namespace orvella::cloud::local {

// The form under which an account's e-mail is kept and compared: trimmed, lower-case. Nullopt
// for anything that is not a plain ASCII addr-spec (dot-atom@domain with a dot), which also
// keeps header injection out of the local outbox.
std::optional<QString> normalizedEmail(const QString &email);

} // namespace orvella::cloud::local
