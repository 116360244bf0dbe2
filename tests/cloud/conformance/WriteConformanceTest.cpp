/*
 * Exercises the store's direct writes (set, merged set, update, add, batch commit and remove) and
 * reads the documents back. Many checks compare the whole field map, so a field that was lost or
 * left behind shows up as well as a wrong value. The three ways to write fields differ: a plain
 * set replaces the document, a merged set goes down into nested maps, and an update takes its keys
 * as field paths and needs the document to exist. Failures are compared as codes through
 * errorCode.
 */
#include "ConformanceTest.h"

#include <QRegularExpression>
#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace orvella::cloud::conformance {

TEST_P(DocumentStoreConformance, ValuesRoundTripExactly)
{
    // These values are easy to damage on the way: 5e-324 is the smallest positive double, the
    // int64 maximum would round if it passed through a double, and before1970 lies one microsecond
    // before the epoch (-1 s plus 999'999'000 ns). The nan entry means that comparing whole maps
    // works only if Value counts NaN as equal to itself, unlike a plain double.
    const ValueMap data{
        {u"null"_s, nullptr},
        {u"bool"_s, true},
        {u"int"_s, std::numeric_limits<std::int64_t>::min()},
        {u"intMax"_s, std::numeric_limits<std::int64_t>::max()},
        {u"wholeDouble"_s, 3.0},
        {u"double"_s, 0.1},
        {u"tiny"_s, 5e-324},
        {u"nan"_s, std::numeric_limits<double>::quiet_NaN()},
        {u"inf"_s, -std::numeric_limits<double>::infinity()},
        {u"time"_s, Timestamp{1'767'225'600, 123'456'000}},
        {u"before1970"_s, Timestamp{-1, 999'999'000}},
        {u"text"_s, u"Zêd \"quoted\" \\ كوردی 😀"_s},
        {u"bytes"_s, Value::bytes(QByteArray("\x00\xff\x10 binary", 10))},
        {u"array"_s, ValueArray{1, 1.0, u"a"_s, nullptr, ValueMap{{u"k"_s, ValueArray{2}}}, ValueMap{}}},
        {u"map"_s, ValueMap{{u"nested"_s, ValueMap{{u"deep"_s, false}}}, {u"empty"_s, ValueMap{}}}},
        {u"dotted.name"_s, 1},
        {u"with space"_s, 2},
        {u"ünï"_s, 3},
        {u"`tick`"_s, 4},
    };
    // Ids that must survive a URL: spaces, '?', '#', non-ASCII. (Not '%': the emulator decodes
    // request paths twice, so "%25" reaches it as "%".)
    for (const QString &id : {u"plain"_s, u"with space"_s, u"q?h#p&=+"_s, u"ünï(1)"_s}) {
        const DocumentPath path = CollectionPath::parse(u"roundtrip"_s).document(id);
        await(store().set(path, data));
        const DocumentSnapshot read = await(store().getDocument(path));
        ASSERT_TRUE(read.exists()) << id.toStdString();
        EXPECT_EQ(read.path(), path);
        EXPECT_EQ(read.data(), data) << id.toStdString();
        // Looking fields up one by one checks value() with literal names: dotted.name and `tick`
        // have to be found as they are written, not taken apart as paths.
        for (auto it = data.cbegin(); it != data.cend(); ++it)
            EXPECT_EQ(read.value(it.key()), it.value()) << it.key().toStdString();
    }
    const QuerySnapshot all = await(store().getQuery(on(u"roundtrip"_s)));
    ASSERT_EQ(all.size(), 4);
    // With no ordering given, the documents come back by name: p, q, w, and then ü, which lies
    // beyond ASCII.
    EXPECT_EQ(ids(all), (QStringList{u"plain"_s, u"q?h#p&=+"_s, u"with space"_s, u"ünï(1)"_s}));
    for (const DocumentSnapshot &document : all)
        EXPECT_EQ(document.data(), data) << document.id().toStdString();
}

// Firestore keeps microseconds: finer digits are cut off, not rounded.
TEST_P(DocumentStoreConformance, TimestampsKeepMicroseconds)
{
    await(store().set(DocumentPath::parse(u"times/t"_s), {{u"t"_s, Timestamp{1'767'225'600, 123'456'789}}}));
    // Of 123'456'789 ns the last three digits are dropped; rounding would have given 123'457'000.
    EXPECT_EQ(get(u"times/t"_s).value(u"t"_s), Value(Timestamp{1'767'225'600, 123'456'000}));
}

TEST_P(DocumentStoreConformance, GetOfMissingDocumentIsNotAnError)
{
    put({{u"present/a"_s, {{u"v"_s, 1}}}});
    // Three kinds of missing: an unknown id beside an existing document, a collection with nothing
    // in it, and a subcollection below an existing document. The snapshot still carries the path
    // that was asked for.
    for (const QString &path : {u"present/b"_s, u"absent/a"_s, u"present/a/sub/x"_s}) {
        const DocumentSnapshot snapshot = get(path);
        EXPECT_FALSE(snapshot.exists()) << path.toStdString();
        EXPECT_EQ(snapshot.path(), DocumentPath::parse(path));
        EXPECT_TRUE(snapshot.data().isEmpty());
    }
}

TEST_P(DocumentStoreConformance, SetReplacesAndMergedSetMerges)
{
    const DocumentPath path = DocumentPath::parse(u"merge/a"_s);
    await(store().set(path, {{u"a"_s, 1},
                             {u"keep"_s, true},
                             {u"list"_s, ValueArray{1, 2}},
                             {u"m"_s, ValueMap{{u"x"_s, 1}, {u"y"_s, 1}, {u"n"_s, ValueMap{{u"p"_s, 1}}}}}}));
    // The trailing true asks for a merge, which works level by level: m.x stays 1, m.y goes from 1
    // to 2, m.z is added, and m.n ends up with both p and q.
    await(store().set(path,
                      {{u"a"_s, 2},
                       {u"list"_s, ValueArray{3}},
                       {u"dotted.key"_s, 5},
                       {u"m"_s, ValueMap{{u"y"_s, 2}, {u"z"_s, 3}, {u"n"_s, ValueMap{{u"q"_s, 2}}}}}},
                      true));
    EXPECT_EQ(get(u"merge/a"_s).data(),
              (ValueMap{{u"a"_s, 2},
                        {u"keep"_s, true},
                        {u"list"_s, ValueArray{3}}, // arrays are replaced, not merged
                        {u"dotted.key"_s, 5},       // a set's keys are names, not paths
                        {u"m"_s, ValueMap{{u"x"_s, 1},
                                          {u"y"_s, 2},
                                          {u"z"_s, 3},
                                          {u"n"_s, ValueMap{{u"p"_s, 1}, {u"q"_s, 2}}}}}}));

    // An empty map merged in replaces the map there.
    await(store().set(path, {{u"m"_s, ValueMap{{u"n"_s, ValueMap{}}}}}, true));
    // Only n changes, from p and q to nothing; its siblings x, y and z stay because the merge
    // still applies to m itself.
    EXPECT_EQ(get(u"merge/a"_s).field(u"m"_s),
              Value(ValueMap{{u"x"_s, 1}, {u"y"_s, 2}, {u"z"_s, 3}, {u"n"_s, ValueMap{}}}));

    // A merged set creates a missing document; a plain set replaces everything.
    await(store().set(DocumentPath::parse(u"merge/b"_s), {{u"m"_s, ValueMap{{u"x"_s, 1}}}}, true));
    EXPECT_EQ(get(u"merge/b"_s).data(), (ValueMap{{u"m"_s, ValueMap{{u"x"_s, 1}}}}));
    await(store().set(path, {{u"only"_s, 1}}));
    EXPECT_EQ(get(u"merge/a"_s).data(), (ValueMap{{u"only"_s, 1}}));
}

TEST_P(DocumentStoreConformance, UpdateReplacesValuesAtFieldPaths)
{
    const DocumentPath path = DocumentPath::parse(u"upd/a"_s);
    // The document holds a map m with a key x and also a field literally named x.y, so that a path
    // and a dotted name can be told apart below.
    await(store().set(path, {{u"a"_s, 1}, {u"m"_s, ValueMap{{u"x"_s, 1}, {u"y"_s, 1}}}, {u"x.y"_s, 0}}));
    // The dot in m.x reaches into the map, the backticks keep `x.y` together as one name, and
    // new.deep creates the map it needs on the way.
    await(store().update(
        path, {{u"m.x"_s, 2}, {u"a"_s, ValueMap{{u"k"_s, 1}}}, {u"`x.y`"_s, 5}, {u"new.deep"_s, true}}));
    EXPECT_EQ(get(u"upd/a"_s).data(), (ValueMap{{u"a"_s, ValueMap{{u"k"_s, 1}}},
                                                {u"m"_s, ValueMap{{u"x"_s, 2}, {u"y"_s, 1}}},
                                                {u"x.y"_s, 5},
                                                {u"new"_s, ValueMap{{u"deep"_s, true}}}}));
    // A map given to update replaces the map: no merging below the path.
    await(store().update(path, {{u"m"_s, ValueMap{{u"z"_s, 1}}}}));
    EXPECT_EQ(get(u"upd/a"_s).field(u"m"_s), Value(ValueMap{{u"z"_s, 1}}));

    EXPECT_EQ(errorCode(store().update(DocumentPath::parse(u"upd/missing"_s), {{u"a"_s, 1}})),
              ErrorCode::NotFound);
    EXPECT_FALSE(get(u"upd/missing"_s).exists());
}

TEST_P(DocumentStoreConformance, AddGeneratesTwentyCharacterIds)
{
    const CollectionPath collection = CollectionPath::parse(u"added"_s);
    const DocumentPath first = await(store().add(collection, {{u"n"_s, 1}}));
    const DocumentPath second = await(store().add(collection, {{u"n"_s, 2}}));
    // Anchoring the pattern at both ends makes a longer id fail instead of matching on twenty of
    // its characters.
    static const QRegularExpression idPattern(u"^[A-Za-z0-9]{20}$"_s);
    EXPECT_TRUE(idPattern.match(first.id()).hasMatch()) << first.id().toStdString();
    EXPECT_TRUE(idPattern.match(second.id()).hasMatch()) << second.id().toStdString();
    EXPECT_NE(first, second);
    EXPECT_EQ(first.parent(), collection);
    // Reading through the returned path shows that the document was stored under the id that add
    // reported.
    EXPECT_EQ(await(store().getDocument(first)).data(), (ValueMap{{u"n"_s, 1}}));
    EXPECT_EQ(await(store().count(on(u"added"_s))), 2);
}

// A batch applies all of its writes or none: the failing write may come last.
TEST_P(DocumentStoreConformance, FailingBatchChangesNothing)
{
    put({{u"atomic/keep"_s, {{u"v"_s, 1}}}, {u"atomic/exists"_s, {{u"v"_s, 1}}}});
    // Shared by both failing batches. It also confirms that the second batch starts from the same
    // state as the first, so the two failures don't influence each other.
    const auto unchanged = [this] {
        EXPECT_FALSE(get(u"atomic/new"_s).exists());
        EXPECT_EQ(get(u"atomic/keep"_s).data(), (ValueMap{{u"v"_s, 1}}));
        EXPECT_EQ(get(u"atomic/exists"_s).data(), (ValueMap{{u"v"_s, 1}}));
    };

    WriteBatch updateMissing;
    // A creation, a change and a deletion that could succeed come before the failing update.
    // Applied one by one, they would leave new behind, keep at 2 and exists gone.
    updateMissing.set(DocumentPath::parse(u"atomic/new"_s), {{u"v"_s, 1}})
        .update(DocumentPath::parse(u"atomic/keep"_s), {{u"v"_s, 2}})
        .remove(DocumentPath::parse(u"atomic/exists"_s))
        .update(DocumentPath::parse(u"atomic/missing"_s), {{u"v"_s, 2}});
    EXPECT_EQ(errorCode(store().commit(updateMissing)), ErrorCode::NotFound);
    unchanged();

    WriteBatch createExisting;
    // Unlike set, create refuses a document that is already there, so the last write fails and
    // takes the plain set and the merged set down with it.
    createExisting.set(DocumentPath::parse(u"atomic/new"_s), {{u"v"_s, 1}})
        .set(DocumentPath::parse(u"atomic/keep"_s), {{u"v"_s, 3}}, true)
        .create(DocumentPath::parse(u"atomic/exists"_s), {{u"v"_s, 2}});
    EXPECT_EQ(errorCode(store().commit(createExisting)), ErrorCode::AlreadyExists);
    unchanged();

    // The same writes without the failing one all land.
    WriteBatch fine;
    // The removal of never-existed belongs to the batch that succeeds, because removing a missing
    // document does not fail a commit.
    fine.set(DocumentPath::parse(u"atomic/new"_s), {{u"v"_s, 1}})
        .update(DocumentPath::parse(u"atomic/keep"_s), {{u"v"_s, 2}})
        .remove(DocumentPath::parse(u"atomic/exists"_s))
        .remove(DocumentPath::parse(u"atomic/never-existed"_s));
    await(store().commit(fine));
    EXPECT_TRUE(get(u"atomic/new"_s).exists());
    EXPECT_EQ(get(u"atomic/keep"_s).value(u"v"_s), Value(2));
    EXPECT_FALSE(get(u"atomic/exists"_s).exists());
}

TEST_P(DocumentStoreConformance, ServerTimestampsTakeTheServersTime)
{
    // The tolerance widens the window on both sides, so a stamp passes between before minus
    // tolerance and after plus tolerance, in seconds.
    const std::int64_t tolerance = serverClockToleranceSecs();
    const auto expectServerTime = [&](const std::optional<Value> &value, Timestamp before, Timestamp after,
                                      const char *what) {
        // A failing ASSERT_TRUE returns from this lambda only. That keeps the lines below from
        // using an absent value, while the rest of the test goes on.
        ASSERT_TRUE(value && value->isTimestamp())
            << what << ": " << (value ? value->debugString().toStdString() : "");
        EXPECT_GE(value->toTimestamp(), (Timestamp{before.seconds - tolerance, before.nanos})) << what;
        EXPECT_LE(value->toTimestamp(), (Timestamp{after.seconds + tolerance, after.nanos})) << what;
    };

    Timestamp before = serverNow();
    // One stamp sits at the top level and one inside a map, since the sentinel has to be resolved
    // at depth too.
    await(store().set(DocumentPath::parse(u"stamped/a"_s),
                      {{u"t"_s, Value::serverTimestamp()},
                       {u"m"_s, ValueMap{{u"u"_s, Value::serverTimestamp()}}},
                       {u"keep"_s, 1}}));
    Timestamp after = serverNow();
    const DocumentSnapshot created = get(u"stamped/a"_s);
    expectServerTime(created.field(u"t"_s), before, after, "set");
    expectServerTime(created.field(u"m.u"_s), before, after, "set, nested");
    EXPECT_EQ(created.field(u"t"_s), created.field(u"m.u"_s)) << "one commit, one time";

    // The bounds are taken anew so that the stamps below are held to the time of these two writes
    // and not to that of the first set.
    before = serverNow();
    // Here one sentinel is addressed by a field path and the other lies inside a map given as a
    // value; the merged set after it adds a third form.
    await(store().update(
        DocumentPath::parse(u"stamped/a"_s),
        {{u"m.v"_s, Value::serverTimestamp()}, {u"n"_s, ValueMap{{u"w"_s, Value::serverTimestamp()}}}}));
    await(store().set(DocumentPath::parse(u"stamped/a"_s),
                      {{u"o"_s, ValueMap{{u"p"_s, Value::serverTimestamp()}}}}, true));
    after = serverNow();
    const DocumentSnapshot updated = get(u"stamped/a"_s);
    expectServerTime(updated.field(u"m.v"_s), before, after, "update path");
    expectServerTime(updated.field(u"n.w"_s), before, after, "update map");
    expectServerTime(updated.field(u"o.p"_s), before, after, "merged set");
    // Neither later write names m.u, so it must keep its first stamp and not be refreshed along
    // with its new neighbour m.v.
    EXPECT_EQ(updated.field(u"m.u"_s), created.field(u"m.u"_s));
    EXPECT_EQ(updated.value(u"keep"_s), Value(1));
    // The key list also shows that m.v went into the map m and left no top-level field with a dot
    // in its name.
    EXPECT_EQ(updated.data().keys(), (QStringList{u"keep"_s, u"m"_s, u"n"_s, u"o"_s, u"t"_s}));

    // An update that only stamps still needs the document.
    EXPECT_EQ(errorCode(store().update(DocumentPath::parse(u"stamped/missing"_s),
                                       {{u"t"_s, Value::serverTimestamp()}})),
              ErrorCode::NotFound);
}

TEST_P(DocumentStoreConformance, DeleteFieldSentinelRemovesFields)
{
    const DocumentPath path = DocumentPath::parse(u"del/a"_s);
    await(store().set(path,
                      {{u"a"_s, 1}, {u"b"_s, 2}, {u"c"_s, 3}, {u"m"_s, ValueMap{{u"x"_s, 1}, {u"y"_s, 2}}}}));
    // Deleting m.x takes one key out of the map and leaves y in place. The sentinel for absent
    // shows that deleting a field that isn't there is no error.
    await(store().update(path, {{u"a"_s, Value::deleteField()},
                                {u"m.x"_s, Value::deleteField()},
                                {u"absent"_s, Value::deleteField()}}));
    EXPECT_EQ(get(u"del/a"_s).data(), (ValueMap{{u"b"_s, 2}, {u"c"_s, 3}, {u"m"_s, ValueMap{{u"y"_s, 2}}}}));

    // A merged set reaches the nested field through a nested map instead of a dotted key. In one
    // write b and m.y go and m.z arrives, which leaves c and m with z alone.
    await(store().set(
        path,
        {{u"b"_s, Value::deleteField()}, {u"m"_s, ValueMap{{u"y"_s, Value::deleteField()}, {u"z"_s, 3}}}},
        true));
    EXPECT_EQ(get(u"del/a"_s).data(), (ValueMap{{u"c"_s, 3}, {u"m"_s, ValueMap{{u"z"_s, 3}}}}));

    // On a missing document a merged set creates it without the field; an update fails.
    await(
        store().set(DocumentPath::parse(u"del/b"_s), {{u"gone"_s, Value::deleteField()}, {u"d"_s, 1}}, true));
    EXPECT_EQ(get(u"del/b"_s).data(), (ValueMap{{u"d"_s, 1}}));
    EXPECT_EQ(
        errorCode(store().update(DocumentPath::parse(u"del/missing"_s), {{u"a"_s, Value::deleteField()}})),
        ErrorCode::NotFound);

    await(store().remove(path));
    EXPECT_FALSE(get(u"del/a"_s).exists());
    await(store().remove(path)); // deleting a missing document is no error
}

} // namespace orvella::cloud::conformance
