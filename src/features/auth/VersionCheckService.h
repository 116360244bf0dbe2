#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>

namespace orvella::cloud {
class RemoteConfig;
}

namespace orvella::features::auth {

enum class VersionStatus { upToDate, optionalUpdate, forceUpdate };

// Whether this installation must or may be updated, from the platform's remote configuration and
// the installed build number.
class VersionCheckService {
public:
    // Remote values (integers): an installed build below `minimum_build_number` must update, one
    // below `latest_build_number` may. Absent or 0 means no such bound.
    static inline const QString minimumBuildNumberKey = QStringLiteral("minimum_build_number");
    static inline const QString latestBuildNumberKey = QStringLiteral("latest_build_number");

    // `config` must outlive the service.
    VersionCheckService(cloud::RemoteConfig &config, std::function<QString()> installedBuildNumber);

    // Applies the fetch settings and the defaults, then fetches and activates. Throws on failure.
    QCoro::Task<> initialize();
    // Throws std::invalid_argument when the installed build number is not an integer.
    VersionStatus checkVersion() const;

private:
    cloud::RemoteConfig *m_config;
    std::function<QString()> m_installedBuildNumber;
};

} // namespace orvella::features::auth
