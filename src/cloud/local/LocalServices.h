#pragma once

#include "PasswordHasher.h"
#include "cloud/Clock.h"
#include "cloud/CloudServices.h"
#include "cloud/IndexDefinitions.h"

#include <QList>
#include <QString>
#include <chrono>
#include <memory>

namespace orvella::cloud::local {

struct LocalServicesOptions {
    QString dataFolder;            // created when missing
    QList<CompositeIndex> indexes; // composite indexes of the document store
    std::shared_ptr<Clock> clock = Clock::system();
    PasswordHashCost passwordHashCost;
    std::chrono::milliseconds artificialDelay{0}; // of the document store
};

// The whole local backend in one data folder: documents (store.sqlite), accounts
// (accounts.sqlite, outbox/), files (storage/), remote configuration (remote_config.json) and
// crash reports (crash_reports.jsonl). `auth` and `accountAdministration` are two
// SharedLocalAccounts over one LocalAccounts. Throws CloudError like LocalDocumentStore::open
// (the document store takes the folder's lock first, so a folder in use is refused before
// anything else in it is touched).
CloudServices openLocalServices(LocalServicesOptions options);

} // namespace orvella::cloud::local
