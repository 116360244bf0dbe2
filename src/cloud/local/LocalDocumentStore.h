#pragma once

#include "cloud/Clock.h"
#include "cloud/DocumentStore.h"
#include "cloud/IndexDefinitions.h"

#include <QFuture>
#include <QObject>
#include <QString>
#include <chrono>
#include <map>
#include <memory>

class QLockFile;

namespace orvella::cloud::local {

struct ChangeSet;
struct ReadVersion;
class StoreEngine;
class StoreWorker;

struct LocalStoreOptions {
    QString dataFolder;            // created when missing
    QList<CompositeIndex> indexes; // composite indexes (firestore.indexes.json)
    std::shared_ptr<Clock> clock = Clock::system();
    std::chrono::milliseconds artificialDelay{0};
};

// The embedded document store: one SQLite file (WAL) in a data folder, worked on a thread of its
// own, answering on the caller's thread like a network would. One process at a time owns a folder.
class LocalDocumentStore final : public QObject, public DocumentStore {
    Q_OBJECT
public:
    // Throws CloudError: `failed-precondition` when the folder is in use by another process, holds
    // something that is not a store, or a store of a newer schema; `unavailable` on an I/O error.
    static std::unique_ptr<LocalDocumentStore> open(LocalStoreOptions options);
    ~LocalDocumentStore() override;

    static constexpr int schemaVersion = 1;
    static QString databaseFileName() { return QStringLiteral("store.sqlite"); }

    void setArtificialDelay(std::chrono::milliseconds delay) { m_delay = delay; }
    const std::shared_ptr<Clock> &clock() const { return m_clock; }
    QString dataFolder() const { return m_dataFolder; }
    // Operations whose answer has not yet been handed to their caller (listener runs included).
    int operationsInFlight() const { return m_inFlight; }

    QCoro::Task<DocumentSnapshot> getDocument(DocumentPath path) override;
    QCoro::Task<QuerySnapshot> getQuery(Query query) override;
    QCoro::Task<std::int64_t> count(Query query) override;
    QCoro::Task<> commit(WriteBatch batch) override;
    // Each attempt reads through getDocument() and ends in one job on the store's thread that, in
    // one SQLite transaction, checks that every document read is unchanged and applies the writes
    // like commit(); a changed document means contention and another attempt.
    QCoro::Task<> runTransaction(TransactionBody body, int maxAttempts = 5) override;
    ListenerRegistration listenQuery(Query query, QuerySnapshotHandler onNext, ErrorHandler onError) override;
    ListenerRegistration listenDocument(DocumentPath path, DocumentSnapshotHandler onNext,
                                        ErrorHandler onError) override;

    // Every document of every collection and subcollection, by collection path and id (export);
    // those that cannot be decoded are named apart.
    struct Contents {
        QuerySnapshot documents;
        QList<DocumentPath> damaged;
    };
    QCoro::Task<Contents> allDocuments();

private:
    struct Listener;
    LocalDocumentStore(LocalStoreOptions options, std::unique_ptr<QLockFile> lock,
                       std::unique_ptr<StoreWorker> worker);
    template <typename T> QCoro::Task<T> deliver(QFuture<T> future);
    QCoro::Task<> apply(WriteBatch batch, QList<ReadVersion> reads);
    ListenerRegistration addListener(std::shared_ptr<Listener> listener);
    void notifyChanged(const ChangeSet &changes);
    void scheduleRun(quint64 id);
    QCoro::Task<> runListener(quint64 id);

    QString m_dataFolder;
    std::shared_ptr<Clock> m_clock;
    std::chrono::milliseconds m_delay;
    std::unique_ptr<QLockFile> m_lock;
    std::unique_ptr<StoreWorker> m_worker;
    std::map<quint64, std::shared_ptr<Listener>> m_listeners;
    quint64 m_nextListenerId = 1;
    int m_inFlight = 0;
};

} // namespace orvella::cloud::local
