/*
 * Compares the local store's query answers with those worked out by a plain scan over an in-memory
 * model. The main test sends random writes to both the store and the model, then runs a fixed list
 * of queries after each commit and again after the store is reopened. The other tests cover
 * queries that lack their composite index, answers that must come asynchronously, and batches that
 * fail part way. The model has to be changed in step with each batch, since the scan is right only
 * as long as the model is.
 */
#include "LocalStoreFixture.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <algorithm>

using namespace orvella::cloud;
using namespace orvella::cloud::local;
using namespace orvella::cloud::local::test;

namespace {

CompositeIndex index(const char *group,
                     std::initializer_list<std::pair<const char *, IndexField::Mode>> fields)
{
    // Names are parsed as field paths, so "nested.k" reaches inside a map. The order of the fields
    // is kept, as it is part of what the index can serve.
    CompositeIndex i;
    i.collectionGroup = str(group);
    for (const auto &[name, mode] : fields)
        i.fields.append(IndexField{FieldPath::parse(str(name)), mode});
    return i;
}

constexpr auto Asc = IndexField::Mode::Ascending;
constexpr auto Desc = IndexField::Mode::Descending;
constexpr auto Contains = IndexField::Mode::ArrayContains;

// What a query should return, worked out the slow way over every document.
QStringList expectedIds(const QMap<QString, ValueMap> &docs, const Query &query)
{
    // Filters, sorts and only then cuts to the limit, so that the limit keeps the first of the
    // sorted matches.
    QList<std::pair<QString, ValueMap>> rows;
    for (auto it = docs.cbegin(); it != docs.cend(); ++it) {
        bool match = true;
        for (const Filter &f : query.filters()) {
            // A document without the filtered field cannot match, whatever the operator.
            const auto v = lookupField(it.value(), f.field);
            if (!v) {
                match = false;
                break;
            }
            const int c = Value::compare(*v, f.value);
            // Values of different types can be compared too, so the range operators also ask for
            // the same type. For rank >= 2, a rank of "x" stays out whatever compare() says.
            const bool sameType = v->typeOrder() == f.value.typeOrder();
            switch (f.op) {
            case FilterOp::Equal:
                match = c == 0;
                break;
            case FilterOp::Less:
                match = sameType && c < 0;
                break;
            case FilterOp::LessOrEqual:
                match = sameType && c <= 0;
                break;
            case FilterOp::Greater:
                match = sameType && c > 0;
                break;
            case FilterOp::GreaterOrEqual:
                match = sameType && c >= 0;
                break;
            // isArray() comes first, so arrayPtr() is not followed for a value that is no array.
            case FilterOp::ArrayContains:
                match = v->isArray() &&
                        std::any_of(v->arrayPtr()->cbegin(), v->arrayPtr()->cend(),
                                    [&](const Value &e) { return Value::compare(e, f.value) == 0; });
                break;
            // Here the filter's own value is the array; the caller must pass one, since it is
            // followed unchecked.
            case FilterOp::In:
                match = std::any_of(f.value.arrayPtr()->cbegin(), f.value.arrayPtr()->cend(),
                                    [&](const Value &e) { return Value::compare(*v, e) == 0; });
                break;
            }
            if (!match)
                break;
        }
        // A document that lacks a field in the order drops out of the result. The document id is
        // exempt, as each document has one.
        for (const OrderBy &o : query.normalizedOrderBy())
            match = match && (o.field.isDocumentId() || lookupField(it.value(), o.field).has_value());
        if (match)
            rows.append({it.key(), it.value()});
    }
    const auto order = query.normalizedOrderBy();
    // Following both lookups without a check relies on the loop above having dropped rows that
    // lack an ordered field. A tie moves on to the next order, and a full tie returns false, which
    // std::sort needs for a valid ordering.
    std::sort(rows.begin(), rows.end(), [&](const auto &a, const auto &b) {
        for (const OrderBy &o : order) {
            // Ids go through compareUtf8 and not QString's own comparison, which works on UTF-16
            // code units and can order some characters differently.
            const int c = o.field.isDocumentId() ? compareUtf8(a.first, b.first)
                                                 : Value::compare(*lookupField(a.second, o.field),
                                                                  *lookupField(b.second, o.field));
            if (c != 0)
                return o.direction == Direction::Ascending ? c < 0 : c > 0;
        }
        return false;
    });
    QStringList ids;
    for (const auto &r : rows)
        ids << r.first;
    if (query.limitCount() && ids.size() > *query.limitCount())
        ids = ids.mid(0, *query.limitCount());
    return ids;
}

QStringList idsOf(const QuerySnapshot &snapshot)
{
    // Keeps the order of the snapshot, so comparing the lists checks the sorting as well as the
    // membership.
    QStringList ids;
    for (const auto &d : snapshot)
        ids << d.id();
    return ids;
}

} // namespace

