/*
 * Wraps the few libsodium calls needed for random text, random tokens and digests. Each function
 * calls ensureInitialised() first, so callers need no set-up step, but each can throw when the
 * library fails to start.
 */
#include "Sodium.h"

#include "cloud/CloudError.h"

#include <iterator>
#include <sodium.h>

namespace orvella::cloud::local::sodium {

void ensureInitialised()
{
    // sodium_init() gives 0 the first time, 1 if it already ran and -1 on failure. The static
    // keeps the outcome, so after a failure each later call throws too.
    static const bool ready = ::sodium_init() >= 0;
    if (!ready)
        throw CloudError::internal(QStringLiteral("libsodium could not be initialised."));
}

QString randomAlphanumeric(int length)
{
    ensureInitialised();
    static constexpr char16_t alphabet[] = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    // Minus one leaves out the terminating null, so indices run from 0 to 61.
    constexpr std::uint32_t size = std::size(alphabet) - 1;
    QString text;
    text.reserve(length);
    for (int i = 0; i < length; ++i)
        text.append(QChar(alphabet[::randombytes_uniform(size)]));
    return text;
}

QString randomToken(int bytes)
{
    ensureInitialised();
    QByteArray raw(bytes, Qt::Uninitialized);
    ::randombytes_buf(raw.data(), std::size_t(raw.size()));
    // Without padding, 16 bytes become 22 characters. The text is built before the raw bytes are
    // wiped.
    const QString token =
        QString::fromLatin1(raw.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    ::sodium_memzero(raw.data(), std::size_t(raw.size()));
    return token;
}

QByteArray digest(const QByteArray &data)
{
    ensureInitialised();
    QByteArray out(crypto_generichash_BYTES, Qt::Uninitialized);
    ::crypto_generichash(reinterpret_cast<unsigned char *>(out.data()), std::size_t(out.size()),
                         reinterpret_cast<const unsigned char *>(data.constData()), std::size_t(data.size()),
                         nullptr, 0);
    return out;
}

} // namespace orvella::cloud::local::sodium
