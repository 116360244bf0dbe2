/*
 * Stores, reads and deletes secrets as QtKeychain jobs under one service name. Each method builds
 * its job, sets the key, lets runJob wait for the end and then judges the job by its error code. A
 * job that ends in an error does not throw: the caller gets false or nothing, and the log line
 * names the key and the error, not the secret.
 */
#include "KeychainCredentialStore.h"

#include "core/log/Log.h"

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTimer>
#include <memory>
#include <qt6keychain/keychain.h>

namespace orvella::core {

namespace {

// The job belongs to the coroutine that awaits it, never to an object that could go first.
// It is deleted one turn after `finished`, outside its own signal.
template <typename Job> QCoro::Task<std::unique_ptr<Job>> runJob(std::unique_ptr<Job> job)
{
    // The unique_ptr owns the job. With auto-delete left on, QtKeychain would delete it as well
    // and the pointer would dangle.
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    job->start(); // queued: `finished` cannot come before the await below
    co_await qCoro(static_cast<QKeychain::Job *>(job.get()), &QKeychain::Job::finished);
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    co_return job;
}

} // namespace

KeychainCredentialStore::KeychainCredentialStore(QString service) : m_service(std::move(service)) {}

QCoro::Task<bool> KeychainCredentialStore::write(QString key, QString secret)
{
    auto job = std::make_unique<QKeychain::WritePasswordJob>(m_service);
    job->setKey(key);
    job->setTextData(secret);
    secret.fill(QLatin1Char('\0'));
    // runJob hands the job back, so its error can still be read after the wait.
    job = co_await runJob(std::move(job));
    if (job->error() != QKeychain::NoError) {
        log::line(QStringLiteral("The %1 was not stored: no secure credential store is available (%2).")
                      .arg(key, job->errorString()));
        co_return false;
    }
    co_return true;
}

QCoro::Task<std::optional<QString>> KeychainCredentialStore::read(QString key)
{
    auto job = std::make_unique<QKeychain::ReadPasswordJob>(m_service);
    job->setKey(key);
    job = co_await runJob(std::move(job));
    if (job->error() == QKeychain::NoError)
        co_return job->textData();
    // A missing entry is an ordinary answer and is not logged; the caller gets nothing in either
    // case.
    if (job->error() != QKeychain::EntryNotFound)
        log::line(QStringLiteral("The %1 could not be read from the secure credential store (%2).")
                      .arg(key, job->errorString()));
    co_return std::nullopt;
}

QCoro::Task<> KeychainCredentialStore::remove(QString key)
{
    auto job = std::make_unique<QKeychain::DeletePasswordJob>(m_service);
    job->setKey(key);
    job = co_await runJob(std::move(job));
    // Removing an entry that is not there counts as done.
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound)
        log::line(QStringLiteral("The %1 could not be removed from the secure credential store (%2).")
                      .arg(key, job->errorString()));
}

} // namespace orvella::core
