/*
 * Builds the object graph the application runs on and takes it down again in a fixed order.
 * Opening first settles the device's stores, then lets one of two backends fill the service
 * bundle, then puts the task processor and the optional store wrapper on top. The context is
 * filled with plain pointers into these members, and the four holders are created last because
 * they take references to what came before. The environment owns everything, so the context's
 * pointers hold only while it lives.
 */
#include "AppEnvironment.h"

#include "SecureRefreshTokenStore.h"
#include "cloud/CloudError.h"
#include "cloud/IndexDefinitions.h"
#include "cloud/firebase/FirebaseAuthBackend.h"
#include "cloud/firebase/FirebaseServices.h"
#include "cloud/local/FileCrashReporter.h"
#include "cloud/local/LocalServices.h"
#include "core/async/Detached.h"
#include "core/device/InMemoryPreferenceStore.h"
#include "core/device/KeychainCredentialStore.h"
#include "core/l10n/LocaleProvider.h"
#include "core/state/SchoolContext.h"
#include "core/state/UserProvider.h"
#include "core/tasks/LocalTaskProcessor.h"
#include "features/auth/AuthService.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QUrl>

namespace orvella::app {

namespace {

// The guarded pointer is checked once at the start, and nothing after the await touches the
// backend again.
QCoro::Task<> restoreSession(QPointer<cloud::firebase::FirebaseAuthBackend> auth)
{
    if (!auth)
        co_return;
    auto restoring = auth->restoreSession();
    co_await std::move(restoring);
}

} // namespace

// Reads the definitions from the Qt resources (the leading colon in the path) and throws when they
// cannot be opened. Only the local backend asks for them here.
QList<cloud::CompositeIndex> bundledIndexes()
{
    QFile file(QStringLiteral(":/cloud/firestore.indexes.json"));
    if (!file.open(QIODevice::ReadOnly))
        throw cloud::CloudError::internal(QStringLiteral("The bundled index definitions are missing."));
    return cloud::parseIndexDefinitions(file.readAll());
}

// The order of these resets matters, because the holders and the wrapper keep references to the
// services. What remains of the services, including the account service, goes with the members
// afterwards. The refresh token store and the secure store are declared before the services and so
// outlive them.
AppEnvironment::~AppEnvironment()
{
    // Holders first (they listen to the services), then the services; the account service last
    // among them, since the others ask it for the ID token of each request.
    m_userProvider.reset();
    m_localeProvider.reset();
    m_schoolContext.reset();
    m_authService.reset();
    m_taskProcessor.reset();
    m_decoratedStore.reset();
    m_services.storage.reset();
    m_services.documents.reset();
}

void AppEnvironment::openLocal(const EnvironmentOptions &options)
{
    cloud::local::LocalServicesOptions local;
    local.dataFolder = options.settings.dataFolder;
    local.indexes = bundledIndexes();
    // Assigned only when given, so that an absent clock leaves the default of the options in
    // place.
    if (options.clock)
        local.clock = options.clock;
    local.artificialDelay = options.artificialDelay;
    // The lowest cost libsodium accepts: hashing becomes quick, and the hashes become much cheaper
    // to guess.
    if (options.cheapPasswordHashes)
        local.passwordHashCost = {crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN};
    m_services = cloud::local::openLocalServices(std::move(local));
}

void AppEnvironment::openFirebase(const EnvironmentOptions &options)
{
    const core::FirebaseOptions &firebase = options.settings.firebase;
    // Checked before anything is created. The missing names are joined with spaces, so A and B end
    // the message as "cannot start: A B".
    if (!options.settings.firebase.missing.isEmpty())
        throw cloud::CloudError::invalidArgument(
            QStringLiteral("The firebase backend cannot start: %1")
                .arg(options.settings.firebase.missing.join(QLatin1Char(' '))));
    // Takes a reference to the secure store, so open() must have set that member before it calls
    // this method.
    m_refreshTokens = std::make_shared<SecureRefreshTokenStore>(*m_secureStore);
    cloud::firebase::FirebaseServicesOptions services;
    services.apiKey = firebase.apiKey;
    services.projectId = firebase.projectId;
    services.storageBucket = firebase.storageBucket;
    services.appId = firebase.appId;
    services.authEmulatorHost = firebase.authEmulatorHost;
    services.firestoreEmulatorHost = firebase.firestoreEmulatorHost;
    services.storageEmulatorHost = firebase.storageEmulatorHost;
    services.refreshTokens = m_refreshTokens;
    if (options.clock)
        services.clock = options.clock;
    m_services = cloud::firebase::openFirebaseServices(std::move(services));
    // The crash service has no desktop client: reports stay in the data folder.
    if (!QDir().mkpath(options.settings.dataFolder))
        throw cloud::CloudError::unavailable(
            QStringLiteral("Cannot create the data folder %1.").arg(options.settings.dataFolder));
    // Must follow the assignment of the whole service bundle above, which would otherwise replace
    // this reporter. The folder is created first because the reports go there.
    m_services.crashReporter = std::make_unique<cloud::local::FileCrashReporter>(
        options.settings.dataFolder, options.clock ? options.clock : cloud::Clock::system());
}

// The order of the steps is the order of dependence. If a step throws, the unique pointer destroys
// the half-built environment, and resetting members that are still empty does nothing.
std::unique_ptr<AppEnvironment> AppEnvironment::open(EnvironmentOptions options)
{
    std::unique_ptr<AppEnvironment> environment(new AppEnvironment);
    const core::DeploymentSettings &settings = options.settings;
    environment->m_preferences = options.preferences ? std::move(options.preferences)
                                                     : std::make_unique<core::InMemoryPreferenceStore>();
    environment->m_secureStore = options.secureStore ? std::move(options.secureStore)
                                                     : std::make_unique<core::KeychainCredentialStore>();
    if (settings.backend == core::BackendKind::Firebase)
        environment->openFirebase(options);
    else
        environment->openLocal(options);
    cloud::CloudServices &services = environment->m_services;

    // Runs only when asked for and when the backend offers account administration. The processor
    // is given the backend's own store, so its reads and writes bypass the wrapper made below.
    if (options.processTasks && services.accountAdministration) {
        environment->m_taskProcessor =
            std::make_unique<core::LocalTaskProcessor>(*services.documents, *services.accountAdministration,
                                                       *services.storage, settings.defaultTemporaryPassword);
        environment->m_taskProcessor->start();
    }
    if (options.decorateStore)
        environment->m_decoratedStore = options.decorateStore(*services.documents);
    // From here on, the context and the holders all use this one store: the wrapper when there is
    // one, otherwise the backend's.
    cloud::DocumentStore &store =
        environment->m_decoratedStore ? *environment->m_decoratedStore : *services.documents;

    features::AppContext &context = environment->m_context;
    context.store = &store;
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
    // The locale provider does not exist yet, so the lambda looks it up at the time of the call
    // and must not be called before that member is set below. Capturing the raw pointer works
    // because the environment stays at its heap address when the unique pointer is moved.
    environment->m_authService = std::make_unique<features::auth::AuthService>(
        *services.auth, store, *context.preferences, *context.secureStore,
        [self] { return self->m_localeProvider->localizations(); });
    context.authService = environment->m_authService.get();
    environment->m_schoolContext = std::make_unique<core::SchoolContext>(store, *services.auth);
    context.schoolContext = environment->m_schoolContext.get();
    environment->m_localeProvider = std::make_unique<core::LocaleProvider>(*context.preferences);
    context.localeProvider = environment->m_localeProvider.get();
    // Comes last because it takes a reference to the locale provider through the context.
    environment->m_userProvider =
        std::make_unique<core::UserProvider>(store, *services.auth, context.clock, *context.localeProvider);
    context.userProvider = environment->m_userProvider.get();

    // A session kept from the last run signs back in when its token still works; the gate follows.
    if (auto *firebaseAuth = dynamic_cast<cloud::firebase::FirebaseAuthBackend *>(services.auth.get()))
        core::async::startDetached(restoreSession(firebaseAuth),
                                   QStringLiteral("restoring the Firebase session"));
    return environment;
}

} // namespace orvella::app
