/*
 * Builds the single-document writes on commit(), so a concrete store gets them without further
 * code. A failed commit reaches the caller as the exception it threw.
 */
#include "DocumentStore.h"

namespace orvella::cloud {

QCoro::Task<DocumentPath> DocumentStore::add(CollectionPath collection, ValueMap data)
{
    // The id is chosen here, not read back from the store; the path is returned only after the
    // commit has succeeded.
    const DocumentPath path = collection.document(generateDocumentId());
    WriteBatch batch;
    batch.create(path, std::move(data));
    co_await commit(std::move(batch));
    co_return path;
}

QCoro::Task<> DocumentStore::set(DocumentPath path, ValueMap data, bool merge)
{
    WriteBatch batch;
    batch.set(path, std::move(data), merge);
    co_await commit(std::move(batch));
}

QCoro::Task<> DocumentStore::update(DocumentPath path, ValueMap fields)
{
    WriteBatch batch;
    batch.update(path, std::move(fields));
    co_await commit(std::move(batch));
}

QCoro::Task<> DocumentStore::remove(DocumentPath path)
{
    WriteBatch batch;
    batch.remove(path);
    co_await commit(std::move(batch));
}

} // namespace orvella::cloud
