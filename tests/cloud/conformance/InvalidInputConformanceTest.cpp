/*
 * Checks that a document store refuses bad input: malformed paths, field names, values and
 * queries, and writes one step past a size or depth limit, must end in invalid-argument and leave
 * the stored data alone. The first test runs a table of operations against one seeded document and
 * looks at the data after the last of them. The second commits one batch per case and compares
 * reads taken before and after. Its cases share documents under `lim`, so their order matters:
 * what an accepted case writes is the starting state for later ones.
 */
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

// Fills the batch inside the coroutine body, so an exception from `update` or `set` ends up in the
// task and does not escape from the lambda that made the call. `data` is taken by value so that
// the coroutine owns it. `merge` matters for sets only.
QCoro::Task<> commitOne(DocumentStore &store, Write::Kind kind, ValueMap data, bool merge = false)
{
    WriteBatch batch;
    if (kind == Write::Kind::Update)
        batch.update(existing(), std::move(data));
    else
        batch.set(existing(), std::move(data), merge);
    co_await store.commit(std::move(batch));
}

// Takes a function that builds the query, not a finished query: if building throws, it throws in
// here and becomes a failed task, not an exception in the caller.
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
             // A document path alternates collection and id, so it needs an even number of
             // segments; `inv` has one. Parsing inside the coroutine means the case holds whether
             // the parser or the store refuses it.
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
             // The outer name `m` is valid, so the check on names has to go down into map values.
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
             // Keys of an update are dotted field paths: `a..b` splits into `a`, an empty segment
             // and `b`.
             return commitOne(s, K::Update, {{u"a..b"_s, 1}});
         }},
        {"update paths that overlap",
         [](DocumentStore &s) {
             // `m` replaces the whole map while `m.x` writes inside it, so the result would depend
             // on which came first.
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
             // A delete may be the direct value of an update path such as `m.x`, but may not sit
             // inside a map that replaces `m` as a whole.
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
             // A range on `a` sorts by `a` first, so an explicit ordering has to begin with that
             // field.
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
             // The path fits the collection, but the snapshot holds only `v`; without a value for
             // `missing` there is no position to start after.
             return runQuery(s, [] {
                 return Query(CollectionPath::parse(u"inv"_s))
                     .orderBy(u"missing"_s)
                     .startAfter(DocumentSnapshot(DocumentPath::parse(u"inv/doc"_s), true, {{u"v"_s, 1}}));
             });
         }},
    };
    // The cases share one store with no reseeding between them, so a write that slips through is
    // still there for the checks below.
    for (const InvalidCase &c : cases)
        EXPECT_EQ(errorCode(c.operation(store())), ErrorCode::InvalidArgument) << c.name;

    EXPECT_EQ(get(u"inv/doc"_s).data(), (ValueMap{{u"v"_s, 1}}));
    // Listing the collection shows a stray document, such as `inv/__id__`, that reading `inv/doc`
    // would miss.
    EXPECT_EQ(run(on(u"inv"_s)), QStringList{u"doc"_s});
}

} // namespace orvella::cloud::conformance

