#pragma once

#include "cloud/DocumentStore.h"

namespace orvella::test {

// Passes every operation to another store; tests override the ones they want to break or count.
class ForwardingDocumentStore : public cloud::DocumentStore {
public:
    explicit ForwardingDocumentStore(cloud::DocumentStore &inner) : m_inner(inner) {}

    QCoro::Task<cloud::DocumentSnapshot> getDocument(cloud::DocumentPath path) override
    {
        return m_inner.getDocument(std::move(path));
    }
    QCoro::Task<cloud::QuerySnapshot> getQuery(cloud::Query query) override
    {
        return m_inner.getQuery(std::move(query));
    }
    QCoro::Task<std::int64_t> count(cloud::Query query) override { return m_inner.count(std::move(query)); }
    QCoro::Task<> commit(cloud::WriteBatch batch) override { return m_inner.commit(std::move(batch)); }
    cloud::ListenerRegistration listenQuery(cloud::Query query, cloud::QuerySnapshotHandler onNext,
                                            cloud::ErrorHandler onError) override
    {
        return m_inner.listenQuery(std::move(query), std::move(onNext), std::move(onError));
    }
    cloud::ListenerRegistration listenDocument(cloud::DocumentPath path,
                                               cloud::DocumentSnapshotHandler onNext,
                                               cloud::ErrorHandler onError) override
    {
        return m_inner.listenDocument(std::move(path), std::move(onNext), std::move(onError));
    }

protected:
    cloud::DocumentStore &inner() { return m_inner; }

private:
    cloud::DocumentStore &m_inner;
};

} // namespace orvella::test
