/*
 * Assembles the local backend's services over one data folder and one clock. The document store is
 * opened first and names the folder that the other services then use; the folder's permissions are
 * tightened last.
 */
#include "LocalServices.h"

#include "FileCrashReporter.h"
#include "LocalAccounts.h"
#include "LocalDocumentStore.h"
#include "LocalObjectStorage.h"
#include "LocalRemoteConfig.h"
#include "PrivateFolder.h"
#include "SharedLocalAccounts.h"

namespace orvella::cloud::local {

CloudServices openLocalServices(LocalServicesOptions options)
{
    const std::shared_ptr<Clock> clock = options.clock ? options.clock : Clock::system();
    auto documents =
        LocalDocumentStore::open({options.dataFolder, options.indexes, clock, options.artificialDelay});
    // Must be read before documents is moved into services below.
    const QString folder = documents->dataFolder();

    // The last field repeats the default of LocalAccountsOptions, because the braces fill the
    // fields by position.
    const std::shared_ptr<LocalAccounts> accounts =
        LocalAccounts::open({folder, clock, options.passwordHashCost, LocalAccountsOptions{}.resetLinkBase});

    CloudServices services;
    services.documents = std::move(documents);
    // Shares ownership of accounts with accountAdministration, so both work on the same state.
    services.auth = std::make_unique<SharedLocalAccounts>(accounts);
    services.storage = LocalObjectStorage::open({folder});
    services.remoteConfig = std::make_unique<LocalRemoteConfig>(LocalRemoteConfigOptions{folder, clock});
    services.crashReporter = std::make_unique<FileCrashReporter>(folder, clock);
    services.accountAdministration = std::make_unique<SharedLocalAccounts>(accounts);
    // Again, now that the accounts, files and configuration are there too.
    makeFolderPrivate(folder);
    return services;
}

} // namespace orvella::cloud::local
