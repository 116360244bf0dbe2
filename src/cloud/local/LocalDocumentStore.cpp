/*
 * Serves documents, queries, transactions and live listeners from a database worked on a separate
 * thread. Reads and writes are queued as jobs on the worker, and deliver() brings their results
 * back to the caller's thread, optionally delayed. A commit yields the changed documents and
 * collections, from which notifyChanged() picks the listeners to read again; after its first
 * snapshot, a listener hears only of results that differ from the last. Transactions use the same
 * read path and hand the versions they saw to the commit. Coroutines may outlive the store, so
 * they check a QPointer after waiting before they use a member again.
 */
#include "LocalDocumentStore.h"

#include "PrivateFolder.h"
#include "StoreEngine.h"
#include "StoreWorker.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QPointer>
#include <QScopeGuard>
#include <QSet>
#include <QTimer>

namespace orvella::cloud::local {

namespace {

// One attempt of a transaction: reads through the store's normal read path, remembering what each
// document was when first read, for the commit to check.
class LocalTransaction final : public Transaction {
public:
    explicit LocalTransaction(LocalDocumentStore &store) : m_store(&store) {}

    QCoro::Task<DocumentSnapshot> get(DocumentPath path) override
    {
        checkReadAllowed(path);
        if (!m_store)
            throw CloudError(ErrorCode::Cancelled, QStringLiteral("The store closed during a transaction."));
        auto reading = m_store->getDocument(path); // a local: see the GCC 12 note below
        DocumentSnapshot snapshot = co_await std::move(reading);
        // Only the first version counts. If a document is read, changed by someone else and read
        // again, the commit compares with the first read and notices the change. Missing documents
        // are recorded too, so one created in the meantime also counts as changed.
        if (!m_readPaths.contains(path.toString())) {
            m_readPaths.insert(path.toString());
            m_reads.append(ReadVersion{path, snapshot.exists(), snapshot.updateTime(), snapshot.data()});
        }
        co_return snapshot;
    }

