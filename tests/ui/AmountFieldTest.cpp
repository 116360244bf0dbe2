/*
 * Checks an input field that keeps only the digits 0-9 and groups them in thousands, and the
 * functions that turn amounts into text and back. User edits, simulated by key clicks and
 * `insert`, are filtered, regrouped and limited to 2^53. Text set by the program with `setText` is
 * shown unchanged and becomes the state that a refused edit falls back to.
 */
#include "ui/AmountField.h"

#include <QTest>
#include <gtest/gtest.h>

using namespace orvella::ui;

namespace {

// Typing regroups after each key, while a paste arrives in one piece; both must end in the same
// text. A decimal point is dropped like any other character: `12.50` goes through 12 and 125 to
// 1,250. Leading zeros do not count towards the size limit, so the 26-digit input ends as 12.
TEST(AmountFieldTest, TypedAndPastedTextBecomesGroupedDigits)
{
    const struct {
        const char *input;
        const char *shown;
    } cases[] = {
        {"1234567", "1,234,567"},
        {"1", "1"},
        {"1000", "1,000"},
        {"0", "0"},
        {"007", "7"},
        {"abc", ""},
        {"-5", "5"},
        {"12.50", "1,250"},
        {"USD 1,500.00", "150,000"},
        {"  42 ", "42"},
        {"9007199254740992", "9,007,199,254,740,992"},
        {"00000000000000000000000012", "12"},
    };
    for (const auto &c : cases) {
        AmountField typed;
        QTest::keyClicks(&typed, QString::fromUtf8(c.input));
        EXPECT_EQ(typed.text(), QString::fromUtf8(c.shown)) << "typed " << c.input;
        EXPECT_EQ(typed.cursorPosition(), typed.text().size()) << c.input;

        AmountField pasted;
        pasted.insert(QString::fromUtf8(c.input));
        EXPECT_EQ(pasted.text(), QString::fromUtf8(c.shown)) << "pasted " << c.input;
    }
}

TEST(AmountFieldTest, OnlyAsciiDigitsCount)
{
    AmountField field;
    field.insert(QStringLiteral("١٢٣"));
    EXPECT_EQ(field.text(), QString()) << "Arabic-Indic digits are not 0-9";
    // In mixed text the foreign digit is dropped and the ASCII one stays. A test such as
    // `QChar::isDigit` would accept both.
    field.insert(QStringLiteral("٥5"));
    EXPECT_EQ(field.text(), QStringLiteral("5"));
}

TEST(AmountFieldTest, EditsKeepTheGroupingAndPutTheCursorAtTheEnd)
{
    AmountField field;
    QTest::keyClicks(&field, QStringLiteral("1234"));
    EXPECT_EQ(field.text(), QStringLiteral("1,234"));
    QTest::keyClick(&field, Qt::Key_Backspace);
    EXPECT_EQ(field.text(), QStringLiteral("123"));

    // The 9 lands between 1 and 23, giving 1923. The cursor then goes to position 5, the end of
    // `1,923`, and does not stay behind the new digit.
    field.setCursorPosition(1);
    QTest::keyClicks(&field, QStringLiteral("9"));
    EXPECT_EQ(field.text(), QStringLiteral("1,923"));
    EXPECT_EQ(field.cursorPosition(), 5);

    field.selectAll();
    QTest::keyClick(&field, Qt::Key_Backspace);
    EXPECT_EQ(field.text(), QString()) << "empty stays empty";
    EXPECT_EQ(field.amountValue(), 0.0);
}

TEST(AmountFieldTest, AmountsBeyondTwoToTheFiftyThirdAreRefused)
{
    AmountField field;
    QTest::keyClicks(&field, QStringLiteral("9007199254740992"));
    EXPECT_EQ(field.amountValue(), 9007199254740992.0);
    QTest::keyClicks(&field, QStringLiteral("1"));
    EXPECT_EQ(field.text(), QStringLiteral("9,007,199,254,740,992")) << "the extra digit is refused";

    QTest::keyClick(&field, Qt::Key_Backspace);
    EXPECT_EQ(field.text(), QStringLiteral("900,719,925,474,099"));
    // 900719925474099 followed by 3 is 9007199254740993, one above the limit. Converted to a
    // double it rounds to 2^53, so a check made after the conversion would let it through.
    QTest::keyClicks(&field, QStringLiteral("3"));
    EXPECT_EQ(field.text(), QStringLiteral("900,719,925,474,099"))
        << "2^53 + 1 is not kept exactly by a double";

    AmountField empty;
    empty.insert(QStringLiteral("99999999999999999999"));
    EXPECT_EQ(empty.text(), QString()) << "a paste too large leaves the field as it was";

    AmountField programmed;
    programmed.setText(QStringLiteral("1,500"));
    // Puts the cursor at the end with nothing selected, so the paste adds to `1,500` instead of
    // replacing it.
    programmed.end(false);
    programmed.insert(QStringLiteral("99999999999999999999"));
    EXPECT_EQ(programmed.text(), QStringLiteral("1,500"))
        << "the text set by the program counts as the last good one";
}

// The same `1,234.5` typed by a user would turn into 12,345. Parsing ignores commas wherever they
// stand, so `1,2,3` is 123, and gives 0 for empty or unreadable text. It also accepts values far
// above the limit for typing.
TEST(AmountFieldTest, ProgramTextIsShownAsGivenAndReadBack)
{
    AmountField field;
    field.setText(QStringLiteral("1,234.5"));
    EXPECT_EQ(field.text(), QStringLiteral("1,234.5")) << "a stored fractional amount is not mangled";
    EXPECT_DOUBLE_EQ(field.amountValue(), 1234.5);

    const struct {
        const char *text;
        double value;
    } cases[] = {{"1,500", 1500}, {"", 0},
                 {"abc", 0},      {"9,223,372,036,854,775,807", 9223372036854775807.0},
                 {"0", 0},        {"1,2,3", 123}};
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(AmountField::parseAmount(QString::fromUtf8(c.text)), c.value) << c.text;
}

// Rounding comes before grouping: 999.9999 becomes 1000 and needs a comma. Trailing zeros are
// dropped, and a negative value that rounds to zero loses its minus sign.
TEST(AmountFormatTest, GroupsThousandsWithAtMostThreeFractionDigits)
{
    const struct {
        double value;
        const char *text;
    } cases[] = {
        {1500, "1,500"},     {1234.5, "1,234.5"},    {0, "0"},
        {999, "999"},        {1000000, "1,000,000"}, {1234567.891, "1,234,567.891"},
        {1.23456, "1.235"},  {2.10, "2.1"},          {0.5, "0.5"},
        {999.9999, "1,000"}, {-1500.5, "-1,500.5"},  {0.0001, "0"},
        {-0.0001, "0"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(amountFormat(c.value), QString::fromUtf8(c.text)) << c.value;
}

} // namespace
