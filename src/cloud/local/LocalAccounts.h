#pragma once

#include "LocalAuthErrorCode.h"
#include "PasswordHasher.h"
#include "cloud/AuthBackend.h"
#include "cloud/Clock.h"

#include <QString>
#include <memory>
#include <optional>

namespace orvella::cloud::local {

class AccountsEngine;
class SerialWorker;

struct LocalAccountsOptions {
    QString dataFolder; // created when missing
    std::shared_ptr<Clock> clock = Clock::system();
    PasswordHashCost passwordHashCost;
    // Where the reset e-mail points; the one-time token is appended as "?token=...".
    QString resetLinkBase = QStringLiteral("orvella://reset-password");
};

// Accounts of the local backend, in their own SQLite file of the data folder: the client side
// (sign-in, the signed-in user) and the administration side in one object. Passwords are kept only
// as crypto_pwhash hashes, computed on a worker thread. Who is signed in lives in this object only,
// so every process starts signed out.
class LocalAccounts final : public AuthBackend, public AccountAdministration {
    Q_OBJECT
public:
    // Throws CloudError: `failed-precondition` when the file is not an accounts file or a newer
    // one, `unavailable` on an I/O error.
    static std::unique_ptr<LocalAccounts> open(LocalAccountsOptions options);
    ~LocalAccounts() override;

    static QString databaseFileName() { return QStringLiteral("accounts.sqlite"); }
    static QString outboxFolderName() { return QStringLiteral("outbox"); }

    QCoro::Task<AuthUser> signIn(QString email, QString password) override;
    QCoro::Task<> signOut() override;
    QCoro::Task<AuthUser> createAccount(QString email, QString password) override;
    // Writes the message with a one-time link (valid for one hour) to the outbox folder.
    QCoro::Task<> sendPasswordResetEmail(QString email) override;
    std::optional<AuthUser> currentUser() const override;

    QCoro::Task<QString> createUser(QString email, QString password) override;
    QCoro::Task<> deleteUser(QString uid) override;
    QCoro::Task<> setPassword(QString uid, QString password) override;
    QCoro::Task<> setDisabled(QString uid, bool disabled) override;
    QCoro::Task<std::optional<AccountRecord>> findByEmail(QString email) override;
    QCoro::Task<QList<AccountRecord>> listUsers() override;

    // Sets the password of the link's account and burns the link. Fails with
    // LocalAuthErrorCode's codes for an unknown, used or expired token, `weak-password` (the link
    // then stays usable).
    QCoro::Task<> redeemPasswordReset(QString token, QString newPassword);

private:
    explicit LocalAccounts(std::unique_ptr<AccountsEngine> engine);
    void setCurrentUser(std::optional<AuthUser> user);

    std::unique_ptr<AccountsEngine> m_engine;
    std::unique_ptr<SerialWorker> m_worker; // declared after the engine: stops before it goes
    std::optional<AuthUser> m_currentUser;
};

} // namespace orvella::cloud::local
