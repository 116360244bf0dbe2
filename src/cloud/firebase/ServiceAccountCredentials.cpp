/*
 * Exchanges a service account's private key for short-lived OAuth access tokens. A key is parsed
 * and checked first; idToken then answers from the cached token or runs fetch, which signs a JWT
 * assertion, posts it to the key's token URI and stores the token with its expiry. Callers that
 * arrive during an exchange wait for fetchSettled and read the shared token or failure, so those
 * members must be set before the signal goes out.
 */
#include "ServiceAccountCredentials.h"

#include "HttpClient.h"
#include "cloud/CloudError.h"

#include <QCoro/QCoroSignal>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

namespace orvella::cloud::firebase {

namespace {

// A token received at 0 ms with a lifetime of 3600 s is reused until 3,300,000 ms. One that lives
// 300 s or less is never reused.
constexpr std::int64_t refreshMarginMs = 5 * 60 * 1000;
constexpr std::int64_t assertionLifetimeSeconds = 3600; // the longest the token endpoint accepts

// JWT parts use the URL-safe alphabet without padding: the byte 0xFB becomes "-w", not "+w==".
QByteArray base64Url(const QByteArray &bytes)
{
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

// Both values go into one arg call, so a "%2" inside a file path is not taken for a placeholder.
CloudError badKey(const QString &origin, const QString &what)
{
    return CloudError::invalidArgument(QStringLiteral("The service account key %1 %2.").arg(origin, what));
}

struct PkeyDeleter {
    void operator()(EVP_PKEY *key) const { EVP_PKEY_free(key); }
};
struct BioDeleter {
    void operator()(BIO *bio) const { BIO_free(bio); }
};
struct MdContextDeleter {
    void operator()(EVP_MD_CTX *context) const { EVP_MD_CTX_free(context); }
};

} // namespace

ServiceAccountKey ServiceAccountKey::fromFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw CloudError::invalidArgument(
            QStringLiteral("The service account key file %1 cannot be read: %2.")
                .arg(path, file.errorString()));
    return fromJson(file.readAll(), path);
}

// The origin only labels error messages. The key id and project id may be empty in the result; the
// email and private key may not.
ServiceAccountKey ServiceAccountKey::fromJson(const QByteArray &json, const QString &origin)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    // The parser's message and offset are safe, but quoting any of the text is not.
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        throw badKey(origin, QStringLiteral("is not a JSON object"));
    const QJsonObject object = document.object();
    // A missing member and one that is not a string both read as empty, so the checks below catch
    // either.
    const auto text = [&object](const char *name) {
        return object.value(QLatin1StringView(name)).toString();
    };
    // Tested before the other members so that another kind of credential file, such as
    // "authorized_user", is reported by its type and not as lacking an email.
    if (const QString type = text("type"); type != QLatin1StringView("service_account"))
        throw badKey(origin, QStringLiteral("is not a service account's (its type is \"%1\")").arg(type));
    ServiceAccountKey key;
    key.clientEmail = text("client_email");
    key.privateKeyId = text("private_key_id");
    key.privateKeyPem = text("private_key").toUtf8();
    key.tokenUri = text("token_uri");
    key.projectId = text("project_id");
    if (key.tokenUri.isEmpty())
        key.tokenUri = QStringLiteral("https://oauth2.googleapis.com/token");
    if (key.clientEmail.isEmpty())
        throw badKey(origin, QStringLiteral("has no client_email"));
    if (key.privateKeyPem.isEmpty())
        throw badKey(origin, QStringLiteral("has no private_key"));
    return key;
}

