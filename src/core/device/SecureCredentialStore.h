#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

namespace orvella::core {

namespace secureKey {
inline const QString rememberedPassword = QStringLiteral("remembered_password");
} // namespace secureKey

// Secrets of this device, kept only by the platform's credential store. Where there is none, a
// secret is not kept at all.
class SecureCredentialStore {
public:
    virtual ~SecureCredentialStore() = default;

    // True when the secret was stored; false (and one log line) when no secure store took it.
    virtual QCoro::Task<bool> write(QString key, QString secret) = 0;
    // Nothing when absent or when no secure store is available.
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    virtual QCoro::Task<> remove(QString key) = 0;
};

} // namespace orvella::core
