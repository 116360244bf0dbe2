#pragma once

#include "cloud/firebase/RefreshTokenStore.h"
#include "core/device/SecureCredentialStore.h"

namespace orvella::app {

// The Firebase session's refresh token in the platform's secure credential store. A store that
// refuses or fails costs only the session's survival across runs, never the sign-in itself.
class SecureRefreshTokenStore final : public cloud::firebase::RefreshTokenStore {
public:
    // The credential store must outlive this object.
    explicit SecureRefreshTokenStore(core::SecureCredentialStore &store) : m_store(store) {}

    static QString key() { return QStringLiteral("firebase_refresh_token"); }

    QCoro::Task<> save(QString refreshToken) override;
    QCoro::Task<std::optional<QString>> load() override;
    QCoro::Task<> clear() override;

private:
    core::SecureCredentialStore &m_store;
};

} // namespace orvella::app
