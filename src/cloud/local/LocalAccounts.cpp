/*
 * Runs account operations on a background worker and keeps the signed-in user on the caller's
 * side. A call copies its arguments into a job that uses the engine; the coroutine awaits the
 * result and only then touches the session. Sign-in and account creation set the session, while
 * sign-out and deleting or disabling the signed-in account clear it, through one setter that emits
 * the change signal. A failed job throws out of the co_await, so the session stays as it was. Jobs
 * hold a bare engine pointer, which is why the worker has to finish before the engine is
 * destroyed.
 */
#include "LocalAccounts.h"

#include "AccountsEngine.h"
#include "SerialWorker.h"
#include "cloud/CloudError.h"

#include <QDir>
#include <QPointer>

namespace orvella::cloud::local {

std::unique_ptr<LocalAccounts> LocalAccounts::open(LocalAccountsOptions options)
{
    if (options.dataFolder.isEmpty())
        throw CloudError::invalidArgument(QStringLiteral("No data folder was given for the local accounts."));
    const QString folder = QDir(options.dataFolder).absolutePath();
    if (!QDir().mkpath(folder))
        throw CloudError::unavailable(QStringLiteral("Cannot create the data folder \"%1\".").arg(folder));
    // A null clock falls back to the system one, and the absolute folder keeps both paths
    // independent of later changes of the working directory.
    auto engine = std::make_unique<AccountsEngine>(AccountsEngine::Settings{
        folder + QLatin1Char('/') + databaseFileName(), folder + QLatin1Char('/') + outboxFolderName(),
        options.resetLinkBase, options.clock ? options.clock : Clock::system(), options.passwordHashCost});
    return std::unique_ptr<LocalAccounts>(new LocalAccounts(std::move(engine)));
}

LocalAccounts::LocalAccounts(std::unique_ptr<AccountsEngine> engine)
    : m_engine(std::move(engine)), m_worker(std::make_unique<SerialWorker>())
{
}

LocalAccounts::~LocalAccounts()
{
    m_worker.reset(); // finishes the job under way, then the database closes
}

std::optional<AuthUser> LocalAccounts::currentUser() const
{
    return m_currentUser;
}

// Stores first and signals second, so a slot that calls currentUser() sees the new state. A slot
// may delete this object, so neither this method nor its callers touch a member after the signal.
void LocalAccounts::setCurrentUser(std::optional<AuthUser> user)
{
    m_currentUser = std::move(user);
    Q_EMIT authStateChanged();
}

// GCC 12 destroys temporaries of a co_await expression twice when they have destructors, so the
// worker's futures are made in statements of their own. After every co_await, `self` tells
// whether this object still exists.

QCoro::Task<AuthUser> LocalAccounts::signIn(QString email, QString password)
{
    QPointer<LocalAccounts> self(this);
    auto future =
        m_worker->run([engine = m_engine.get(), email, password] { return engine->signIn(email, password); });
    const AccountRecord account = co_await SerialWorker::deliver(std::move(future));
    AuthUser user{account.uid, account.email};
    // If the object is gone, the caller still gets the user, but no session is recorded.
    if (self)
        setCurrentUser(user);
    co_return user;
}

QCoro::Task<> LocalAccounts::signOut()
{
    // Nothing to wait for locally, but like every call it answers later, never inside the call.
    QPointer<LocalAccounts> self(this);
    // A zero sleep still passes through the event loop, so the session changes after the caller
    // has its task. The check below is made afterwards, and a sign-out without a session emits no
    // signal.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    if (self && m_currentUser)
        setCurrentUser(std::nullopt);
}

QCoro::Task<AuthUser> LocalAccounts::createAccount(QString email, QString password)
{
    QPointer<LocalAccounts> self(this);
    auto future =
        m_worker->run([engine = m_engine.get(), email, password] { return engine->create(email, password); });
    const AccountRecord account = co_await SerialWorker::deliver(std::move(future));
    AuthUser user{account.uid, account.email};
    if (self)
        setCurrentUser(user);
    co_return user;
}

QCoro::Task<> LocalAccounts::sendPasswordResetEmail(QString email)
{
    auto future = m_worker->run([engine = m_engine.get(), email] { engine->sendPasswordReset(email); });
    co_await SerialWorker::deliver(std::move(future));
}

QCoro::Task<QString> LocalAccounts::createUser(QString email, QString password)
{
    // Unlike createAccount, who is signed in stays as it is.
    auto future = m_worker->run(
        [engine = m_engine.get(), email, password] { return engine->create(email, password).uid; });
    co_return co_await SerialWorker::deliver(std::move(future));
}

QCoro::Task<> LocalAccounts::deleteUser(QString uid)
{
    QPointer<LocalAccounts> self(this);
    auto future = m_worker->run([engine = m_engine.get(), uid] { engine->remove(uid); });
    // The session is compared after this wait, because another user may have signed in meanwhile.
    co_await SerialWorker::deliver(std::move(future));
    // A deleted account's session ends, as its token would stop refreshing in production.
    if (self && m_currentUser && m_currentUser->uid == uid)
        setCurrentUser(std::nullopt);
}

QCoro::Task<> LocalAccounts::setPassword(QString uid, QString password)
{
    auto future =
        m_worker->run([engine = m_engine.get(), uid, password] { engine->setPassword(uid, password); });
    // Changing the password leaves a running session of this account alone.
    co_await SerialWorker::deliver(std::move(future));
}

QCoro::Task<> LocalAccounts::setDisabled(QString uid, bool disabled)
{
    QPointer<LocalAccounts> self(this);
    auto future =
        m_worker->run([engine = m_engine.get(), uid, disabled] { engine->setDisabled(uid, disabled); });
    co_await SerialWorker::deliver(std::move(future));
    // Enabling an account does not touch the session; disabling ends it when that account is the
    // one signed in.
    if (disabled && self && m_currentUser && m_currentUser->uid == uid)
        setCurrentUser(std::nullopt);
}

QCoro::Task<std::optional<AccountRecord>> LocalAccounts::findByEmail(QString email)
{
    auto future = m_worker->run([engine = m_engine.get(), email] { return engine->findByEmail(email); });
    co_return co_await SerialWorker::deliver(std::move(future));
}

QCoro::Task<QList<AccountRecord>> LocalAccounts::listUsers()
{
    auto future = m_worker->run([engine = m_engine.get()] { return engine->list(); });
    co_return co_await SerialWorker::deliver(std::move(future));
}

QCoro::Task<> LocalAccounts::redeemPasswordReset(QString token, QString newPassword)
{
    auto future = m_worker->run(
        [engine = m_engine.get(), token, newPassword] { engine->redeemPasswordReset(token, newPassword); });
    // Redeeming does not sign the account in; that takes a signIn() with the new password.
    co_await SerialWorker::deliver(std::move(future));
}

} // namespace orvella::cloud::local
