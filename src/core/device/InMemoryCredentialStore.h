#pragma once

#include "SecureCredentialStore.h"

#include <QHash>

namespace orvella::core {

// Secrets kept for the life of the object only: for tools that must not touch the user's
// keychain, and for tests.
class InMemoryCredentialStore : public SecureCredentialStore {
public:
    QCoro::Task<bool> write(QString key, QString secret) override
    {
        m_secrets.insert(key, secret);
        co_return true;
    }
    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        if (!m_secrets.contains(key))
            co_return std::nullopt;
        co_return m_secrets.value(key);
    }
    QCoro::Task<> remove(QString key) override
    {
        m_secrets.remove(key);
        co_return;
    }

    QHash<QString, QString> &secrets() { return m_secrets; }

private:
    QHash<QString, QString> m_secrets;
};

} // namespace orvella::core
