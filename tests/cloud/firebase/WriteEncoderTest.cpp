/*
 * Checks the JSON that WriteEncoder produces for merged sets, updates and creates. Each case
 * builds a WriteBatch, passes it through encodeOnly, and compares the update mask, the server-side
 * transforms and the existence precondition of the resulting write. The strings helper flattens
 * JSON arrays so that paths can be compared in order. No server is involved, and the cases share
 * only the constant resource names.
 */
#include "cloud/firebase/WriteEncoder.h"

#include "cloud/CloudError.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace orvella::cloud;
using orvella::cloud::firebase::ResourceNames;
using orvella::cloud::firebase::WriteEncoder;

namespace {

const ResourceNames names(u"p"_s, u"(default)"_s);

// Encodes just the first write, so the batch must hold at least one. A CloudError from either
// validation or encoding reaches the caller.
QJsonObject encodeOnly(const WriteBatch &batch)
{
    batch.validate();
    return WriteEncoder::encode(batch.writes().first(), names);
}

// With an empty key the elements themselves are read as strings; otherwise each element is an
// object and the string under that key is taken. A missing or non-array value gives an empty list,
// so an empty result does not prove that the array was there.
QStringList strings(const QJsonValue &array, const QString &key = {})
{
    QStringList result;
    for (const QJsonValue &v : array.toArray())
        result << (key.isEmpty() ? v.toString() : v.toObject().value(key).toString());
    return result;
}

} // namespace

// A merged set masks each leaf, so nested maps merge; sentinels become mask entries and transforms.
TEST(WriteEncoder, MergedSetMasksLeavesAndTransformsSentinels)
{
    WriteBatch batch;
    batch.set(DocumentPath::parse(u"c/d"_s),
              {{u"a"_s, 1},
               {u"m"_s, ValueMap{{u"x"_s, ValueMap{{u"y"_s, 2}}},
                                 {u"empty"_s, ValueMap{}},
                                 {u"gone"_s, Value::deleteField()}}},
               {u"t"_s, ValueMap{{u"at"_s, Value::serverTimestamp()}}},
               {u"odd name"_s, ValueArray{1}}},
              true);
    const QJsonObject write = encodeOnly(batch);
    EXPECT_EQ(write.value(u"update"_s).toObject().value(u"name"_s).toString(),
              u"projects/p/databases/(default)/documents/c/d"_s);
    // An empty map counts as a leaf, hence m.empty, while x contributes only its deepest path,
    // m.x.y. The name with a space needs backticks to be a valid path segment.
    EXPECT_EQ(strings(write.value(u"updateMask"_s).toObject().value(u"fieldPaths"_s)),
              (QStringList{u"a"_s, u"m.empty"_s, u"m.gone"_s, u"m.x.y"_s, u"`odd name`"_s}));
    EXPECT_EQ(strings(write.value(u"updateTransforms"_s), u"fieldPath"_s), QStringList{u"t.at"_s});
    EXPECT_EQ(write.value(u"updateTransforms"_s)
                  .toArray()
                  .first()
                  .toObject()
                  .value(u"setToServerValue"_s)
                  .toString(),
              u"REQUEST_TIME"_s);
    // Only masked values travel: "gone" has none, "t" is the transform's.
    EXPECT_EQ(QJsonDocument(write.value(u"update"_s).toObject().value(u"fields"_s).toObject())
                  .toJson(QJsonDocument::Compact),
              QByteArray(R"({"a":{"integerValue":"1"},"m":{"mapValue":{"fields":{"empty":{"mapValue":{}},)"
                         R"("x":{"mapValue":{"fields":{"y":{"integerValue":"2"}}}}}}},)"
                         R"("odd name":{"arrayValue":{"values":[{"integerValue":"1"}]}}})"));
    // Without a precondition the merge applies whether or not the document exists.
    EXPECT_FALSE(write.contains(u"currentDocument"_s));
}

TEST(WriteEncoder, UpdateMasksItsPathsAndRequiresTheDocument)
{
    WriteBatch batch;
    // Keys here are field paths: the backticks keep a.b as one segment, with c nested inside it.
    batch.update(DocumentPath::parse(u"c/d"_s), {{u"`a.b`.c"_s, 1}, {u"t"_s, Value::serverTimestamp()}});
    const QJsonObject write = encodeOnly(batch);
    EXPECT_EQ(strings(write.value(u"updateMask"_s).toObject().value(u"fieldPaths"_s)),
              QStringList{u"`a.b`.c"_s});
    EXPECT_EQ(write.value(u"currentDocument"_s).toObject().value(u"exists"_s), QJsonValue(true));
    EXPECT_EQ(strings(write.value(u"updateTransforms"_s), u"fieldPath"_s), QStringList{u"t"_s});

    // Only a transform: the mask must still be there, empty, or the server would replace the document.
    WriteBatch stampOnly;
    stampOnly.update(DocumentPath::parse(u"c/d"_s), {{u"t"_s, Value::serverTimestamp()}});
    const QJsonObject stamp = encodeOnly(stampOnly);
    // Checked separately because a missing fieldPaths would also read as an empty array below.
    ASSERT_TRUE(stamp.value(u"updateMask"_s).toObject().contains(u"fieldPaths"_s));
    EXPECT_TRUE(stamp.value(u"updateMask"_s).toObject().value(u"fieldPaths"_s).toArray().isEmpty());

    WriteBatch overlapping;
    // One path is a prefix of the other, so a would have to be both 1 and a map holding b.
    overlapping.update(DocumentPath::parse(u"c/d"_s), {{u"a"_s, 1}, {u"a.b"_s, 2}});
    EXPECT_THROW(encodeOnly(overlapping), CloudError);
}

TEST(WriteEncoder, PlainSetAndCreateHaveNoMask)
{
    WriteBatch batch;
    batch.create(DocumentPath::parse(u"c/d"_s), {{u"a"_s, ValueMap{{u"t"_s, Value::serverTimestamp()}}}});
    const QJsonObject write = encodeOnly(batch);
    EXPECT_FALSE(write.contains(u"updateMask"_s));
    // An absent exists would be undefined, not false, so this also proves the precondition was
    // written.
    EXPECT_EQ(write.value(u"currentDocument"_s).toObject().value(u"exists"_s), QJsonValue(false));
    EXPECT_EQ(strings(write.value(u"updateTransforms"_s), u"fieldPath"_s), QStringList{u"a.t"_s});
}
