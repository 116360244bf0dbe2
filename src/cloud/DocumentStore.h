#pragma once

#include "CloudError.h"
#include "ListenerRegistration.h"
#include "Path.h"
#include "Query.h"
#include "Snapshot.h"
#include "Transaction.h"
#include "WriteBatch.h"

#include <QCoro/QCoroTask>
#include <functional>

namespace orvella::cloud {

using QuerySnapshotHandler = std::function<void(const QuerySnapshot &)>;
using DocumentSnapshotHandler = std::function<void(const DocumentSnapshot &)>;
using ErrorHandler = std::function<void(const CloudError &)>;

// The document store, with Cloud Firestore's semantics. Every operation answers asynchronously
// on the caller's thread and reports failures as CloudError exceptions.
class DocumentStore {
public:
    virtual ~DocumentStore() = default;

    virtual QCoro::Task<DocumentSnapshot> getDocument(DocumentPath path) = 0;
    virtual QCoro::Task<QuerySnapshot> getQuery(Query query) = 0;
    virtual QCoro::Task<std::int64_t> count(Query query) = 0;
    virtual QCoro::Task<> commit(WriteBatch batch) = 0;

    // Live listeners: the current result at once, then again after every change that alters it,
    // until the registration is dropped. An error ends the listener.
    virtual ListenerRegistration listenQuery(Query query, QuerySnapshotHandler onNext,
                                             ErrorHandler onError) = 0;
    virtual ListenerRegistration listenDocument(DocumentPath path, DocumentSnapshotHandler onNext,
                                                ErrorHandler onError) = 0;

    // Runs `body` and commits its writes atomically, provided no document it read changed in the
    // meantime; otherwise runs it again, up to `maxAttempts` times, then fails with `aborted`.
    // Whatever the body throws ends the transaction with nothing written and propagates.
    // The body may run more than once: see TransactionBody.
    virtual QCoro::Task<> runTransaction(TransactionBody body, int maxAttempts = 5) = 0;

    // Single writes, each a batch of one.
    QCoro::Task<DocumentPath> add(CollectionPath collection, ValueMap data);
    QCoro::Task<> set(DocumentPath path, ValueMap data, bool merge = false);
    QCoro::Task<> update(DocumentPath path, ValueMap fields);
    QCoro::Task<> remove(DocumentPath path);
};

} // namespace orvella::cloud
