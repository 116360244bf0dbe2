#pragma once

#include "cloud/Clock.h"
#include "cloud/RemoteConfig.h"
#include "cloud/RemoteConfigValues.h"

#include <QHash>
#include <QString>
#include <chrono>
#include <memory>
#include <optional>

namespace orvella::cloud::local {

class SerialWorker;

struct LocalRemoteConfigOptions {
    QString dataFolder; // holds remote_config.json, a flat JSON object; none is created
    std::shared_ptr<Clock> clock = Clock::system();
    std::chrono::milliseconds artificialDelay{0}; // of every fetch, so that tests can reach the time-out
};

// Remote configuration of the local backend: the "platform's" values are the data folder's
// remote_config.json. Like Firebase, values are kept as text and read as the asked type, fetches
// are throttled by the minimum fetch interval, and a missing key reads as its default.
class LocalRemoteConfig final : public RemoteConfig {
public:
    explicit LocalRemoteConfig(LocalRemoteConfigOptions options);
    ~LocalRemoteConfig() override;

    static QString fileName() { return QStringLiteral("remote_config.json"); }

    void setConfigSettings(const RemoteConfigSettings &settings) override;
    void setDefaults(const QVariantMap &defaults) override;
    // Fails with `deadline-exceeded` after the fetch time-out and `failed-precondition` for a
    // file that is not a flat JSON object; the active values then stay as they were.
    QCoro::Task<bool> fetchAndActivate() override;
    QString getString(const QString &key) const override { return m_values.getString(key); }
    bool getBool(const QString &key) const override { return m_values.getBool(key); }
    qint64 getInt(const QString &key) const override { return m_values.getInt(key); }
    double getDouble(const QString &key) const override { return m_values.getDouble(key); }

private:
    QString m_file;
    std::shared_ptr<Clock> m_clock;
    std::chrono::milliseconds m_delay;
    RemoteConfigSettings m_settings;
    RemoteConfigValues m_values;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    std::unique_ptr<SerialWorker> m_worker;
};

} // namespace orvella::cloud::local
