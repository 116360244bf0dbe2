/*
 * Hashes and checks passwords with libsodium, keeping each UTF-8 copy of a password in a
 * SecretBytes that wipes it on every way out, exceptions included.
 */
#include "PasswordHasher.h"

#include "Sodium.h"
#include "cloud/CloudError.h"

namespace orvella::cloud::local {

namespace {

// Wipes the UTF-8 copy of a password when it goes out of scope.
class SecretBytes {
public:
    explicit SecretBytes(const QString &text) : m_bytes(text.toUtf8()) {}
    // sodium_memzero is not optimised away, as a plain memset before destruction may be.
    ~SecretBytes() { ::sodium_memzero(m_bytes.data(), std::size_t(m_bytes.size())); }
    // A copy would share the buffer, and data() in the destructor would then detach and wipe only
    // a duplicate.
    SecretBytes(const SecretBytes &) = delete;
    SecretBytes &operator=(const SecretBytes &) = delete;
    const char *data() const { return m_bytes.constData(); }
    unsigned long long size() const { return static_cast<unsigned long long>(m_bytes.size()); }

private:
    QByteArray m_bytes;
};

} // namespace

PasswordHasher::PasswordHasher(PasswordHashCost cost) : m_cost(cost)
{
    sodium::ensureInitialised();
    if (m_cost.opsLimit < crypto_pwhash_OPSLIMIT_MIN || m_cost.memLimit < crypto_pwhash_MEMLIMIT_MIN)
        throw CloudError::invalidArgument(
            QStringLiteral("The password hash cost is below libsodium's minimum."));
}

QString PasswordHasher::hash(const QString &password) const
{
    const SecretBytes secret(password);
    char out[crypto_pwhash_STRBYTES];
    if (::crypto_pwhash_str(out, secret.data(), secret.size(), m_cost.opsLimit, m_cost.memLimit) != 0)
        throw CloudError(ErrorCode::ResourceExhausted,
                         QStringLiteral("Not enough memory to hash a password."));
    // The output is zero-terminated ASCII that holds the salt and the cost beside the hash.
    return QString::fromLatin1(out);
}

bool PasswordHasher::verify(const QString &storedHash, const QString &password) const
{
    const SecretBytes secret(password);
    const QByteArray stored = storedHash.toLatin1();
    // Salt and cost are read from the stored text, not from m_cost, so hashes made at another cost
    // still verify. A malformed hash gives false, like a wrong password.
    return ::crypto_pwhash_str_verify(stored.constData(), secret.data(), secret.size()) == 0;
}

} // namespace orvella::cloud::local
