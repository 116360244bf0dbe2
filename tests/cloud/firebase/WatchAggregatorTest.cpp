// What the shared cases (ClientConformanceTest) cannot show: several targets on one stream,
// resume tokens, dropped streams, existence filters that disagree and targets the server ends.
#include "cloud/firebase/WatchAggregator.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace orvella::cloud;
using namespace orvella::cloud::firebase;
using State = WatchChange::TargetState;

namespace {

DocumentSnapshot doc(const QString &path, int a, int version = 1)
{
    return {DocumentPath::parse(path), true, {{u"a"_s, a}}, Timestamp{version, 0}};
}

WatchChange put(const DocumentSnapshot &d, QList<int> targets, QList<int> removed = {})
{
    WatchChange c;
    c.kind = WatchChange::Kind::Document;
    c.document = d;
    c.targetIds = std::move(targets);
    c.removedTargetIds = std::move(removed);
    return c;
}

WatchChange target(State state, QList<int> targets = {}, QByteArray token = {}, int readSecs = 0)
{
    WatchChange c;
    c.targetState = state;
    c.targetIds = std::move(targets);
    c.resumeToken = std::move(token);
    c.readTime = Timestamp{readSecs, 0};
    return c;
}

// The consistent point that ends a batch of changes.
WatchChange consistent(int readSecs, QByteArray token = {})
{
    return target(State::NoChange, {}, std::move(token), readSecs);
}

WatchChange filter(int targetId, int count)
{
    WatchChange c;
    c.kind = WatchChange::Kind::Filter;
    c.filterTargetId = targetId;
    c.filterCount = count;
    return c;
}

// Applies the changes and returns the snapshots they yield, as "target: ids | changes".
QStringList feed(WatchAggregator &aggregator, const QList<WatchChange> &changes)
{
    QStringList result;
    for (const WatchChange &c : changes) {
        const auto outcome = aggregator.apply(c);
        EXPECT_TRUE(outcome.errors.isEmpty());
        for (const WatchSnapshot &s : outcome.snapshots) {
            QStringList ids, moves;
            for (const DocumentSnapshot &d : s.documents)
                ids << d.id();
            for (const WatchDocumentChange &m : s.changes)
                moves << QChar(QLatin1Char("+~-"[int(m.type)])) + m.document.id();
            result << u"%1: %2 | %3"_s.arg(s.targetId).arg(ids.join(u' '), moves.join(u' '));
        }
    }
    return result;
}

} // namespace

TEST(WatchAggregator, TargetsOnOneStreamBecomeConsistentEachInItsOwnOrder)
{
    WatchAggregator w;
    w.addQueryTarget(1, Query(CollectionPath::parse(u"c"_s)).orderBy(u"a"_s, Direction::Descending));
    w.addQueryTarget(2, Query(CollectionPath::parse(u"c"_s)));
    w.addDocumentTarget(3, DocumentPath::parse(u"c/x"_s));
    EXPECT_EQ(feed(w, {put(doc(u"c/x"_s, 1), {1, 2, 3}), put(doc(u"c/y"_s, 2), {1, 2, 3}),
                       target(State::Current, {1, 3}), consistent(1)}),
              (QStringList{u"1: y x | +y +x"_s, u"3: x | +x"_s}))
        << "target 2 is not current yet; the document target keeps to its document";
    // A document leaves one target only; target 2's first snapshot comes when it is current.
    EXPECT_EQ(feed(w, {put(doc(u"c/y"_s, 2), {2}, {1}), target(State::Current, {2}), consistent(2)}),
              (QStringList{u"1: x | -y"_s, u"2: x y | +x +y"_s}));
    // A delete without target ids leaves every target that has the document.
    WatchChange gone;
    gone.kind = WatchChange::Kind::Delete;
    gone.document = DocumentSnapshot(DocumentPath::parse(u"c/x"_s), false);
    EXPECT_EQ(feed(w, {gone, consistent(3)}), (QStringList{u"1:  | -x"_s, u"2: y | -x"_s, u"3:  | -x"_s}));
}

