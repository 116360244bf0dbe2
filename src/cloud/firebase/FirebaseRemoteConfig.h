#pragma once

#include "cloud/Clock.h"
#include "cloud/RemoteConfig.h"
#include "cloud/RemoteConfigValues.h"

#include <QHash>
#include <QString>
#include <memory>
#include <optional>

namespace orvella::cloud::firebase {

class HttpClient;
class FirebaseInstallations;

struct FirebaseRemoteConfigOptions {
    QString apiKey;
    QString projectId;
    QString appId;
    QString remoteConfigUrl = QStringLiteral("https://firebaseremoteconfig.googleapis.com");
    QString installationsUrl = QStringLiteral("https://firebaseinstallations.googleapis.com");
    QString languageCode; // the system's when empty
    std::shared_ptr<Clock> clock = Clock::system();
};

// Firebase Remote Config over its REST fetch (namespaces/firebase:fetch) for this run's Firebase
// installation. Values are kept as text and read as the asked type; fetches are throttled by the
// minimum fetch interval; the fetch time-out covers each request; a missing key reads as its default.
class FirebaseRemoteConfig final : public RemoteConfig {
public:
    explicit FirebaseRemoteConfig(FirebaseRemoteConfigOptions options);
    ~FirebaseRemoteConfig() override;

    void setConfigSettings(const RemoteConfigSettings &settings) override;
    void setDefaults(const QVariantMap &defaults) override;
    // Failures leave the active values as they were.
    QCoro::Task<bool> fetchAndActivate() override;
    QString getString(const QString &key) const override { return m_values.getString(key); }
    bool getBool(const QString &key) const override { return m_values.getBool(key); }
    qint64 getInt(const QString &key) const override { return m_values.getInt(key); }
    double getDouble(const QString &key) const override { return m_values.getDouble(key); }

private:
    FirebaseRemoteConfigOptions m_options;
    std::unique_ptr<HttpClient> m_http;
    std::unique_ptr<FirebaseInstallations> m_installations;
    RemoteConfigSettings m_settings;
    RemoteConfigValues m_values;
    QByteArray m_etag;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace orvella::cloud::firebase
