/*
 * Watches the task collections and carries out the tasks it manages to claim, one after another. A
 * change, an expiring claim or a caller leads to schedule(), which lets at most one runPass() run
 * at a time; the pass reads the candidates, claims and carries out each, and reads again until a
 * round claims nothing and nothing changed meanwhile. The executor writes through ClaimGuard,
 * which ties commits on the task to the claim token. Coroutines hold the Shared part by their own
 * pointer, so after an await they must check `stopped` or the QPointer before touching a member.
 */
#include "TaskWorker.h"

#include "LocalTaskProcessor.h"
#include "TaskCompletion.h"
#include "cloud/ForwardingDocumentStore.h"
#include "core/async/Detached.h"
#include "core/log/Log.h"
#include "core/model/DataModel.h"

#include <QCoreApplication>
#include <QCoro/QCoroSignal>
#include <QPointer>
#include <QRandomGenerator>
#include <QSysInfo>
#include <QUuid>
#include <algorithm>

namespace orvella::core {

using cloud::CloudError;
using cloud::DocumentPath;
using cloud::DocumentSnapshot;
using cloud::Transaction;
using cloud::Value;
using cloud::ValueArray;
using cloud::WriteBatch;
namespace field = model::field;
namespace collection = model::collection;

namespace {

// The collections whose requests are written with status "pending": only those can be asked for
// what is still open. The others have no status until a worker gives them one, so they are read
// whole.
bool requestsCarryStatus(const QString &name)
{
    return name != collection::userCreationTasks && name != collection::userDeletionTasks;
}

// Listeners and passes use the same query, so what wakes the worker is what a pass then reads.
// Where no filter applies, finished tasks come back too, and candidates() drops them by their
// status.
cloud::Query openTasks(const QString &name)
{
    cloud::Query query(cloud::CollectionPath::fromSegments({name}));
    if (requestsCarryStatus(name))
        query = query.where(field::status, cloud::FilterOp::In,
                            Value(ValueArray{model::taskStatus::pending, model::taskStatus::processing}));
    return query;
}

// A finished task ("done" or "failed") meets neither this test nor isClaimed(), so it is not
// listed or claimed again.
bool isUnclaimed(const DocumentSnapshot &task)
{
    const Value status = task.value(field::status);
    return status.isNull() || status.toString() == model::taskStatus::pending;
}

bool isClaimed(const DocumentSnapshot &task)
{
    return task.value(field::status).toString() == model::taskStatus::processing;
}

// When a claim runs out (milliseconds since the epoch); a claim without a time has run out.
std::int64_t leaseEnd(const DocumentSnapshot &task, std::chrono::milliseconds lease)
{
    // A claim stamped at 1,000,000 ms with a lease of 600,000 ms ends at 1,600,000.
    const Value claimedAt = task.value(field::claimedAt);
    if (!claimedAt.isTimestamp())
        return 0;
    return claimedAt.toTimestamp().toMSecsSinceEpoch() + lease.count();
}

} // namespace

// Lets the executor's commits through only while this worker's claim on the task stands: a commit
// that writes the task re-reads it in a transaction and fails when its claim token changed.
class ClaimGuard final : public cloud::ForwardingDocumentStore {
public:
    using ForwardingDocumentStore::ForwardingDocumentStore;

    cloud::DocumentStore &store() { return inner(); }
    void hold(DocumentPath task, QString token)
    {
        // One held claim is enough because runPass() awaits each task before it turns to the next.
        m_task = std::move(task);
        m_token = std::move(token);
    }
    void release() { m_task.reset(); }

