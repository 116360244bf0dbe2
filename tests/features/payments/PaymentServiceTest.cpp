/*
 * Drives the payment service through the fixture's document store and checks both what it returns
 * and what it leaves stored. The fixture class seeds plans, students and transactions as raw field
 * maps, so a test can also store data the service must reject. Each test writes its documents
 * first, builds a service over the store, awaits the call and then reads either the result or the
 * collections. Failures are provoked by wrapping the same store in one that throws for chosen
 * collections, or by storing a malformed plan. The last test also follows a live query, waiting
 * for snapshots on the event loop.
 */
#include "features/payments/PaymentService.h"

#include "../admin/SectionFixture.h"
#include "cloud/Clock.h"
#include "core/model/DataModel.h"
#include "features/payments/PaymentRules.h"
#include "support/Await.h"
#include "support/ErrorCode.h"
#include "support/ForwardingDocumentStore.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace orvella::features::payments {
namespace {

namespace field = model::field;
using cloud::Value;
using cloud::ValueArray;
using cloud::ValueMap;

// Refuses the reads whose collection path contains `failing`, the way a store that lost its
// connection does.
class RefusingStore final : public test::ForwardingDocumentStore {
public:
    using ForwardingDocumentStore::ForwardingDocumentStore;
    // Read on each query, so a test can switch the refused collection without building a new
    // store. While it is empty nothing is refused.
    QString failing;

    // Not a coroutine itself: the refusal is thrown from the call, before any task exists, and
    // other queries hand back the inner store's task unchanged.
    QCoro::Task<cloud::QuerySnapshot> getQuery(cloud::Query query) override
    {
        // The match is on the whole path, so "transactions" refuses students/s1/transactions while
        // a query on students/s1/payment_overrides still goes through.
        if (!failing.isEmpty() && query.collection().toString().contains(failing))
            throw cloud::CloudError(QStringLiteral("unavailable"),
                                    QStringLiteral("The store is out of reach."));
        return inner().getQuery(std::move(query));
    }
};

class PaymentServiceTest : public test::SectionFixture {
protected:
    // A null argument picks the fixture's own store. Auth, school context and clock are the same
    // in both cases, so a difference in outcome comes from the store alone.
    PaymentService service(cloud::DocumentStore *decorated = nullptr)
    {
        return PaymentService(decorated ? *decorated : store(), *context().auth, *context().schoolContext,
                              m_clock);
    }

    // Midnight in local time, which keeps the calendar day intact when a due date is turned into a
    // key such as "2026-10-01".
    static Value at(int year, int month, int day)
    {
        return cloud::Timestamp::fromDateTime(QDateTime(QDate(year, month, day), QTime(0, 0)));
    }

    // Builds the stored form of a plan rather than a PaymentPlan object. Every plan made here has
    // the same creation date, so a test that depends on age must replace that field itself.
    static ValueMap planFields(const QString &name, double total, const QStringList &classIds,
                               ValueArray installments = {})
    {
        ValueArray classes;
        for (const QString &id : classIds)
            classes.append(id);
        return {{field::planName, name},
                {field::schoolId, QStringLiteral("SCH")},
                {field::totalAmount, total},
                {field::currency, QStringLiteral("IQD")},
                {field::installments, installments},
                {field::appliedToClassIds, classes},
                {field::createdAt, at(2026, 9, 1)}};
    }

    void addPlan(const QString &id, ValueMap fields)
    {
        setDocument(QStringLiteral("schools/SCH/payment_plans"), id, std::move(fields));
    }

    // The lower-case copy of the name is stored beside the original, because the search test looks
    // for "KAW" and expects "Kawa 00". School and status have defaults that make an ordinary
    // active student; the search test overrides one of them at a time.
    void addStudent(const QString &id, const QString &name, const QString &classId, QStringList parents = {},
                    const QString &school = QStringLiteral("SCH"),
                    const QString &status = QStringLiteral("active"))
    {
        ValueArray linked;
        for (const QString &parent : parents)
            linked.append(parent);
        setDocument(QStringLiteral("students"), id,
                    {{field::studentName, name},
                     {field::studentNameLower, name.toLower()},
                     {field::classId, classId},
                     {field::schoolId, school},
                     {field::status, status},
                     {field::linkedParentUids, linked}});
    }

