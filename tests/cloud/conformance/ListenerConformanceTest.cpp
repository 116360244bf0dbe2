/*
 * Checks what live listeners deliver: a first snapshot before any change, one more after each
 * change that touches the result, and the same content a plain read gives. The callbacks record
 * into local variables, and the tests wait on those with waitUntil after a write, since the end of
 * a write does not mean the snapshot has arrived. The callbacks point at these variables, so each
 * is declared before its registration and outlives it; keep that order.
 */
#include "ConformanceTest.h"
#include "support/WaitUntil.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace orvella::cloud::conformance {

using orvella::test::waitUntil;

namespace {

// What a query listener heard: each snapshot as "id=value" of one field, in order.
struct Heard {
    // One entry for each delivery. An empty entry is a delivery without documents, which differs
    // from no delivery at all.
    QList<QStringList> snapshots;
    std::optional<CloudError> error;

    // The callback keeps `this`, so the object must stay where it is, and alive, for as long as
    // the listener is registered.
    QuerySnapshotHandler handler(const QString &field)
    {
        return [this, field](const QuerySnapshot &snapshot) {
            QStringList entries;
            for (const DocumentSnapshot &document : snapshot)
                entries << document.id() + u'=' + document.data().value(field).debugString();
            snapshots << entries;
        };
    }
    ErrorHandler errors()
    {
        return [this](const CloudError &e) { error = e; };
    }
};

} // namespace

// The current result at once, then one after each change: a document added, changed, leaving
// the query by an update and by deletion.
TEST_P(DocumentStoreConformance, QueryListenerFollowsEveryChange)
{
    put({{u"tasks/a"_s, {{u"open"_s, true}, {u"n"_s, 1}}},
         {u"tasks/b"_s, {{u"open"_s, true}, {u"n"_s, 2}}},
         {u"tasks/c"_s, {{u"open"_s, false}, {u"n"_s, 3}}}});
    Heard heard;
    const auto registration = store().listenQuery(on(u"tasks"_s).where(u"open"_s, FilterOp::Equal, true),
                                                  heard.handler(u"n"_s), heard.errors());
    // Gives an empty list before the first delivery, because `last()` must not be called on an
    // empty QList.
    const auto last = [&heard] { return heard.snapshots.isEmpty() ? QStringList() : heard.snapshots.last(); };
    // Each step pairs a write with the result the listener should then show. The first writes
    // nothing and waits for the initial snapshot.
    const QList<std::pair<std::function<void()>, QStringList>> steps{
        {[] {}, {u"a=1"_s, u"b=2"_s}},
        {[&] {
             await(store().set(DocumentPath::parse(u"tasks/d"_s), {{u"open"_s, true}, {u"n"_s, 4}}));
         },
         {u"a=1"_s, u"b=2"_s, u"d=4"_s}},
        {[&] {
             await(store().update(DocumentPath::parse(u"tasks/b"_s), {{u"n"_s, 20}}));
         },
         {u"a=1"_s, u"b=20"_s, u"d=4"_s}},
        {[&] {
             // The document still exists but no longer matches the filter, so it has to leave the
             // result.
             await(store().update(DocumentPath::parse(u"tasks/a"_s), {{u"open"_s, false}}));
         },
         {u"b=20"_s, u"d=4"_s}},
        {[&] { await(store().remove(DocumentPath::parse(u"tasks/d"_s))); }, {u"b=20"_s}},
        // A change outside the result delivers nothing; the next one inside shows it did not.
        {[&] {
             await(store().update(DocumentPath::parse(u"tasks/c"_s), {{u"n"_s, 30}}));
         },
         {u"b=20"_s}},
        {[&] {
             await(store().update(DocumentPath::parse(u"tasks/b"_s), {{u"n"_s, 21}}));
         },
         {u"b=21"_s}},
    };
    for (qsizetype i = 0; i < steps.size(); ++i) {
        steps[i].first();
        // Step 5 changes `tasks/c`, which is outside the filter, so there is no delivery to wait
        // for. Its expected result equals that of step 4, and a wait would pass at once without
        // proving anything.
        if (i == 5)
            continue;
        ASSERT_TRUE(waitUntil([&] { return last() == steps[i].second; }))
            << "step " << i << ": heard " << heard.snapshots.size() << " snapshots, the last "
            << last().join(u' ').toStdString();
    }
    EXPECT_FALSE(heard.error);
    // Every snapshot showed something new: none was delivered twice.
    for (qsizetype i = 1; i < heard.snapshots.size(); ++i)
        EXPECT_NE(heard.snapshots[i - 1], heard.snapshots[i]) << "snapshot " << i;
    // `c` must not have slipped in with its new value. A mere repeat of b=20 after step 5 is
    // caught by the loop above.
    EXPECT_FALSE(heard.snapshots.contains(QStringList{u"b=20"_s, u"c=30"_s}));
}

TEST_P(DocumentStoreConformance, DocumentListenerFollowsCreationChangeAndDeletion)
{
    QList<std::optional<Value>> heard; // nullopt: the document does not exist
    const auto registration = store().listenDocument(
        DocumentPath::parse(u"notes/one"_s),
        [&heard](const DocumentSnapshot &snapshot) {
            heard << (snapshot.exists() ? std::optional(snapshot.data().value(u"v"_s)) : std::nullopt);
        },
        {});
    // A missing document still gives a first snapshot. Waiting for it before the write makes the
    // creation a delivery of its own.
    ASSERT_TRUE(waitUntil([&] { return heard.size() == 1; }));
    EXPECT_EQ(heard.last(), std::nullopt);
    await(store().set(DocumentPath::parse(u"notes/one"_s), {{u"v"_s, 1}}));
    ASSERT_TRUE(waitUntil([&] { return heard.last() == Value(1); }));
    await(store().set(DocumentPath::parse(u"notes/one"_s), {{u"v"_s, u"two"_s}}));
    ASSERT_TRUE(waitUntil([&] { return heard.last() == Value(u"two"_s); }));
    await(store().remove(DocumentPath::parse(u"notes/one"_s)));
    // Absent, 1, "two", absent: exactly four deliveries. Testing the count along with the last
    // value makes a duplicate fail the wait.
    ASSERT_TRUE(waitUntil([&] { return heard.size() == 4 && heard.last() == std::nullopt; }));
}

