#pragma once

#include "cloud/CloudError.h"
#include "core/device/SecureCredentialStore.h"

#include <QHash>

namespace orvella::test {

// The platform's credential store, in memory; can be told to fail.
class MemorySecureStore final : public core::SecureCredentialStore {
public:
    bool failWrites = false;
    bool failRemoves = false;
    QHash<QString, QString> secrets;

    QCoro::Task<bool> write(QString key, QString secret) override
    {
        if (failWrites)
            throw cloud::CloudError::unavailable(QStringLiteral("The credential store is locked."));
        secrets.insert(key, secret);
        co_return true;
    }
    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        if (!secrets.contains(key))
            co_return std::nullopt;
        co_return secrets.value(key);
    }
    QCoro::Task<> remove(QString key) override
    {
        if (failRemoves)
            throw cloud::CloudError::unavailable(QStringLiteral("The credential store is locked."));
        secrets.remove(key);
        co_return;
    }
};

} // namespace orvella::test
