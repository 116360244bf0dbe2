/*
 * An in-memory credential store for tests whose writes and removals can each be switched to fail
 * with a CloudError.
 */
#pragma once

#include "cloud/CloudError.h"
#include "core/device/InMemoryCredentialStore.h"

namespace orvella::test {

// The platform's credential store, in memory; can be told to fail.
class MemorySecureStore final : public core::InMemoryCredentialStore {
public:
    bool failWrites = false;
    bool failRemoves = false;
    QHash<QString, QString> &secrets = InMemoryCredentialStore::secrets();

    QCoro::Task<bool> write(QString key, QString secret) override
    {
        // Checked before the base class is called, so a refused write leaves the stored secrets as
        // they were; the exception reaches whoever awaits the task.
        if (failWrites)
            throw cloud::CloudError::unavailable(QStringLiteral("The credential store is locked."));
        auto stored = InMemoryCredentialStore::write(std::move(key), std::move(secret));
        co_return co_await std::move(stored);
    }
    QCoro::Task<> remove(QString key) override
    {
        // As in write(), a refused removal changes nothing.
        if (failRemoves)
            throw cloud::CloudError::unavailable(QStringLiteral("The credential store is locked."));
        auto removed = InMemoryCredentialStore::remove(std::move(key));
        co_await std::move(removed);
    }
};

} // namespace orvella::test
