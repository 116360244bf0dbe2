/*
 * Runs transactions on the local store and checks that they retry, commit and fail as they should.
 * Contention is provoked from inside: on its first run a body reads a document, then changes it
 * through the store directly, so that its own commit must be refused and the body run again. Run
 * counters and values written by the body show which run was committed. The last test repeats this
 * through a forwarding store, whose reads are counted.
 */
#include "LocalStoreFixture.h"
#include "support/ForwardingDocumentStore.h"

#include <QCoro/QCoroTimer>
#include <functional>

using namespace orvella::cloud;
using namespace orvella::cloud::local;
using namespace orvella::cloud::local::test;

namespace {

// Gives queued listener deliveries time to run before they are checked.
void settle(int ms = 60)
{
    await(QCoro::sleepFor(std::chrono::milliseconds(ms)));
}

// A body that reads `path` and writes it; on its first run, `meddle` changes the store behind its
// back after the read. Counts the runs.
TransactionBody readThenWrite(const DocumentPath &path, std::function<QCoro::Task<>()> meddle, int &runs)
{
    // The path and meddle are copied, but runs is a reference, so the caller's counter must
    // outlive the transaction. Captures live in the lambda and not in the coroutine's frame, so
    // the body itself must also live until the run has finished.
    return [path, meddle, &runs](Transaction &transaction) -> QCoro::Task<> {
        ++runs;
        auto reading = transaction.get(path);
        const DocumentSnapshot snapshot = co_await std::move(reading);
        // Only the first run interferes; otherwise each retry would contend again and the
        // transaction could not succeed.
        if (runs == 1) {
            auto meddling = meddle();
            co_await std::move(meddling);
        }
        // Stores what this run saw and its number, so the document tells afterwards which run was
        // committed.
        transaction.set(path, {{str("seen"), Value(snapshot.exists())}, {str("run"), Value(runs)}});
    };
}

} // namespace

// Every kind of change to a document read makes the attempt contend, even within one tick of the
// clock (which stands still here): created, changed, deleted.
TEST_F(LocalStoreTest, AnyChangeToADocumentReadMakesTheTransactionRunAgain)
{
    auto &s = store();
    const DocumentPath path = doc("tx/d");
    struct Case {
        const char *name;
        bool existsBefore;
        std::function<QCoro::Task<>()> meddle;
        // Whether the second run finds the document, that is, its state after meddle: false only
        // where meddle deletes it.
        bool seenOnRetry;
    };
    const QList<Case> cases{
        {"created", false,
         [&] {
             return s.set(path, {{str("v"), Value(1)}});
         },
         true},
        {"changed", true,
         [&] {
             return s.update(path, {{str("v"), Value(2)}});
         },
         true},
        {"deleted", true, [&] { return s.remove(path); }, false},
    };
    for (const Case &c : cases) {
        // The transaction of the case before leaves tx/d behind, so it is removed first; "created"
        // depends on starting without it.
        await(s.remove(path));
        if (c.existsBefore)
            await(s.set(path, {{str("v"), Value(1)}}));
        int runs = 0;
        await(s.runTransaction(readThenWrite(path, c.meddle, runs)));
        // One refused attempt and one that commits. For "deleted", run 1 reads the document and
        // then loses it; run 2 finds nothing and stores seen=false, run=2.
        EXPECT_EQ(runs, 2) << c.name;
        const DocumentSnapshot after = await(s.getDocument(path));
        EXPECT_EQ(after.value(str("run")), Value(2)) << c.name;
        EXPECT_EQ(after.value(str("seen")), Value(c.seenOnRetry)) << c.name;
    }
}

// A transaction's commit is a commit like any other: indexes follow it and listeners hear of it.
TEST_F(LocalStoreTest, TransactionCommitUpdatesIndexesAndListeners)
{
    auto &s = store();
    await(s.set(doc("tasks/a"), {{str("status"), Value(str("open"))}}));
    QList<QStringList> deliveries;
    auto registration = s.listenQuery(
        Query(coll("tasks")).where(str("status"), FilterOp::Equal, Value(str("open"))),
        [&](const QuerySnapshot &snapshot) {
            QStringList ids;
            for (const auto &d : snapshot)
                ids << d.id();
            deliveries.append(ids);
        },
        [](const CloudError &e) { ADD_FAILURE() << e.what(); });
    settle();
    ASSERT_EQ(deliveries.size(), 1);

    // Moves the open status from a to b in one commit, using the value it read. The listener's
    // result goes from [a] to [b].
    await(s.runTransaction([&](Transaction &transaction) -> QCoro::Task<> {
        auto reading = transaction.get(doc("tasks/a"));
        const DocumentSnapshot a = co_await std::move(reading);
        transaction.update(doc("tasks/a"), {{str("status"), Value(str("done"))}})
            .set(doc("tasks/b"), {{str("status"), a.value(str("status"))}});
    }));
    settle();
    EXPECT_EQ(deliveries.last(), QStringList{str("b")});
    // Asks through the status field, so it finds a only if the commit also moved its index entry
    // from open to done.
    const QuerySnapshot done =
        await(s.getQuery(Query(coll("tasks")).where(str("status"), FilterOp::Equal, Value(str("done")))));
    ASSERT_EQ(done.size(), 1);
    EXPECT_EQ(done.first().id(), str("a"));
}

