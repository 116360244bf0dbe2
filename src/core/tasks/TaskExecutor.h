#pragma once

#include "cloud/AuthBackend.h"
#include "cloud/DocumentStore.h"
#include "cloud/ObjectStorage.h"

#include <QCoro/QCoroTask>
#include <memory>
#include <optional>

namespace orvella::core {

// Carries out one task document the way the platform's backend functions do. The task's own
// completion (`completion`, written to the task document) joins the batch of document effects, so
// a task is marked done exactly when its effects are in. Failures throw CloudError after every step
// taken so far has been undone where that is possible.
class TaskExecutor {
public:
    struct Services {
        cloud::DocumentStore &documents;
        cloud::AccountAdministration &accounts;
        cloud::ObjectStorage &storage;
        std::optional<QString> defaultTemporaryPassword;
        bool stopped = false; // set when the owner goes away; the next step then ends the work
    };

    explicit TaskExecutor(std::shared_ptr<Services> services) : m_services(std::move(services)) {}

    QCoro::Task<> execute(cloud::DocumentSnapshot task, cloud::ValueMap completion) const;

private:
    std::shared_ptr<Services> m_services;
};

} // namespace orvella::core