    // The payment date is fixed at 1 October 2026 and plays no part in the grouping: only the
    // installment due date decides which day the amount is counted under.
    void addTransaction(const QString &studentId, double amount, const Value &dueDate)
    {
        await(store().add(
            cloud::CollectionPath::parse(QStringLiteral("students/%1/transactions").arg(studentId)),
            {{field::amountPaid, amount},
             {field::currency, QStringLiteral("IQD")},
             {field::paymentDate, at(2026, 10, 1)},
             {field::installmentDueDate, dueDate}}));
    }

    // A well-formed installment has both fields. The test for an unreadable plan builds its own
    // map without the due date.
    static ValueMap installment(double amount, const Value &dueDate)
    {
        return {{field::amount, amount}, {field::dueDate, dueDate}};
    }
};

TEST_F(PaymentServiceTest, PlanResolutionPrefersThePrivatePlanThenTheFirstClassPlanById)
{
    // Written in the reverse of their id order: the store's order, not the write order, decides.
    addPlan(QStringLiteral("b-plan"), planFields(QStringLiteral("Second"), 900, {QStringLiteral("C1")}));
    // Both plans cover C1 and share a creation date, so only the id separates them, and "a-plan"
    // sorts before "b-plan".
    addPlan(QStringLiteral("a-plan"),
            planFields(QStringLiteral("First"), 1000, {QStringLiteral("C1")},
                       {installment(500, at(2026, 10, 1)), installment(500, at(2026, 11, 1))}));
    // The three students stand for the three outcomes: s1 has only class plans, s2 also gets a
    // private plan, and s3 sits in a class that no plan lists.
    addStudent(QStringLiteral("s1"), QStringLiteral("Aram"), QStringLiteral("C1"));
    addStudent(QStringLiteral("s2"), QStringLiteral("Bana"), QStringLiteral("C1"));
    addStudent(QStringLiteral("s3"), QStringLiteral("Chra"), QStringLiteral("C9"));
    // The private plan sits under a fixed document id below the student and lists no classes: its
    // place, not a class list, ties it to s2.
    setDocument(QStringLiteral("students/s2/payment_overrides"), model::studentOverrideDocumentId,
                planFields(QStringLiteral("Private"), 400, {}));
    addTransaction(QStringLiteral("s1"), 300, at(2026, 10, 1));

    const PaymentService payments = service();
    const StudentPaymentDetails classPlan = await(payments.getStudentPaymentDetails(
        {QStringLiteral("s1"), QStringLiteral("Aram"), QStringLiteral("C1")}));
    ASSERT_TRUE(classPlan.plan);
    EXPECT_EQ(classPlan.plan->id, QStringLiteral("a-plan"));
    EXPECT_FALSE(classPlan.isOverride);
    EXPECT_EQ(classPlan.plan->installments.size(), 2);
    // The whole map is compared: one payment of 300 against 1 October gives one entry, and the
    // unpaid November installment gets none.
    EXPECT_EQ(classPlan.paidByDueDate, (PaidByDueDate{{QStringLiteral("2026-10-01"), 300.0}}));

    const StudentPaymentDetails privatePlan = await(payments.getStudentPaymentDetails(
        {QStringLiteral("s2"), QStringLiteral("Bana"), QStringLiteral("C1")}));
    ASSERT_TRUE(privatePlan.plan);
    EXPECT_EQ(privatePlan.plan->planName, QStringLiteral("Private"));
    // s2 is also in C1, so the class plan was available and the private one had to win over it.
    EXPECT_TRUE(privatePlan.isOverride);

    const StudentPaymentDetails none = await(payments.getStudentPaymentDetails(
        {QStringLiteral("s3"), QStringLiteral("Chra"), QStringLiteral("C9")}));
    EXPECT_FALSE(none.plan) << "no plan is a valid answer";
    EXPECT_TRUE(none.paidByDueDate.isEmpty());
}

TEST_F(PaymentServiceTest, DetailsFailRatherThanCountingAFailedReadAsNothingPaid)
{
    addPlan(QStringLiteral("p1"), planFields(QStringLiteral("Plan"), 1000, {QStringLiteral("C1")},
                                             {installment(1000, at(2026, 10, 1))}));
    addStudent(QStringLiteral("s1"), QStringLiteral("Aram"), QStringLiteral("C1"));
    // The plan is paid in full, so an answer that swallowed the failed read would show 1000 as
    // still owed.
    addTransaction(QStringLiteral("s1"), 1000, at(2026, 10, 1));
    const PaymentStudent aram{QStringLiteral("s1"), QStringLiteral("Aram"), QStringLiteral("C1")};

    RefusingStore refusing(store());
    // Transactions and plans are refused in turn, since each has a wrong but believable fallback:
    // "nothing paid" for the first and "no plan" for the second.
    for (const QString &failing : {QStringLiteral("transactions"), QStringLiteral("payment_plans")}) {
        refusing.failing = failing;
        const PaymentService payments = service(&refusing);
        EXPECT_EQ(errorCodeOf([&] { (void)await(payments.getStudentPaymentDetails(aram)); }),
                  QStringLiteral("unavailable"))
            << failing.toStdString();
        // One unreadable student or plan must fail the whole report, because a report missing a
        // row would look complete.
        EXPECT_EQ(errorCodeOf([&] { (void)await(payments.generateClassReport(QStringLiteral("C1"), {})); }),
                  QStringLiteral("unavailable"))
            << "the report fails as a whole, " << failing.toStdString();
    }

    // A stored installment without its due date makes the plan unreadable, not "no plan".
    addPlan(QStringLiteral("p1"), planFields(QStringLiteral("Plan"), 1000, {QStringLiteral("C1")},
                                             {ValueMap{{field::amount, 1000.0}}}));
    // Uses the plain store on purpose: the refusing one is still set to payment_plans and would
    // answer "unavailable" before the bad installment was ever parsed.
    EXPECT_EQ(errorCodeOf([&] { (void)await(service().getStudentPaymentDetails(aram)); }),
              QStringLiteral("invalid-argument"));
}

TEST_F(PaymentServiceTest, RecordingAPaymentStoresItAndClearsOnlyThatStudentsReminders)
{
    addStudent(QStringLiteral("s1"), QStringLiteral("Aram"), QStringLiteral("C1"),
               {QStringLiteral("mum"), QStringLiteral("dad")});
    // The four notifications differ by parent, student and type. Only those for s1 with type
    // payment_reminder may go, one under each parent; the reminder for s2 and the announcement for
    // s1 must stay with mum.
    const auto remind = [&](const QString &parent, const QString &student, const QString &type) {
        await(store().add(cloud::CollectionPath::parse(QStringLiteral("users/%1/notifications").arg(parent)),
                          {{field::type, type}, {field::studentId, student}}));
    };
    remind(QStringLiteral("mum"), QStringLiteral("s1"), QStringLiteral("payment_reminder"));
    remind(QStringLiteral("dad"), QStringLiteral("s1"), QStringLiteral("payment_reminder"));
    remind(QStringLiteral("mum"), QStringLiteral("s2"), QStringLiteral("payment_reminder"));
    remind(QStringLiteral("mum"), QStringLiteral("s1"), QStringLiteral("announcement"));

    const QDateTime due(QDate(2026, 10, 1), QTime(0, 0));
    const QDateTime paidOn(QDate(2026, 12, 15), QTime(9, 0));
    // The arguments run currency, due date, notes, payment date, student, amount. The two dates
    // have the same type, so swapping them compiles; the different values here would expose it.
    // The note has outer whitespace that must be trimmed before storing.
    const PaymentTransaction recorded =
        await(service().recordPayment(QStringLiteral("IQD"), due, QStringLiteral("  cash at the desk \n"),
                                      paidOn, QStringLiteral("s1"), 250000));

    const QList<cloud::DocumentSnapshot> stored = all(QStringLiteral("students/s1/transactions"));
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored.first().id(), recorded.id);
    // Comparing the whole map also catches a field that should not be there. The recorder and the
    // school are not passed in; the service has to supply them.
    EXPECT_EQ(stored.first().data(),
              (ValueMap{{field::amountPaid, 250000.0},
                        {field::currency, QStringLiteral("IQD")},
                        {field::paymentDate, cloud::Timestamp::fromDateTime(paidOn)},
                        {field::installmentDueDate, cloud::Timestamp::fromDateTime(due)},
                        {field::notes, QStringLiteral("cash at the desk")},
                        {field::recordedBy, m_uid},
                        {field::schoolId, QStringLiteral("SCH")}}));

