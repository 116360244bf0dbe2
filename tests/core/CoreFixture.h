/*
 * Builds a complete local backend in a temporary folder for each test and puts a task processor on
 * top of it. A test seeds documents and accounts, files a request through requests(), and run()
 * awaits it, lets the processor work until idle and returns the task document as stored. The
 * processor reaches the store through m_failing, while the seeding and reading helpers use the
 * real store, so a refused commit hits the processor and not the test's own writes. Services,
 * wrapper and processor refer to one another in that order and must be torn down in reverse.
 */
#pragma once

#include "cloud/local/LocalServices.h"
#include "core/model/DataModel.h"
#include "core/tasks/LocalTaskProcessor.h"
#include "core/tasks/TaskRequest.h"
#include "support/Await.h"
#include "support/ErrorCode.h"
#include "support/ForwardingDocumentStore.h"
#include "support/LetAnswersLand.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>

namespace orvella::core::test {

using namespace orvella::cloud;
namespace m = orvella::model;

inline const QString temporaryPassword = QStringLiteral("Temp-Pass-4711");

// The collection is handed over as a single segment, so this reaches top-level documents; deeper
// ones are built by chaining collection() and document() on the result.
inline DocumentPath doc(const QString &collection, const QString &id)
{
    return CollectionPath::fromSegments(QStringList{collection}).document(id);
}

// Passes everything to the real store, but can refuse the next commit: how a store failure in the
// middle of a task is brought about.
class FailingCommitStore final : public orvella::test::ForwardingDocumentStore {
public:
    using ForwardingDocumentStore::ForwardingDocumentStore;
    // Works once per arming: whichever of commit() and runTransaction() sees it first clears it,
    // and the attempt after that goes through.
    bool failNextCommit = false;

    QCoro::Task<> commit(WriteBatch batch) override
    {
        // The flag is cleared before the throw, and the batch has not yet been passed to the inner
        // store.
        if (std::exchange(failNextCommit, false))
            throw CloudError::unavailable(QStringLiteral("The store is unavailable."));
        co_await inner().commit(std::move(batch));
    }
    // A transaction's commit is a commit too: refused, its body having run, nothing is written.
    QCoro::Task<> runTransaction(TransactionBody body, int maxAttempts = 5) override
    {
        // The wrapper takes ownership of the body and calls it without moving it out, so it can be
        // called again for a further attempt.
        TransactionBody refusable = [this,
                                     body = std::move(body)](Transaction &transaction) -> QCoro::Task<> {
            auto running = body(transaction);
            co_await std::move(running);
            if (std::exchange(failNextCommit, false))
                throw CloudError::unavailable(QStringLiteral("The store is unavailable."));
        };
        auto running = ForwardingDocumentStore::runTransaction(std::move(refusable), maxAttempts);
        co_await std::move(running);
    }
};

// The whole local backend in a fresh folder, a processor on it, and helpers to seed a school.
class ProcessorTest : public ::testing::Test {
public:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        local::LocalServicesOptions options;
        options.dataFolder = m_dir.path();
        options.clock = m_clock;
        options.passwordHashCost = {crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN};
        m_services = local::openLocalServices(std::move(options));
        // Holds a reference to the store owned by m_services, so it must be gone before m_services
        // is cleared.
        m_failing = std::make_unique<FailingCommitStore>(*m_services.documents);
        makeProcessor(temporaryPassword);
    }
    void TearDown() override
    {
        // Runs while processor and services still exist; after it they go in the reverse order of
        // their creation.
        orvella::test::letAnswersLand();
        m_processor.reset();
        m_failing.reset();
        m_services = {};
    }

    void makeProcessor(std::optional<QString> password)
    {
        // The old processor is destroyed before the new one is built, so two never work on the
        // same store at once.
        m_processor.reset();
        m_processor = std::make_unique<LocalTaskProcessor>(*m_failing, *m_services.accountAdministration,
                                                           *m_services.storage, std::move(password));
    }

    DocumentStore &store() { return *m_services.documents; }
    AccountAdministration &accounts() { return *m_services.accountAdministration; }
    TaskRequest requests(std::optional<QString> password = temporaryPassword)
    {
        return TaskRequest(store(), password);
    }

    // Runs what is pending and returns the task document as it ended.
    DocumentSnapshot finish(const DocumentPath &task)
    {
        await(m_processor->waitUntilIdle());
        return await(store().getDocument(task));
    }
    DocumentSnapshot run(QCoro::Task<DocumentPath> &&request)
    {
        // Successive runs are a second apart on the manual clock, so times taken from it differ
        // between them.
        m_clock->advanceMSecs(1000);
        return finish(await(std::move(request)));
    }

    DocumentSnapshot get(const QString &collection, const QString &id)
    {
        return await(store().getDocument(doc(collection, id)));
    }
    void put(const DocumentPath &path, ValueMap data) { await(store().set(path, std::move(data))); }
    void put(const QString &collection, const QString &id, ValueMap data)
    {
        put(doc(collection, id), std::move(data));
    }

    // A user with an account and a profile.
    QString addUser(const QString &email, const QString &role, const QString &schoolId, ValueMap extra = {})
    {
        // The account comes first because its uid becomes the id of the profile document.
        const QString uid = await(accounts().createUser(email, QStringLiteral("first-password")));
        extra.insert(m::field::email, email);
        extra.insert(m::field::role, role);
        extra.insert(m::field::fullName, email.section(QLatin1Char('@'), 0, 0));
        if (!schoolId.isEmpty()) {
            extra.insert(m::field::schoolId, schoolId);
            extra.insert(m::field::schoolPrefix, schoolId);
        }
        put(m::collection::users, uid, extra);
        return uid;
    }
    // Writes the school document directly, without a task, so it holds just these two fields.
    void addSchool(const QString &schoolId, bool active = true)
    {
        put(m::collection::schools, schoolId,
            {{m::field::name, QString(QStringLiteral("School ") + schoolId)}, {m::field::isActive, active}});
    }
    QString signInCode(const QString &email, const QString &password)
    {
        // Gives "none" when the sign-in works, and signs out again so that no session is left for
        // the next check.
        return errorCodeOf([&] {
            await(m_services.auth->signIn(email, password));
            await(m_services.auth->signOut());
        });
    }
    std::optional<AccountRecord> account(const QString &uid)
    {
        for (const AccountRecord &record : await(accounts().listUsers()))
            if (record.uid == uid)
                return record;
        return std::nullopt;
    }
    QStringList ids(const QString &collectionPath)
    {
        QStringList out;
        for (const DocumentSnapshot &d :
             await(store().getQuery(Query(CollectionPath::parse(collectionPath)))))
            out << d.id();
        // Sorted, so that comparisons do not depend on the order the query returns.
        out.sort();
        return out;
    }

    // Declared first and so destroyed last, after everything that keeps files in it.
    QTemporaryDir m_dir;
    std::shared_ptr<ManualClock> m_clock = std::make_shared<ManualClock>();
    CloudServices m_services;
    std::unique_ptr<FailingCommitStore> m_failing;
    std::unique_ptr<LocalTaskProcessor> m_processor;
};

} // namespace orvella::core::test
