#pragma once

#include "cloud/firebase/FirebaseAdminServices.h"
#include "core/settings/DeploymentSettings.h"

#include <QString>

namespace orvella::tools {

// The Firebase project a command works on as its administrator, from the settings the application
// would read (settings.ini of the data folder or $ORVELLA_SETTINGS, and ORVELLA_FIREBASE_* variables).
class FirebaseTarget {
public:
    static cloud::firebase::FirebaseAdminOptions optionsFrom(const core::DeploymentSettings &settings);
    // Every service pointed at an emulator: nothing there is anybody's real data.
    static bool onEmulators(const cloud::firebase::FirebaseAdminOptions &options);
    // "project P on the emulators (auth H, firestore H)" or "project P (production)".
    static QString describe(const cloud::firebase::FirebaseAdminOptions &options);
    // Throws CommandError::usage naming the missing setting and where settings are read from.
    static cloud::firebase::FirebaseAdminServices open(const core::DeploymentSettings &settings);
};

} // namespace orvella::tools