    EXPECT_TRUE(all(QStringLiteral("users/dad/notifications")).isEmpty());
    QStringList left;
    for (const cloud::DocumentSnapshot &n : all(QStringLiteral("users/mum/notifications")))
        left.append(n.value(field::studentId).toString() + QLatin1Char('/') +
                    n.value(field::type).toString());
    // Sorted so that the check does not depend on the order in which the documents come back.
    left.sort();
    EXPECT_EQ(left, (QStringList{QStringLiteral("s1/announcement"), QStringLiteral("s2/payment_reminder")}));
}

TEST_F(PaymentServiceTest, RemindersGoToEveryLinkedParentInOneBatch)
{
    // The reminders expected are s1 to p1, s2 to p1 and s2 to p2, which makes three. s3 has no
    // linked parent and "gone" has no student document, so both add nothing and neither may cause
    // an error.
    addStudent(QStringLiteral("s1"), QStringLiteral("Aram"), QStringLiteral("C1"), {QStringLiteral("p1")});
    addStudent(QStringLiteral("s2"), QStringLiteral("Bana"), QStringLiteral("C1"),
               {QStringLiteral("p1"), QStringLiteral("p2")});
    addStudent(QStringLiteral("s3"), QStringLiteral("Chra"), QStringLiteral("C1"));
    const auto row = [](const QString &id, const QString &name) {
        return PaymentReportRow{id,  name, QStringLiteral("Grade 1"), QStringLiteral("IQD"),
                                100, 0,    PaymentStatus::overdue};
    };
    const PaymentService payments = service();
    // An empty list of rows is valid input and reports zero reminders.
    EXPECT_EQ(await(payments.sendOverdueReminders({})), 0);
    EXPECT_EQ(await(payments.sendOverdueReminders({row(QStringLiteral("s1"), QStringLiteral("Aram")),
                                                   row(QStringLiteral("s2"), QStringLiteral("Bana")),
                                                   row(QStringLiteral("s3"), QStringLiteral("Chra")),
                                                   row(QStringLiteral("gone"), QStringLiteral("Gone"))})),
              3);
    const QList<cloud::DocumentSnapshot> first = all(QStringLiteral("users/p1/notifications"));
    ASSERT_EQ(first.size(), 2) << "one per student sharing the parent";
    EXPECT_EQ(all(QStringLiteral("users/p2/notifications")).size(), 1);
    // Either student's reminder may come first, so the check on the body below picks the expected
    // name from the student id in the same document.
    const cloud::DocumentSnapshot &one = first.first();
    EXPECT_EQ(one.data().size(), 7);
    EXPECT_EQ(one.value(field::title).toString(), QStringLiteral("Payment Reminder"));
    EXPECT_EQ(one.value(field::type).toString(), QStringLiteral("payment_reminder"));
    EXPECT_EQ(one.value(field::isRead), Value(false));
    EXPECT_TRUE(one.value(field::createdAt).isTimestamp()) << "the server's time";
    EXPECT_TRUE(one.value(field::body)
                    .toString()
                    .contains(one.value(field::studentId).toString() == QLatin1String("s1")
                                  ? QLatin1String("Aram")
                                  : QLatin1String("Bana")));
}