// Random sets, merges, updates and deletes; after each step a set of queries must give what a
// plain scan over the documents gives. Catches index entries left behind or missing.
TEST_F(LocalStoreTest, IndexesFollowEveryKindOfWrite)
{
    // The first two differ only in the direction of rank, and the third has an entry per array
    // element, so one write can touch several entries in several indexes.
    const QList<CompositeIndex> indexes = {
        index("things", {{"group", Asc}, {"rank", Asc}}),
        index("things", {{"group", Asc}, {"rank", Desc}}),
        index("things", {{"tags", Contains}, {"rank", Asc}}),
    };
    auto &s = store(indexes);
    const CollectionPath things = coll("things");
    QMap<QString, ValueMap> model;
    // The fixed seed repeats the same sequence in each run, so a failing step can be reproduced.
    QRandomGenerator rng(20261216);
    // Integers, doubles, a string and an empty Value() share one field. Both 2.0 and 2 are there
    // so that equal numbers of different kinds meet in filters and in ties.
    const QList<Value> ranks = {Value(1), Value(2.0), Value(2), Value(3.5), Value(str("x")), Value()};
    auto randomFields = [&]() {
        ValueMap m;
        // bounded(5) gives 0 to 4, so about one document in five has no group. Missing fields
        // matter because such documents must be absent from some indexes and results.
        if (rng.bounded(5) != 0)
            m.insert(str("group"), Value(str(rng.bounded(2) ? "a" : "b")));
        if (rng.bounded(6) != 0)
            m.insert(str("rank"), ranks[rng.bounded(int(ranks.size()))]);
        if (rng.bounded(3) != 0) {
            ValueArray tags;
            // Draws zero to two tags from t0, t1 and t2, so an array can be empty or hold the same
            // tag twice. A document tagged t1 twice must still be found once.
            for (int i = 0, n = rng.bounded(3); i < n; ++i)
                tags.append(Value(QStringLiteral("t%1").arg(rng.bounded(3))));
            m.insert(str("tags"), Value(tags));
        }
        if (rng.bounded(3) == 0)
            m.insert(str("nested"), Value(ValueMap{{str("k"), Value(rng.bounded(3))}}));
        return m;
    };

    const Query base(things);
    // Between them the queries use the indexes above, single fields, a nested path and no filter.
    // Some cases are there for comparison rules: 1.0 in the In list must find the integer 1, and
    // the range from 2 up to 4 must find 2, 2.0 and 3.5 but not "x".
    const QList<Query> queries = {
        base,
        base.where(str("group"), FilterOp::Equal, Value(str("a"))),
        base.where(str("group"), FilterOp::Equal, Value(str("a"))).orderBy(str("rank")),
        base.where(str("group"), FilterOp::Equal, Value(str("b")))
            .orderBy(str("rank"), Direction::Descending)
            .limit(3),
        base.where(str("tags"), FilterOp::ArrayContains, Value(str("t1"))).orderBy(str("rank")),
        base.where(str("tags"), FilterOp::ArrayContains, Value(str("t2")))
            .where(str("group"), FilterOp::Equal, Value(str("a"))),
        base.where(str("rank"), FilterOp::GreaterOrEqual, Value(2))
            .where(str("rank"), FilterOp::Less, Value(4)),
        base.where(str("rank"), FilterOp::In, Value(ValueArray{Value(1.0), Value(str("x"))})),
        base.where(str("nested.k"), FilterOp::Equal, Value(1)),
        base.where(str("tags"), FilterOp::Equal, Value(ValueArray{})),
        base.orderBy(str("rank")),
    };

    for (int step = 0; step < 300; ++step) {
        // Twelve ids over 300 steps make most writes hit a document that has been written before,
        // which is when old index entries must go.
        const QString id = QStringLiteral("d%1").arg(rng.bounded(12));
        const DocumentPath path = things.document(id);
        WriteBatch batch;
        switch (rng.bounded(4)) {
        case 0: {
            const ValueMap m = randomFields();
            batch.set(path, m);
            model[id] = m;
            break;
        }
        case 1: {
            const ValueMap m = randomFields();
            batch.set(path, m, true);
            // For an unknown id this starts from an empty map, as a merge creates a missing
            // document.
            ValueMap merged = model.value(id);
            for (auto it = m.cbegin(); it != m.cend(); ++it) {
                // Maps merge key by key, while other values, arrays included, are replaced whole.
                // One level is enough, because the only map generated is nested, whose k is a
                // plain number.
                if (it.value().isMap()) {
                    ValueMap inner = merged.value(it.key()).toMap();
                    inner.insert(it.value().toMap());
                    merged.insert(it.key(), Value(inner));
                } else {
                    merged.insert(it.key(), it.value());
                }
            }
            model[id] = merged;
            break;
        }
        case 2:
            // Updating a missing document is an error, so the step is skipped; continue moves on
            // to the next step of the outer loop, past the commit.
            if (!model.contains(id))
                continue;
            if (rng.bounded(2)) {
                // The dotted path sets k and leaves the rest of nested alone, creating the map
                // where there is none. The rank is deleted in the same update, so its index
                // entries must vanish while others appear.
                batch.update(path, {{str("rank"), Value::deleteField()}, {str("nested.k"), Value(2)}});
                model[id].remove(str("rank"));
                ValueMap inner = model[id].value(str("nested")).toMap();
                inner.insert(str("k"), Value(2));
                model[id].insert(str("nested"), Value(inner));
            } else {
                batch.update(path, {{str("group"), Value(str("a"))},
                                    {str("tags"), Value(ValueArray{Value(str("t1"))})}});
                model[id].insert(str("group"), Value(str("a")));
                model[id].insert(str("tags"), Value(ValueArray{Value(str("t1"))}));
            }
            break;
        // Removing an id that is not there is allowed and must change nothing, so no check is made
        // first.
        default:
            batch.remove(path);
            model.remove(id);
        }
        await(s.commit(batch));
        for (const Query &q : queries) {
            const QStringList expected = expectedIds(model, q);
            ASSERT_EQ(idsOf(await(s.getQuery(q))), expected)
                << "step " << step << ": " << q.debugString().toStdString();
            // The count obeys the limit too: with five matches and limit(3), both sides give 3.
            ASSERT_EQ(await(s.count(q)), expected.size()) << q.debugString().toStdString();
        }
    }

    // The indexes survive a reopen, and one added later is built from the documents already there.
    closeStore();
    // The model is carried over the reopening, so these checks compare it with what was really
    // written to the data folder.
    auto &reopened =
        store(indexes + QList<CompositeIndex>{index("things", {{"group", Asc}, {"nested.k", Asc}})});
    const Query late = base.where(str("group"), FilterOp::Equal, Value(str("a"))).orderBy(str("nested.k"));
    EXPECT_EQ(idsOf(await(reopened.getQuery(late))), expectedIds(model, late));
    for (const Query &q : queries)
        EXPECT_EQ(idsOf(await(reopened.getQuery(q))), expectedIds(model, q));
}

