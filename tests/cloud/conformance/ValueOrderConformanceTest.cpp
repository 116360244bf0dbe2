/*
 * Builds a ladder of field values in which the row stands for the sort rank, stores each value in
 * a document of its own, and checks that the store's ordering and equality follow the ladder. Ids
 * made from row and column tie a document to its place, so expected results come from the same
 * indices as the data. Both tests rely on these ids sorting by row and then by column, because
 * ties are settled by document name.
 */
#include "ConformanceTest.h"

#include <cmath>
#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace orvella::cloud::conformance {

namespace {

// The comparison groups: values in a row compare equal, each row sorts after the one before.
QList<ValueArray> comparisonGroups()
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The minimum is -2^63, which a double holds exactly, so its row has a double twin. The
    // maximum, 2^63 - 1, has none: the nearest double is 2^63.
    const std::int64_t int64Min = std::numeric_limits<std::int64_t>::min();
    const std::int64_t int64Max = std::numeric_limits<std::int64_t>::max();
    // From 2^53 on, doubles skip odd whole numbers: 2^53 + 1 has no double of its own, while 2^53
    // + 2 is exact and gets a twin.
    const std::int64_t twoTo53 = std::int64_t(1) << 53;
    return {
        {nullptr},
        {false},
        {true},
        {nan},
        {-inf},
        {int64Min, -9223372036854775808.0},
        {-1.5},
        {-1, -1.0},
        {0, 0.0, -0.0},
        {0.5},
        {1, 1.0},
        {twoTo53, double(twoTo53)},
        {twoTo53 + 1}, // a double cannot hold it: comparing through double would call it 2^53
        {twoTo53 + 2, double(twoTo53 + 2)},
        {int64Max},
        {inf},
        {Timestamp{-86'400, 0}},
        {Timestamp{0, 0}},
        {Timestamp{1'767'225'600, 0}},
        {Timestamp{1'767'225'600, 1'000}},
        {Timestamp{1'767'225'601, 0}},
        {u""_s},
        {u"A"_s},
        {u"Z"_s},
        {u"a"_s},
        {u"ab"_s},
        {u"é"_s},
        {u"中"_s},
        {u"\uFF61"_s},
        {u"😀"_s}, // UTF-8 order puts it after U+FF61; UTF-16 order would not
        {Value::bytes({})},
        {Value::bytes(QByteArray("\x00", 1))},
        {Value::bytes(QByteArray("\x00\x01", 2))},
        {Value::bytes("\x01")},
        {Value::bytes("\xff")},
        {ValueArray{}},
        {ValueArray{nullptr}},
        {ValueArray{false}},
        {ValueArray{1}, ValueArray{1.0}},
        {ValueArray{1, u"a"_s}},
        {ValueArray{2}},
        {ValueArray{u"a"_s}},
        {ValueMap{}},
        {ValueMap{{u"a"_s, nullptr}}},
        {ValueMap{{u"a"_s, 1}}, ValueMap{{u"a"_s, 1.0}}},
        {ValueMap{{u"a"_s, 1}, {u"b"_s, 0}}},
        {ValueMap{{u"a"_s, 2}}},
        {ValueMap{{u"b"_s, 0}}},
    };
}

// The row is padded to two digits so that text order equals number order: row 5, column 1 gives
// r05-c1, which sorts before r10-c0. This holds up to row 99 and column 9.
QString idFor(qsizetype row, qsizetype column)
{
    return u"r%1-c%2"_s.arg(row, 2, 10, QLatin1Char('0')).arg(column);
}

} // namespace

// Stored, read back by an ordering on the field: the rows in order, ties by document name.
TEST_P(DocumentStoreConformance, ComparisonGroupsOrderAcrossTypes)
{
    const QList<ValueArray> groups = comparisonGroups();
    QList<std::pair<QString, ValueMap>> documents;
    QStringList ascending;
    for (qsizetype row = 0; row < groups.size(); ++row)
        for (qsizetype column = 0; column < groups[row].size(); ++column) {
            documents.append({u"values/"_s + idFor(row, column), {{u"v"_s, groups[row][column]}}});
            ascending << idFor(row, column);
        }
    put(documents);

    const QuerySnapshot result = await(store().getQuery(on(u"values"_s).orderBy(u"v"_s)));
    EXPECT_EQ(ids(result), ascending);
    // Every value reads back as written, integer or double alike.
    for (const DocumentSnapshot &document : result) {
        // For r05-c1, mid(1, 2) gives 05 and mid(5) gives 1, so this parsing must change together
        // with idFor.
        const qsizetype row = document.id().mid(1, 2).toInt();
        const qsizetype column = document.id().mid(5).toInt();
        EXPECT_EQ(document.value(u"v"_s), groups[row][column]) << document.id().toStdString();
    }

    QStringList descending = ascending;
    // A full reversal is right because the tie-break by name turns round as well: r10-c1 comes
    // before r10-c0.
    std::reverse(descending.begin(), descending.end());
    EXPECT_EQ(run(on(u"values"_s).orderBy(u"v"_s, Direction::Descending)), descending);
}

// `==` matches exactly its row: 1 finds 1.0, [1] finds [1.0], null and NaN find themselves.
TEST_P(DocumentStoreConformance, EqualityMatchesItsComparisonGroup)
{
    const QList<ValueArray> groups = comparisonGroups();
    QList<std::pair<QString, ValueMap>> documents;
    for (qsizetype row = 0; row < groups.size(); ++row)
        for (qsizetype column = 0; column < groups[row].size(); ++column)
            documents.append({u"values/"_s + idFor(row, column), {{u"v"_s, groups[row][column]}}});
    put(documents);

    for (qsizetype row = 0; row < groups.size(); ++row) {
        for (qsizetype column = 0; column < groups[row].size(); ++column) {
            // The whole row is expected, whichever member is asked for: filtering by 1 or by 1.0
            // must find both r10-c0 and r10-c1.
            QStringList expected;
            for (qsizetype c = 0; c < groups[row].size(); ++c)
                expected << idFor(row, c);
            EXPECT_EQ(run(on(u"values"_s).where(u"v"_s, FilterOp::Equal, groups[row][column])), expected)
                << "v == " << groups[row][column].debugString().toStdString();
        }
    }
}

} // namespace orvella::cloud::conformance