TEST(WatchAggregator, ResumesFromTheLastConsistentPointWithoutLosingOrRepeatingChanges)
{
    WatchAggregator w;
    w.addQueryTarget(1, Query(CollectionPath::parse(u"c"_s)));
    feed(w, {put(doc(u"c/a"_s, 1), {1}), target(State::Current, {1}, "t1"), consistent(1, "t2")});
    EXPECT_EQ(w.resumeToken(1), "t2");

    // A change and a token that never became consistent before the stream dropped.
    feed(w, {put(doc(u"c/b"_s, 1), {1}), target(State::NoChange, {1}, "t3")});
    EXPECT_EQ(w.resumeToken(1), "t2");
    w.streamDropped();
    EXPECT_EQ(w.resumeToken(1), "t2");
    EXPECT_TRUE(w.hasTarget(1));

    // Resumed from t2, the server repeats what follows it; what was delivered stays delivered.
    EXPECT_EQ(feed(w, {put(doc(u"c/a"_s, 1), {1}), put(doc(u"c/b"_s, 1), {1}), consistent(2)}), QStringList())
        << "not current again yet";
    EXPECT_EQ(feed(w, {target(State::Current, {1}), consistent(3, "t4")}), QStringList{u"1: a b | +b"_s});
    EXPECT_EQ(w.resumeToken(1), "t4");
}

TEST(WatchAggregator, AFilterThatDisagreesStartsTheTargetOver)
{
    WatchAggregator w;
    w.addQueryTarget(1, Query(CollectionPath::parse(u"c"_s)));
    feed(w, {put(doc(u"c/a"_s, 1), {1}), put(doc(u"c/b"_s, 1), {1}), target(State::Current),
             consistent(1, "t1")});

    EXPECT_TRUE(w.apply(filter(1, 2)).targetsToRelisten.isEmpty());
    const auto outcome = w.apply(filter(1, 1)); // the server has lost b without telling us
    EXPECT_EQ(outcome.targetsToRelisten, QList<int>{1});
    EXPECT_TRUE(w.resumeToken(1).isEmpty());

    // Even if the stream drops before the target is listened again, b does not survive it.
    w.streamDropped();
    EXPECT_EQ(feed(w, {put(doc(u"c/a"_s, 1), {1}), target(State::Current), consistent(2)}),
              QStringList{u"1: a | -b"_s});
}

TEST(WatchAggregator, TargetsEndedByTheServerReportWhy)
{
    WatchAggregator w;
    w.addQueryTarget(1, Query(CollectionPath::parse(u"c"_s)));
    w.addQueryTarget(2, Query(CollectionPath::parse(u"d"_s)));
    w.addQueryTarget(3, Query(CollectionPath::parse(u"e"_s)));

    WatchChange denied = target(State::Remove, {1});
    denied.cause = CloudError(ErrorCode::FailedPrecondition, u"The query requires an index."_s);
    auto outcome = w.apply(denied);
    ASSERT_EQ(outcome.errors.size(), 1);
    EXPECT_EQ(outcome.errors[0].first, 1);
    EXPECT_EQ(outcome.errors[0].second.code(), ErrorCode::FailedPrecondition);
    EXPECT_FALSE(w.hasTarget(1));

    // Our own removal is no error once the server confirms it, and until then whatever arrives under
    // the id belongs to the old listen, even when the id is listened again at once.
    w.removeTarget(2);
    EXPECT_FALSE(w.hasTarget(2));
    w.addQueryTarget(2, Query(CollectionPath::parse(u"d"_s)));
    EXPECT_TRUE(w.hasTarget(2));
    EXPECT_EQ(feed(w, {put(doc(u"d/x"_s, 1), {2}), target(State::Current), consistent(1)}),
              QStringList{u"3:  | "_s});
    EXPECT_TRUE(w.apply(target(State::Remove, {2})).errors.isEmpty());
    EXPECT_EQ(feed(w, {target(State::Add, {2}), put(doc(u"d/y"_s, 1), {2}), target(State::Current, {2}),
                       consistent(2)}),
              QStringList{u"2: y | +y"_s});

    // Without a cause, and for a target never asked for: still errors, never silence.
    outcome = w.apply(target(State::Add, {9}));
    ASSERT_EQ(outcome.errors.size(), 1);
    EXPECT_EQ(outcome.errors[0].first, 9);
    outcome = w.apply(target(State::Remove));
    ASSERT_EQ(outcome.errors.size(), 2);
    EXPECT_EQ(outcome.errors[0].first, 2);
    EXPECT_EQ(outcome.errors[1].first, 3);
    EXPECT_EQ(outcome.errors[1].second.code(), ErrorCode::Internal);
    EXPECT_FALSE(w.hasTarget(2) || w.hasTarget(3));
}
