#pragma once

#include "DocumentStore.h"
#include "Transaction.h"

#include <QTimer>
#include <memory>

namespace orvella::cloud {

// Passes every operation to another store: the base of decorators that count, delay or refuse some
// of them (tests, and the screens tool's failure scenes).
class ForwardingDocumentStore : public DocumentStore {
public:
    explicit ForwardingDocumentStore(DocumentStore &inner) : m_inner(inner) {}

    QCoro::Task<DocumentSnapshot> getDocument(DocumentPath path) override
    {
        return m_inner.getDocument(std::move(path));
    }
    QCoro::Task<QuerySnapshot> getQuery(Query query) override { return m_inner.getQuery(std::move(query)); }
    QCoro::Task<std::int64_t> count(Query query) override { return m_inner.count(std::move(query)); }
    QCoro::Task<> commit(WriteBatch batch) override { return m_inner.commit(std::move(batch)); }
    // Runs on the inner store, the body seeing a transaction whose reads go through
    // transactionGet(): a subclass that counts or refuses reads does the same to these.
    QCoro::Task<> runTransaction(TransactionBody body, int maxAttempts = 5) override
    {
        TransactionBody forwarded = [this, body = std::move(body)](Transaction &inner) -> QCoro::Task<> {
            ForwardedTransaction transaction(*this, inner);
            auto running = body(transaction);
            co_await std::move(running);
            transaction.passWrites();
        };
        auto running = m_inner.runTransaction(std::move(forwarded), maxAttempts);
        co_await std::move(running);
    }
    ListenerRegistration listenQuery(Query query, QuerySnapshotHandler onNext, ErrorHandler onError) override
    {
        return m_inner.listenQuery(std::move(query), std::move(onNext), std::move(onError));
    }
    ListenerRegistration listenDocument(DocumentPath path, DocumentSnapshotHandler onNext,
                                        ErrorHandler onError) override
    {
        return m_inner.listenDocument(std::move(path), std::move(onNext), std::move(onError));
    }

    // A listener that fails as a real one does: `error` arrives on a later turn of the event
    // loop, and not at all once the registration is dropped.
    static ListenerRegistration failLater(ErrorHandler onError, CloudError error)
    {
        auto alive = std::make_shared<bool>(true);
        QTimer::singleShot(0, [alive, onError = std::move(onError), error = std::move(error)] {
            if (*alive)
                onError(error);
        });
        return ListenerRegistration([alive] { *alive = false; });
    }

protected:
    DocumentStore &inner() { return m_inner; }
    virtual QCoro::Task<DocumentSnapshot> transactionGet(Transaction &inner, DocumentPath path)
    {
        return inner.get(std::move(path));
    }

private:
    // Buffers the body's writes like any transaction, and hands them to the inner one at the end.
    class ForwardedTransaction final : public Transaction {
    public:
        ForwardedTransaction(ForwardingDocumentStore &store, Transaction &inner)
            : m_store(store), m_inner(inner)
        {
        }
        QCoro::Task<DocumentSnapshot> get(DocumentPath path) override
        {
            checkReadAllowed(path);
            auto reading = m_store.transactionGet(m_inner, std::move(path));
            co_return co_await std::move(reading);
        }
        void passWrites()
        {
            for (const Write &write : writes().writes()) {
                switch (write.kind) {
                case Write::Kind::Set:
                    if (write.mustNotExist)
                        m_inner.create(write.path, write.data);
                    else
                        m_inner.set(write.path, write.data, write.merge);
                    break;
                case Write::Kind::Update:
                    m_inner.update(write.path, write.data);
                    break;
                case Write::Kind::Delete:
                    m_inner.remove(write.path);
                    break;
                }
            }
        }

    private:
        ForwardingDocumentStore &m_store;
        Transaction &m_inner;
    };

    DocumentStore &m_inner;
};

} // namespace orvella::cloud
