#pragma once

#include "SecureCredentialStore.h"
#include "core/log/Log.h"

#include <QHash>

namespace orvella::core {

// Secrets kept for the life of the object only: for tools that must not touch the user's
// keychain, and for tests.
class InMemoryCredentialStore : public SecureCredentialStore {
public:
    // Unavailable, it behaves like a machine without a secure store: it keeps and returns nothing.
    void setAvailable(bool available) { m_available = available; }

    QCoro::Task<bool> write(QString key, QString secret) override
    {
        if (!m_available) {
            log::line(
                QStringLiteral("The %1 was not stored: no secure credential store is available.").arg(key));
            co_return false;
        }
        m_secrets.insert(key, secret);
        co_return true;
    }
    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        if (!m_available || !m_secrets.contains(key))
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
    bool m_available = true;
};

} // namespace orvella::core
