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
    // Runs on the inner store, the body seeing a transaction whose reads go through
    // transactionGet(): a subclass that counts or refuses reads does the same to these.
    QCoro::Task<> runTransaction(cloud::TransactionBody body, int maxAttempts = 5) override
    {
        cloud::TransactionBody forwarded =
            [this, body = std::move(body)](cloud::Transaction &inner) -> QCoro::Task<> {
            ForwardedTransaction transaction(*this, inner);
            auto running = body(transaction);
            co_await std::move(running);
            transaction.passWrites();
        };
        auto running = m_inner.runTransaction(std::move(forwarded), maxAttempts);
        co_await std::move(running);
    }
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
    virtual QCoro::Task<cloud::DocumentSnapshot> transactionGet(cloud::Transaction &inner,
                                                                cloud::DocumentPath path)
    {
        return inner.get(std::move(path));
    }

private:
    // Buffers the body's writes like any transaction, and hands them to the inner one at the end.
    class ForwardedTransaction final : public cloud::Transaction {
    public:
        ForwardedTransaction(ForwardingDocumentStore &store, cloud::Transaction &inner)
            : m_store(store), m_inner(inner)
        {
        }
        QCoro::Task<cloud::DocumentSnapshot> get(cloud::DocumentPath path) override
        {
            checkReadAllowed(path);
            auto reading = m_store.transactionGet(m_inner, std::move(path));
            co_return co_await std::move(reading);
        }
        void passWrites()
        {
            for (const cloud::Write &write : writes().writes()) {
                switch (write.kind) {
                case cloud::Write::Kind::Set:
                    m_inner.set(write.path, write.data, write.merge);
                    break;
                case cloud::Write::Kind::Update:
                    m_inner.update(write.path, write.data);
                    break;
                case cloud::Write::Kind::Delete:
                    m_inner.remove(write.path);
                    break;
                }
            }
        }

    private:
        ForwardingDocumentStore &m_store;
        cloud::Transaction &m_inner;
    };

    cloud::DocumentStore &m_inner;
};

} // namespace orvella::test
