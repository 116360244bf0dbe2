/*
 * Seeds one class with a payment plan and past payments, and reads that data back the slow way as
 * a baseline for the payment report. Both halves rely on the ids and the school id that the
 * student seeding uses. The baseline counts its reads, so a benchmark can show how many operations
 * its time covers.
 */
#include "PaymentSeeding.h"

#include "LargeSchool.h"
#include "core/model/DataModel.h"
#include "features/payments/PaymentRecords.h"

#include <QDateTime>

namespace orvella::bench {

using features::payments::Installment;
using features::payments::PaymentPlan;
namespace field = model::field;
namespace collection = model::collection;

cloud::DocumentPath benchStudentPath(const QString &id)
{
    return cloud::CollectionPath::parse(collection::students).document(id);
}

cloud::CollectionPath benchPlansPath()
{
    return cloud::CollectionPath::fromSegments(
        {collection::schools, benchSchoolId, collection::paymentPlans});
}

void seedPayments(cloud::DocumentStore &store, int classIndex, int classSize)
{
    // Due dates are relative to the moment of seeding: two installments lie in the past and two
    // ahead. In a data folder that is kept, they stay at these dates.
    const QDateTime now = QDateTime::currentDateTime();
    PaymentPlan plan;
    plan.planName = QStringLiteral("Bench plan %1").arg(classIndex);
    plan.schoolId = benchSchoolId;
    plan.totalAmount = 2000;
    plan.installments = {
        {500, now.addMonths(-2)}, {500, now.addMonths(-1)}, {500, now.addMonths(1)}, {500, now.addMonths(2)}};
    plan.appliedToClassIds = {benchClassId(classIndex)};
    plan.createdAt = now;
    // The plan's id is fixed, so seeding the class again replaces the plan. The transactions below
    // get generated ids, so seeding again would add two more per student.
    QCoro::waitFor(store.set(benchPlansPath().document(QStringLiteral("bench-plan-%1").arg(classIndex)),
                             plan.toFields()));
    cloud::WriteBatch batch;
    // Class 2 of 40 covers students 80 to 119, the same split seedStudents makes, so both need the
    // same classSize.
    for (int i = classIndex * classSize; i < (classIndex + 1) * classSize; ++i) {
        for (int payment = 0; payment < 2; ++payment) {
            const Installment &paid = plan.installments.at(payment);
            // Every third student pays 250 of each 500, the others the full amount, so the report
            // meets both partial and complete payments. For students 0, 1 and 2 the totals are
            // 500, 1000 and 1000.
            batch.set(benchStudentPath(benchStudentId(i))
                          .collection(collection::transactions)
                          .document(cloud::generateDocumentId()),
                      {{field::amountPaid, i % 3 == 0 ? 250.0 : 500.0},
                       {field::currency, QStringLiteral("USD")},
                       {field::paymentDate, cloud::Timestamp::fromDateTime(paid.dueDate)},
                       {field::installmentDueDate, cloud::Timestamp::fromDateTime(paid.dueDate)},
                       {field::notes, QString()},
                       {field::recordedBy, QStringLiteral("bench")},
                       {field::schoolId, benchSchoolId}});
            // With two payments per student, a batch fills after 250 students.
            if (batch.size() == batchLimit) {
                QCoro::waitFor(store.commit(std::move(batch)));
                batch = {};
            }
        }
    }
    if (!batch.isEmpty())
        QCoro::waitFor(store.commit(std::move(batch)));
}

QCoro::Task<int> sequentialReportReads(cloud::DocumentStore &store, QString classId)
{
    const cloud::Query classQuery =
        cloud::Query(cloud::CollectionPath::parse(collection::students))
            .where(field::schoolId, cloud::FilterOp::Equal, benchSchoolId)
            .where(field::classId, cloud::FilterOp::Equal, classId)
            .where(field::status, cloud::FilterOp::Equal, model::studentStatus::active);
    const cloud::QuerySnapshot students = co_await store.getQuery(classQuery);
    // Starts at one for the class query. Students without an override cost three reads each, so a
    // class of 40 seeded by seedPayments gives 1 + 40 * 3 = 121.
    int reads = 1;
    for (const cloud::DocumentSnapshot &student : students) {
        const cloud::DocumentSnapshot own =
            co_await store.getDocument(student.path()
                                           .collection(collection::paymentOverrides)
                                           .document(model::studentOverrideDocumentId));
        ++reads;
        if (!own.exists()) {
            // The plan is read again for each student without an override, although the class is
            // the same. Reusing the first answer would change the number of reads being compared.
            const cloud::Query planQuery =
                cloud::Query(benchPlansPath())
                    .where(field::appliedToClassIds, cloud::FilterOp::ArrayContains, classId)
                    .limit(1);
            (void)co_await store.getQuery(planQuery);
            ++reads;
        }
        const cloud::Query transactions(student.path().collection(collection::transactions));
        (void)co_await store.getQuery(transactions);
        ++reads;
    }
    co_return reads;
}

} // namespace orvella::bench