    QCoro::Task<> commit(WriteBatch batch) override
    {
        cloud::DocumentStore &target = inner();
        // Only a batch that writes the held task's own document is checked; any other goes
        // straight to the inner store. Effects are therefore bound to the claim only when they
        // share a batch with a write to the task.
        const bool writesTask =
            m_task && std::any_of(batch.writes().cbegin(), batch.writes().cend(),
                                  [this](const cloud::Write &w) { return w.path == *m_task; });
        if (!writesTask) {
            auto committing = target.commit(std::move(batch));
            co_await std::move(committing);
            co_return;
        }
        // Path, token and batch are captured by value, so a later hold() or release() cannot
        // change what is checked. The batch is only read, not moved from, which lets the body run
        // again if the store retries the transaction.
        cloud::TransactionBody body = [task = *m_task, token = m_token,
                                       batch = std::move(batch)](Transaction &transaction) -> QCoro::Task<> {
            auto reading = transaction.get(task);
            const DocumentSnapshot current = co_await std::move(reading);
            // Check and writes share one transaction, so a takeover cannot slip in between. If
            // another worker replaced the token after the lease ran out, the whole batch is
            // refused, effects and status alike; a deleted task fails the same way.
            if (!current.exists() || current.value(field::claimToken).toString() != token)
                throw CloudError::failedPrecondition(
                    QStringLiteral("Task %1 was taken over by another worker.").arg(task.toString()));
            for (const cloud::Write &write : batch.writes()) {
                switch (write.kind) {
                case cloud::Write::Kind::Set:
                    if (write.mustNotExist)
                        transaction.create(write.path, write.data);
                    else
                        transaction.set(write.path, write.data, write.merge);
                    break;
                case cloud::Write::Kind::Update:
                    transaction.update(write.path, write.data);
                    break;
                case cloud::Write::Kind::Delete:
                    transaction.remove(write.path);
                    break;
                }
            }
        };
        auto running = target.runTransaction(std::move(body));
        co_await std::move(running);
    }

private:
    std::optional<DocumentPath> m_task;
    QString m_token;
};

// May outlive the worker, as running coroutines share it. `guard` must stay declared before
// `services`, which is initialised from it.
struct TaskWorker::Shared {
    Shared(cloud::DocumentStore &documents, cloud::AccountAdministration &accounts,
           cloud::ObjectStorage &storage, std::optional<QString> defaultTemporaryPassword)
        : guard(documents), services{guard, accounts, storage, std::move(defaultTemporaryPassword)}
    {
    }
    ClaimGuard guard;
    TaskExecutor::Services services;
};

TaskWorker::TaskWorker(cloud::DocumentStore &documents, cloud::AccountAdministration &accounts,
                       cloud::ObjectStorage &storage, std::optional<QString> defaultTemporaryPassword,
                       TaskWorkerOptions options, QObject *parent)
    : QObject(parent), m_options(std::move(options)),
      m_shared(std::make_shared<Shared>(documents, accounts, storage, std::move(defaultTemporaryPassword)))
{
    if (m_options.workerId.isEmpty())
        m_options.workerId = newWorkerId();
    if (!m_options.clock)
        m_options.clock = cloud::Clock::system();
    m_leaseTimer.setSingleShot(true);
    connect(&m_leaseTimer, &QTimer::timeout, this, &TaskWorker::schedule);
}

TaskWorker::~TaskWorker()
{
    // A task under way holds the shared part; it stops at its next step, its claim running out.
    m_shared->services.stopped = true;
    // The change callbacks capture `this` directly, so the registrations go while the members
    // those callbacks use still exist.
    m_listeners.clear();
}

QString TaskWorker::newWorkerId()
{
    // Host pc1, process 4321 and the random number 42 give "pc1/4321/0000002a". The random part
    // separates workers whose host name and process id coincide.
    return QStringLiteral("%1/%2/%3")
        .arg(QSysInfo::machineHostName())
        .arg(QCoreApplication::applicationPid())
        .arg(QRandomGenerator::system()->generate(), 8, 16, QLatin1Char('0'));
}

void TaskWorker::start()
{
    if (!m_listeners.empty())
        return;
    // The error callback may find the worker gone: it logs in either case but emits only through a
    // live pointer.
    QPointer<TaskWorker> self(this);
    for (const QString &name : LocalTaskProcessor::taskCollections()) {
        m_listeners.push_back(m_shared->guard.store().listenQuery(
            openTasks(name), [this](const cloud::QuerySnapshot &) { schedule(); },
            [self, name](const CloudError &error) {
                const QString reason = QStringLiteral("Stopped watching %1: %2").arg(name, error.message());
                log::line(reason);
                if (self)
                    Q_EMIT self->listeningFailed(reason);
            }));
    }
    schedule();
}

void TaskWorker::finishUp()
{
    // Nothing here sets this back, so schedule() does nothing for the rest of this worker's life.
    m_finishing = true;
    m_listeners.clear();
    m_leaseTimer.stop();
}

void TaskWorker::schedule()
{
    if (m_finishing)
        return;
    // Ten changes during one round set the same flag and bring one more round, not ten.
    if (m_running) {
        m_dirty = true;
        return;
    }
    // Set before the timer fires, so further calls in the same turn join this pass. The worker is
    // the timer's context, so a destroyed worker starts no pass.
    m_running = true;
    m_dirty = false;
    QTimer::singleShot(0, this, [this] { async::startDetached(runPass(), QStringLiteral("task worker")); });
}

QCoro::Task<> TaskWorker::waitUntilIdle()
{
    // With a pass under way this marks it dirty, so tasks added just before the call are still
    // read before idle(). After finishUp() it does nothing, and only a pass that is still running
    // is waited for.
    schedule();
    if (m_running)
        co_await qCoro(this, &TaskWorker::idle);
}

QCoro::Task<> TaskWorker::runPass()
{
    QPointer<TaskWorker> self(this);
    const auto shared = m_shared;
    for (;;) {
        // Cleared before the read, not after: a change that arrives during the read sets it again
        // and brings another round.
        m_dirty = false;
        std::vector<DocumentSnapshot> tasks;
        try {
            auto reading = candidates();
            tasks = co_await std::move(reading);
            if (self)
                m_readFailure.clear();
        } catch (const CloudError &error) {
            if (!self || shared->services.stopped)
                co_return;
            // `tasks` stays empty after a failed read, so the pass ends in idle() unless a change
            // came in meanwhile, instead of retrying without pause.
            m_readFailure = error.message();
            log::line(QStringLiteral("Could not read the open tasks: %1").arg(error.message()));
        }
        if (!self || shared->services.stopped)
            co_return;
        bool claimedAny = false;
        for (const DocumentSnapshot &task : tasks) {
            // Only the path is passed on, since the snapshot may be old by the time its turn
            // comes; claim() reads the document afresh.
            auto processing = process(task.path());
            const bool claimed = co_await std::move(processing);
            if (!self || shared->services.stopped)
                co_return;
            claimedAny = claimedAny || claimed;
            if (m_finishing)
                break;
        }
        // Tasks that others claimed, or whose claim failed, come back only with a change.
        if ((claimedAny || m_dirty) && !m_finishing)
            continue;
        // Lowered before the signal, so a slot that calls schedule() starts a new pass rather than
        // marking this finished one dirty.
        m_running = false;
        Q_EMIT idle();
        co_return;
    }
}

QCoro::Task<std::vector<DocumentSnapshot>> TaskWorker::candidates()
{
    const auto shared = m_shared;
    const std::chrono::milliseconds lease = m_options.lease;
    const std::int64_t now = m_options.clock->now().toMSecsSinceEpoch();
    std::vector<DocumentSnapshot> open;
    std::optional<std::int64_t> nextExpiry;
    for (const QString &name : LocalTaskProcessor::taskCollections()) {
        auto reading = shared->guard.store().getQuery(openTasks(name));
        const cloud::QuerySnapshot tasks = co_await std::move(reading);
        if (shared->services.stopped)
            co_return {};
        for (const DocumentSnapshot &task : tasks) {
            if (isUnclaimed(task)) {
                open.push_back(task);
            } else if (isClaimed(task)) {
                // A claim that ends exactly now has run out, as in claim(). Of live claims ending
                // at 1,600,000 and 1,550,000, the timer gets the earlier one.
                const std::int64_t end = leaseEnd(task, lease);
                if (end <= now)
                    open.push_back(task);
                else
                    nextExpiry = std::min(end, nextExpiry.value_or(end));
            }
        }
    }
    // Creation order, as requested; ties keep the collections' order.
    std::stable_sort(open.begin(), open.end(), [](const DocumentSnapshot &a, const DocumentSnapshot &b) {
        return a.value(field::createdAt).toTimestamp() < b.value(field::createdAt).toTimestamp();
    });
    // A claim running out changes no document, so no listener reports it. With the earliest end at
    // 1,600,000 and now at 1,540,000 the timer fires after 61,000 ms, the extra second putting the
    // pass safely beyond the end. Without listeners no timer is set.
    if (nextExpiry && !m_listeners.empty())
        m_leaseTimer.start(std::chrono::milliseconds(*nextExpiry - now + 1000));
    co_return open;
}

// Gives back the task as it was before the claim, so process() can tell a takeover and name the
// former holder; empty when the task is gone, finished or under a live claim.
QCoro::Task<std::optional<DocumentSnapshot>> TaskWorker::claim(DocumentPath path, QString token)
{
    const auto shared = m_shared;
    const QString workerId = m_options.workerId;
    const std::chrono::milliseconds lease = m_options.lease;
    const std::int64_t now = m_options.clock->now().toMSecsSinceEpoch();
    std::optional<DocumentSnapshot> claimed;
    cloud::TransactionBody body = [&claimed, path, token, workerId, lease,
                                   now](Transaction &transaction) -> QCoro::Task<> {
        // The body may run more than once, and the result of an attempt that did not go through
        // must not survive into the next.
        claimed.reset();
        auto reading = transaction.get(path);
        const DocumentSnapshot current = co_await std::move(reading);
        if (!current.exists())
            co_return;
        // Tested again on the document read in the transaction: of two workers after one task, the
        // later finds the other's fresh claim and backs off.
        if (!isUnclaimed(current) && !(isClaimed(current) && leaseEnd(current, lease) <= now))
            co_return;
        transaction.update(path, {{field::status, model::taskStatus::processing},
                                  {field::claimedBy, workerId},
                                  {field::claimToken, token},
                                  {field::claimedAt, Value::serverTimestamp()}});
        claimed = current;
    };
    auto running = shared->guard.store().runTransaction(std::move(body));
    co_await std::move(running);
    co_return claimed;
}

QCoro::Task<bool> TaskWorker::process(DocumentPath path)
{
    QPointer<TaskWorker> self(this);
    const auto shared = m_shared;
    const QString taskPath = path.toString();
    // New for each attempt, because the worker id could not tell an earlier claim by this worker
    // from its present one.
    const QString token = QUuid::createUuid().toString(QUuid::WithoutBraces);
    std::optional<DocumentSnapshot> task;
    try {
        auto claiming = claim(path, token);
        task = co_await std::move(claiming);
    } catch (const std::exception &) {
        if (self && !shared->services.stopped)
            log::line(QStringLiteral("Could not claim task %1: %2")
                          .arg(taskPath, async::describe(std::current_exception())));
        // Counting a failed claim as progress would make runPass() read and fail again in a tight
        // loop.
        co_return false;
    }
    if (!task || !self || shared->services.stopped)
        co_return false;
    if (task->value(field::status).toString() == model::taskStatus::processing)
        log::line(QStringLiteral("Task %1: the claim of %2 ran out; carrying it out again.")
                      .arg(taskPath, task->value(field::claimedBy).toString()));

    shared->guard.hold(path, token);
    // Points at the services but shares ownership of the whole Shared object, so the guard they
    // write through stays alive with them.
    const std::shared_ptr<TaskExecutor::Services> services(shared, &shared->services);
    auto carrying = carryOutTask(services, *task);
    const TaskOutcome outcome = co_await std::move(carrying);
    shared->guard.release();
    if (!self || shared->services.stopped)
        co_return true;
    if (outcome.marked)
        Q_EMIT taskFinished(taskPath, outcome.status);
    else
        log::line(QStringLiteral("Task %1 stays claimed until its claim runs out.").arg(taskPath));
    // Reports the claim, not the outcome, so it is true even when no final status was recorded.
    co_return true;
}

} // namespace orvella::core
