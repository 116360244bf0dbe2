#pragma once

#include "cloud/firebase/RefreshTokenStore.h"

namespace orvella::test {

// The secure store's stand-in: what it holds is what would survive a restart.
class MemoryRefreshTokens final : public cloud::firebase::RefreshTokenStore {
public:
    std::optional<QString> token;

    QCoro::Task<> save(QString refreshToken) override
    {
        token = std::move(refreshToken);
        co_return;
    }
    QCoro::Task<std::optional<QString>> load() override { co_return token; }
    QCoro::Task<> clear() override
    {
        token.reset();
        co_return;
    }
};

} // namespace orvella::test
