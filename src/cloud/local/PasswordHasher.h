#pragma once

#include <QString>
#include <cstddef>
#include <sodium.h>

namespace orvella::cloud::local {

// The work factors of crypto_pwhash. Interactive by default; tests may pass
// crypto_pwhash_OPSLIMIT_MIN / crypto_pwhash_MEMLIMIT_MIN to stay fast.
struct PasswordHashCost {
    unsigned long long opsLimit = crypto_pwhash_OPSLIMIT_INTERACTIVE;
    std::size_t memLimit = crypto_pwhash_MEMLIMIT_INTERACTIVE;
};

// Slow salted password hashes (crypto_pwhash_str). Deliberately slow: call it off the UI thread.
class PasswordHasher {
public:
    explicit PasswordHasher(PasswordHashCost cost = {});

    QString hash(const QString &password) const;
    bool verify(const QString &storedHash, const QString &password) const;

private:
    PasswordHashCost m_cost;
};

} // namespace orvella::cloud::local
