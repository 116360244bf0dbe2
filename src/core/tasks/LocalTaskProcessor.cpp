/*
 * Watches the task collections and works off their pending tasks in one sequential pass. Listeners
 * and waitUntilIdle() call schedule(), which starts a pass or, while one is under way, only marks
 * the processor dirty; runPass() then alternates between nextPendingTask() and process() until
 * nothing is left. The services are held by shared pointer, so a coroutine that outlives the
 * processor can still read the stopped flag set by the destructor.
 */
#include "LocalTaskProcessor.h"

#include "TaskCompletion.h"
#include "core/log/Log.h"
#include "core/model/DataModel.h"

#include <QCoro/QCoroSignal>
#include <QPointer>
#include <QTimer>

namespace orvella::core {

using cloud::CloudError;
using cloud::DocumentSnapshot;
using cloud::Value;
using cloud::ValueMap;
namespace field = model::field;

LocalTaskProcessor::LocalTaskProcessor(cloud::DocumentStore &documents,
                                       cloud::AccountAdministration &accounts, cloud::ObjectStorage &storage,
                                       std::optional<QString> defaultTemporaryPassword, QObject *parent)
    : QObject(parent), m_services(std::make_shared<TaskExecutor::Services>(TaskExecutor::Services{
                           documents, accounts, storage, std::move(defaultTemporaryPassword)}))
{
}

LocalTaskProcessor::~LocalTaskProcessor()
{
    // A pass still under way holds the services; it stops at its next step.
    m_services->stopped = true;
    // With the registrations gone, no snapshot can call schedule() on a processor that is being
    // destroyed.
    m_listeners.clear();
}

QStringList LocalTaskProcessor::taskCollections()
{
    namespace c = model::collection;
    return {c::superAdminTasks,   c::adminTasks,     c::userCreationTasks,
            c::userDeletionTasks, c::classSyncTasks, c::cleanupTasks};
}

void LocalTaskProcessor::start()
{
    // A second call does nothing, so no collection is watched twice.
    if (!m_listeners.empty())
        return;
    for (const QString &name : taskCollections()) {
        // The snapshot's content is ignored: a change only asks for a pass, and the pass queries
        // the collections itself.
        m_listeners.push_back(m_services->documents.listenQuery(
            cloud::Query(cloud::CollectionPath::fromSegments({name})),
            [this](const cloud::QuerySnapshot &) { schedule(); },
            [name](const CloudError &error) {
                log::line(QStringLiteral("Stopped watching %1: %2").arg(name, error.message()));
            }));
    }
    schedule();
}

void LocalTaskProcessor::schedule()
{
    if (m_running) {
        // A second pass beside the first could take the same task twice, so the running one is
        // told to look again before it goes idle.
        m_dirty = true;
        return;
    }
    m_running = true;
    m_dirty = false;
    // m_running is set already, so several calls in one turn of the event loop lead to a single
    // pass. The timer is bound to this and does not fire after destruction.
    QTimer::singleShot(0, this, [this] { runPass(); });
}

QCoro::Task<> LocalTaskProcessor::waitUntilIdle()
{
    // Called even during a pass, so that the pending tasks are read once more before idle() is
    // emitted. A pass that cannot read them ends with idle() too; readFailure() tells the cases
    // apart.
    schedule();
    if (m_running)
        co_await qCoro(this, &LocalTaskProcessor::idle);
}

QCoro::Task<> LocalTaskProcessor::runPass()
{
    QPointer<LocalTaskProcessor> self(this);
    const auto services = m_services;
    for (;;) {
        std::optional<DocumentSnapshot> task;
        try {
            // Reset before the search, not after it: a change that arrives during the queries sets
            // it again and forces another round.
            m_dirty = false;
            task = co_await nextPendingTask();
            if (self)
                m_readFailure.clear();
        } catch (const CloudError &error) {
            if (!self || services->stopped)
                co_return;
            m_readFailure = error.message();
            log::line(QStringLiteral("Could not read the pending tasks: %1").arg(error.message()));
        }
        if (!self || services->stopped)
            co_return;
        if (!task) {
            if (m_dirty)
                continue;
            // Cleared before idle() is emitted, so a slot that calls schedule() starts a new pass
            // instead of marking a finished one dirty.
            m_running = false;
            Q_EMIT idle();
            co_return;
        }
        const DocumentSnapshot current = *task;
        co_await process(current);
        if (!self || services->stopped)
            co_return;
    }
}

QCoro::Task<std::optional<DocumentSnapshot>> LocalTaskProcessor::nextPendingTask()
{
    const auto services = m_services;
    std::optional<DocumentSnapshot> oldest;
    for (const QString &name : taskCollections()) {
        const cloud::Query query(cloud::CollectionPath::fromSegments({name}));
        const cloud::QuerySnapshot tasks = co_await services->documents.getQuery(query);
        if (services->stopped)
            co_return std::nullopt;
        for (const DocumentSnapshot &task : tasks) {
            const Value status = task.value(field::status);
            const bool pending = status.isNull() || status.toString() == model::taskStatus::pending;
            // A task whose failure could not be recorded still looks pending; without this skip
            // the pass would pick it up again and again.
            if (!pending || m_unmarkable.contains(task.path().toString()))
                continue;
            // Creation order; a task without a creation time goes first, ties keep collection order.
            if (!oldest ||
                task.value(field::createdAt).toTimestamp() < oldest->value(field::createdAt).toTimestamp())
                oldest = task;
        }
    }
    co_return oldest;
}

QCoro::Task<> LocalTaskProcessor::process(DocumentSnapshot task)
{
    QPointer<LocalTaskProcessor> self(this);
    const auto services = m_services;
    // Taken now, as the snapshot is moved away in the next step and the path is needed after the
    // await.
    const QString taskPath = task.path().toString();
    auto carrying = carryOutTask(services, std::move(task));
    const TaskOutcome outcome = co_await std::move(carrying);
    if (!self || services->stopped)
        co_return;
    if (!outcome.marked)
        m_unmarkable.insert(taskPath);
    Q_EMIT taskFinished(taskPath, outcome.status);
}

} // namespace orvella::core
