#pragma once

#include "cloud/CloudServices.h"
#include "cloud/IndexDefinitions.h"
#include "core/settings/DeploymentSettings.h"
#include "features/AppContext.h"

#include <chrono>
#include <functional>
#include <memory>

namespace orvella::core {
class LocalTaskProcessor;
}
namespace orvella::cloud::firebase {
class RefreshTokenStore;
}

namespace orvella::app {

struct EnvironmentOptions {
    core::DeploymentSettings settings;
    std::unique_ptr<core::PreferenceStore> preferences;       // the device's; in memory when absent
    std::unique_ptr<core::SecureCredentialStore> secureStore; // the platform's keychain when absent
    std::shared_ptr<cloud::Clock> clock;                      // the system clock when absent
    std::chrono::milliseconds artificialDelay{0};             // of the local document store
    bool cheapPasswordHashes = false;                         // tests and the screens tool only
    bool processTasks = true; // the local backend carries out task documents in this process
    // Wraps the backend's document store in the one the application uses (tests record its
    // requests); the local task processor keeps the backend's own, as backend functions do.
    std::function<std::unique_ptr<cloud::DocumentStore>(cloud::DocumentStore &backend)> decorateStore;
};

// Everything one run of the application stands on: the backend's services, the device's stores
// and the four application-wide holders, created in their order and alive until the end.
class AppEnvironment {
public:
    // Throws cloud::CloudError when the backend cannot be opened (the program does not start).
    static std::unique_ptr<AppEnvironment> open(EnvironmentOptions options);
    ~AppEnvironment();

    features::AppContext &context() { return m_context; }
    cloud::CloudServices &services() { return m_services; }
    // The backend's own store, under the application's when decorateStore wrapped it.
    cloud::DocumentStore &backendStore() { return *m_services.documents; }
    core::LocalTaskProcessor *taskProcessor() const { return m_taskProcessor.get(); }

private:
    AppEnvironment() = default;
    void openLocal(const EnvironmentOptions &options);
    void openFirebase(const EnvironmentOptions &options);

    // The device's stores before the services, which may keep a secret in them until they go.
    std::unique_ptr<core::PreferenceStore> m_preferences;
    std::unique_ptr<core::SecureCredentialStore> m_secureStore;
    std::shared_ptr<cloud::firebase::RefreshTokenStore> m_refreshTokens;
    cloud::CloudServices m_services;
    std::unique_ptr<cloud::DocumentStore> m_decoratedStore;
    std::unique_ptr<core::LocalTaskProcessor> m_taskProcessor;
    std::unique_ptr<features::auth::AuthService> m_authService;
    std::unique_ptr<core::SchoolContext> m_schoolContext;
    std::unique_ptr<core::LocaleProvider> m_localeProvider;
    std::unique_ptr<core::UserProvider> m_userProvider;
    features::AppContext m_context;
};

// The composite index definitions compiled into the program.
QList<cloud::CompositeIndex> bundledIndexes();

} // namespace orvella::app
