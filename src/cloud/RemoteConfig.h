#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QVariant>
#include <chrono>

namespace orvella::cloud {

struct RemoteConfigSettings {
    std::chrono::milliseconds fetchTimeout{60'000};
    std::chrono::milliseconds minimumFetchInterval{12 * 3600 * 1000};
};

// Remote configuration (Firebase Remote Config): values fetched from the platform, activated on
// demand; unknown keys read as defaults (empty, false, 0).
class RemoteConfig {
public:
    virtual ~RemoteConfig() = default;

    virtual void setConfigSettings(const RemoteConfigSettings &settings) = 0;
    virtual void setDefaults(const QVariantMap &defaults) = 0;
    // True when newly fetched values were activated. Failures are CloudError.
    virtual QCoro::Task<bool> fetchAndActivate() = 0;
    virtual QString getString(const QString &key) const = 0;
    virtual bool getBool(const QString &key) const = 0;
    virtual qint64 getInt(const QString &key) const = 0;
    virtual double getDouble(const QString &key) const = 0;
};

} // namespace orvella::cloud
