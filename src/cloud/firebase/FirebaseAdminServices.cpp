/*
 * Builds the administrator's view of a project from plain options. It first decides between
 * emulators and production, which settles the credentials, then checks the project id and bucket,
 * and finally creates the document store, account administration and file storage. All three
 * borrow the same token source through a raw pointer, so the credentials have to exist before them
 * and outlive them.
 */
#include "FirebaseAdminServices.h"

#include "ServiceAccountCredentials.h"
#include "cloud/CloudError.h"

#include <algorithm>

namespace orvella::cloud::firebase {

FirebaseAdminServices openFirebaseAdminServices(const FirebaseAdminOptions &options)
{
    const QStringList hosts{options.authEmulatorHost, options.firestoreEmulatorHost,
                            options.storageEmulatorHost};
    // Counts the hosts that are set. Only 0 and 3 pass the check below; with 1 or 2 the call
    // throws before any credential is created.
    const qsizetype emulated =
        std::count_if(hosts.cbegin(), hosts.cend(), [](const QString &h) { return !h.isEmpty(); });
    // Half on the emulators and half on production would let the emulators' owner credential loose on
    // a real service.
    if (emulated != 0 && emulated != hosts.size())
        throw CloudError::invalidArgument(QStringLiteral(
            "The task worker runs on emulators for all three services or for none: set authEmulatorHost, "
            "firestoreEmulatorHost and storageEmulatorHost together."));

    FirebaseAdminServices services;
    services.projectId = options.projectId;
    if (emulated != 0) {
        services.credentials = std::make_unique<FixedTokenSource>(QStringLiteral("owner"));
    } else {
        if (options.serviceAccountFile.isEmpty())
            throw CloudError::invalidArgument(
                QStringLiteral("The task worker needs a service account key file (serviceAccountFile)."));
        ServiceAccountKey key = ServiceAccountKey::fromFile(options.serviceAccountFile);
        // A project id given in the options wins over the key file's. It has to be copied out
        // here, because the key is moved away by the next statement.
        if (services.projectId.isEmpty())
            services.projectId = key.projectId;
        services.credentials = std::make_unique<ServiceAccountTokenSource>(std::move(key));
    }
    // Checked only now, since the key file may have supplied the id. On emulators no key is read,
    // so there the id must come from the options.
    if (services.projectId.isEmpty())
        throw CloudError::invalidArgument(
            QStringLiteral("The task worker needs the project id (projectId)."));
    if (options.storageBucket.isEmpty())
        throw CloudError::invalidArgument(
            QStringLiteral("The task worker needs the storage bucket (storageBucket)."));

    RestStoreOptions documents;
    documents.projectId = services.projectId;
    // The pointer stays valid when the result is returned, because moving the unique_ptr doesn't
    // move the token source it owns.
    documents.idTokens = services.credentials.get();
    documents.listenEndpoint = firestoreListenEndpoint;
    if (!options.firestoreEmulatorHost.isEmpty()) {
        documents.baseUrl = QStringLiteral("http://%1").arg(options.firestoreEmulatorHost);
        documents.listenEndpoint = options.firestoreEmulatorHost; // gRPC on the same port, no TLS
        documents.listenTls = false;
    }
    services.documents = std::make_unique<RestDocumentStore>(std::move(documents));

    AccountAdministrationOptions accounts;
    accounts.projectId = services.projectId;
    accounts.accessTokens = services.credentials.get();
    if (!options.authEmulatorHost.isEmpty())
        accounts.identityToolkitUrl =
            QStringLiteral("http://%1/identitytoolkit.googleapis.com").arg(options.authEmulatorHost);
    services.accounts = std::make_unique<FirebaseAccountAdministration>(std::move(accounts));

    FirebaseStorageOptions storage;
    storage.bucket = options.storageBucket;
    storage.idTokens = services.credentials.get();
    storage.tokenScheme = "Bearer";
    if (!options.storageEmulatorHost.isEmpty())
        storage.baseUrl = QStringLiteral("http://%1").arg(options.storageEmulatorHost);
    services.storage = std::make_unique<FirebaseStorage>(std::move(storage));
    return services;
}

} // namespace orvella::cloud::firebase
