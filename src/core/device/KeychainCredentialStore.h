#pragma once

#include "SecureCredentialStore.h"

namespace orvella::core {

// The platform's credential store through QtKeychain (Secret Service, KWallet, Keychain, Windows
// Credential Manager). QtKeychain's clear-text fallback stays off.
class KeychainCredentialStore final : public SecureCredentialStore {
public:
    explicit KeychainCredentialStore(QString service = QStringLiteral("Orvella"));

    QCoro::Task<bool> write(QString key, QString secret) override;
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> remove(QString key) override;

private:
    QString m_service;
};

} // namespace orvella::core
