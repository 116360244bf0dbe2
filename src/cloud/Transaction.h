#pragma once

#include "CloudError.h"
#include "Path.h"
#include "Snapshot.h"
#include "WriteBatch.h"

#include <QCoro/QCoroTask>
#include <functional>

namespace orvella::cloud {

// The reads and buffered writes of one attempt of a transaction. Reads come before writes (a read
// after a write throws invalid-argument, as Firestore does); the writes are committed together,
// only if no document read has changed meanwhile.
class Transaction {
public:
    virtual ~Transaction() = default;
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    // The document as it is now; the transaction commits only if it is still so then.
    virtual QCoro::Task<DocumentSnapshot> get(DocumentPath path) = 0;

    // Buffered: nothing is sent before the body returns.
    Transaction &set(const DocumentPath &path, ValueMap data, bool merge = false);
    Transaction &create(const DocumentPath &path, ValueMap data); // the commit fails if it exists
    Transaction &update(const DocumentPath &path, ValueMap fields);
    Transaction &remove(const DocumentPath &path);

    const WriteBatch &writes() const { return m_writes; }

protected:
    Transaction() = default;

    // Every get() starts with this: throws invalid-argument for an invalid path, or when the
    // attempt has already written (Firestore wants all reads before all writes).
    void checkReadAllowed(const DocumentPath &path) const;

private:
    WriteBatch m_writes;
};

// The body of a transaction. It may run several times (once per attempt, each with a fresh
// Transaction), so it must be idempotent on what it captures: to hand a result back, capture a
// local by reference and assign it (not append to it) in the body; the last attempt's value stands.
using TransactionBody = std::function<QCoro::Task<>(Transaction &)>;

} // namespace orvella::cloud
