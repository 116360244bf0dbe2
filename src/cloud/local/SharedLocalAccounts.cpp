/*
 * Puts two interfaces in front of one LocalAccounts object that several handles can share. The
 * coroutine methods copy the shared_ptr into a local variable and then await the same-named method
 * on that copy, moving their string arguments along. currentUser() forwards directly without a
 * coroutine. No state is kept here besides the pointer, so what one handle changes is what the
 * other handles read.
 */
#include "SharedLocalAccounts.h"

namespace orvella::cloud::local {

SharedLocalAccounts::SharedLocalAccounts(std::shared_ptr<LocalAccounts> accounts)
    : m_accounts(std::move(accounts))
{
    // A signal joined to a signal: each handle announces a change itself, whichever handle caused
    // it. With `this` as receiver, Qt drops the connection when the handle is destroyed, even if
    // the accounts live on.
    connect(m_accounts.get(), &AuthBackend::authStateChanged, this, &AuthBackend::authStateChanged);
}

std::optional<AuthUser> SharedLocalAccounts::currentUser() const
{
    return m_accounts->currentUser();
}

// Each call holds its own reference, so the accounts outlive a call whose handle went away.

QCoro::Task<AuthUser> SharedLocalAccounts::signIn(QString email, QString password)
{
    // QCoro::Task starts running at once, so this copy is in the coroutine frame before the caller
    // gets the task. After the first suspension `this` may be gone, so the code below must not
    // touch m_accounts; the other methods follow the same pattern.
    const auto accounts = m_accounts;
    co_return co_await accounts->signIn(std::move(email), std::move(password));
}

QCoro::Task<> SharedLocalAccounts::signOut()
{
    const auto accounts = m_accounts;
    co_await accounts->signOut();
}

QCoro::Task<AuthUser> SharedLocalAccounts::createAccount(QString email, QString password)
{
    const auto accounts = m_accounts;
    co_return co_await accounts->createAccount(std::move(email), std::move(password));
}

QCoro::Task<> SharedLocalAccounts::sendPasswordResetEmail(QString email)
{
    const auto accounts = m_accounts;
    co_await accounts->sendPasswordResetEmail(std::move(email));
}

QCoro::Task<QString> SharedLocalAccounts::createUser(QString email, QString password)
{
    const auto accounts = m_accounts;
    co_return co_await accounts->createUser(std::move(email), std::move(password));
}

QCoro::Task<> SharedLocalAccounts::deleteUser(QString uid)
{
    const auto accounts = m_accounts;
    co_await accounts->deleteUser(std::move(uid));
}

QCoro::Task<> SharedLocalAccounts::setPassword(QString uid, QString password)
{
    const auto accounts = m_accounts;
    co_await accounts->setPassword(std::move(uid), std::move(password));
}

QCoro::Task<> SharedLocalAccounts::setDisabled(QString uid, bool disabled)
{
    const auto accounts = m_accounts;
    co_await accounts->setDisabled(std::move(uid), disabled);
}

QCoro::Task<std::optional<AccountRecord>> SharedLocalAccounts::findByEmail(QString email)
{
    const auto accounts = m_accounts;
    co_return co_await accounts->findByEmail(std::move(email));
}

QCoro::Task<QList<AccountRecord>> SharedLocalAccounts::listUsers()
{
    const auto accounts = m_accounts;
    co_return co_await accounts->listUsers();
}

} // namespace orvella::cloud::local
