/*
 * Checks which documents a query returns, and in what order, by Firestore's rules on types,
 * ranges, ties and missing fields. The tests seed documents, run queries and compare the ids with
 * lists worked out by hand, so a right set in the wrong order fails too. Counts are compared with
 * the number of documents the same query fetches. Paging repeats a query with a limit and a cursor
 * taken from the last document of the page before, and the pages joined together must equal the
 * full result.
 */
#include "ConformanceTest.h"

using namespace Qt::Literals::StringLiterals;

namespace orvella::cloud::conformance {

namespace {

struct QueryCase {
    const char *name;
    Query query;
    QStringList expected;
};

} // namespace

// Ordering by a field leaves out the documents that lack it (a null is still a value).
TEST_P(DocumentStoreConformance, OrderingLeavesOutDocumentsWithoutTheField)
{
    put({{u"people/a"_s, {{u"x"_s, 1}}},
         {u"people/b"_s, {{u"y"_s, 1}}},
         {u"people/c"_s, {{u"x"_s, nullptr}}},
         {u"people/d"_s, {{u"x"_s, u"s"_s}}},
         {u"people/e"_s, {{u"x"_s, ValueMap{{u"n"_s, 0}}}}},
         {u"people/f"_s, {{u"x"_s, 0.5}, {u"y"_s, 2}}}});
    // Without an ordering the documents come by id, including `b`, which has no `x`.
    EXPECT_EQ(run(on(u"people"_s)), (QStringList{u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s, u"f"_s}));
    // Types sort in a fixed order, null first, then numbers, strings and maps: c (null), f (0.5),
    // a (1), d (a string), e (a map).
    EXPECT_EQ(run(on(u"people"_s).orderBy(u"x"_s)), (QStringList{u"c"_s, u"f"_s, u"a"_s, u"d"_s, u"e"_s}));
    EXPECT_EQ(run(on(u"people"_s).orderBy(u"x.n"_s)), QStringList{u"e"_s});
    EXPECT_EQ(run(on(u"people"_s).orderBy(u"y"_s, Direction::Descending)), (QStringList{u"f"_s, u"b"_s}));
    // Six documents less `b`: a count leaves out the same documents as the ordered query.
    EXPECT_EQ(await(store().count(on(u"people"_s).orderBy(u"x"_s))), 5);
}

TEST_P(DocumentStoreConformance, FiltersMatchByFirestoreRules)
{
    put({{u"items/a"_s, {{u"tags"_s, ValueArray{}}, {u"v"_s, 1}}},
         {u"items/b"_s, {{u"tags"_s, ValueArray{u"x"_s, u"y"_s}}, {u"v"_s, 1.0}}},
         {u"items/c"_s, {{u"v"_s, u"1"_s}}},
         {u"items/d"_s, {{u"tags"_s, nullptr}, {u"v"_s, ValueArray{1, 2}}}},
         {u"items/e"_s, {{u"tags"_s, ValueMap{}}, {u"v"_s, 2}}},
         {u"items/f"_s, {{u"tags"_s, ValueArray{1.0, u"x"_s, u"x"_s}}, {u"v"_s, nullptr}}},
         {u"items/g"_s, {{u"tags"_s, ValueArray{ValueMap{{u"k"_s, 1}}}}, {u"v"_s, ValueMap{{u"k"_s, 1}}}}}});
    // A constant base: `where` yields a new query, so the filters of one case do not carry over
    // into the next.
    const Query items = on(u"items"_s);
    // Integers and doubles compare by value, also when nested: {k: 1.0} finds {k: 1} in `g`, and
    // [1, 2.0] finds [1, 2] in `d`. `f` holds "x" twice but is listed once. In the last case b and
    // f match on the array, a and b on the value, which leaves b.
    const QList<QueryCase> cases{
        // `== []` matches a present, empty array only: not a missing field, null or {}.
        {"empty array", items.where(u"tags"_s, FilterOp::Equal, ValueArray{}), {u"a"_s}},
        {"empty map", items.where(u"tags"_s, FilterOp::Equal, ValueMap{}), {u"e"_s}},
        {"null", items.where(u"tags"_s, FilterOp::Equal, nullptr), {u"d"_s}},
        {"whole array", items.where(u"tags"_s, FilterOp::Equal, ValueArray{u"x"_s, u"y"_s}), {u"b"_s}},
        {"array order matters", items.where(u"tags"_s, FilterOp::Equal, ValueArray{u"y"_s, u"x"_s}), {}},
        {"contains string", items.where(u"tags"_s, FilterOp::ArrayContains, u"x"_s), {u"b"_s, u"f"_s}},
        {"contains 1 finds 1.0", items.where(u"tags"_s, FilterOp::ArrayContains, 1), {u"f"_s}},
        {"contains map", items.where(u"tags"_s, FilterOp::ArrayContains, ValueMap{{u"k"_s, 1.0}}), {u"g"_s}},
        {"contains nothing", items.where(u"tags"_s, FilterOp::ArrayContains, u"z"_s), {}},
        {"in numbers", items.where(u"v"_s, FilterOp::In, ValueArray{1.0, 7}), {u"a"_s, u"b"_s}},
        {"in mixed", items.where(u"v"_s, FilterOp::In, ValueArray{u"1"_s, 2}), {u"c"_s, u"e"_s}},
        {"in arrays and maps",
         items.where(u"v"_s, FilterOp::In, ValueArray{ValueArray{1, 2.0}, ValueMap{{u"k"_s, 1}}}),
         {u"d"_s, u"g"_s}},
        // Only `== null` finds a null: `in` compares the way range filters do.
        {"in null", items.where(u"v"_s, FilterOp::In, ValueArray{nullptr}), {}},
        {"equality and contains",
         items.where(u"tags"_s, FilterOp::ArrayContains, u"x"_s).where(u"v"_s, FilterOp::Equal, 1),
         {u"b"_s}},
    };
    for (const QueryCase &c : cases)
        EXPECT_EQ(run(c.query), c.expected) << c.name;
}

// Range filters are bounded by type: `>= 2` never matches a string or a timestamp.
TEST_P(DocumentStoreConformance, RangeFiltersWithOrdering)
{
    put({{u"scores/a"_s, {{u"score"_s, 1}}},
         {u"scores/b"_s, {{u"score"_s, 2}}},
         {u"scores/c"_s, {{u"score"_s, 2.0}}},
         {u"scores/d"_s, {{u"score"_s, 4.5}}},
         {u"scores/e"_s, {{u"score"_s, 5}}},
         {u"scores/f"_s, {{u"score"_s, u"3"_s}}},
         {u"scores/g"_s, {{u"score"_s, Timestamp{3, 0}}}},
         {u"scores/h"_s, {{u"score"_s, 3}}},
         {u"scores/i"_s, {{u"other"_s, 3}}}});
    // Takes in b (2), c (2.0), h (3) and d (4.5). The strict upper bound drops e (5), the lower
    // one a (1); the string, the timestamp and the document without a score are out as well.
    const Query range =
        on(u"scores"_s).where(u"score"_s, FilterOp::GreaterOrEqual, 2).where(u"score"_s, FilterOp::Less, 5);
    // A range without an ordering sorts by its own field. b and c tie at 2 and are settled by id,
    // which follows the direction: b, c when ascending, c, b when descending.
    const QList<QueryCase> cases{
        {"implicit order", range, {u"b"_s, u"c"_s, u"h"_s, u"d"_s}},
        {"ascending", range.orderBy(u"score"_s), {u"b"_s, u"c"_s, u"h"_s, u"d"_s}},
        {"descending", range.orderBy(u"score"_s, Direction::Descending), {u"d"_s, u"h"_s, u"c"_s, u"b"_s}},
        {"limit", range.limit(2), {u"b"_s, u"c"_s}},
        {"greater", on(u"scores"_s).where(u"score"_s, FilterOp::Greater, 2.0), {u"h"_s, u"d"_s, u"e"_s}},
        {"at most", on(u"scores"_s).where(u"score"_s, FilterOp::LessOrEqual, 2), {u"a"_s, u"b"_s, u"c"_s}},
        {"strings", on(u"scores"_s).where(u"score"_s, FilterOp::GreaterOrEqual, u""_s), {u"f"_s}},
    };
    for (const QueryCase &c : cases)
        EXPECT_EQ(run(c.query), c.expected) << c.name;
}

// The name search of the student lists: equality filters, then a prefix range up to U+F8FF.
TEST_P(DocumentStoreConformance, StringPrefixRange)
{
    QList<std::pair<QString, ValueMap>> documents;
    const QStringList names{u"aa"_s,       u"ab"_s,  u"abc"_s, u"abé"_s, u"abz"_s, u"ab\uF8FE"_s,
                            u"ab\uFFFD"_s, u"ab😀"_s, u"ac"_s,  u"b"_s,   u"AB"_s};
    for (qsizetype i = 0; i < names.size(); ++i) {
        // Index 2 (abc) goes to another school and index 4 (abz) is archived, so the equality
        // filters have documents inside the prefix range to drop.
        const bool other = i == 2;
        documents.append({u"students/s%1"_s.arg(i, 2, 10, QLatin1Char('0')),
                          {{u"schoolId"_s, other ? u"school2"_s : u"school1"_s},
                           {u"status"_s, i == 4 ? u"archived"_s : u"active"_s},
                           {u"nameLower"_s, names[i]}}});
    }
    put(documents);
    // The prefix itself is in the range, while the upper bound, prefix plus U+F8FF, is not. For
    // "ab" that takes in "ab" and "ab" + U+F8FE but not "ab" + U+FFFD.
    const auto search = [](const QString &prefix) {
        return on(u"students"_s)
            .where(u"schoolId"_s, FilterOp::Equal, u"school1"_s)
            .where(u"status"_s, FilterOp::Equal, u"active"_s)
            .where(u"nameLower"_s, FilterOp::GreaterOrEqual, prefix)
            .where(u"nameLower"_s, FilterOp::Less, QString(prefix + QChar(0xF8FF)))
            .orderBy(u"nameLower"_s);
    };
    // "abc" is another school's, "abz" archived; U+FFFD and the emoji sort after U+F8FF in UTF-8.
    EXPECT_EQ(run(search(u"ab"_s)), (QStringList{u"s01"_s, u"s03"_s, u"s05"_s}));
    EXPECT_EQ(run(search(u"ab"_s).limit(2)), (QStringList{u"s01"_s, u"s03"_s}));
    // Here U+FFFD and the emoji are both in range, and in UTF-8 byte order the emoji comes second.
    // Compared by UTF-16 units, its first half, D83D, would sort before even U+F8FE. "AB" is out
    // because capitals sort before small letters.
    EXPECT_EQ(run(search(u"a"_s)),
              (QStringList{u"s00"_s, u"s01"_s, u"s03"_s, u"s05"_s, u"s06"_s, u"s07"_s, u"s08"_s}));
    EXPECT_EQ(run(search(u"abé"_s)), QStringList{u"s03"_s});
    EXPECT_EQ(run(search(u"x"_s)), QStringList{});
}

// Paging with startAfter visits every document once, also across runs of equal sort values.
TEST_P(DocumentStoreConformance, PagingWithCursorAcrossEqualValues)
{
    // Id, class, grade and name. Grade 1 occurs three times and grade 2 five times, with 1.0 and
    // 2.0 among them, so page breaks fall inside runs of equal values.
    const QList<std::tuple<QString, QString, Value, QString>> rows{
        {u"g01"_s, u"a"_s, 3, u"n1"_s},   {u"g02"_s, u"b"_s, 1, u"n2"_s}, {u"g03"_s, u"a"_s, 2, u"n3"_s},
        {u"g04"_s, u"a"_s, 2.0, u"n4"_s}, {u"g05"_s, u"b"_s, 2, u"n5"_s}, {u"g06"_s, u"a"_s, 1, u"n6"_s},
        {u"g07"_s, u"a"_s, 2, u"n7"_s},   {u"g08"_s, u"b"_s, 3, u"n8"_s}, {u"g09"_s, u"a"_s, 2, u"n9"_s},
        {u"g10"_s, u"a"_s, 1.0, u"n0"_s}};
    QList<std::pair<QString, ValueMap>> documents;
    for (const auto &[id, cls, grade, name] : rows)
        documents.append({u"grades/"_s + id, {{u"cls"_s, cls}, {u"grade"_s, grade}, {u"name"_s, name}}});
    documents.append({u"grades/g11"_s, {{u"cls"_s, u"a"_s}}}); // no grade: never on a page ordered by it
    put(documents);

    const Query grades = on(u"grades"_s);
    // Equal grades are settled by id in the direction of the ordering. With two orderings the name
    // decides first, descending: g06 (n6), g02 (n2), g10 (n0). Only the ordering by `__name__`
    // lists g11, since a document without a grade still has a name.
    const QList<QueryCase> cases{
        {"ascending",
         grades.orderBy(u"grade"_s),
         {u"g02"_s, u"g06"_s, u"g10"_s, u"g03"_s, u"g04"_s, u"g05"_s, u"g07"_s, u"g09"_s, u"g01"_s,
          u"g08"_s}},
        {"descending",
         grades.orderBy(u"grade"_s, Direction::Descending),
         {u"g08"_s, u"g01"_s, u"g09"_s, u"g07"_s, u"g05"_s, u"g04"_s, u"g03"_s, u"g10"_s, u"g06"_s,
          u"g02"_s}},
        {"filtered",
         grades.where(u"cls"_s, FilterOp::Equal, u"a"_s).orderBy(u"grade"_s),
         {u"g06"_s, u"g10"_s, u"g03"_s, u"g04"_s, u"g07"_s, u"g09"_s, u"g01"_s}},
        {"filtered descending",
         grades.where(u"cls"_s, FilterOp::Equal, u"a"_s).orderBy(u"grade"_s, Direction::Descending),
         {u"g01"_s, u"g09"_s, u"g07"_s, u"g04"_s, u"g03"_s, u"g10"_s, u"g06"_s}},
        {"two orderings",
         grades.orderBy(u"grade"_s).orderBy(u"name"_s, Direction::Descending),
         {u"g06"_s, u"g02"_s, u"g10"_s, u"g09"_s, u"g07"_s, u"g05"_s, u"g04"_s, u"g03"_s, u"g08"_s,
          u"g01"_s}},
        {"range",
         grades.where(u"grade"_s, FilterOp::GreaterOrEqual, 2),
         {u"g03"_s, u"g04"_s, u"g05"_s, u"g07"_s, u"g09"_s, u"g01"_s, u"g08"_s}},
        // (Descending by name needs an index of its own, which the emulator does not have.)
        {"by name",
         grades.orderBy(u"__name__"_s),
         {u"g01"_s, u"g02"_s, u"g03"_s, u"g04"_s, u"g05"_s, u"g06"_s, u"g07"_s, u"g08"_s, u"g09"_s, u"g10"_s,
          u"g11"_s}},
    };
    for (const QueryCase &c : cases) {
        EXPECT_EQ(run(c.query), c.expected) << c.name;
        for (const int pageSize : {1, 2, 3}) {
            QStringList seen;
            std::optional<DocumentSnapshot> last;
            // Allows one page more than there are results: ten documents in pages of 1 take ten
            // full pages and an empty eleventh. The bound also ends the loop if a cursor fails to
            // advance.
            for (int pages = 0; pages <= c.expected.size(); ++pages) {
                // The cursor is the whole snapshot, not just its grade: in ascending pages of 2
                // the first ends at g06, and the next must start at g10, which also has grade 1.
                const Query page = last ? c.query.limit(pageSize).startAfter(*last) : c.query.limit(pageSize);
                const QuerySnapshot result = await(store().getQuery(page));
                seen += ids(result);
                // A short page is the last. Leaving here also keeps `last()` from being called on
                // an empty page.
                if (result.size() < pageSize)
                    break;
                last = result.last();
            }
            EXPECT_EQ(seen, c.expected) << c.name << ", pages of " << pageSize;
        }
    }
}

TEST_P(DocumentStoreConformance, CountsWithFilters)
{
    // `other/a` and `counts/a/sub/x` are active too, but they lie in other collections and must
    // not be counted.
    put({{u"counts/a"_s,
          {{u"status"_s, u"active"_s}, {u"kind"_s, u"x"_s}, {u"score"_s, 1}, {u"tags"_s, ValueArray{}}}},
         {u"counts/b"_s, {{u"status"_s, u"active"_s}, {u"kind"_s, u"y"_s}, {u"score"_s, 2.5}}},
         {u"counts/c"_s, {{u"status"_s, u"active"_s}, {u"kind"_s, u"x"_s}, {u"tags"_s, ValueArray{u"t"_s}}}},
         {u"counts/d"_s, {{u"status"_s, u"archived"_s}, {u"kind"_s, u"x"_s}, {u"score"_s, 3}}},
         {u"counts/e"_s, {{u"status"_s, u"active"_s}, {u"score"_s, u"high"_s}, {u"tags"_s, ValueArray{}}}},
         {u"other/a"_s, {{u"status"_s, u"active"_s}}},
         {u"counts/a/sub/x"_s, {{u"status"_s, u"active"_s}}}});
    const Query counts = on(u"counts"_s);
    const Query active = counts.where(u"status"_s, FilterOp::Equal, u"active"_s);
    // For equality and range only b (2.5) is left: a has 1, c has no score, d is archived and the
    // score of e is a string.
    const QList<std::pair<const char *, Query>> queries{
        {"all", counts},
        {"equality", active},
        {"two equalities", active.where(u"kind"_s, FilterOp::Equal, u"x"_s)},
        {"equality and range", active.where(u"score"_s, FilterOp::GreaterOrEqual, 2)},
        {"empty array", counts.where(u"tags"_s, FilterOp::Equal, ValueArray{})},
        {"contains", counts.where(u"tags"_s, FilterOp::ArrayContains, u"t"_s)},
        {"in", counts.where(u"kind"_s, FilterOp::In, ValueArray{u"y"_s, u"z"_s})},
        {"none", counts.where(u"kind"_s, FilterOp::Equal, u"none"_s)},
        {"limit", active.limit(2)},
        {"empty collection", on(u"nothing"_s)},
    };
    // Matched to `queries` by position, so a query added there needs its number at the same place
    // here.
    const QList<std::int64_t> expected{5, 4, 2, 1, 2, 1, 1, 0, 2, 0};
    for (qsizetype i = 0; i < queries.size(); ++i) {
        EXPECT_EQ(await(store().count(queries[i].second)), expected[i]) << queries[i].first;
        // Fetching must agree with counting. With the limit, both give 2 although four documents
        // are active.
        EXPECT_EQ(run(queries[i].second).size(), expected[i]) << queries[i].first;
    }
}

TEST_P(DocumentStoreConformance, SubcollectionsAreQueriedApart)
{
    put({{u"students/s1/transactions/t1"_s, {{u"amount"_s, 10}}},
         {u"students/s1/transactions/t2"_s, {{u"amount"_s, 5}}},
         {u"students/s2/transactions/t3"_s, {{u"amount"_s, 7}}},
         {u"transactions/t4"_s, {{u"amount"_s, 1}}},
         {u"students/s1/payment_overrides/student_override"_s, {{u"amount"_s, 3}}}});
    // A collection is identified by its full path, so this one shares only its last segment with
    // the `transactions` of s2 and the one at the top level.
    const Query s1 = Query(DocumentPath::parse(u"students/s1"_s).collection(u"transactions"_s));
    EXPECT_EQ(run(s1.orderBy(u"amount"_s)), (QStringList{u"t2"_s, u"t1"_s}));
    EXPECT_EQ(await(store().count(s1)), 2);
    EXPECT_EQ(run(on(u"transactions"_s)), QStringList{u"t4"_s});
    // The parent documents were never written: they do not exist, and top-level queries skip them.
    EXPECT_FALSE(get(u"students/s1"_s).exists());
    EXPECT_EQ(run(on(u"students"_s)), QStringList{});
    EXPECT_TRUE(get(u"students/s1/payment_overrides/student_override"_s).exists());
}

} // namespace orvella::cloud::conformance
