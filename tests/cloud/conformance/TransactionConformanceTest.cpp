/*
 * Runs transactions against a document store through a parameterised fixture and checks what is
 * left in the store afterwards. A test seeds documents with put, hands runTransaction a coroutine
 * that reads through the Transaction and queues writes on it, then waits with await or takes the
 * failure's code with errorCode. Run counters captured by reference tell a single attempt from a
 * retry. Bodies read before they write, except where the refusal of a late read is itself under
 * test.
 */
#include "ConformanceTest.h"

#include <QCoro/QCoroTimer>
#include <array>
#include <chrono>
#include <stdexcept>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace orvella::cloud::conformance {

namespace {

// A missing document counts as 0, so adding 1 to the result also works for a counter that has not
// been stored yet.
std::int64_t counterOf(const DocumentSnapshot &snapshot)
{
    return snapshot.exists() ? snapshot.value(u"n"_s).toInteger() : 0;
}

} // namespace

TEST_P(DocumentStoreConformance, TransactionReadModifyWriteOfACounter)
{
    // The keep field is there to show that the transaction's update leaves unnamed fields alone
    // while n goes from 41 to 42.
    put({{u"counters/c"_s, {{u"n"_s, 41}, {u"keep"_s, u"me"_s}}}});
    const DocumentPath path = DocumentPath::parse(u"counters/c"_s);
    std::int64_t result = 0; // handed back through a captured local: assigned, never accumulated
    int runs = 0;
    // await returns once the transaction has finished, so the coroutine may hold references to the
    // locals of this test.
    await(store().runTransaction([&](Transaction &transaction) -> QCoro::Task<> {
        ++runs;
        auto reading = transaction.get(path);
        const DocumentSnapshot snapshot = co_await std::move(reading);
        result = counterOf(snapshot) + 1;
        transaction.update(path, {{u"n"_s, result}});
    }));
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(result, 42);
    const DocumentSnapshot after = get(u"counters/c"_s);
    EXPECT_EQ(after.value(u"n"_s), Value(42));
    EXPECT_EQ(after.value(u"keep"_s), Value(u"me"_s));

    // A transaction that only reads commits nothing, and fails nothing.
    std::int64_t seen = 0;
    await(store().runTransaction([&](Transaction &transaction) -> QCoro::Task<> {
        auto reading = transaction.get(path);
        const DocumentSnapshot snapshot = co_await std::move(reading);
        seen = counterOf(snapshot);
    }));
    EXPECT_EQ(seen, 42);
}

TEST_P(DocumentStoreConformance, TransactionCreatesAMissingDocumentItRead)
{
    const DocumentPath path = DocumentPath::parse(u"slots/monday"_s);
    const auto claim = [&](const QString &owner, bool *created) {
        // The body gets copies of owner and created because claim can return its task before the
        // body has finished, and its parameters are gone by then. path may stay a reference, since
        // it outlives both awaits.
        return store().runTransaction([&, owner, created](Transaction &transaction) -> QCoro::Task<> {
            auto reading = transaction.get(path);
            const DocumentSnapshot snapshot = co_await std::move(reading);
            *created = !snapshot.exists();
            // When the slot is taken the body ends without queueing a write, so the second claim
            // leaves ana as the owner.
            if (*created)
                transaction.set(path, {{u"owner"_s, owner}});
        });
    };
    // The flags start at the opposite of the expected result, so a body that did not run would
    // fail the checks.
    bool first = false;
    bool second = true;
    await(claim(u"ana"_s, &first));
    await(claim(u"ben"_s, &second));
    EXPECT_TRUE(first);
    EXPECT_FALSE(second);
    EXPECT_EQ(get(u"slots/monday"_s).value(u"owner"_s), Value(u"ana"_s));
}

