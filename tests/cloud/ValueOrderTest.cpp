/*
 * Checks that two ways of ordering values agree: the direct comparison and the byte order of
 * encoded index keys. A table of rows, sorted from smallest to largest, gives the expected answer
 * for each pair, and one test runs both orderings against it. A second test covers stored
 * equality, which is stricter than the ordering.
 */
#include "cloud/Value.h"
#include "cloud/local/IndexKey.h"

#include <gtest/gtest.h>
#include <limits>

using namespace orvella::cloud;
using orvella::cloud::local::IndexKey::encode;

namespace {

// Values in a row compare equal; each row sorts after the one before (Firestore's order).
QList<QList<Value>> comparisonGroups()
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Rows must stay in ascending order, since their position is the expected result. The integer
    // 9007199254740993 has its own row because converting it to double would round it to the row
    // before. Timestamp{-1, 999'999'999} is one nanosecond before the epoch. A prefix sorts before
    // the longer value, and maps compare key first, then value: {a:1}, {a:1, b:0}, {a:2}, {b:0}.
    return {
        {Value()},
        {Value(false)},
        {Value(true)},
        {Value(nan), Value(-nan)},
        {Value(-inf)},
        {Value(std::numeric_limits<std::int64_t>::min())},
        {Value(-1.5)},
        {Value(-1), Value(-1.0)},
        {Value(0), Value(0.0), Value(-0.0)},
        {Value(std::numeric_limits<double>::denorm_min())},
        {Value(1), Value(1.0)},
        {Value(1.5)},
        {Value(std::int64_t(9007199254740992)), Value(9007199254740992.0)},
        {Value(std::int64_t(9007199254740993))},
        {Value(std::numeric_limits<std::int64_t>::max())},
        {Value(inf)},
        {Value(Timestamp{-1, 999'999'999})},
        {Value(Timestamp{0, 0})},
        {Value(Timestamp{0, 1})},
        {Value(Timestamp{1'767'225'600, 0})},
        {Value(QString())},
        {Value(QStringLiteral("\u0000"))},
        {Value(QStringLiteral("A"))},
        {Value(QStringLiteral("a"))},
        {Value(QStringLiteral("a\u0000"))},
        {Value(QStringLiteral("ab"))},
        {Value(QStringLiteral("é"))},
        {Value(QStringLiteral("\uFFFD"))},
        {Value(QStringLiteral("\U0001F600"))}, // above U+FFFD in UTF-8, below it in UTF-16
        {Value::bytes(QByteArray())},
        {Value::bytes(QByteArray("\x00", 1))},
        {Value::bytes(QByteArray("\x01", 1))},
        {Value::bytes(QByteArray("\xFF", 1))},
        {Value(ValueArray{})},
        {Value(ValueArray{Value()})},
        {Value(ValueArray{Value(1)}), Value(ValueArray{Value(1.0)})},
        {Value(ValueArray{Value(1), Value(QStringLiteral("a"))})},
        {Value(ValueArray{Value(2)})},
        {Value(ValueArray{Value(QStringLiteral("a"))})},
        {Value(ValueMap{})},
        {Value(ValueMap{{QStringLiteral("a"), Value(1)}}),
         Value(ValueMap{{QStringLiteral("a"), Value(1.0)}})},
        {Value(ValueMap{{QStringLiteral("a"), Value(1)}, {QStringLiteral("b"), Value(0)}})},
        {Value(ValueMap{{QStringLiteral("a"), Value(2)}})},
        {Value(ValueMap{{QStringLiteral("b"), Value(0)}})},
    };
}

} // namespace

TEST(ValueOrder, ComparisonGroupsAgreeWithCompareAndWithIndexKeys)
{
    const auto groups = comparisonGroups();
    // Both loops cover the full table, so each pair is checked in both directions and each value
    // against itself.
    for (qsizetype i = 0; i < groups.size(); ++i) {
        for (qsizetype j = 0; j < groups.size(); ++j) {
            for (const Value &a : groups[i]) {
                for (const Value &b : groups[j]) {
                    const int expected = i < j ? -1 : (i > j ? 1 : 0);
                    const int c = Value::compare(a, b);
                    // Only the sign of compare() matters, so a result of 7 counts as 1.
                    EXPECT_EQ((c > 0) - (c < 0), expected)
                        << a.debugString().toStdString() << " vs " << b.debugString().toStdString();
                    const QByteArray ka = encode(a);
                    const QByteArray kb = encode(b);
                    // Keys are compared as raw bytes. Values in the same row, such as 1 and 1.0,
                    // must therefore encode to identical bytes, or the index would order them
                    // apart.
                    const int k = ka < kb ? -1 : (kb < ka ? 1 : 0);
                    EXPECT_EQ(k, expected) << "index keys of " << a.debugString().toStdString() << " vs "
                                           << b.debugString().toStdString();
                }
            }
        }
    }
}

TEST(ValueOrder, StoredEqualityIsTypeExact)
{
    // 1 and 1.0 match the same query filter but are different stored values.
    EXPECT_FALSE(Value(1) == Value(1.0));
    EXPECT_TRUE(Value::queryEquals(Value(1), Value(1.0)));
    // Unlike a plain double, a stored NaN equals itself.
    EXPECT_TRUE(Value(std::numeric_limits<double>::quiet_NaN()) ==
                Value(std::numeric_limits<double>::quiet_NaN()));
    // The type check also reaches into array elements.
    EXPECT_FALSE(Value(ValueArray{Value(1)}) == Value(ValueArray{Value(1.0)}));
}