TEST_F(LocalStoreTest, QueryNeedingAnUndefinedCompositeIndexFailsLikeProduction)
{
    auto &s = store({index("students", {{"schoolId", Asc}, {"studentName", Asc}})});
    await(s.set(doc("students/a"), {{str("schoolId"), Value(str("ABC"))},
                                    {str("studentName"), Value(str("Zed"))},
                                    {str("status"), Value(str("active"))}}));
    const Query students(coll("students"));
    // An equality on status ordered by studentName needs an index of those two fields, but the one
    // defined starts with schoolId.
    const Query needsIndex =
        students.where(str("status"), FilterOp::Equal, Value(str("active"))).orderBy(str("studentName"));
    try {
        await(s.getQuery(needsIndex));
        FAIL() << "query ran without its index";
    } catch (const CloudError &e) {
        EXPECT_EQ(e.code(), QStringLiteral("failed-precondition"));
        // The message has to describe the index that is wanted, so the test looks for the filtered
        // field in its JSON form.
        EXPECT_TRUE(e.message().contains(QStringLiteral("\"fieldPath\":\"status\"")))
            << e.message().toStdString();
    }
    EXPECT_EQ(errorCodeOf([&] { await(s.count(needsIndex)); }), QStringLiteral("failed-precondition"));
    // Served without a composite index, as in production: equalities only, or one field.
    EXPECT_EQ(await(s.count(students.where(str("schoolId"), FilterOp::Equal, Value(str("ABC")))
                                .where(str("status"), FilterOp::Equal, Value(str("active"))))),
              1);
    EXPECT_EQ(await(s.getQuery(students.orderBy(str("studentName")))).size(), 1);
    // This pair of fields is the one the index defined above covers.
    EXPECT_EQ(await(s.getQuery(students.where(str("schoolId"), FilterOp::Equal, Value(str("ABC")))
                                   .orderBy(str("studentName"))))
                  .size(),
              1);
}

