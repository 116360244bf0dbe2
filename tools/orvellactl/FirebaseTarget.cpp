/*
 * Turns the deployment settings into a connection to Firebase with administrator rights, and into
 * a text that says which project it is. optionsFrom() copies the settings across, open() passes
 * them to the cloud library, and onEmulators() decides how describe() words the target.
 */
#include "FirebaseTarget.h"

#include "CommandError.h"
#include "cloud/CloudError.h"

namespace orvella::tools {

// Copies field by field, so a new option has no effect until it is added here.
cloud::firebase::FirebaseAdminOptions FirebaseTarget::optionsFrom(const core::DeploymentSettings &settings)
{
    const core::FirebaseOptions &firebase = settings.firebase;
    cloud::firebase::FirebaseAdminOptions options;
    options.projectId = firebase.projectId;
    options.storageBucket = firebase.storageBucket;
    options.serviceAccountFile = firebase.serviceAccountFile;
    options.authEmulatorHost = firebase.authEmulatorHost;
    options.firestoreEmulatorHost = firebase.firestoreEmulatorHost;
    options.storageEmulatorHost = firebase.storageEmulatorHost;
    return options;
}

// All three hosts are needed: with auth and firestore set but storage empty this is false, and
// describe() says production.
bool FirebaseTarget::onEmulators(const cloud::firebase::FirebaseAdminOptions &options)
{
    return !options.authEmulatorHost.isEmpty() && !options.firestoreEmulatorHost.isEmpty() &&
           !options.storageEmulatorHost.isEmpty();
}

QString FirebaseTarget::describe(const cloud::firebase::FirebaseAdminOptions &options)
{
    if (onEmulators(options))
        return QStringLiteral("project %1 on the emulators (auth %2, firestore %3, storage %4)")
            .arg(options.projectId, options.authEmulatorHost, options.firestoreEmulatorHost,
                 options.storageEmulatorHost);
    return QStringLiteral("Firebase project %1 (production)")
        .arg(options.projectId.isEmpty() ? QStringLiteral("of the service account key") : options.projectId);
}

cloud::firebase::FirebaseAdminServices FirebaseTarget::open(const core::DeploymentSettings &settings)
{
    try {
        return cloud::firebase::openFirebaseAdminServices(optionsFrom(settings));
    } catch (const cloud::CloudError &error) {
        // A failed opening is reported as a usage error, and the text names the settings file and
        // variables to look at.
        throw CommandError::usage(
            QStringLiteral("%1 Settings are read from %2 and from ORVELLA_FIREBASE_* variables "
                           "(ORVELLA_FIREBASE_SERVICE_ACCOUNT_FILE, ORVELLA_FIREBASE_PROJECT_ID, "
                           "ORVELLA_FIREBASE_STORAGE_BUCKET).")
                .arg(error.message(), settings.settingsFile));
    }
}

} // namespace orvella::tools
