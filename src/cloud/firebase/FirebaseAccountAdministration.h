#pragma once

#include "IdTokenSource.h"
#include "cloud/AuthBackend.h"

#include <QJsonObject>
#include <chrono>
#include <memory>

namespace orvella::cloud::firebase {

class HttpClient;

struct AccountAdministrationOptions {
    // Or the Auth emulator's http://HOST:PORT/identitytoolkit.googleapis.com
    QString identityToolkitUrl = QStringLiteral("https://identitytoolkit.googleapis.com");
    QString projectId;
    // An OAuth 2.0 access token of an administrator (a service account's, or the emulator's
    // "owner"); it must outlive this object.
    IdTokenSource *accessTokens = nullptr;
    std::chrono::milliseconds requestTimeout{30'000};
};

// Account administration of one Firebase project over the Identity Toolkit's administrative REST
// endpoints (projects/{project}/accounts...), as the Admin SDKs do it. Failures are CloudError with
// the auth codes of AuthErrorCode where the service names one.
class FirebaseAccountAdministration final : public AccountAdministration {
public:
    explicit FirebaseAccountAdministration(AccountAdministrationOptions options);
    ~FirebaseAccountAdministration() override;

    QCoro::Task<QString> createUser(QString email, QString password) override;
    QCoro::Task<> deleteUser(QString uid) override;
    QCoro::Task<> setPassword(QString uid, QString password) override;
    QCoro::Task<> setDisabled(QString uid, bool disabled) override;
    QCoro::Task<std::optional<AccountRecord>> findByEmail(QString email) override;
    QCoro::Task<QList<AccountRecord>> listUsers() override;

    // An account brought over from elsewhere: its uid kept, no password (the Admin SDKs' createUser
    // with a uid). Fails with `email-already-in-use` for a taken address; look a uid up first.
    struct ImportedAccount {
        QString uid;
        QString email;
        QString displayName;
        bool disabled = false;
    };
    QCoro::Task<> createImportedUser(ImportedAccount account);
    QCoro::Task<std::optional<AccountRecord>> findByUid(QString uid);
    // The project's own password-reset e-mail, sent by the service (accounts:sendOobCode).
    QCoro::Task<> sendPasswordResetEmail(QString email);

private:
    QCoro::Task<QJsonObject> call(QByteArray verb, QString method, QJsonObject body, QString query = {});

    AccountAdministrationOptions m_options;
    std::unique_ptr<HttpClient> m_http;
};

} // namespace orvella::cloud::firebase
