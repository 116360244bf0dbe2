/*
 * Compares the installed build number with two bounds from remote configuration and answers
 * whether an update is forced, optional or not needed. initialize() sets both bounds to 0 by
 * default and fetches the real ones; checkVersion() only reads what the configuration holds at
 * that moment, so it belongs after initialize().
 */
#include "VersionCheckService.h"

#include "cloud/RemoteConfig.h"

#include <QVariantMap>
#include <chrono>
#include <stdexcept>

namespace orvella::features::auth {

using namespace std::chrono_literals;

VersionCheckService::VersionCheckService(cloud::RemoteConfig &config,
                                         std::function<QString()> installedBuildNumber)
    : m_config(&config), m_installedBuildNumber(std::move(installedBuildNumber))
{
}

QCoro::Task<> VersionCheckService::initialize()
{
    cloud::RemoteConfig *const config = m_config;
    config->setConfigSettings(cloud::RemoteConfigSettings{20s, 12h});
    config->setDefaults(QVariantMap{{minimumBuildNumberKey, 0}, {latestBuildNumberKey, 0}});
    auto fetching = config->fetchAndActivate();
    co_await std::move(fetching);
}

VersionStatus VersionCheckService::checkVersion() const
{
    const QString text = m_installedBuildNumber ? m_installedBuildNumber() : QString();
    bool isInteger = false;
    const qint64 installed = text.trimmed().toLongLong(&isInteger);
    if (!isInteger)
        throw std::invalid_argument("The installed build number is not an integer: " + text.toStdString());
    const qint64 minimum = m_config->getInt(minimumBuildNumberKey);
    const qint64 latest = m_config->getInt(latestBuildNumberKey);
    // The forced bound is tested first: with minimum 10 and latest 20, build 9 is forced, 10 to 19
    // are optional and 20 is up to date.
    if (minimum > 0 && installed < minimum)
        return VersionStatus::forceUpdate;
    if (latest > 0 && installed < latest)
        return VersionStatus::optionalUpdate;
    return VersionStatus::upToDate;
}

} // namespace orvella::features::auth
