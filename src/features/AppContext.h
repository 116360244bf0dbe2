#pragma once

#include "core/settings/DeploymentSettings.h"

#include <functional>
#include <memory>

namespace orvella::cloud {
class AuthBackend;
class Clock;
class DocumentStore;
class ObjectStorage;
class RemoteConfig;
} // namespace orvella::cloud

namespace orvella::core {
class LocaleProvider;
class PreferenceStore;
class SchoolContext;
class SecureCredentialStore;
class UserProvider;
} // namespace orvella::core

namespace orvella::features::auth {
class AuthService;
}

namespace orvella::features {

// What every page may reach: the cloud services, the device's stores and the four
// application-wide holders (created in this order: authService, schoolContext, localeProvider,
// userProvider). Everything here outlives every page; pages keep a reference to the context.
struct AppContext {
    cloud::DocumentStore *store = nullptr;
    cloud::AuthBackend *auth = nullptr;
    cloud::ObjectStorage *storage = nullptr;
    cloud::RemoteConfig *remoteConfig = nullptr;
    std::shared_ptr<cloud::Clock> clock;
    core::PreferenceStore *preferences = nullptr;
    core::SecureCredentialStore *secureStore = nullptr;
    core::DeploymentSettings settings;

    auth::AuthService *authService = nullptr;
    core::SchoolContext *schoolContext = nullptr;
    core::LocaleProvider *localeProvider = nullptr;
    core::UserProvider *userProvider = nullptr;

    // Replaces every page of the window by a new AuthGate, so that going back cannot return to
    // the page that asked (the panel's sign-out). Set by the application root.
    std::function<void()> resetToAuthGate;
    // Opens an address with the system's default application; false when it could not.
    std::function<bool(const QString &url)> openUrl;
};

} // namespace orvella::features
