#pragma once

#include "AuthBackend.h"
#include "CrashReporter.h"
#include "DocumentStore.h"
#include "ObjectStorage.h"
#include "RemoteConfig.h"

#include <memory>

namespace orvella::cloud {

// The services of one cloud project, as one backend provides them. `accountAdministration` is
// only there where this process may act as the platform's backend (the local backend).
struct CloudServices {
    std::unique_ptr<DocumentStore> documents;
    std::unique_ptr<AuthBackend> auth;
    std::unique_ptr<ObjectStorage> storage;
    std::unique_ptr<RemoteConfig> remoteConfig;
    std::unique_ptr<CrashReporter> crashReporter;
    std::unique_ptr<AccountAdministration> accountAdministration;
};

} // namespace orvella::cloud