TEST_P(DocumentStoreConformance, TransactionBodyFailureWritesNothingAndPropagates)
{
    put({{u"tx/a"_s, {{u"v"_s, 1}}}});
    const DocumentPath a = DocumentPath::parse(u"tx/a"_s);
    const DocumentPath b = DocumentPath::parse(u"tx/b"_s);
    int runs = 0;
    // A CloudError of the body's own keeps its code (even `aborted`: only contention retries).
    for (const QString &code : {ErrorCode::FailedPrecondition, ErrorCode::Aborted}) {
        runs = 0;
        const TransactionBody failing = [&](Transaction &transaction) -> QCoro::Task<> {
            ++runs;
            auto reading = transaction.get(a);
            co_await std::move(reading);
            // One write replaces an existing document and one makes a new one. If either were sent
            // before the throw, tx/a would read 2 or tx/b would exist in the checks at the end.
            transaction.set(a, {{u"v"_s, 2}}).set(b, {{u"v"_s, 2}});
            throw CloudError(code, u"The body gives up."_s);
        };
        EXPECT_EQ(errorCode(store().runTransaction(failing)), code);
        EXPECT_EQ(runs, 1) << code.toStdString();
    }
    // Any other exception comes through as itself.
    runs = 0;
    const TransactionBody throwing = [&](Transaction &transaction) -> QCoro::Task<> {
        ++runs;
        auto reading = transaction.get(a);
        co_await std::move(reading);
        transaction.remove(a);
        throw std::runtime_error("not a cloud error");
    };
    EXPECT_THROW(await(store().runTransaction(throwing)), std::runtime_error);
    EXPECT_EQ(runs, 1);
    // A commit that fails (an update of a missing document) fails whole, and is not retried.
    runs = 0;
    const TransactionBody updatingMissing = [&](Transaction &transaction) -> QCoro::Task<> {
        ++runs;
        auto reading = transaction.get(a);
        co_await std::move(reading);
        // The set is valid by itself, yet it has to be dropped together with the failing update,
        // so tx/a must not become 3.
        transaction.set(a, {{u"v"_s, 3}}).update(DocumentPath::parse(u"tx/missing"_s), {{u"v"_s, 3}});
    };
    EXPECT_EQ(errorCode(store().runTransaction(updatingMissing)), ErrorCode::NotFound);
    EXPECT_EQ(runs, 1);
    // One look at the end covers the four failed transactions: a leaked write would have changed
    // or removed tx/a, or created tx/b or tx/missing.
    EXPECT_EQ(get(u"tx/a"_s).data(), (ValueMap{{u"v"_s, 1}}));
    EXPECT_FALSE(get(u"tx/b"_s).exists());
    EXPECT_FALSE(get(u"tx/missing"_s).exists());
}

// As in Firestore's clients: every read comes before the first write.
TEST_P(DocumentStoreConformance, TransactionReadAfterWriteIsRefused)
{
    put({{u"tx/a"_s, {{u"v"_s, 1}}}});
    const DocumentPath a = DocumentPath::parse(u"tx/a"_s);
    const DocumentPath other = DocumentPath::parse(u"tx/other"_s);
    QString refusal;
    const TransactionBody body = [&](Transaction &transaction) -> QCoro::Task<> {
        auto reading = transaction.get(a);
        co_await std::move(reading);
        transaction.set(a, {{u"v"_s, 2}});
        try {
            // The refusal may come from the call to get or from awaiting its task, so both steps
            // stand inside the try.
            auto readingLater = transaction.get(other);
            co_await std::move(readingLater);
        } catch (const CloudError &error) {
            refusal = error.code();
            // Rethrown so that the transaction fails too; swallowing the error would let the body
            // end normally with its write to tx/a still queued.
            throw;
        }
    };
    EXPECT_EQ(errorCode(store().runTransaction(body)), ErrorCode::InvalidArgument);
    EXPECT_EQ(refusal, ErrorCode::InvalidArgument);
    EXPECT_EQ(get(u"tx/a"_s).value(u"v"_s), Value(1));
}

