/*
 * Fills a class with pupils in different payment states and takes pictures of its payment report.
 * The first function adds the class, its plan, the pupils and their payments to the caller's
 * batch; the second expects them in the store and picks the class by the shared ID. Due dates are
 * counted from the given time, so the payment states do not shift with the day the pictures are
 * taken. The report is saved before and after generating and, if a file path is offered, as the
 * first page of its PDF.
 */
#include "SceneSupport.h"
#include "core/model/DataModel.h"
#include "features/admin/AdminPanelPage.h"
#include "features/admin/reports/StudentListPdf.h"
#include "features/payments/PaymentManagementPage.h"
#include "features/payments/PaymentRecords.h"
#include "features/payments/reports/PaymentReportExport.h"
#include "features/payments/reports/PaymentReportsView.h"

namespace orvella::tools {

namespace {

using features::payments::PaymentManagementPage;
using features::payments::reports::PaymentReportPdf;
using features::payments::reports::PaymentReportsView;
namespace field = model::field;
namespace collection = model::collection;

// Has to follow the panel's own order of sections.
constexpr int paymentsSection = 4;
const QString school = QStringLiteral("DEM");
// Ties the two halves together: plan and pupils refer to this ID, and the report is generated for
// it.
const QString classId = QStringLiteral("screens-pay-class");
const QString className = QStringLiteral("Grade 7 B");

// A pupil's payment state comes from these two values: the amount paid, and whether the class plan
// or a private one applies.
struct Pupil {
    QString name;
    double paid;      // against the first installment
    bool privatePlan; // 1,250,000 IQD in one installment, paid in full
};
// One of each status, names in three scripts.
const QList<Pupil> pupils{
    {QStringLiteral("Aso Kamal"), 1500, false},  {QStringLiteral("بلال سلام"), 500, false},
    {QStringLiteral("ڕێژنە سەلام"), 0, false},   {QStringLiteral("Darya Omar"), 200, false},
    {QStringLiteral("هەڤاڵ جەمال"), 500, false}, {QStringLiteral("نور الهدى خالد"), 1250000, true},
};

// Negative days lie in the past: -20 gives the overdue first installment.
cloud::Timestamp daysFrom(const cloud::Timestamp &now, int days)
{
    return cloud::Timestamp::fromDateTime(now.toDateTime().addDays(days));
}

cloud::ValueMap installment(double amount, const cloud::Timestamp &due)
{
    return {{field::amount, amount}, {field::dueDate, due}};
}

} // namespace

void addPaymentReportSceneDocuments(cloud::WriteBatch &batch, const cloud::Timestamp &now)
{
    batch.set(cloud::CollectionPath::parse(collection::classes).document(classId),
              {{field::name, className}, {field::schoolId, school}, {field::createdAt, now}});
    // Of the three installments of 500 just this one is due, 20 days ago; the others follow in 70
    // and 160 days. A pupil who paid 1500 has therefore settled the whole plan, 500 covers what is
    // due, 200 covers part of it and 0 none.
    const cloud::Timestamp firstDue = daysFrom(now, -20);
    // The plan lies under the school and reaches the pupils through the class ID in its list. Its
    // total of 1500 must stay the sum of the three installments.
    batch.set(cloud::CollectionPath::fromSegments({collection::schools, school, collection::paymentPlans})
                  .document(QStringLiteral("screens-pay-plan")),
              {{field::planName, QStringLiteral("Grade 7 tuition")},
               {field::schoolId, school},
               {field::totalAmount, 1500.0},
               {field::currency, QStringLiteral("USD")},
               {field::installments,
                cloud::ValueArray{installment(500, firstDue), installment(500, daysFrom(now, 70)),
                                  installment(500, daysFrom(now, 160))}},
               {field::appliedToClassIds, cloud::ValueArray{classId}},
               {field::createdAt, now}});
    const auto students = cloud::CollectionPath::parse(collection::students);
    // The IDs count from 1, so the pupil at index 0 becomes screens-pay-student-1.
    for (int i = 0; i < pupils.size(); ++i) {
        const Pupil &pupil = pupils.at(i);
        const cloud::DocumentPath student =
            students.document(QStringLiteral("screens-pay-student-%1").arg(i + 1));
        batch.set(student, {{field::studentName, pupil.name},
                            {field::studentNameLower, pupil.name.toLower()},
                            {field::classId, classId},
                            {field::className, className},
                            {field::linkedParentUids, cloud::ValueArray{}},
                            {field::status, model::studentStatus::active},
                            {field::schoolId, school},
                            {field::createdAt, now}});
        // Due date and currency start as those of the class plan. A private plan replaces both, so
        // that the payment recorded below names the installment and currency that this pupil
        // really has.
        cloud::Timestamp due = firstDue;
        QString currency = QStringLiteral("USD");
        if (pupil.privatePlan) {
            due = daysFrom(now, 40);
            currency = QStringLiteral("IQD");
            // The override lies under the student with a fixed document ID, so there is one per
            // pupil. It names no classes, as it belongs to the pupil alone.
            batch.set(
                student.collection(collection::paymentOverrides).document(model::studentOverrideDocumentId),
                {{field::planName, QStringLiteral("Private plan")},
                 {field::schoolId, school},
                 {field::totalAmount, 1250000.0},
                 {field::currency, currency},
                 {field::installments, cloud::ValueArray{installment(1250000, due)}},
                 {field::appliedToClassIds, cloud::ValueArray{}},
                 {field::createdAt, now}});
        }
        // A pupil who paid nothing gets no transaction instead of one of zero. The others get a
        // single payment dated three days ago, even the 1500 that covers three installments. The
        // fixed ID cannot clash, as each pupil has a separate collection.
        if (pupil.paid > 0)
            batch.set(student.collection(collection::transactions).document(QStringLiteral("screens-pay-1")),
                      {{field::amountPaid, pupil.paid},
                       {field::currency, currency},
                       {field::paymentDate, daysFrom(now, -3)},
                       {field::installmentDueDate, due},
                       {field::notes, QString()},
                       {field::recordedBy, QStringLiteral("screens")},
                       {field::schoolId, school}});
    }
}

void renderPaymentReportScenes(const Scene &scene)
{
    features::admin::AdminPanelPage &panel = scene.panel;
    panel.selectSection(paymentsSection);
    PaymentManagementPage *payments = nullptr;
    waitFor(
        [&] { return (payments = qobject_cast<PaymentManagementPage *>(panel.sectionPage())) != nullptr; },
        "the payments page");
    payments->selectTab(PaymentManagementPage::ReportsIndex);
    PaymentReportsView *view = nullptr;
    // The view is looked up inside the condition, as it may not be there right after the tab is
    // chosen. Its class list must be loaded before a class is selected below.
    waitFor([&] { return (view = find<PaymentReportsView>(payments)) && !view->isLoadingClasses(); },
            "the report's classes");
    QTest::qWait(500); // the section's fade-in
    // Numbered 81 but taken before 80, since this state is gone once the report has been
    // generated.
    scene.save(QStringLiteral("81_payment_report_before_generate"), nullptr);

    view->selectClass(classId);
    view->generate();
    // generate() only starts the work; the rows used for the picture and the PDF are complete when
    // this ends.
    waitFor([&] { return !view->isGenerating(); }, "the payment report");
    scene.save(QStringLiteral("80_payment_report"), nullptr);

    // The path function may be unset, and may also return an empty path. In both cases the PDF
    // page is left out and the scene ends here.
    const QString page =
        scene.filePath ? scene.filePath(QStringLiteral("82_payment_report_pdf.png")) : QString();
    if (page.isEmpty())
        return;
    // When no font family could be loaded, the PDF is still built, with an empty family name.
    const QString family = features::admin::reports::StudentListPdf::loadFont().family.value_or(QString());
    renderFirstPage(PaymentReportPdf::build(view->rows(), view->labels(), family), page);
}

} // namespace orvella::tools
