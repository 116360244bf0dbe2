#pragma once

#include "TaskExecutor.h"

#include <QString>
#include <memory>

namespace orvella::core {

struct TaskOutcome {
    QString status;     // "done" or "failed"; empty when the work was stopped
    bool marked = true; // false when the failure could not be written to the task
};

// Carries out one task with TaskExecutor and marks it as the platform's backend does: `status`
// "done" with its effects, or "failed" with an `error` text; `processedAt`; and the task's
// password fields removed either way. Every processor of task documents goes through here.
QCoro::Task<TaskOutcome> carryOutTask(std::shared_ptr<TaskExecutor::Services> services,
                                      cloud::DocumentSnapshot task);

} // namespace orvella::core