// Two transactions incrementing one counter at once: neither increment is lost. On the local store
// both read before either commits, so one of them meets contention and runs again; Firestore
// locks documents instead, so on the emulator only the outcome is certain.
TEST_P(DocumentStoreConformance, ConcurrentTransactionsBothLand)
{
    put({{u"counters/shared"_s, {{u"n"_s, 0}}}});
    const DocumentPath path = DocumentPath::parse(u"counters/shared"_s);
    const bool local = GetParam() == BackendKind::Local;
    int firstReads = 0;
    std::array<int, 2> runs{0, 0};
    const auto increment = [&](int which) {
        return store().runTransaction([&, which](Transaction &transaction) -> QCoro::Task<> {
            const bool firstRun = ++runs[which] == 1;
            auto reading = transaction.get(path);
            const DocumentSnapshot snapshot = co_await std::move(reading);
            // A rerun skips this meeting point, so firstReads ends at exactly 2 although three
            // bodies run on the local store.
            if (local && firstRun) {
                ++firstReads;
                // Awaiting the sleep gives control back to the event loop, which lets the other
                // transaction reach its read. The wait is capped at 2000 rounds of 1 ms, so a
                // store that ran the two one after the other would fail the count of runs below
                // instead of hanging.
                for (int i = 0; firstReads < 2 && i < 2000; ++i) {
                    auto waiting = QCoro::sleepFor(1ms); // until the other one has read too
                    co_await std::move(waiting);
                }
            }
            transaction.set(path, {{u"n"_s, counterOf(snapshot) + 1}});
        });
    };
    const auto both = [&]() -> QCoro::Task<> {
        // A QCoro task starts running when it is created, so both transactions are under way
        // before either is awaited. Awaiting the first in place would finish it before the second
        // began.
        QCoro::Task<> first = increment(0);
        QCoro::Task<> second = increment(1);
        co_await std::move(first);
        co_await std::move(second);
    };
    await(both());
    EXPECT_EQ(get(u"counters/shared"_s).value(u"n"_s), Value(2));
    if (local) {
        EXPECT_EQ(firstReads, 2);
        // Both first runs read 0, one commits 1, and the other meets contention, reads 1 and
        // commits 2: three runs in total. Which of the two has to rerun is left open, so the sum
        // is checked.
        EXPECT_EQ(runs[0] + runs[1], 3) << runs[0] << " + " << runs[1];
    }
}

// A document that changes behind every attempt's back: the transaction gives up with `aborted`
// after maxAttempts runs, having written nothing of its own.
TEST_P(DocumentStoreConformance, TransactionGivesUpAfterMaxAttempts)
{
    if (GetParam() == BackendKind::Emulator)
        GTEST_SKIP()
            << "Firestore locks what a transaction read: a write behind its back waits for the "
               "lock and fails itself (ABORTED, lock timeout) instead of making the transaction contend.";
    put({{u"counters/busy"_s, {{u"n"_s, 0}}}});
    const DocumentPath path = DocumentPath::parse(u"counters/busy"_s);
    int runs = 0;
    const TransactionBody body = [&](Transaction &transaction) -> QCoro::Task<> {
        ++runs;
        auto reading = transaction.get(path);
        const DocumentSnapshot snapshot = co_await std::move(reading);
        ValueMap behindItsBack{{u"n"_s, counterOf(snapshot) + 100}};
        // This write goes through the store and not through the transaction, so it takes effect at
        // once and outdates the snapshot the body has just read.
        auto writing = store().set(path, std::move(behindItsBack));
        co_await std::move(writing);
        transaction.set(path, {{u"n"_s, -1}});
    };
    EXPECT_EQ(errorCode(store().runTransaction(body, 3)), ErrorCode::Aborted);
    EXPECT_EQ(runs, 3);
    // The limit of 3 gives three outside writes: 0 to 100, 100 to 200, 200 to 300. A -1 here would
    // mean that one of the transaction's own writes had landed.
    EXPECT_EQ(get(u"counters/busy"_s).value(u"n"_s), Value(300));
}

} // namespace orvella::cloud::conformance