TEST_F(PaymentServiceTest, NameSearchPagesThroughActiveStudentsOfTheSchoolByPrefix)
{
    // 23 students make one full page of 20 and a second of 3. Names are zero-padded so that text
    // order equals number order; the ids are not, so sorting by id would end with k9 rather than
    // "Kawa 22".
    for (int i = 0; i < 23; ++i)
        addStudent(QStringLiteral("k%1").arg(i), QStringLiteral("Kawa %1").arg(i, 2, 10, QLatin1Char('0')),
                   QStringLiteral("C1"));
    // Each of the next three students misses exactly one condition: x1 the school, x2 the active
    // status, x3 the prefix. Any of them slipping through would change the counts below.
    addStudent(QStringLiteral("x1"), QStringLiteral("Kawan Other"), QStringLiteral("C1"), {},
               QStringLiteral("OTH"));
    addStudent(QStringLiteral("x2"), QStringLiteral("Kawa Archived"), QStringLiteral("C1"), {},
               QStringLiteral("SCH"), QStringLiteral("archived"));
    addStudent(QStringLiteral("x3"), QStringLiteral("Lana"), QStringLiteral("C1"));

    const PaymentService payments = service();
    const StudentSearchPage first = await(payments.searchStudents(QStringLiteral("KAW"), std::nullopt));
    ASSERT_EQ(first.students.size(), 20);
    EXPECT_TRUE(first.hasMore);
    EXPECT_EQ(first.students.first().studentName, QStringLiteral("Kawa 00"));
    // The cursor from the first page is passed back with the same search text, so the second page
    // continues behind "Kawa 19".
    const StudentSearchPage second =
        await(payments.searchStudents(QStringLiteral("KAW"), first.lastDocument));
    ASSERT_EQ(second.students.size(), 3);
    EXPECT_FALSE(second.hasMore);
    EXPECT_EQ(second.students.last().studentName, QStringLiteral("Kawa 22"));
    // Empty text finds nobody, rather than matching every student as an empty prefix would.
    EXPECT_TRUE(await(payments.searchStudents(QString(), std::nullopt)).students.isEmpty());
}

