#pragma once

#include <QByteArray>
#include <QString>

namespace orvella::cloud::local::sodium {

// libsodium, initialised once per process before its first use (thread-safe).
void ensureInitialised();

// `length` characters of [A-Za-z0-9], uniformly from libsodium's CSPRNG.
QString randomAlphanumeric(int length);
// Random bytes as unpadded base64url, for one-time tokens that travel in links.
QString randomToken(int bytes);
// A keyless BLAKE2b digest: enough for high-entropy tokens, which need no slow hash.
QByteArray digest(const QByteArray &data);

} // namespace orvella::cloud::local::sodium
