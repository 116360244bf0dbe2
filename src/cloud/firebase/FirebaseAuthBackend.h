#pragma once

#include "IdTokenSource.h"
#include "RefreshTokenStore.h"
#include "cloud/AuthBackend.h"
#include "cloud/Clock.h"
#include "cloud/CloudError.h"

#include <QJsonObject>
#include <chrono>
#include <memory>
#include <optional>

namespace orvella::cloud::firebase {

class HttpClient;

struct FirebaseAuthOptions {
    QString apiKey;
    // Against the Auth emulator both are "http://HOST:PORT/" followed by the production host name.
    QString identityToolkitUrl = QStringLiteral("https://identitytoolkit.googleapis.com");
    QString secureTokenUrl = QStringLiteral("https://securetoken.googleapis.com");
    std::shared_ptr<Clock> clock = Clock::system();
    // An ID token with less than this left is refreshed before it is handed out.
    std::chrono::seconds refreshMargin{300};
    std::chrono::milliseconds requestTimeout{30'000};
};

// Firebase Authentication over the Identity Toolkit REST API (sign-in, sign-up, reset e-mails) and
// the Secure Token API (ID token refresh). The ID token (one hour) is refreshed when a caller asks
// for it and less than the margin is left, so every request carries a valid one; concurrent callers
// share one refresh. A refresh refused for good (account disabled or deleted, token revoked) signs
// the account out. The refresh token goes only to the RefreshTokenStore.
class FirebaseAuthBackend final : public AuthBackend, public IdTokenSource {
    Q_OBJECT
public:
    FirebaseAuthBackend(FirebaseAuthOptions options, std::shared_ptr<RefreshTokenStore> refreshTokens);
    ~FirebaseAuthBackend() override;

    QCoro::Task<AuthUser> signIn(QString email, QString password) override;
    QCoro::Task<> signOut() override;
    QCoro::Task<AuthUser> createAccount(QString email, QString password) override;
    QCoro::Task<> sendPasswordResetEmail(QString email) override;
    std::optional<AuthUser> currentUser() const override;

    QCoro::Task<QString> idToken() override;

    // Signs the account of the stored refresh token back in. False (and nothing stored any more
    // when the service refused the token) when there is none or it no longer works; a network
    // failure keeps the token for the next start.
    QCoro::Task<bool> restoreSession();

    // When the current ID token stops being handed out as it is; nothing while signed out.
    std::optional<Timestamp> idTokenRefreshDue() const;

Q_SIGNALS:
    // Internal: a refresh ended, either way; the callers that waited for it look again.
    void refreshSettled();

private:
    struct Session {
        AuthUser user;
        QString idToken;
        QString refreshToken;
        qint64 expiresAtMSecs = 0;
    };

    QCoro::Task<QJsonObject> identityCall(QString method, QJsonObject body);
    // Signs in or signs up with e-mail and password (`method` of the Identity Toolkit) and starts
    // the session it answers with.
    QCoro::Task<AuthUser> passwordSession(QString method, QString email, QString password);
    QCoro::Task<QJsonObject> exchangeRefreshToken(QString refreshToken);
    QCoro::Task<AuthUser> startSession(Session session);
    QCoro::Task<> refresh();
    void endSession();
    qint64 expiryFrom(const QJsonValue &expiresIn) const;

    FirebaseAuthOptions m_options;
    // Shared with the coroutines that use it, which may end after this object.
    std::shared_ptr<RefreshTokenStore> m_refreshTokens;
    std::unique_ptr<HttpClient> m_http;
    std::optional<Session> m_session;
    // Changes at every sign-in and sign-out, so that an answer for an older session is dropped.
    quint64 m_generation = 0;
    bool m_refreshing = false;
    std::optional<CloudError> m_refreshFailure;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace orvella::cloud::firebase
