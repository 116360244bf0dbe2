#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

namespace orvella::cloud::firebase {

// Keeps the signed-in account's refresh token between runs. The application backs it with the
// platform's secure credential store; the token is never written anywhere else (no file, no log).
// Where no secure store takes it, it lives only as long as the process.
class RefreshTokenStore {
public:
    virtual ~RefreshTokenStore() = default;

    virtual QCoro::Task<> save(QString refreshToken) = 0;
    virtual QCoro::Task<std::optional<QString>> load() = 0;
    virtual QCoro::Task<> clear() = 0;
};

} // namespace orvella::cloud::firebase