namespace orvella::cloud::conformance {

namespace {

// A value of `levels` maps, one inside the other, around `leaf`.
Value nestedMaps(int levels, Value leaf)
{
    Value value = std::move(leaf);
    // Wraps from the inside out: two levels around 1 give {m: {m: 1}}, and zero levels give the
    // leaf back.
    for (int i = 0; i < levels; ++i)
        value = ValueMap{{u"m"_s, value}};
    return value;
}

struct LimitCase {
    const char *name;
    // Either a full path starting with `lim/` or a bare document id, which the loop below places
    // under `lim` unparsed.
    QString path;
    std::function<WriteBatch(const DocumentPath &)> batch;
    bool accepted;
};

WriteBatch setOf(const DocumentPath &path, ValueMap data)
{
    WriteBatch batch;
    batch.set(path, std::move(data));
    return batch;
}

} // namespace

// Firestore's limits, at their edges: what production accepts is accepted (and reads back whole),
// one step further is refused with invalid-argument and changes nothing. A document's size counts
// its name, field names and values (text + 1) plus 32 bytes; "lim/big" is 24 bytes of name.
TEST_P(DocumentStoreConformance, FirestoreLimitsHoldAtTheirEdges)
{
    const QString big(600'000, u'x');
    put({{u"lim/big"_s, {{u"a"_s, big}}}});
    // The length of text that brings the document to exactly 1,048,576 bytes: 24 of name, 32
    // fixed, 2 for each one-letter field name, 1 extra for each of two texts and 600,000 for `a`
    // leave 448,514.
    const qsizetype rest = 1'048'576 - 24 - 32 - 2 * 2 - 2 - qsizetype(big.size()); // fields "a" and "b"
    const QString lone = QString(QChar(0xD800));
    const QList<LimitCase> cases{
        {"20 nested maps", u"lim/d"_s,
         [](auto &p) {
             return setOf(p, {{u"f"_s, nestedMaps(20, 1)}});
         },
         true},
        {"21 nested maps", u"lim/d"_s,
         [](auto &p) {
             return setOf(p, {{u"f"_s, nestedMaps(21, 1)}});
         },
         false},
        {"19 maps around an array", u"lim/d"_s,
         [](auto &p) {
             // An array counts as a level: 19 maps and the array make 20, the deepest allowed.
             return setOf(p, {{u"f"_s, nestedMaps(19, ValueArray{1})}});
         },
         true},
        {"20 maps around an array", u"lim/d"_s,
         [](auto &p) {
             return setOf(p, {{u"f"_s, nestedMaps(20, ValueArray{1})}});
         },
         false},
        {"update that nests one level too deep", u"lim/big"_s,
         [](auto &p) {
             WriteBatch batch;
             // The path adds to the depth: `a1` to `a9` become nine maps around `a10`, and 9 + 12
             // = 21, one over the limit, though the value alone has only 12 levels.
             batch.update(p, {{u"a1.a2.a3.a4.a5.a6.a7.a8.a9.a10"_s, nestedMaps(12, 1)}});
             return batch;
         },
         false},
        {"id of 1,500 bytes", QString(500, QChar(0x20AC)),
         [](auto &p) {
             // The limit is in UTF-8 bytes, not characters: U+20AC takes 3 bytes, so 500 of them
             // make 1,500.
             return setOf(p, {{u"v"_s, 1}});
         },
         true},
        {"field name of 1,500 bytes", u"lim/d"_s,
         [](auto &p) {
             return setOf(p, {{QString(1500, u'n'), 1}});
         },
         true},
        {"field name of 1,501 bytes", u"lim/d"_s,
         [](auto &p) {
             return setOf(p, {{QString(1501, u'n'), 1}});
         },
         false},
        {"nested field path of 1,500 bytes", u"lim/d"_s,
         [](auto &p) {
             // The limit covers the whole dotted path: `m`, the dot and 1,498 letters make 1,500.
             return setOf(p, {{u"m"_s, ValueMap{{QString(1498, u'n'), 1}}}});
         },
         true},
        {"nested field path of 1,501 bytes", u"lim/d"_s,
         [](auto &p) {
             return setOf(p, {{u"m"_s, ValueMap{{QString(1499, u'n'), 1}}}});
         },
         false},
        {"text of 1,048,487 bytes", u"lim/d"_s,
         [](auto &p) {
             return setOf(p, {{u"t"_s, QString(1'048'487, u't')}});
         },
         true},
        {"text of 1,048,488 bytes in an array", u"lim/d"_s,
         [](auto &p) {
             // The limit on a single value is what refuses this, not the document's size: 22 bytes
             // of name, 32 fixed, 2 for `t` and 1,048,489 for the text come to 1,048,545, still
             // under 1 MiB.
             return setOf(p, {{u"t"_s, ValueArray{QString(1'048'488, u't')}}});
         },
         false},
        {"update that fills the document to 1 MiB exactly", u"lim/big"_s,
         [rest](auto &p) {
             WriteBatch batch;
             batch.update(p, {{u"b"_s, QString(rest, u'y')}});
             return batch;
         },
         true},
        {"merge that takes the document past 1 MiB", u"lim/big"_s,
         [rest](auto &p) {
             WriteBatch batch;
             // Depends on the update before it: `a` and `b` already fill the document, so merging
             // in `c` goes over. With `a` alone the same text would fit exactly.
             batch.set(p, {{u"c"_s, QString(rest, u'y')}}, true);
             return batch;
         },
         false},
        {"lone surrogate in a text", u"lim/d"_s,
         [lone](auto &p) {
             return setOf(p, {{u"t"_s, QString(u"a"_s + lone)}});
         },
         false},
        {"lone surrogate in a field name", u"lim/d"_s,
         [lone](auto &p) {
             return setOf(p, {{u"m"_s, ValueMap{{lone, 1}}}});
         },
         false},
    };
    // Read through a query: the emulator answers a GET whose URL holds a 1,500-byte id with 404.
    const auto readBack = [this](const DocumentPath &path) {
        for (const DocumentSnapshot &document : await(store().getQuery(Query(path.parent()))))
            if (document.path() == path)
                return document;
        return DocumentSnapshot(path, false);
    };
    for (const LimitCase &c : cases) {
        SCOPED_TRACE(c.name);
        const DocumentPath path = c.path.startsWith(u"lim/"_s)
                                      ? DocumentPath::parse(c.path)
                                      : CollectionPath::parse(u"lim"_s).document(c.path);
        // Read afresh for each case, because accepted cases change `lim/d` and `lim/big` along the
        // way.
        const DocumentSnapshot before = readBack(path);
        WriteBatch batch = c.batch(path);
        // The batch is not moved, since its writes are compared with the stored data below.
        const QString code = errorCode(store().commit(batch));
        EXPECT_EQ(code, c.accepted ? QString() : ErrorCode::InvalidArgument);
        const DocumentSnapshot after = readBack(path);
        if (!c.accepted) {
            EXPECT_EQ(after.data(), before.data());
        } else if (batch.writes().first().kind == Write::Kind::Set) {
            // This holds for sets only: the batch of an update has just the changed fields, while
            // the stored document keeps `a` as well.
            EXPECT_EQ(after.data(), batch.writes().first().data); // read back whole
        }
    }
    // An id of 1,501 bytes is refused before any request is made.
    EXPECT_THROW(CollectionPath::parse(u"lim"_s).document(QString(1501, u'i')), CloudError);
    EXPECT_THROW(CollectionPath::parse(u"lim"_s).document(u"a"_s + lone), CloudError);
}

} // namespace orvella::cloud::conformance
