#pragma once

#include "LocalStoreFixture.h"
#include "cloud/local/LocalAccounts.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace orvella::cloud::local::test {

// A data folder of its own per test, a clock moved by hand, and the cheapest password hashing.
class LocalServicesTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    static PasswordHashCost cheapHashing()
    {
        return {crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN};
    }

    LocalAccounts &accounts()
    {
        if (!m_accounts)
            m_accounts = LocalAccounts::open({dataFolder(), m_clock, cheapHashing()});
        return *m_accounts;
    }
    void closeAccounts() { m_accounts.reset(); }

    QString dataFolder() const { return m_dir.filePath(QStringLiteral("data")); }
    QString outsideFolder() const { return m_dir.filePath(QStringLiteral("outside")); }

    static QByteArray readAll(const QString &fileName)
    {
        QFile file(fileName);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir m_dir;
    std::shared_ptr<ManualClock> m_clock = std::make_shared<ManualClock>();
    std::unique_ptr<LocalAccounts> m_accounts;
};

// The code of the CloudError that an awaited call throws, or "none".
template <typename T> QString awaitedCode(QCoro::Task<T> &&task)
{
    return errorCodeOf([&] { await(std::move(task)); });
}

} // namespace orvella::cloud::local::test