namespace {

// Counts the transaction reads that pass through it.
class CountingTransactions final : public orvella::test::ForwardingDocumentStore {
public:
    using ForwardingDocumentStore::ForwardingDocumentStore;
    // Counts per attempt: a retried transaction adds its reads again.
    int transactionReads = 0;

protected:
    QCoro::Task<DocumentSnapshot> transactionGet(Transaction &inner, DocumentPath path) override
    {
        // Raised before the read begins, so a read that fails is counted as well.
        ++transactionReads;
        return ForwardingDocumentStore::transactionGet(inner, std::move(path));
    }
};

} // namespace

// The tests' forwarding store runs transactions on the store it wraps: reads go through its hook,
// every kind of write arrives, contention still retries, reads after writes are still refused.
TEST_F(LocalStoreTest, TransactionsPassThroughAForwardingStore)
{
    auto &s = store();
    CountingTransactions forwarding(s);
    // Holds a plain field and a map, so the merge below can show that both keep and m.x survive.
    await(
        s.set(doc("f/merge"), {{str("keep"), Value(1)}, {str("m"), Value(ValueMap{{str("x"), Value(1)}})}}));
    await(s.set(doc("f/update"), {{str("v"), Value(1)}}));
    await(s.set(doc("f/remove"), {{str("v"), Value(1)}}));
    int runs = 0;
    await(forwarding.runTransaction([&](Transaction &transaction) -> QCoro::Task<> {
        ++runs;
        auto reading = transaction.get(doc("f/update"));
        const DocumentSnapshot read = co_await std::move(reading);
        if (runs == 1) {
            // Goes straight to the wrapped store, outside the transaction, as another client's
            // write would.
            auto meddling = s.update(doc("f/update"), {{str("v"), Value(10)}});
            co_await std::move(meddling);
        }
        // Chains the four kinds of write, so each has to be passed on. The flag at the end of the
        // first set asks for a merge.
        transaction.set(doc("f/merge"), {{str("m"), Value(ValueMap{{str("y"), Value(2)}})}}, true)
            .update(doc("f/update"), {{str("v"), Value(read.value(str("v")).toInteger() + 1)}})
            .remove(doc("f/remove"))
            .set(doc("f/new"), {{str("v"), Value(1)}});
    }));
    EXPECT_EQ(runs, 2);
    // One read in each of the two runs.
    EXPECT_EQ(forwarding.transactionReads, 2);
    EXPECT_EQ(await(s.getDocument(doc("f/merge"))).data(),
              (ValueMap{{str("keep"), Value(1)},
                        {str("m"), Value(ValueMap{{str("x"), Value(1)}, {str("y"), Value(2)}})}}));
    // Run 1 read 1 and would have written 2. The retry reads 10, so 11 proves that the fresh value
    // was used.
    EXPECT_EQ(await(s.getDocument(doc("f/update"))).value(str("v")), Value(11));
    EXPECT_FALSE(await(s.getDocument(doc("f/remove"))).exists());
    EXPECT_TRUE(await(s.getDocument(doc("f/new"))).exists());

    // Reads have to come before writes in a transaction. The refused read fails the whole body, so
    // the write made before it must not be stored either.
    const TransactionBody readAfterWrite = [&](Transaction &transaction) -> QCoro::Task<> {
        transaction.set(doc("f/late"), {{str("v"), Value(1)}});
        auto reading = transaction.get(doc("f/update"));
        co_await std::move(reading);
    };
    EXPECT_EQ(errorCodeOf([&] { await(forwarding.runTransaction(readAfterWrite)); }),
              ErrorCode::InvalidArgument);
    EXPECT_FALSE(await(s.getDocument(doc("f/late"))).exists());
}
