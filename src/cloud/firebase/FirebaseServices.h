#pragma once

#include "RefreshTokenStore.h"
#include "cloud/Clock.h"
#include "cloud/CloudServices.h"

#include <QString>
#include <chrono>
#include <memory>

namespace orvella::cloud::firebase {

struct FirebaseServicesOptions {
    QString apiKey;
    QString projectId;
    QString storageBucket;
    QString appId;
    // "HOST:PORT" of an emulator (or a stand-in) to use instead of the production service.
    QString authEmulatorHost;
    QString firestoreEmulatorHost;
    QString storageEmulatorHost;
    std::shared_ptr<RefreshTokenStore> refreshTokens;
    std::shared_ptr<Clock> clock = Clock::system();
};

// The production backend: documents over Firestore's REST API (live listeners over its gRPC
// Listen stream), accounts, files and remote
// configuration of one Firebase project, every request carrying the signed-in account's ID token.
// No account administration (that is the platform's backend functions') and no crash reporter
// (there is no desktop client for the crash service): the caller keeps a local one.
// Throws invalid-argument naming what is missing.
CloudServices openFirebaseServices(FirebaseServicesOptions options);

} // namespace orvella::cloud::firebase