QByteArray signJwtRs256(const QByteArray &privateKeyPem, const QString &keyId, const QByteArray &claimsJson)
{
    QJsonObject header{{QStringLiteral("alg"), QStringLiteral("RS256")},
                       {QStringLiteral("typ"), QStringLiteral("JWT")}};
    if (!keyId.isEmpty())
        header.insert(QStringLiteral("kid"), keyId);
    // The signature covers this encoded text, not the JSON behind it, so the same bytes must be
    // signed and returned.
    const QByteArray signingInput =
        base64Url(QJsonDocument(header).toJson(QJsonDocument::Compact)) + '.' + base64Url(claimsJson);

    // The BIO reads the caller's bytes in place without copying them, so the PEM must stay
    // unchanged until the key is parsed.
    const std::unique_ptr<BIO, BioDeleter> bio(
        BIO_new_mem_buf(privateKeyPem.constData(), int(privateKeyPem.size())));
    // No passphrase callback: an encrypted key fails instead of prompting on the terminal.
    const std::unique_ptr<EVP_PKEY, PkeyDeleter> key(
        bio ? PEM_read_bio_PrivateKey(
                  bio.get(), nullptr, [](char *, int, int, void *) { return 0; }, nullptr)
            : nullptr);
    // OpenSSL's error queue belongs to the thread; entries left by a failed parse could be
    // mistaken for the failure of a later, unrelated call.
    ERR_clear_error();
    if (!key || EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_RSA)
        throw CloudError::invalidArgument(
            QStringLiteral("The service account's private key is not a readable RSA private key."));
    const std::unique_ptr<EVP_MD_CTX, MdContextDeleter> context(EVP_MD_CTX_new());
    // EVP_DigestSign runs twice: with no buffer it reports the largest possible size, then it
    // writes the signature and sets the length really used. A 2048-bit key gives 256 bytes. The
    // second resize trims whatever was not written.
    size_t length = 0;
    const auto *input = reinterpret_cast<const unsigned char *>(signingInput.constData());
    QByteArray signature;
    bool signedOk = context &&
                    EVP_DigestSignInit(context.get(), nullptr, EVP_sha256(), nullptr, key.get()) == 1 &&
                    EVP_DigestSign(context.get(), nullptr, &length, input, size_t(signingInput.size())) == 1;
    if (signedOk) {
        signature.resize(qsizetype(length));
        signedOk = EVP_DigestSign(context.get(), reinterpret_cast<unsigned char *>(signature.data()), &length,
                                  input, size_t(signingInput.size())) == 1;
        signature.resize(qsizetype(length));
    }
    ERR_clear_error();
    if (!signedOk)
        throw CloudError::internal(QStringLiteral("The service account's assertion could not be signed."));
    return signingInput + '.' + base64Url(signature);
}

// The scope claim is one string separated by spaces, so each literal but the last must keep its
// trailing space.
QString ServiceAccountTokenSource::defaultScopes()
{
    // Firestore and Storage need cloud-platform; the Identity Toolkit's administration wants these two.
    return QStringLiteral("https://www.googleapis.com/auth/cloud-platform "
                          "https://www.googleapis.com/auth/firebase "
                          "https://www.googleapis.com/auth/identitytoolkit "
                          "https://www.googleapis.com/auth/userinfo.email");
}

ServiceAccountTokenSource::ServiceAccountTokenSource(ServiceAccountKey key, std::shared_ptr<Clock> clock,
                                                     std::chrono::milliseconds requestTimeout)
    : m_key(std::move(key)), m_clock(std::move(clock)), m_http(std::make_unique<HttpClient>(requestTimeout))
{
}

ServiceAccountTokenSource::~ServiceAccountTokenSource()
{
    *m_alive = false;
    m_key.privateKeyPem.fill('\0');
}

QCoro::Task<QString> ServiceAccountTokenSource::idToken()
{
    if (!m_token.isEmpty() && m_clock->now().toMSecsSinceEpoch() < m_expiresAtMs - refreshMarginMs)
        co_return QString(m_token); // a copy: QCoro's return_value moves from an lvalue
    // This copy keeps the flag readable after the object is destroyed. Test it after each co_await
    // here, before touching a member.
    const std::shared_ptr<bool> alive = m_alive;
    const auto closed = [] {
        return CloudError(ErrorCode::Cancelled, QStringLiteral("The credentials were closed."));
    };
    // Waiters start no exchange of their own: they take the outcome of the one under way,
    // including its failure.
    if (m_fetching) {
        co_await qCoro(this, &ServiceAccountTokenSource::fetchSettled);
        if (!*alive)
            throw closed();
        if (m_fetchFailure)
            throw *m_fetchFailure;
        co_return QString(m_token);
    }
    m_fetching = true;
    m_fetchFailure.reset();
    // Held back until the waiters are woken; throwing straight from the handler would leave
    // m_fetching set and later callers waiting for a signal that never comes.
    std::optional<CloudError> failure;
    try {
        auto fetching = fetch();
        co_await std::move(fetching);
    } catch (const CloudError &error) {
        failure = error;
    }
    if (!*alive)
        throw closed();
    // Cleared before the signal, so that a caller resumed by it can start a new exchange instead
    // of waiting on this one.
    m_fetching = false;
    m_fetchFailure = failure;
    Q_EMIT fetchSettled();
    if (failure)
        throw *failure;
    co_return QString(m_token);
}

