#pragma once

#include "FirebaseAccountAdministration.h"
#include "FirebaseStorage.h"
#include "IdTokenSource.h"
#include "RestDocumentStore.h"

#include <QString>
#include <chrono>
#include <memory>

namespace orvella::cloud::firebase {

struct FirebaseAdminOptions {
    QString projectId; // else the key file's
    QString storageBucket;
    QString serviceAccountFile;
    // "HOST:PORT" each; with emulators the credential is their "owner", and no key file is read.
    QString authEmulatorHost;
    QString firestoreEmulatorHost;
    QString storageEmulatorHost;
};

// A Firebase project as its administrator sees it: documents, accounts and files, every request
// authorised by a service account's access token (or the emulators' owner), outside the security
// rules. Members are destroyed in reverse order, the credentials last.
struct FirebaseAdminServices {
    QString projectId;
    std::unique_ptr<IdTokenSource> credentials;
    std::unique_ptr<RestDocumentStore> documents;
    std::unique_ptr<FirebaseAccountAdministration> accounts;
    std::unique_ptr<FirebaseStorage> storage;
};

// Throws invalid-argument naming what is missing or wrong (never the key's contents): no project,
// no bucket, no key file outside the emulators, emulators for only some of the services.
FirebaseAdminServices openFirebaseAdminServices(const FirebaseAdminOptions &options);

} // namespace orvella::cloud::firebase
