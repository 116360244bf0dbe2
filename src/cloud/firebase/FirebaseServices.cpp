/*
 * Builds the cloud services of one Firebase project from a single set of options. The required
 * settings are checked before anything is created. The sign-in backend comes first, because the
 * document store and the file storage are both given a plain pointer to it as their source of ID
 * tokens. Ownership of all four services passes to the caller in the returned CloudServices.
 */
#include "FirebaseServices.h"

#include "FirebaseAuthBackend.h"
#include "FirebaseRemoteConfig.h"
#include "FirebaseStorage.h"
#include "RestDocumentStore.h"
#include "cloud/CloudError.h"

namespace orvella::cloud::firebase {

namespace {

// The emulators serve every API on one port, under the production host name.
QString emulated(const QString &host, const QString &productionHost)
{
    return QStringLiteral("http://%1/%2").arg(host, productionHost);
}

} // namespace

CloudServices openFirebaseServices(FirebaseServicesOptions options)
{
    // Collected so that one exception names them together: with apiKey and appId empty it reads
    // "The firebase backend needs apiKey, appId."
    QStringList missing;
    if (options.apiKey.isEmpty())
        missing << QStringLiteral("apiKey");
    if (options.projectId.isEmpty())
        missing << QStringLiteral("projectId");
    if (options.storageBucket.isEmpty())
        missing << QStringLiteral("storageBucket");
    if (options.appId.isEmpty())
        missing << QStringLiteral("appId");
    if (!options.refreshTokens)
        missing << QStringLiteral("a store for the refresh token");
    if (!missing.isEmpty())
        throw CloudError::invalidArgument(
            QStringLiteral("The firebase backend needs %1.").arg(missing.join(QStringLiteral(", "))));

    CloudServices services;
    FirebaseAuthOptions auth;
    auth.apiKey = options.apiKey;
    auth.clock = options.clock;
    if (!options.authEmulatorHost.isEmpty()) {
        auth.identityToolkitUrl =
            emulated(options.authEmulatorHost, QStringLiteral("identitytoolkit.googleapis.com"));
        auth.secureTokenUrl =
            emulated(options.authEmulatorHost, QStringLiteral("securetoken.googleapis.com"));
    }
    auto authBackend = std::make_unique<FirebaseAuthBackend>(std::move(auth), options.refreshTokens);
    // Moving the unique_ptr into services.auth below does not move the object, so this address
    // stays valid for as long as the backend lives. The two stores must not ask for a token after
    // that.
    IdTokenSource *idTokens = authBackend.get();

    RestStoreOptions documents;
    documents.projectId = options.projectId;
    documents.idTokens = idTokens;
    documents.listenEndpoint = firestoreListenEndpoint;
    if (!options.firestoreEmulatorHost.isEmpty()) {
        documents.baseUrl = QStringLiteral("http://%1").arg(options.firestoreEmulatorHost);
        // The emulator serves gRPC on its REST port, without TLS.
        documents.listenEndpoint = options.firestoreEmulatorHost;
        documents.listenTls = false;
    }
    services.documents = std::make_unique<RestDocumentStore>(std::move(documents));

    FirebaseStorageOptions storage;
    storage.bucket = options.storageBucket;
    storage.idTokens = idTokens;
    if (!options.storageEmulatorHost.isEmpty())
        storage.baseUrl = QStringLiteral("http://%1").arg(options.storageEmulatorHost);
    services.storage = std::make_unique<FirebaseStorage>(std::move(storage));

    // The URLs and the language keep their defaults: this service uses the production addresses
    // even when the others are pointed at emulators.
    FirebaseRemoteConfigOptions remoteConfig;
    remoteConfig.apiKey = options.apiKey;
    remoteConfig.projectId = options.projectId;
    remoteConfig.appId = options.appId;
    remoteConfig.clock = options.clock;
    services.remoteConfig = std::make_unique<FirebaseRemoteConfig>(std::move(remoteConfig));

    services.auth = std::move(authBackend);
    return services;
}

} // namespace orvella::cloud::firebase
