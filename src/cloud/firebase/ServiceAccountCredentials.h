#pragma once

#include "IdTokenSource.h"
#include "cloud/Clock.h"
#include "cloud/CloudError.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <chrono>
#include <memory>
#include <optional>

namespace orvella::cloud::firebase {

class HttpClient;

// A service account's key file (the JSON that the Google Cloud console hands out). The private key
// stays in this object: no message or log line ever quotes it.
struct ServiceAccountKey {
    QString clientEmail;
    QString privateKeyId;
    QByteArray privateKeyPem;
    QString tokenUri;
    QString projectId;

    // Throws invalid-argument naming the file and what is wrong with it, never its contents.
    static ServiceAccountKey fromFile(const QString &path);
    static ServiceAccountKey fromJson(const QByteArray &json, const QString &origin);
};

// "header.claims.signature" of a JWT signed with RS256 by the key (OpenSSL's libcrypto).
// Throws invalid-argument when the key is not a usable RSA private key.
QByteArray signJwtRs256(const QByteArray &privateKeyPem, const QString &keyId, const QByteArray &claimsJson);

// OAuth 2.0 access tokens for a service account through the JWT bearer grant, each kept until
// five minutes before it expires. Administrative requests carry them as "Bearer" tokens.
class ServiceAccountTokenSource final : public QObject, public IdTokenSource {
    Q_OBJECT
public:
    static QString defaultScopes();

    ServiceAccountTokenSource(ServiceAccountKey key, std::shared_ptr<Clock> clock = Clock::system(),
                              std::chrono::milliseconds requestTimeout = std::chrono::seconds(30));
    ~ServiceAccountTokenSource() override;

    // Fails with a CloudError (`unauthenticated` when the token endpoint refuses the key).
    // Concurrent callers share one exchange.
    QCoro::Task<QString> idToken() override;

Q_SIGNALS:
    void fetchSettled();

private:
    QCoro::Task<QString> fetch();

    ServiceAccountKey m_key;
    std::shared_ptr<Clock> m_clock;
    std::unique_ptr<HttpClient> m_http;
    QString m_token;
    std::int64_t m_expiresAtMs = 0;
    bool m_fetching = false;
    std::optional<CloudError> m_fetchFailure;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// The same token on every request: the emulators' "owner", which they accept for administration.
class FixedTokenSource final : public IdTokenSource {
public:
    explicit FixedTokenSource(QString token) : m_token(std::move(token)) {}
    QCoro::Task<QString> idToken() override { co_return QString(m_token); } // QCoro moves from lvalues

private:
    QString m_token;
};

} // namespace orvella::cloud::firebase
