#include "AppEnvironment.h"

#include "cloud/CloudError.h"
#include "cloud/IndexDefinitions.h"
#include "cloud/local/LocalServices.h"
#include "core/device/InMemoryPreferenceStore.h"
#include "core/device/KeychainCredentialStore.h"
#include "core/l10n/LocaleProvider.h"
#include "core/state/SchoolContext.h"
#include "core/state/UserProvider.h"
#include "core/tasks/LocalTaskProcessor.h"
#include "features/auth/AuthService.h"

#include <QDesktopServices>
#include <QFile>
#include <QUrl>

namespace orvella::app {

QList<cloud::CompositeIndex> bundledIndexes()
{
    QFile file(QStringLiteral(":/cloud/firestore.indexes.json"));
    if (!file.open(QIODevice::ReadOnly))
        throw cloud::CloudError::internal(QStringLiteral("The bundled index definitions are missing."));
    return cloud::parseIndexDefinitions(file.readAll());
}

AppEnvironment::~AppEnvironment()
{
    // Holders first (they listen to the services), then the services.
    m_userProvider.reset();
    m_localeProvider.reset();
    m_schoolContext.reset();
    m_authService.reset();
    m_taskProcessor.reset();
}

std::unique_ptr<AppEnvironment> AppEnvironment::open(EnvironmentOptions options)
{
    std::unique_ptr<AppEnvironment> environment(new AppEnvironment);
    const core::DeploymentSettings &settings = options.settings;
    if (settings.backend != core::BackendKind::Local)
        throw cloud::CloudError(
            cloud::ErrorCode::Unimplemented,
            QStringLiteral(
                "The %1 backend has no account service in this build yet; start with the local backend.")
                .arg(core::backendName(settings.backend)));

    cloud::local::LocalServicesOptions local;
    local.dataFolder = settings.dataFolder;
    local.indexes = bundledIndexes();
    if (options.clock)
        local.clock = options.clock;
    local.artificialDelay = options.artificialDelay;
    if (options.cheapPasswordHashes)
        local.passwordHashCost = {crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN};
    environment->m_services = cloud::local::openLocalServices(std::move(local));
    cloud::CloudServices &services = environment->m_services;

    environment->m_preferences = options.preferences ? std::move(options.preferences)
                                                     : std::make_unique<core::InMemoryPreferenceStore>();
    environment->m_secureStore = options.secureStore ? std::move(options.secureStore)
                                                     : std::make_unique<core::KeychainCredentialStore>();
    if (options.processTasks && services.accountAdministration) {
        environment->m_taskProcessor =
            std::make_unique<core::LocalTaskProcessor>(*services.documents, *services.accountAdministration,
                                                       *services.storage, settings.defaultTemporaryPassword);
        environment->m_taskProcessor->start();
    }

    features::AppContext &context = environment->m_context;
    context.store = services.documents.get();
    context.auth = services.auth.get();
    context.storage = services.storage.get();
    context.remoteConfig = services.remoteConfig.get();
    context.clock = options.clock ? options.clock : cloud::Clock::system();
    context.preferences = environment->m_preferences.get();
    context.secureStore = environment->m_secureStore.get();
    context.settings = settings;
    context.openUrl = [](const QString &url) { return QDesktopServices::openUrl(QUrl(url)); };

    // The four application-wide holders, in their order.
    AppEnvironment *self = environment.get();
    environment->m_authService = std::make_unique<features::auth::AuthService>(
        *services.auth, *services.documents, *context.preferences, *context.secureStore,
        [self] { return self->m_localeProvider->localizations(); });
    context.authService = environment->m_authService.get();
    environment->m_schoolContext = std::make_unique<core::SchoolContext>(*services.documents, *services.auth);
    context.schoolContext = environment->m_schoolContext.get();
    environment->m_localeProvider = std::make_unique<core::LocaleProvider>(*context.preferences);
    context.localeProvider = environment->m_localeProvider.get();
    environment->m_userProvider = std::make_unique<core::UserProvider>(
        *services.documents, *services.auth, context.clock, *context.localeProvider);
    context.userProvider = environment->m_userProvider.get();
    return environment;
}

} // namespace orvella::app