TEST_F(LocalStoreTest, AnswersAsynchronouslyAndAfterTheArtificialDelay)
{
    auto &s = store();
    await(s.set(doc("c/d"), {{str("a"), Value(1)}}));
    // The task is kept without being awaited, so isReady() is asked before the event loop can
    // bring the worker's answer.
    auto task = s.getDocument(doc("c/d"));
    EXPECT_FALSE(task.isReady()) << "answered inside the call";
    EXPECT_TRUE(await(std::move(task)).exists());

    s.setArtificialDelay(std::chrono::milliseconds(150));
    // Started before the call, so the elapsed time includes the whole delay and can only be longer
    // than 150 ms.
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(await(s.count(Query(coll("c")))), 1);
    EXPECT_GE(timer.elapsed(), 150);
}

TEST_F(LocalStoreTest, FailedBatchChangesNothingAndBadInputIsAnError)
{
    auto &s = store();
    await(s.set(doc("c/keep"), {{str("v"), Value(1)}}));
    WriteBatch batch;
    batch.set(doc("c/new"), {{str("v"), Value(2)}});
    batch.update(doc("c/keep"), {{str("v"), Value(3)}});
    // The failing write comes last on purpose: by then a creation and an update have been
    // accepted, and both must be undone. So c/new stays missing and c/keep stays at 1, not 3.
    batch.update(doc("c/missing"), {{str("v"), Value(4)}});
    EXPECT_EQ(errorCodeOf([&] { await(s.commit(batch)); }), QStringLiteral("not-found"));
    EXPECT_FALSE(await(s.getDocument(doc("c/new"))).exists());
    EXPECT_EQ(await(s.getDocument(doc("c/keep"))).value(str("v")), Value(1));
    // The collection created by the failed batch's first write must not linger in any cache.
    await(s.set(doc("other/x"), {{str("v"), Value(1)}}));
    EXPECT_EQ(await(s.count(Query(coll("other")))), 1);

    // Three kinds of bad input: an empty path, a negative limit, and an update that sets a field
    // and a part of the same field at once. Each must be reported as an error and not crash or be
    // ignored.
    EXPECT_EQ(errorCodeOf([&] { await(s.getDocument(DocumentPath())); }), QStringLiteral("invalid-argument"));
    EXPECT_EQ(errorCodeOf([&] { await(s.getQuery(Query(coll("c")).limit(-1))); }),
              QStringLiteral("invalid-argument"));
    EXPECT_EQ(errorCodeOf([&] {
                  await(s.update(doc("c/keep"), {{str("a"), Value(1)}, {str("a.b"), Value(2)}}));
              }),
              QStringLiteral("invalid-argument"));
}
