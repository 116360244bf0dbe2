#pragma once

#include "LocalAccounts.h"

#include <memory>

namespace orvella::cloud::local {

// One owner's view of LocalAccounts that others own too. CloudServices holds the accounts twice
// (as `auth` and as `accountAdministration`), each field by unique_ptr and each free to outlive the
// other; both get one of these, sharing the one LocalAccounts, so that there is one signed-in user
// and one worker. A running call keeps the accounts alive until it ends.
class SharedLocalAccounts final : public AuthBackend, public AccountAdministration {
    Q_OBJECT
public:
    explicit SharedLocalAccounts(std::shared_ptr<LocalAccounts> accounts);

    LocalAccounts &accounts() const { return *m_accounts; }

    QCoro::Task<AuthUser> signIn(QString email, QString password) override;
    QCoro::Task<> signOut() override;
    QCoro::Task<AuthUser> createAccount(QString email, QString password) override;
    QCoro::Task<> sendPasswordResetEmail(QString email) override;
    std::optional<AuthUser> currentUser() const override;

    QCoro::Task<QString> createUser(QString email, QString password) override;
    QCoro::Task<> deleteUser(QString uid) override;
    QCoro::Task<> setPassword(QString uid, QString password) override;
    QCoro::Task<> setDisabled(QString uid, bool disabled) override;
    QCoro::Task<std::optional<AccountRecord>> findByEmail(QString email) override;
    QCoro::Task<QList<AccountRecord>> listUsers() override;

private:
    std::shared_ptr<LocalAccounts> m_accounts;
};

} // namespace orvella::cloud::local
