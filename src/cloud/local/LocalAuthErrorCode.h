#pragma once

#include <QString>

namespace orvella::cloud::local {

// Codes of the local password-reset links, named as Firebase names its action codes.
namespace LocalAuthErrorCode {
inline const QString InvalidActionCode = QStringLiteral("invalid-action-code");
inline const QString ExpiredActionCode = QStringLiteral("expired-action-code");
} // namespace LocalAuthErrorCode

} // namespace orvella::cloud::local