    const QList<ReadVersion> &reads() const { return m_reads; }

private:
    QPointer<LocalDocumentStore> m_store;
    QList<ReadVersion> m_reads;
    QSet<QString> m_readPaths;
};

} // namespace

struct LocalDocumentStore::Listener {
    bool isDocument = false;
    Query query;
    DocumentPath path;
    QuerySnapshotHandler onQuery;
    DocumentSnapshotHandler onDocument;
    ErrorHandler onError;
    // True from the moment a run is queued until it ends, so a listener has at most one.
    bool running = false;
    // Set by a change that comes while running is true; asks for one more pass.
    bool dirty = false;
    // Until the first snapshot is handed over, lastQuery and lastDocument hold nothing to compare
    // with.
    bool delivered = false;
    QuerySnapshot lastQuery;
    DocumentSnapshot lastDocument;
};

std::unique_ptr<LocalDocumentStore> LocalDocumentStore::open(LocalStoreOptions options)
{
    if (options.dataFolder.isEmpty())
        throw CloudError::invalidArgument(QStringLiteral("No data folder was given for the local store."));
    const QString folder = QDir(options.dataFolder).absolutePath();
    if (!QDir().mkpath(folder))
        throw CloudError::unavailable(QStringLiteral("Cannot create the data folder \"%1\".").arg(folder));

    auto lock = std::make_unique<QLockFile>(folder + QStringLiteral("/store.lock"));
    lock->setStaleLockTime(0); // only a lock whose process is gone is stale
    if (!lock->tryLock(0)) {
        if (lock->error() == QLockFile::LockFailedError) {
            qint64 pid = 0;
            QString host;
            QString application;
            if (!lock->getLockInfo(&pid, &host, &application) || pid <= 0)
                throw CloudError::failedPrecondition(
                    QStringLiteral(
                        "The lock file \"%1/store.lock\" of the data folder cannot be read, so it is "
                        "unknown whether another program uses the folder. If no Orvella program "
                        "is running on it, delete that file and try again.")
                        .arg(folder));
            throw CloudError::failedPrecondition(
                QStringLiteral("The data folder \"%1\" is in use by another process (%2, pid %3); close it "
                               "and try again.")
                    .arg(folder, application.isEmpty() ? QStringLiteral("unknown") : application)
                    .arg(pid));
        }
        throw CloudError::unavailable(QStringLiteral("Cannot lock the data folder \"%1\".").arg(folder));
    }

    // Opened only once the lock is held, so a second process does not get to the database file. If
    // this throws, the lock object is destroyed and releases the folder.
    auto engine =
        std::make_unique<StoreEngine>(folder + QLatin1Char('/') + databaseFileName(), options.indexes);
    // Closed to others at every open, the store file with it (SQLite creates it by the umask).
    makeFolderPrivate(folder);
    auto worker = std::make_unique<StoreWorker>(std::move(engine));
    options.dataFolder = folder;
    return std::unique_ptr<LocalDocumentStore>(
        new LocalDocumentStore(std::move(options), std::move(lock), std::move(worker)));
}

LocalDocumentStore::LocalDocumentStore(LocalStoreOptions options, std::unique_ptr<QLockFile> lock,
                                       std::unique_ptr<StoreWorker> worker)
    : m_dataFolder(options.dataFolder), m_clock(options.clock ? options.clock : Clock::system()),
      m_delay(options.artificialDelay), m_lock(std::move(lock)), m_worker(std::move(worker))
{
}

LocalDocumentStore::~LocalDocumentStore()
{
    // The lock goes last: released sooner, it would let another process open the folder while the
    // worker still writes.
    m_listeners.clear();
    m_worker.reset(); // finishes the work under way, then closes the database
    m_lock.reset();
}

// Brings a worker's answer to the caller's thread. An error from the job is thrown at the first
// co_await, so it skips the artificial delay but still lowers the count.
template <typename T> QCoro::Task<T> LocalDocumentStore::deliver(QFuture<T> future)
{
    // Copied now, because the store may be gone after the wait; a later setArtificialDelay() does
    // not touch answers under way.
    const auto delay = m_delay;
    // Counted until the answer is handed over: tests wait for an idle store instead of a clock.
    QPointer<LocalDocumentStore> self(this);
    ++m_inFlight;
    const auto answered = qScopeGuard([&self] {
        if (self)
            --self->m_inFlight;
    });
    T result = co_await SerialWorker::deliver(std::move(future));
    if (delay.count() > 0) {
        // A coarse timer may fire up to 5% early; the delay is a promise to tests.
        QTimer timer;
        timer.setTimerType(Qt::PreciseTimer);
        timer.setSingleShot(true);
        timer.start(delay);
        co_await qCoro(timer).waitForTimeout();
    }
    co_return result;
}

// GCC 12 destroys temporaries of a co_await expression twice when they have destructors, so the
// worker's futures are made in statements of their own.

QCoro::Task<DocumentSnapshot> LocalDocumentStore::getDocument(DocumentPath path)
{
    auto future = m_worker->run([path](StoreEngine &engine) {
        // Checked inside the job, so the error arrives later, as an answer, like the engine's own.
        if (!path.isValid())
            throw CloudError::invalidArgument(QStringLiteral("Document path is empty."));
        return engine.getDocument(path);
    });
    co_return co_await deliver(std::move(future));
}

QCoro::Task<QuerySnapshot> LocalDocumentStore::getQuery(Query query)
{
    auto future = m_worker->run([query](StoreEngine &engine) { return engine.runQuery(query); });
    co_return co_await deliver(std::move(future));
}

QCoro::Task<std::int64_t> LocalDocumentStore::count(Query query)
{
    auto future = m_worker->run([query](StoreEngine &engine) { return engine.count(query); });
    co_return co_await deliver(std::move(future));
}

QCoro::Task<LocalDocumentStore::Contents> LocalDocumentStore::allDocuments()
{
    auto future = m_worker->run([](StoreEngine &engine) {
        Contents contents;
        contents.documents = engine.allDocuments(&contents.damaged);
        return contents;
    });
    co_return co_await deliver(std::move(future));
}

QCoro::Task<> LocalDocumentStore::commit(WriteBatch batch)
{
    auto applying = apply(std::move(batch), {});
    co_await std::move(applying);
}

QCoro::Task<> LocalDocumentStore::apply(WriteBatch batch, QList<ReadVersion> reads)
{
    QPointer<LocalDocumentStore> self(this);
    // One time for the whole batch, taken when the call is made and not when the worker gets to
    // the job.
    const Timestamp now = m_clock->now();
    auto future =
        m_worker->run([batch, now, reads](StoreEngine &engine) { return engine.commit(batch, now, reads); });
    const ChangeSet changes = co_await deliver(std::move(future));
    // Reached only when the commit succeeded, and after any delay, so listeners do not start
    // before the writer's answer is due.
    if (self)
        self->notifyChanged(changes);
}

QCoro::Task<> LocalDocumentStore::runTransaction(TransactionBody body, int maxAttempts)
{
    if (!body || maxAttempts < 1)
        throw CloudError::invalidArgument(
            QStringLiteral("A transaction needs a body and at least one attempt."));
    QPointer<LocalDocumentStore> self(this);
    for (int attempt = 1;; ++attempt) {
        // A new object per attempt drops the reads and writes of the one before. The body
        // therefore runs again from its start and must bear being repeated.
        LocalTransaction transaction(*this);
        QCoro::Task<> running = body(transaction);
        co_await std::move(running); // what the body throws ends the transaction, unwritten
        if (!self)
            throw CloudError(ErrorCode::Cancelled, QStringLiteral("The store closed during a transaction."));
        bool contention = false;
        try {
            auto applying = self->apply(transaction.writes(), transaction.reads());
            co_await std::move(applying);
        } catch (const CloudError &error) {
            // Only an Aborted commit is tried again. The same code thrown by the body comes from
            // outside this try block and ends the transaction.
            if (error.code() != ErrorCode::Aborted)
                throw;
            contention = true;
        }
        if (!contention)
            co_return;
        if (attempt >= maxAttempts)
            throw CloudError(ErrorCode::Aborted,
                             QStringLiteral("The transaction gave up after %1 attempts: documents it read "
                                            "kept changing.")
                                 .arg(maxAttempts));
        if (!self)
            throw CloudError(ErrorCode::Cancelled, QStringLiteral("The store closed during a transaction."));
    }
}

ListenerRegistration LocalDocumentStore::listenQuery(Query query, QuerySnapshotHandler onNext,
                                                     ErrorHandler onError)
{
    auto listener = std::make_shared<Listener>();
    listener->query = std::move(query);
    listener->onQuery = std::move(onNext);
    listener->onError = std::move(onError);
    return addListener(std::move(listener));
}

ListenerRegistration LocalDocumentStore::listenDocument(DocumentPath path, DocumentSnapshotHandler onNext,
                                                        ErrorHandler onError)
{
    auto listener = std::make_shared<Listener>();
    listener->isDocument = true;
    listener->path = std::move(path);
    listener->onDocument = std::move(onNext);
    listener->onError = std::move(onError);
    return addListener(std::move(listener));
}

// The first snapshot comes from a queued run, so no handler is called before the registration is
// returned.
ListenerRegistration LocalDocumentStore::addListener(std::shared_ptr<Listener> listener)
{
    const quint64 id = m_nextListenerId++;
    m_listeners.emplace(id, std::move(listener));
    scheduleRun(id);
    // Ids are not reused, so a late call cannot remove another listener, and the QPointer lets the
    // registration outlive the store.
    return ListenerRegistration([self = QPointer<LocalDocumentStore>(this), id] {
        if (self)
            self->m_listeners.erase(id);
    });
}

void LocalDocumentStore::notifyChanged(const ChangeSet &changes)
{
    // Queries are matched by collection alone; whether the result really changed is found by
    // running them. scheduleRun() calls no handler directly, so the map does not change during
    // this loop.
    for (const auto &[id, listener] : m_listeners) {
        const bool affected = listener->isDocument
                                  ? changes.documents.contains(listener->path.toString())
                                  : changes.collections.contains(listener->query.collection().toString());
        if (affected)
            scheduleRun(id);
    }
}

void LocalDocumentStore::scheduleRun(quint64 id)
{
    const auto it = m_listeners.find(id);
    if (it == m_listeners.end())
        return;
    // Changes are merged: three commits during one run lead to a single further pass, which reads
    // the latest state.
    if (it->second->running) {
        it->second->dirty = true; // runs again once the current run ends
        return;
    }
    it->second->running = true;
    // With this as context, the timer's call is dropped when the store is deleted first.
    QTimer::singleShot(0, this, [this, id] { runListener(id); });
}

QCoro::Task<> LocalDocumentStore::runListener(quint64 id)
{
    QPointer<LocalDocumentStore> self(this);
    for (;;) {
        const auto it = m_listeners.find(id);
        if (it == m_listeners.end())
            co_return;
        // This copy keeps the listener alive when its own handler, or a caller during the wait,
        // removes it from the map.
        const std::shared_ptr<Listener> listener = it->second;
        // Cleared before the read. Clearing it afterwards would lose a change that arrived while
        // the read was under way.
        listener->dirty = false;
        try {
            if (listener->isDocument) {
                const DocumentSnapshot snapshot = co_await getDocument(listener->path);
                if (!self || !m_listeners.contains(id))
                    co_return;
                // The first snapshot is delivered even when the document is missing; later ones
                // only when they differ.
                if (!listener->delivered || !(snapshot == listener->lastDocument)) {
                    listener->delivered = true;
                    listener->lastDocument = snapshot;
                    listener->onDocument(snapshot);
                }
            } else {
                const QuerySnapshot snapshot = co_await getQuery(listener->query);
                if (!self || !m_listeners.contains(id))
                    co_return;
                if (!listener->delivered || snapshot != listener->lastQuery) {
                    listener->delivered = true;
                    listener->lastQuery = snapshot;
                    listener->onQuery(snapshot);
                }
            }
        } catch (const CloudError &error) {
            if (!self)
                co_return;
            // An error ends the listener, as in Firestore.
            const bool stillListening = m_listeners.erase(id) > 0;
            // The entry is already gone, so the handler may listen again from here. A listener
            // removed during the wait hears no error.
            if (stillListening && listener->onError)
                listener->onError(error);
            co_return;
        }
        // The handler may have deleted the store.
        if (!self)
            co_return;
        const auto again = m_listeners.find(id);
        if (again == m_listeners.end())
            co_return;
        // When dirty, the loop reads again and running stays true. Listener state changes on one
        // thread, so no change falls between the test and the reset.
        if (!again->second->dirty) {
            again->second->running = false;
            co_return;
        }
    }
}

} // namespace orvella::cloud::local
