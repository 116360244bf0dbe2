/*
 * Tests the rules that are enforced on paths, queries and write batches before anything reaches a
 * store. Paths are refused when they are parsed, whereas queries and batches can be built in a bad
 * state and are refused by validate(). Most cases run a small lambda through errorCodeOf and
 * compare the resulting code, with "none" expected for the valid counterparts. The rest check the
 * parts of parsed paths, generated ids and the sort order a query ends up with.
 */
#include "cloud/Path.h"

#include "cloud/CloudError.h"
#include "cloud/Query.h"
#include "cloud/WriteBatch.h"
#include "support/ErrorCode.h"

#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

using namespace orvella::cloud;

TEST(Paths, BadPathsAreInvalidArgumentsNotCrashes)
{
    const QString invalid = QStringLiteral("invalid-argument");
    // A collection path has an odd number of segments, so "a/b" is one too many. "a//b/c" would
    // look valid if empty segments were dropped, and names of the form __x__ are reserved by
    // Firestore.
    const QList<QString> badCollections = {QString(),
                                           QStringLiteral("a/b"),
                                           QStringLiteral("a//b/c"),
                                           QStringLiteral("/a"),
                                           QStringLiteral("a/"),
                                           QStringLiteral("__x__")};
    for (const QString &p : badCollections)
        EXPECT_EQ(errorCodeOf([&] { CollectionPath::parse(p); }), invalid) << p.toStdString();
    // A document path has an even number of segments. "a/../b/c" and "a/." have the right count
    // and must fail because of their dot segments.
    const QList<QString> badDocuments = {QString(),
                                         QStringLiteral("a"),
                                         QStringLiteral("a/b/c"),
                                         QStringLiteral("a/../b/c"),
                                         QStringLiteral("a/ /"),
                                         QStringLiteral("a/.")};
    for (const QString &p : badDocuments)
        EXPECT_EQ(errorCodeOf([&] { DocumentPath::parse(p); }), invalid) << p.toStdString();
    // An id is a single segment: a slash in it would point to a different level of the tree, and
    // an empty one would name no document.
    EXPECT_EQ(errorCodeOf(
                  [] { CollectionPath::parse(QStringLiteral("students")).document(QStringLiteral("a/b")); }),
              invalid);
    EXPECT_EQ(errorCodeOf([] { CollectionPath::parse(QStringLiteral("students")).document(QString()); }),
              invalid);
    EXPECT_EQ(errorCodeOf([] { FieldPath::parse(QStringLiteral("a..b")); }), invalid);
    EXPECT_EQ(errorCodeOf([] { FieldPath::parse(QString()); }), invalid);

    // Each step up drops one segment: four segments name a document, three its collection, two the
    // document that owns that collection.
    const DocumentPath ok = DocumentPath::parse(QStringLiteral("students/abc/transactions/t1"));
    EXPECT_EQ(ok.parent().toString(), QStringLiteral("students/abc/transactions"));
    EXPECT_EQ(ok.parent().parentDocument().toString(), QStringLiteral("students/abc"));
}

TEST(Paths, FieldPathsQuoteWhatIsNotAnIdentifier)
{
    EXPECT_EQ(FieldPath::parse(QStringLiteral("a.b")).segments(),
              (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    // Segments given directly are taken literally, so the dot in "a.b" belongs to one field name
    // and does not separate two.
    const FieldPath odd =
        FieldPath::fromSegments({QStringLiteral("a.b"), QStringLiteral("c`d"), QStringLiteral("e1")});
    // Segments that are not plain identifiers are wrapped in backquotes, and a backquote inside
    // one is escaped with a backslash; e1 stays bare.
    EXPECT_EQ(odd.canonical(), QStringLiteral("`a.b`.`c\\`d`.e1"));
    EXPECT_EQ(FieldPath::parse(odd.canonical()), odd);
}

TEST(Paths, GeneratedIdsAreTwentyAlphanumericsAndDistinct)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9]{20}$"));
    QSet<QString> seen;
    for (int i = 0; i < 2000; ++i) {
        const QString id = generateDocumentId();
        // ASSERT stops at the first malformed id, which avoids up to 2000 copies of the same
        // failure.
        ASSERT_TRUE(pattern.match(id).hasMatch()) << id.toStdString();
        seen.insert(id);
    }
    // The set drops repeats, so a single collision would leave 1999.
    EXPECT_EQ(seen.size(), 2000);
}