QCoro::Task<QString> ServiceAccountTokenSource::fetch()
{
    // Read before the request is sent, so the time spent on the network shortens the cached
    // lifetime instead of stretching it.
    const std::int64_t nowMs = m_clock->now().toMSecsSinceEpoch();
    // JWT times are whole seconds: 1,700,000,000,999 ms gives iat 1700000000 and exp 1700003600.
    const std::int64_t now = nowMs / 1000;
    const QJsonObject claims{{QStringLiteral("iss"), m_key.clientEmail},
                             {QStringLiteral("scope"), defaultScopes()},
                             {QStringLiteral("aud"), m_key.tokenUri},
                             {QStringLiteral("iat"), qint64(now)},
                             {QStringLiteral("exp"), qint64(now + assertionLifetimeSeconds)}};
    const QByteArray assertion = signJwtRs256(m_key.privateKeyPem, m_key.privateKeyId,
                                              QJsonDocument(claims).toJson(QJsonDocument::Compact));

    QNetworkRequest request{QUrl(m_key.tokenUri)};
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QByteArrayLiteral("application/x-www-form-urlencoded"));
    // The grant type's colons need escaping. The assertion does not: it holds only base64url
    // characters and dots, which form encoding leaves alone.
    const QByteArray form =
        "grant_type=" +
        QUrl::toPercentEncoding(QStringLiteral("urn:ietf:params:oauth:grant-type:jwt-bearer")) +
        "&assertion=" + assertion;
    const std::weak_ptr<bool> alive = m_alive;
    auto sending = m_http->send(request, "POST", form);
    const HttpResponse reply = co_await std::move(sending);
    if (alive.expired())
        throw CloudError(ErrorCode::Cancelled, QStringLiteral("The credentials were closed."));

    // A body that is not a JSON object gives an empty one, so a refusal falls back to the HTTP
    // status and a success fails for want of a token.
    const QJsonObject answer = QJsonDocument::fromJson(reply.body).object();
    if (!reply.ok()) {
        // The endpoint's own words ("invalid_grant: Invalid JWT Signature.") name the problem
        // without quoting the request.
        const QString error = answer.value(QStringLiteral("error")).toString();
        const QString description = answer.value(QStringLiteral("error_description")).toString();
        // A server-side failure is kept apart from a refusal of the key: 503 gives unavailable,
        // 400 with "invalid_grant" gives unauthenticated.
        const QString code = reply.status >= 500 ? ErrorCode::Unavailable : ErrorCode::Unauthenticated;
        QString reason = error.isEmpty() ? QStringLiteral("HTTP %1").arg(reply.status) : error;
        if (!description.isEmpty())
            reason += QStringLiteral(": ") + description;
        throw CloudError(code, QStringLiteral("The token service refused service account %1 (%2).")
                                   .arg(m_key.clientEmail, reason));
    }
    const QString token = answer.value(QStringLiteral("access_token")).toString();
    if (token.isEmpty())
        throw CloudError::internal(QStringLiteral("The token service's answer holds no access token."));
    // Reads as 0 when the member is absent or not an integer, which selects the one-hour default.
    std::int64_t lifetime = answer.value(QStringLiteral("expires_in")).toInteger();
    if (lifetime <= 0)
        lifetime = 3600;
    // Stored only once the answer has passed every check, so a failed exchange leaves the earlier
    // token and its expiry as they were.
    m_token = token;
    m_expiresAtMs = nowMs + lifetime * 1000;
    co_return token;
}

} // namespace orvella::cloud::firebase