// A listener sees exactly what a read sees: every kind of value, odd ids, the update time.
TEST_P(DocumentStoreConformance, ListenersDeliverWhatAReadReturns)
{
    // The time lies one microsecond before the epoch: -1 second plus 999,999,000 nanoseconds. The
    // byte array is given its length, 9, because it starts with a zero byte, where a plain C
    // string would end.
    const ValueMap data{
        {u"null"_s, nullptr},
        {u"bool"_s, true},
        {u"int"_s, std::numeric_limits<std::int64_t>::min()},
        {u"double"_s, 0.1},
        {u"nan"_s, std::numeric_limits<double>::quiet_NaN()},
        {u"inf"_s, -std::numeric_limits<double>::infinity()},
        {u"time"_s, Timestamp{-1, 999'999'000}},
        {u"text"_s, u"Zêd كوردی 😀"_s},
        {u"bytes"_s, Value::bytes(QByteArray("\x00\xff binary", 9))},
        {u"array"_s, ValueArray{1, 1.0, u"a"_s, nullptr, ValueMap{{u"k"_s, ValueArray{2}}}, ValueMap{}}},
        {u"map"_s, ValueMap{{u"nested"_s, ValueMap{{u"deep"_s, false}}}, {u"empty"_s, ValueMap{}}}},
    };
    // The id has non-ASCII letters, a space, `?` and `#`, which need escaping in a URL.
    const DocumentPath path = CollectionPath::parse(u"kinds"_s).document(u"ünï q?#"_s);
    await(store().set(path, data));
    const DocumentSnapshot read = get(path.toString());
    std::optional<DocumentSnapshot> fromDocument;
    std::optional<QuerySnapshot> fromQuery;
    const auto document =
        store().listenDocument(path, [&](const DocumentSnapshot &snapshot) { fromDocument = snapshot; }, {});
    const auto query =
        store().listenQuery(on(u"kinds"_s), [&](const QuerySnapshot &snapshot) { fromQuery = snapshot; }, {});
    // The two listeners deliver separately, so both results must be in before either optional is
    // read.
    ASSERT_TRUE(waitUntil([&] { return fromDocument && fromQuery; }));
    ASSERT_EQ(fromQuery->size(), 1);
    for (const DocumentSnapshot &heard : {*fromDocument, fromQuery->first()}) {
        EXPECT_TRUE(heard.exists());
        EXPECT_EQ(heard.path(), path);
        // `data` holds a NaN, so this relies on Value treating NaN as equal to NaN, unlike a
        // comparison of plain doubles.
        EXPECT_EQ(heard.data(), data);
        EXPECT_EQ(heard.updateTime(), read.updateTime());
    }
}

// A removed listener hears nothing more, while another on the same query still does.
TEST_P(DocumentStoreConformance, RemovedListenerHearsNothingMore)
{
    put({{u"rooms/a"_s, {{u"n"_s, 1}}}});
    Heard removed;
    Heard kept;
    auto registration = store().listenQuery(on(u"rooms"_s), removed.handler(u"n"_s), removed.errors());
    const auto keeping = store().listenQuery(on(u"rooms"_s), kept.handler(u"n"_s), kept.errors());
    // Both listeners must be live before one is removed; otherwise its later silence would prove
    // nothing.
    ASSERT_TRUE(waitUntil([&] { return !removed.snapshots.isEmpty() && !kept.snapshots.isEmpty(); }));
    registration.reset();
    const qsizetype before = removed.snapshots.size();
    await(store().set(DocumentPath::parse(u"rooms/b"_s), {{u"n"_s, 2}}));
    // Once the second listener shows `b`, the change has been delivered, so silence from the
    // removed one means something.
    ASSERT_TRUE(waitUntil([&] { return kept.snapshots.last() == QStringList{u"a=1"_s, u"b=2"_s}; }));
    EXPECT_EQ(removed.snapshots.size(), before);
    EXPECT_FALSE(removed.error);
}

// The pages show a missing composite index as `failed-precondition`; the listener then ends.
TEST_P(DocumentStoreConformance, ListenerNeedingAMissingIndexEndsWithFailedPrecondition)
{
    if (GetParam() == BackendKind::Emulator)
        GTEST_SKIP() << "The Firestore emulator does not enforce composite indexes.";
    put({{u"students/a"_s, {{u"schoolId"_s, u"s"_s}, {u"age"_s, 9}}}});
    Heard heard;
    // An equality on one field with an ordering on another needs a composite index, and the test
    // relies on none existing for this pair.
    const auto registration = store().listenQuery(on(u"students"_s)
                                                      .where(u"schoolId"_s, FilterOp::Equal, u"s"_s)
                                                      .orderBy(u"age"_s, Direction::Descending),
                                                  heard.handler(u"age"_s), heard.errors());
    ASSERT_TRUE(waitUntil([&] { return heard.error.has_value(); }));
    EXPECT_EQ(heard.error->code(), ErrorCode::FailedPrecondition);
    // The error comes in place of a first snapshot, not after one.
    EXPECT_TRUE(heard.snapshots.isEmpty());
}

} // namespace orvella::cloud::conformance
