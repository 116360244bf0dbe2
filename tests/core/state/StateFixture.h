/*
 * Provides the ground for the core state tests: a local backend in a temporary folder, wrapped in
 * a store that counts reads and can refuse one. The wrapper is meant for the code under test,
 * while the seeding helpers go to the real services and are neither counted nor refused. The
 * helpers await their coroutine and so return only when the work is done. Teardown runs against
 * the order of setup, because the wrapper refers to a store that the services own.
 */
#pragma once

#include "cloud/local/LocalDocumentStore.h"
#include "cloud/local/LocalServices.h"
#include "core/model/DataModel.h"
#include "support/Await.h"
#include "support/ForwardingDocumentStore.h"
#include "support/LetAnswersLand.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace orvella::core::test {

using namespace orvella::cloud;
namespace m = orvella::model;

// Reaches top-level collections only; a nested one needs more segments.
inline DocumentPath doc(const QString &collection, const QString &id)
{
    return CollectionPath::fromSegments({collection}).document(id);
}

// Passes everything to the real store, counting reads; can refuse the next query.
class CountingStore final : public orvella::test::ForwardingDocumentStore {
public:
    using ForwardingDocumentStore::ForwardingDocumentStore;
    // Goes up when a read is issued, even a refused one, while documentReadsAnswered goes up only
    // when a snapshot came back. A gap between the two is a read that is still out or has failed.
    int documentReads = 0;
    int documentReadsAnswered = 0;
    int queries = 0;
    // Works once: std::exchange clears the flag while testing it, so the next query passes again.
    bool failNextQuery = false;
    bool failNextDocumentRead = false;

    QCoro::Task<DocumentSnapshot> getDocument(DocumentPath path) override
    {
        ++documentReads;
        if (std::exchange(failNextDocumentRead, false))
            return failed<DocumentSnapshot>();
        return answered(inner().getDocument(std::move(path)));
    }
    QCoro::Task<QuerySnapshot> getQuery(Query query) override
    {
        ++queries;
        if (std::exchange(failNextQuery, false))
            return failed<QuerySnapshot>();
        return inner().getQuery(std::move(query));
    }

protected:
    // Reads inside transactions are document reads too: counted, and refused alike.
    QCoro::Task<DocumentSnapshot> transactionGet(Transaction &inner, DocumentPath path) override
    {
        ++documentReads;
        if (std::exchange(failNextDocumentRead, false))
            return failed<DocumentSnapshot>();
        // Here inner is the transaction passed in, not the wrapped store that inner() returns.
        return answered(inner.get(std::move(path)));
    }

private:
    QCoro::Task<DocumentSnapshot> answered(QCoro::Task<DocumentSnapshot> read)
    {
        DocumentSnapshot snapshot = co_await std::move(read);
        // Counted after the await, so a read that throws is left out and a test can wait on this
        // number for the answer to have come.
        ++documentReadsAnswered;
        co_return snapshot;
    }
    template <typename T> static QCoro::Task<T> failed()
    {
        throw CloudError::unavailable(QStringLiteral("The store is unavailable."));
        // Never reached, but it makes this function a coroutine. Without it the exception would
        // leave the call itself instead of appearing when the task is awaited.
        co_return {};
    }
};

// The local backend in a fresh folder, with the repository's composite indexes and a hand-moved clock.
class StateTest : public ::testing::Test {
public:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        QFile indexes(QStringLiteral(ORVELLA_INDEXES_FILE));
        ASSERT_TRUE(indexes.open(QIODevice::ReadOnly));
        local::LocalServicesOptions options;
        options.dataFolder = m_dir.path();
        options.indexes = parseIndexDefinitions(indexes.readAll());
        // Shared with the tests, so moving m_clock moves the backend's time too.
        options.clock = m_clock;
        // The lowest cost libsodium accepts, since hashing would otherwise slow down each account
        // that a test creates or signs in.
        options.passwordHashCost = {crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN};
        m_services = local::openLocalServices(std::move(options));
        m_counting = std::make_unique<CountingStore>(*m_services.documents);
    }
    void TearDown() override
    {
        // Coroutines may still be waiting for the stores, so their answers come in while both
        // stores exist.
        orvella::test::letAnswersLand();
        m_counting.reset();
        m_services = {};
    }

    DocumentStore &store() { return *m_services.documents; }
    AuthBackend &auth() { return *m_services.auth; }
    void setStoreDelay(std::chrono::milliseconds delay)
    {
        // A cast to a reference throws when the store is of another type, so a delay cannot be
        // ignored unnoticed.
        dynamic_cast<local::LocalDocumentStore &>(store()).setArtificialDelay(delay);
    }

    void put(const QString &collection, const QString &id, ValueMap data)
    {
        await(store().set(doc(collection, id), std::move(data)));
    }
    void remove(const QString &collection, const QString &id) { await(store().remove(doc(collection, id))); }

    // An account with the given profile document (none when `profile` is empty); returns its uid.
    QString addAccount(const QString &email, const ValueMap &profile)
    {
        const QString uid = await(m_services.accountAdministration->createUser(email, password()));
        if (!profile.isEmpty())
            put(m::collection::users, uid, profile);
        return uid;
    }
    void signIn(const QString &email) { await(auth().signIn(email, password())); }
    void signOut() { await(auth().signOut()); }

    // One password for all accounts, so signIn needs no more than the email.
    static QString password() { return QStringLiteral("first-password"); }

    QTemporaryDir m_dir;
    std::shared_ptr<ManualClock> m_clock = std::make_shared<ManualClock>();
    CloudServices m_services;
    std::unique_ptr<CountingStore> m_counting;
};

} // namespace orvella::core::test
