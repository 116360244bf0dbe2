#pragma once

#include "ForwardingDocumentStore.h"

#include <QHash>
#include <QStringList>

namespace orvella::test {

// Counts what reaches the store: the documents every read returns, per collection id, and each
// query as text. Shows that a page reads what it shows and no more.
class CountingDocumentStore : public ForwardingDocumentStore {
public:
    using ForwardingDocumentStore::ForwardingDocumentStore;

    QCoro::Task<cloud::DocumentSnapshot> getDocument(cloud::DocumentPath path) override
    {
        const QString collection = path.parent().id();
        auto reading = inner().getDocument(std::move(path));
        cloud::DocumentSnapshot document = co_await std::move(reading);
        documentsRead[collection] += 1;
        co_return document;
    }

    QCoro::Task<cloud::QuerySnapshot> getQuery(cloud::Query query) override
    {
        const QString collection = query.collection().id();
        queries.append(query.debugString());
        const bool unlimited = !query.limitCount().has_value();
        auto reading = inner().getQuery(std::move(query));
        cloud::QuerySnapshot documents = co_await std::move(reading);
        documentsRead[collection] += int(documents.size());
        if (unlimited)
            unlimitedQueries.append(collection);
        co_return documents;
    }

    QCoro::Task<> commit(cloud::WriteBatch batch) override
    {
        ++commits;
        return inner().commit(std::move(batch));
    }

    void clearCounts()
    {
        documentsRead.clear();
        queries.clear();
        unlimitedQueries.clear();
        commits = 0;
    }

    QHash<QString, int> documentsRead;
    QStringList queries;
    // Collections read by a query without a limit: whole collections, or whole filtered sets.
    QStringList unlimitedQueries;
    // Batches committed (each all or nothing).
    int commits = 0;
};

} // namespace orvella::test