TEST_F(PaymentServiceTest, PlansArriveNewestFirstAndAMissingSchoolIsReported)
{
    ValueMap older = planFields(QStringLiteral("Older"), 100, {});
    // Replaces the default creation date of 1 September with 1 January, which puts this plan
    // behind the other one.
    older.insert(field::createdAt, at(2026, 1, 1));
    addPlan(QStringLiteral("p-old"), older);
    addPlan(QStringLiteral("p-new"), planFields(QStringLiteral("Newer"), 200, {}));

    // Declared outside the inner block because the callback captures it by reference and must not
    // outlive it.
    QList<QStringList> seen;
    {
        const PaymentService payments = service();
        const cloud::ListenerRegistration registration = payments.watchPlans(
            [&](const QList<PaymentPlan> &plans) {
                QStringList names;
                for (const PaymentPlan &plan : plans)
                    names.append(plan.planName);
                seen.append(names);
            },
            {});
        ASSERT_TRUE(QTest::qWaitFor([&] { return !seen.isEmpty(); }, 3000));
        EXPECT_EQ(seen.last(), (QStringList{QStringLiteral("Newer"), QStringLiteral("Older")}));
        // This plan has the same creation date as "Newer", so the date alone does not place it
        // first; the check also relies on how the query orders equal dates.
        addPlan(QStringLiteral("p-newest"), planFields(QStringLiteral("Newest"), 300, {}));
        ASSERT_TRUE(QTest::qWaitFor([&] { return seen.size() == 2; }, 3000));
        EXPECT_EQ(seen.last().first(), QStringLiteral("Newest"));
    }

    context().schoolContext->reset();
    QString error;
    // The service is a temporary that is gone after this statement, while the error is only waited
    // for afterwards, so its delivery must not depend on the service still being alive.
    const cloud::ListenerRegistration registration = service().watchPlans(
        [](const QList<PaymentPlan> &) {}, [&](const cloud::CloudError &e) { error = e.message(); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !error.isEmpty(); }, 3000));
    EXPECT_TRUE(error.contains(QLatin1String("School ID is null"))) << error.toStdString();
    // With no school the one-time read throws, whereas the live query above reports through its
    // error callback.
    EXPECT_EQ(errorCodeOf([&] { (void)await(service().fetchAllPlans()); }),
              QStringLiteral("failed-precondition"));
}

} // namespace
} // namespace orvella::features::payments
