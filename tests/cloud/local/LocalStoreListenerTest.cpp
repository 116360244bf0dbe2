/*
 * Checks when the local store's listeners are called, with what, and when they fall silent. Each
 * test registers a listener, awaits writes on the same store, then calls settle() so that queued
 * deliveries can reach the lambdas before their records are compared. The lambdas hold those
 * records by reference, so the records are declared before the registration and outlive it. The
 * last test turns the order round and closes the store while a listener and a read are still
 * waiting for their answers.
 */
#include "LocalStoreFixture.h"

#include <QCoro/QCoroTimer>

using namespace orvella::cloud;
using namespace orvella::cloud::local;
using namespace orvella::cloud::local::test;

namespace {

// Lets queued work (worker answers, listener runs) happen.
void settle(int ms = 60)
{
    // A fixed wait, because most checks here are that nothing more arrives, and no signal could
    // announce that.
    await(QCoro::sleepFor(std::chrono::milliseconds(ms)));
}

} // namespace

TEST_F(LocalStoreTest, QueryListenerDeliversNowAndOnlyWhenTheResultChanges)
{
    auto &s = store();
    await(s.set(doc("students/a"), {{str("classId"), Value(str("c1"))}, {str("n"), Value(1)}}));
    QList<QStringList> deliveries;
    bool delivered = false;
    // The registration has to be kept in a variable, because dropping it ends the deliveries, as
    // the last part of this test shows.
    auto registration = s.listenQuery(
        Query(coll("students")).where(str("classId"), FilterOp::Equal, Value(str("c1"))),
        [&](const QuerySnapshot &snapshot) {
            delivered = true;
            QStringList ids;
            for (const auto &d : snapshot)
                ids << d.id() + QLatin1Char('=') + QString::number(d.value(str("n")).toInteger());
            deliveries.append(ids);
        },
        [](const CloudError &e) { ADD_FAILURE() << e.what(); });
    EXPECT_FALSE(delivered) << "delivered inside the call";
    settle();
    ASSERT_EQ(deliveries.size(), 1);
    EXPECT_EQ(deliveries.last(), QStringList{str("a=1")});

    // The first write fails the classId filter; the second passes it but lies in another
    // collection. The result stays a=1, so the count must stay at 1.
    await(s.set(doc("students/b"), {{str("classId"), Value(str("c2"))}})); // outside the result
    await(s.set(doc("teachers/t"), {{str("classId"), Value(str("c1"))}})); // another collection
    settle();
    EXPECT_EQ(deliveries.size(), 1);

    await(s.update(doc("students/a"), {{str("n"), Value(2)}}));
    await(s.set(doc("students/c"), {{str("classId"), Value(str("c1"))}, {str("n"), Value(3)}}));
    settle();
    // At least two, because the two writes may be delivered one by one or together. Only the final
    // list is certain.
    ASSERT_GE(deliveries.size(), 2);
    EXPECT_EQ(deliveries.last(), (QStringList{str("a=2"), str("c=3")}));

    // Removing students/a would shrink the result from a=2, c=3 to c=3, so a listener still alive
    // would raise this count.
    const auto count = deliveries.size();
    registration.reset();
    await(s.remove(doc("students/a")));
    settle();
    EXPECT_EQ(deliveries.size(), count) << "delivered after the registration was dropped";
}

TEST_F(LocalStoreTest, DocumentListenerFollowsCreationChangeAndDeletion)
{
    auto &s = store();
    QList<std::pair<bool, std::int64_t>> seen;
    auto registration = s.listenDocument(
        doc("school_settings/ABC"),
        [&](const DocumentSnapshot &d) {
            seen.append({d.exists(), d.value(str("v")).toInteger()});
        },
        [](const CloudError &e) { ADD_FAILURE() << e.what(); });
    // A settle after each step gives each state its own delivery; without it, the creation and the
    // deletion could merge into one. This first one delivers the missing document as {false, 0}.
    settle();
    await(s.set(doc("school_settings/ABC"), {{str("v"), Value(1)}}));
    settle();
    await(s.set(doc("school_settings/XYZ"), {{str("v"), Value(9)}}));
    await(s.set(doc("school_settings/ABC"), {{str("v"), Value(1)}})); // same data: no delivery
    settle();
    await(s.remove(doc("school_settings/ABC")));
    settle();
    const QList<std::pair<bool, std::int64_t>> expected = {{false, 0}, {true, 1}, {false, 0}};
    EXPECT_EQ(seen, expected);
}

TEST_F(LocalStoreTest, ListenerErrorsArriveThroughTheErrorHandlerAndEndTheListener)
{
    auto &s = store();
    await(s.set(doc("users/u"), {{str("role"), Value(str("teacher"))}, {str("fullName"), Value(str("T"))}}));
    QString code;
    int deliveries = 0;
    // An equality on one field with an order on another needs a composite index, and store() is
    // called without any.
    auto registration = s.listenQuery(
        Query(coll("users"))
            .where(str("role"), FilterOp::Equal, Value(str("teacher")))
            .orderBy(str("fullName")),
        [&](const QuerySnapshot &) { ++deliveries; }, [&](const CloudError &e) { code = e.code(); });
    settle();
    EXPECT_EQ(code, QStringLiteral("failed-precondition"));
    EXPECT_EQ(deliveries, 0);
}

TEST_F(LocalStoreTest, StoreClosedWhileListenersAndReadsAreUnderWay)
{
    auto &s = store();
    // The delay keeps the listener's first answer and the pending read outstanding when
    // closeStore() runs right after them.
    s.setArtificialDelay(std::chrono::milliseconds(30));
    int deliveries = 0;
    auto registration = s.listenQuery(Query(coll("c")), [&](const QuerySnapshot &) { ++deliveries; }, {});
    auto pending = s.getQuery(Query(coll("c")));
    closeStore();
    // Well past the 30 ms delay, so a late delivery would have shown up by now.
    settle(100);
    registration.reset(); // after the store: must not touch it
    EXPECT_EQ(deliveries, 0);
}
