/*
 * Pins down how typed values are turned into Firestore's JSON form and back. A table of value and
 * JSON pairs is run in both directions, then separate tests cover the integer and double split,
 * looser spellings that are only read, and input that must be refused. The two small helpers
 * convert between JSON text and QJsonObject, so the cases can be written as literal strings.
 */
#include "cloud/JsonValueCodec.h"

#include "cloud/CloudError.h"

#include <QJsonDocument>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace Qt::Literals::StringLiterals;
using orvella::cloud::CloudError;
using orvella::cloud::JsonValueCodec;
using orvella::cloud::Timestamp;
using orvella::cloud::Value;
using orvella::cloud::ValueArray;
using orvella::cloud::ValueMap;

namespace {

// Compact output has no added whitespace, which lets the test compare it byte for byte with the
// literals.
QByteArray compact(const QJsonObject &json)
{
    return QJsonDocument(json).toJson(QJsonDocument::Compact);
}

// Malformed text gives an empty object instead of an error, so a typo in a case's JSON would act
// like {}.
QJsonObject parse(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

// Each case is used for encoding and decoding, so its JSON must be the exact spelling the encoder
// writes, not merely one the decoder accepts. The name only labels failures.
struct WireCase {
    const char *name;
    Value value;
    const char *json;
};

} // namespace

// The exact wire form of each type, and back.
TEST(JsonValueCodec, EncodesEachTypeAsFirestoreDoes)
{
    // Integers travel as strings because 9007199254740993 is 2^53 + 1, which a double cannot hold.
    // Timestamp fractions drop trailing zeros: 120,000,000 ns is written as .12, while 1 ns needs
    // nine digits.
    const QList<WireCase> cases{
        {"null", nullptr, R"({"nullValue":null})"},
        {"bool", false, R"({"booleanValue":false})"},
        {"integer beyond 2^53", std::int64_t(9'007'199'254'740'993),
         R"({"integerValue":"9007199254740993"})"},
        {"int64 min", std::numeric_limits<std::int64_t>::min(), R"({"integerValue":"-9223372036854775808"})"},
        {"double", 2.5, R"({"doubleValue":2.5})"},
        {"nan", std::numeric_limits<double>::quiet_NaN(), R"({"doubleValue":"NaN"})"},
        {"infinity", std::numeric_limits<double>::infinity(), R"({"doubleValue":"Infinity"})"},
        {"minus infinity", -std::numeric_limits<double>::infinity(), R"({"doubleValue":"-Infinity"})"},
        {"timestamp", Timestamp{1'767'225'600, 120'000'000},
         R"({"timestampValue":"2026-01-01T00:00:00.12Z"})"},
        {"timestamp nanos", Timestamp{0, 1}, R"({"timestampValue":"1970-01-01T00:00:00.000000001Z"})"},
        {"string", u"ک \"q\""_s, R"({"stringValue":"ک \"q\""})"},
        {"bytes", Value::bytes(QByteArray("\x00\xff", 2)), R"({"bytesValue":"AP8="})"},
        {"empty array", ValueArray{}, R"({"arrayValue":{}})"},
        {"array", ValueArray{1, 1.5},
         R"({"arrayValue":{"values":[{"integerValue":"1"},{"doubleValue":1.5}]}})"},
        {"empty map", ValueMap{}, R"({"mapValue":{}})"},
        {"map", ValueMap{{u"a.b"_s, true}}, R"({"mapValue":{"fields":{"a.b":{"booleanValue":true}}}})"},
    };
    for (const WireCase &c : cases) {
        EXPECT_EQ(compact(JsonValueCodec::encode(c.value)), QByteArray(c.json)) << c.name;
        EXPECT_EQ(JsonValueCodec::decode(parse(c.json)), c.value) << c.name;
    }
}

TEST(JsonValueCodec, KeepsIntegersAndDoublesApart)
{
    EXPECT_TRUE(JsonValueCodec::decode(parse(R"({"doubleValue":1})")).isDouble());
    EXPECT_TRUE(JsonValueCodec::decode(parse(R"({"integerValue":"1"})")).isInteger());
    // JSON may show 3.0 as a bare 3, so the type must come from the doubleValue tag and not from
    // the digits.
    const Value whole = JsonValueCodec::decode(JsonValueCodec::encode(3.0));
    EXPECT_TRUE(whole.isDouble());
    EXPECT_EQ(whole, Value(3.0));
    // The shortest text that reads back as the same double.
    const double tenth = 0.1;
    EXPECT_EQ(JsonValueCodec::decode(JsonValueCodec::encode(tenth)).toDouble(), tenth);
}

// What other writers may send: offsets, number-typed integers, string doubles.
TEST(JsonValueCodec, ReadsTheOtherAcceptedSpellings)
{
    EXPECT_EQ(JsonValueCodec::decode(parse(R"({"integerValue":42})")), Value(42));
    EXPECT_EQ(JsonValueCodec::decode(parse(R"({"doubleValue":"2.5"})")), Value(2.5));
    // 02:00 at offset +02:00 is midnight UTC, and the .5 becomes 500,000,000 ns.
    EXPECT_EQ(JsonValueCodec::decode(parse(R"({"timestampValue":"2026-01-01T02:00:00.5+02:00"})")),
              Value(Timestamp{1'767'225'600, 500'000'000}));
    EXPECT_EQ(JsonValueCodec::decode(parse(R"({"arrayValue":{"values":[]}})")), Value(ValueArray{}));
    EXPECT_EQ(JsonValueCodec::decode(parse(R"({"mapValue":{"fields":{}}})")), Value(ValueMap{}));
}

TEST(JsonValueCodec, RejectsWhatIsNotAValue)
{
    // Besides malformed contents, this covers an object with no type tag, one with an unknown tag
    // and one with two tags.
    for (const char *json :
         {R"({})", R"({"integerValue":"12x"})", R"({"integerValue":1.5})",
          R"({"timestampValue":"yesterday"})", R"({"bytesValue":"***"})", R"({"stringValue":1})",
          R"({"mysteryValue":1})", R"({"nullValue":null,"booleanValue":true})"}) {
        try {
            JsonValueCodec::decode(parse(json));
            ADD_FAILURE() << "accepted " << json;
        } catch (const CloudError &error) {
            EXPECT_EQ(error.code(), u"internal"_s) << json;
        }
    }
    // Sentinels have no stored form to encode. The second case hides one inside a map, so the
    // refusal must reach nested values.
    EXPECT_THROW(JsonValueCodec::encode(Value::serverTimestamp()), CloudError);
    EXPECT_THROW(JsonValueCodec::encode(ValueMap{{u"t"_s, Value::deleteField()}}), CloudError);
}
