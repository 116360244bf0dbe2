/*
 * Runs one task through TaskExecutor and settles what the task document says afterwards. Two sets
 * of field changes are prepared first: the completion, which the executor commits together with
 * the task's effects, and the failure, which is written here when the executor throws. A stop
 * noticed while the task is executed gives an outcome with an empty status and leaves the task
 * unmarked.
 */
#include "TaskCompletion.h"

#include "core/log/Log.h"
#include "core/model/DataModel.h"

namespace orvella::core {

using cloud::CloudError;
using cloud::Value;
using cloud::ValueMap;
namespace field = model::field;

namespace {

// A failure's text quotes what the task named, and a task can name anything: the text stored in
// the task, and logged, stays short.
QString bounded(QString text)
{
    // A text of 300 UTF-16 units passes unchanged; one of 301 or more becomes its first 300 and an
    // ellipsis.
    constexpr qsizetype limit = 300;
    if (text.size() > limit) {
        text.truncate(limit);
        text.append(QChar(0x2026));
    }
    return text;
}

} // namespace

QCoro::Task<TaskOutcome> carryOutTask(std::shared_ptr<TaskExecutor::Services> services,
                                      cloud::DocumentSnapshot task)
{
    const QString taskPath = task.path().toString();
    // A processed request keeps no password.
    ValueMap completion{{field::status, model::taskStatus::done},
                        {field::processedAt, Value::serverTimestamp()}};
    if (task.data().contains(field::adminPassword))
        completion.insert(field::adminPassword, Value::deleteField());
    if (task.data().contains(field::password))
        completion.insert(field::password, Value::deleteField());
    // Copied after the password deletions are added, so a failed task loses its passwords too; the
    // status is overwritten further down.
    ValueMap failure = completion;

    TaskOutcome outcome{model::taskStatus::done};
    try {
        const TaskExecutor executor(services);
        co_await executor.execute(task, completion);
        if (services->stopped)
            co_return TaskOutcome{};
    } catch (const CloudError &error) {
        // After a stop the executor throws Cancelled, which says nothing about the task, so no
        // failure is recorded.
        if (services->stopped)
            co_return TaskOutcome{};
        outcome.status = model::taskStatus::failed;
        log::line(
            QStringLiteral("Task %1 failed: %2 (%3)").arg(taskPath, bounded(error.message()), error.code()));
        failure.insert(field::error, bounded(error.message()));
    } catch (const std::exception &error) {
        if (services->stopped)
            co_return TaskOutcome{};
        outcome.status = model::taskStatus::failed;
        const QString text = bounded(QString::fromUtf8(error.what()));
        log::line(QStringLiteral("Task %1 failed unexpectedly: %2").arg(taskPath, text));
        failure.insert(field::error, text);
    }
    if (outcome.status == model::taskStatus::failed) {
        failure.insert(field::status, model::taskStatus::failed);
        try {
            // The failure mark goes into a batch of its own, without the effects the executor had
            // gathered.
            cloud::WriteBatch batch;
            batch.update(task.path(), failure);
            co_await services->documents.commit(std::move(batch));
        } catch (const CloudError &error) {
            if (services->stopped)
                co_return TaskOutcome{};
            log::line(QStringLiteral("Could not mark task %1 as failed: %2").arg(taskPath, error.message()));
            // The task keeps the status it had and still looks pending; the flag tells the caller
            // not to take it again.
            outcome.marked = false;
        }
    }
    co_return outcome;
}

} // namespace orvella::core
