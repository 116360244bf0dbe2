#include "ConformanceTest.h"

#include <functional>

using namespace Qt::Literals::StringLiterals;

namespace orvella::cloud::conformance {

namespace {

struct InvalidCase {
    const char *name;
    std::function<QCoro::Task<>(DocumentStore &)> operation;
};

DocumentPath existing()
{
    return DocumentPath::parse(u"inv/doc"_s);
}

QCoro::Task<> commitOne(DocumentStore &store, Write::Kind kind, ValueMap data, bool merge = false)
{
    WriteBatch batch;
    if (kind == Write::Kind::Update)
        batch.update(existing(), std::move(data));
    else
        batch.set(existing(), std::move(data), merge);
    co_await store.commit(std::move(batch));
}

QCoro::Task<> runQuery(DocumentStore &store, std::function<Query()> build)
{
    co_await store.getQuery(build());
}

} // namespace

// Bad paths, field names and queries fail with invalid-argument, inside the task, and change nothing.
TEST_P(DocumentStoreConformance, InvalidInputFailsWithInvalidArgument)
{
    put({{u"inv/doc"_s, {{u"v"_s, 1}}}});
    using K = Write::Kind;
    const QList<InvalidCase> cases{
        {"empty document path",
         [](DocumentStore &s) -> QCoro::Task<> { co_await s.getDocument(DocumentPath()); }},
        {"odd document path",
         [](DocumentStore &s) -> QCoro::Task<> {
             co_await s.getDocument(DocumentPath::parse(QStringLiteral("inv")));
         }},
        {"empty segment",
         [](DocumentStore &s) -> QCoro::Task<> {
             co_await s.getDocument(DocumentPath::parse(QStringLiteral("inv//doc")));
         }},
        {"reserved id",
         [](DocumentStore &s) -> QCoro::Task<> {
             co_await s.set(DocumentPath::parse(QStringLiteral("inv/__id__")), {});
         }},
        {"even collection path",
         [](DocumentStore &s) -> QCoro::Task<> {
             co_await s.count(Query(CollectionPath::parse(QStringLiteral("inv/doc"))));
         }},
        {"query without collection", [](DocumentStore &s) { return runQuery(s, [] { return Query(); }); }},
        {"write without path",
         [](DocumentStore &s) {
             // Built before the coroutine: GCC 12 cannot keep an initializer list across co_await.
             return s.set(DocumentPath(), ValueMap{{u"v"_s, 1}});
         }},
        {"empty field name",
         [](DocumentStore &s) {
             return commitOne(s, K::Set, {{u""_s, 1}});
         }},
        {"empty nested field name",
         [](DocumentStore &s) {
             return commitOne(s, K::Set, {{u"m"_s, ValueMap{{u""_s, 1}}}});
         }},
        {"reserved field name",
         [](DocumentStore &s) {
             return commitOne(s, K::Set, {{u"__x__"_s, 1}});
         }},
        {"reserved nested field name",
         [](DocumentStore &s) {
             return commitOne(s, K::Set, {{u"m"_s, ValueMap{{u"__x__"_s, 1}}}}, true);
         }},
        {"update path with empty segment",
         [](DocumentStore &s) {
             return commitOne(s, K::Update, {{u"a..b"_s, 1}});
         }},
        {"update paths that overlap",
         [](DocumentStore &s) {
             return commitOne(s, K::Update, {{u"m"_s, ValueMap{}}, {u"m.x"_s, 1}});
         }},
        {"update path with open quote",
         [](DocumentStore &s) {
             return commitOne(s, K::Update, {{u"`a"_s, 1}});
         }},
        {"delete in a plain set",
         [](DocumentStore &s) {
             return commitOne(s, K::Set, {{u"v"_s, Value::deleteField()}});
         }},
        {"delete inside an update's map",
         [](DocumentStore &s) {
             return commitOne(s, K::Update, {{u"m"_s, ValueMap{{u"x"_s, Value::deleteField()}}}});
         }},
        {"server timestamp in an array",
         [](DocumentStore &s) {
             return commitOne(s, K::Set, {{u"a"_s, ValueArray{Value::serverTimestamp()}}});
         }},
        {"nested array",
         [](DocumentStore &s) {
             return commitOne(s, K::Set, {{u"a"_s, ValueArray{ValueArray{1}}}});
         }},
        {"two inequality fields",
         [](DocumentStore &s) {
             return runQuery(s, [] {
                 return Query(CollectionPath::parse(u"inv"_s))
                     .where(u"a"_s, FilterOp::Greater, 1)
                     .where(u"b"_s, FilterOp::Less, 1);
             });
         }},
        {"first ordering not on the inequality field",
         [](DocumentStore &s) {
             return runQuery(s, [] {
                 return Query(CollectionPath::parse(u"inv"_s))
                     .where(u"a"_s, FilterOp::Greater, 1)
                     .orderBy(u"b"_s);
             });
         }},
        {"empty in list",
         [](DocumentStore &s) {
             return runQuery(s, [] {
                 return Query(CollectionPath::parse(u"inv"_s)).where(u"a"_s, FilterOp::In, ValueArray{});
             });
         }},
        {"in without a list",
         [](DocumentStore &s) {
             return runQuery(
                 s, [] { return Query(CollectionPath::parse(u"inv"_s)).where(u"a"_s, FilterOp::In, 1); });
         }},
        {"range on null",
         [](DocumentStore &s) {
             return runQuery(s, [] {
                 return Query(CollectionPath::parse(u"inv"_s)).where(u"a"_s, FilterOp::Less, nullptr);
             });
         }},
        {"sentinel as filter value",
         [](DocumentStore &s) {
             return runQuery(s, [] {
                 return Query(CollectionPath::parse(u"inv"_s))
                     .where(u"a"_s, FilterOp::Equal, Value::serverTimestamp());
             });
         }},
        {"limit zero",
         [](DocumentStore &s) {
             return runQuery(s, [] { return Query(CollectionPath::parse(u"inv"_s)).limit(0); });
         }},
        {"bad ordering path",
         [](DocumentStore &s) {
             return runQuery(s, [] { return Query(CollectionPath::parse(u"inv"_s)).orderBy(u"a."_s); });
         }},
        {"cursor from another collection",
         [](DocumentStore &s) {
             return runQuery(s, [] {
                 return Query(CollectionPath::parse(u"inv"_s))
                     .startAfter(DocumentSnapshot(DocumentPath::parse(u"other/doc"_s), true, {{u"v"_s, 1}}));
             });
         }},
        {"cursor without the ordered field",
         [](DocumentStore &s) {
             return runQuery(s, [] {
                 return Query(CollectionPath::parse(u"inv"_s))
                     .orderBy(u"missing"_s)
                     .startAfter(DocumentSnapshot(DocumentPath::parse(u"inv/doc"_s), true, {{u"v"_s, 1}}));
             });
         }},
    };
    for (const InvalidCase &c : cases)
        EXPECT_EQ(errorCode(c.operation(store())), ErrorCode::InvalidArgument) << c.name;

    EXPECT_EQ(get(u"inv/doc"_s).data(), (ValueMap{{u"v"_s, 1}}));
    EXPECT_EQ(run(on(u"inv"_s)), QStringList{u"doc"_s});
}

} // namespace orvella::cloud::conformance