TEST(Queries, InvalidCombinationsAreRejected)
{
    const Query q(CollectionPath::parse(QStringLiteral("students")));
    const QString invalid = QStringLiteral("invalid-argument");
    // The queries are built outside errorCodeOf, so building a bad one must not throw; only
    // validate() may report it. Each case starts from the same const q, so no filter carries over
    // to the next.
    const QList<std::pair<const char *, Query>> cases = {
        {"two inequality fields", q.where(QStringLiteral("a"), FilterOp::Less, Value(1))
                                      .where(QStringLiteral("b"), FilterOp::Greater, Value(1))},
        {"first order not the inequality field",
         q.where(QStringLiteral("a"), FilterOp::Less, Value(1)).orderBy(QStringLiteral("b"))},
        {"empty in", q.where(QStringLiteral("a"), FilterOp::In, Value(ValueArray{}))},
        {"in without list", q.where(QStringLiteral("a"), FilterOp::In, Value(1))},
        {"range on null", q.where(QStringLiteral("a"), FilterOp::GreaterOrEqual, Value())},
        {"zero limit", q.limit(0)},
        {"sentinel as filter value", q.where(QStringLiteral("a"), FilterOp::Equal, Value::serverTimestamp())},
    };
    for (const auto &[name, query] : cases)
        EXPECT_EQ(errorCodeOf([&] { query.validate(); }), invalid) << name;
    // The valid twin of the second case: the first order is on the inequality field itself.
    EXPECT_EQ(
        errorCodeOf([&] {
            q.where(QStringLiteral("a"), FilterOp::Less, Value(1)).orderBy(QStringLiteral("a")).validate();
        }),
        QStringLiteral("none"));
}

TEST(Queries, NormalizedOrderAddsInequalityFieldAndName)
{
    const Query q = Query(CollectionPath::parse(QStringLiteral("s")))
                        .where(QStringLiteral("n"), FilterOp::GreaterOrEqual, Value(QStringLiteral("a")));
    // No order was asked for, so the inequality field n comes first and the document id follows to
    // break ties between equal values.
    const auto order = q.normalizedOrderBy();
    ASSERT_EQ(order.size(), 2);
    EXPECT_EQ(order[0].field.canonical(), QStringLiteral("n"));
    EXPECT_TRUE(order[1].field.isDocumentId());
    // The appended document id takes the direction of the last explicit order, so here the final
    // entry is descending too.
    const auto desc = q.orderBy(QStringLiteral("n"), Direction::Descending).normalizedOrderBy();
    EXPECT_EQ(desc.last().direction, Direction::Descending);
}

TEST(WriteBatches, SentinelsOnlyWhereFirestoreAllowsThem)
{
    const DocumentPath doc = DocumentPath::parse(QStringLiteral("c/d"));
    const QString invalid = QStringLiteral("invalid-argument");
    // Only validate() runs, so these cases need no store.
    auto check = [&](WriteBatch b) { return errorCodeOf([&] { b.validate(); }); };
    EXPECT_EQ(check(WriteBatch().set(doc, {{QStringLiteral("a"), Value::deleteField()}})), invalid);
    // A merging set keeps the fields it does not name, so deleting one has a meaning; the plain
    // set above replaces the whole document.
    EXPECT_EQ(check(WriteBatch().set(doc, {{QStringLiteral("a"), Value::deleteField()}}, true)),
              QStringLiteral("none"));
    // In an update the key "a.b" is itself a path to the nested field, so the sentinel stands at
    // the top level of the write. The next case puts it inside a map value instead, which is
    // refused.
    EXPECT_EQ(check(WriteBatch().update(doc, {{QStringLiteral("a.b"), Value::deleteField()}})),
              QStringLiteral("none"));
    EXPECT_EQ(
        check(WriteBatch().update(
            doc, {{QStringLiteral("a"), Value(ValueMap{{QStringLiteral("b"), Value::deleteField()}})}})),
        invalid);
    // A sentinel inside an array is refused even for the server time, which is otherwise allowed
    // in a set.
    EXPECT_EQ(
        check(WriteBatch().set(doc, {{QStringLiteral("a"), Value(ValueArray{Value::serverTimestamp()})}})),
        invalid);
    EXPECT_EQ(check(WriteBatch().set(doc, {{QString(), Value(1)}})), invalid);
    EXPECT_EQ(check(WriteBatch().update(doc, {{QStringLiteral("a..b"), Value(1)}})), invalid);
}
