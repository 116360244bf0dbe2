/*
 * Seeds two students, one with a private payment plan and one without, and then drives the
 * payments page through a search, both students and the recording of a payment, saving pictures
 * along the way. The seeding half only fills the batch it is given, and the rendering half finds
 * the students by the ids they share, so the documents have to be in the store before rendering
 * starts. When a receipt picture is wanted, the payment is really submitted, the receipt is caught
 * through a replaced URL handler, and its first page is turned into an image. The shared hooks
 * changed for that are put back before the receipt is read.
 */
#include "SceneSupport.h"
#include "core/model/DataModel.h"
#include "features/AppContext.h"
#include "features/admin/AdminPanelPage.h"
#include "features/admin/reports/PrintDialogSeam.h"
#include "features/admin/reports/ReportFile.h"
#include "features/payments/PaymentManagementPage.h"
#include "features/payments/students/RecordPaymentDialog.h"
#include "features/payments/students/StudentPaymentsView.h"
#include "ui/MessageBar.h"

#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QUrl>

namespace orvella::tools {

namespace {

using features::admin::reports::PrintDialogSeam;
using features::payments::PaymentManagementPage;
using features::payments::PaymentStudent;
using features::payments::students::RecordPaymentDialog;
using features::payments::students::StudentPaymentsView;
namespace field = model::field;
namespace collection = model::collection;

// The position given to selectSection. If the panel's sections are reordered this must follow,
// because the wait for the payments page tests the page's type and would not be met by another
// section.
constexpr int paymentsSection = 4;
const QString studentId = QStringLiteral("screens-pay-student");
const QString studentName = QStringLiteral("Lana Aziz");
const QString classId = QStringLiteral("dem-class-1");
const QString noPlanStudentId = QStringLiteral("screens-no-plan-student");

// The due date is stored as midnight local time. payment() builds its installmentDueDate the same
// way, so QDate(2026, 9, 15) gives the same timestamp in the plan and in the transaction that pays
// it.
cloud::Value installment(double amount, const QDate &due)
{
    return cloud::ValueMap{{field::amount, amount},
                           {field::dueDate, cloud::Timestamp::fromDateTime(QDateTime(due, QTime(0, 0)))}};
}

// One date serves twice: the payment counts as made at 09:00 on the day the installment is due,
// while installmentDueDate keeps midnight, the time that installment() writes.
cloud::ValueMap payment(double amount, const QDate &due, const QString &notes)
{
    return {{field::amountPaid, amount},
            {field::currency, QStringLiteral("USD")},
            {field::paymentDate, cloud::Timestamp::fromDateTime(QDateTime(due, QTime(9, 0)))},
            {field::installmentDueDate, cloud::Timestamp::fromDateTime(QDateTime(due, QTime(0, 0)))},
            {field::notes, notes},
            {field::recordedBy, QStringLiteral("screens")},
            {field::schoolId, QStringLiteral("DEM")}};
}

} // namespace

void addStudentPaymentSceneDocuments(cloud::WriteBatch &batch, const cloud::Timestamp &now)
{
    const auto students = cloud::CollectionPath::fromSegments({collection::students});
    // The lower-case copy of the name, "lana aziz", has to stay in step with the name; the search
    // scene types "la" in small letters.
    batch.set(students.document(studentId), {{field::studentName, studentName},
                                             {field::studentNameLower, studentName.toLower()},
                                             {field::classId, classId},
                                             {field::status, model::studentStatus::active},
                                             {field::schoolId, QStringLiteral("DEM")},
                                             {field::linkedParentUids, cloud::ValueArray{}},
                                             {field::createdAt, now}});
    // A student of a class that no plan names.
    batch.set(students.document(noPlanStudentId), {{field::studentName, QStringLiteral("Dara Omar")},
                                                   {field::studentNameLower, QStringLiteral("dara omar")},
                                                   {field::classId, QStringLiteral("screens-no-plan-class")},
                                                   {field::status, model::studentStatus::active},
                                                   {field::schoolId, QStringLiteral("DEM")},
                                                   {field::createdAt, now}});
    // A private plan of four: paid, overdue with a part paid, then two still open.
    batch.set(
        students.document(studentId)
            .collection(collection::paymentOverrides)
            .document(model::studentOverrideDocumentId),
        {{field::planName, QStringLiteral("Lana's Plan")},
         {field::schoolId, QStringLiteral("DEM")},
         {field::totalAmount, 1600.0},
         {field::currency, QStringLiteral("USD")},
         {field::installments,
          cloud::ValueArray{installment(400, QDate(2026, 9, 15)), installment(400, QDate(2026, 11, 15)),
                            installment(400, QDate(2027, 1, 15)), installment(400, QDate(2027, 3, 15))}},
         {field::appliedToClassIds, cloud::ValueArray{}},
         {field::createdAt, now}});
    // Against the plan of 4 x 400 = 1600, the first transaction covers September in full and the
    // second pays 150 of November's 400, leaving 250. The two installments of 2027 get no
    // transaction, so 550 is paid and 1050 remains.
    const auto transactions = students.document(studentId).collection(collection::transactions);
    batch.set(transactions.document(QStringLiteral("screens-pay-1")),
              payment(400, QDate(2026, 9, 15), QStringLiteral("Cash")));
    batch.set(transactions.document(QStringLiteral("screens-pay-2")),
              payment(150, QDate(2026, 11, 15), QStringLiteral("Part of November")));
}

void renderStudentPaymentScenes(const Scene &scene)
{
    features::admin::AdminPanelPage &panel = scene.panel;
    panel.selectSection(paymentsSection);
    PaymentManagementPage *page = nullptr;
    // The condition also stores the page it finds, so the pointer is set once the wait is met. The
    // cast gives null while the panel still shows another kind of page.
    waitFor([&] { return (page = qobject_cast<PaymentManagementPage *>(panel.sectionPage())) != nullptr; },
            "the payments page");
    page->selectTab(PaymentManagementPage::StudentsIndex);
    StudentPaymentsView *view = page->studentsView();
    waitFor([&] { return !view->isLoadingClasses(); }, "the payment classes");

    auto *search = find<QLineEdit>(view, "studentSearchField");
    search->setFocus();
    // Key clicks edit the field as a user would, so textEdited is emitted too; setText would emit
    // only textChanged.
    QTest::keyClicks(search, QStringLiteral("la"));
    // Not searching is also true before a search has begun, so the wait asks for results as well.
    waitFor([&] { return !view->isSearching() && !view->searchResults().isEmpty(); }, "the search results");
    QTest::qWait(500); // the section's fade-in
    scene.save(QStringLiteral("75_student_payment_search"), nullptr);

    QTest::mouseClick(find<QWidget>(view, "clearSearchButton"), Qt::LeftButton);
    view->chooseStudent(PaymentStudent{noPlanStudentId, QStringLiteral("Dara Omar"),
                                       QStringLiteral("screens-no-plan-class")});
    // Details arrive for a student without a plan too, so a non-null details() says that loading
    // ended, not that a plan exists.
    waitFor([&] { return !view->isLoadingDetails() && view->details(); }, "the student without a plan");
    scene.save(QStringLiteral("76_student_payment_no_plan"), nullptr);
    view->chooseStudent(PaymentStudent{studentId, studentName, classId});
    waitFor([&] { return !view->isLoadingDetails() && view->details(); }, "the student's payments");
    scene.save(QStringLiteral("76_student_payment_breakdown"), nullptr);
    // Down to the open installments, each with its button above the floating one.
    QScrollBar *bar = find<QScrollArea>(view, "paymentBreakdown")->verticalScrollBar();
    bar->setValue(bar->maximum());
    scene.save(QStringLiteral("76_student_payment_breakdown_open"), nullptr);

    // The button is looked up inside one card because the open installments each have a button of
    // this name; a search from the whole view could return a different one.
    auto *button = find<QWidget>(view, "installmentCard2")
                       ->findChild<QPushButton *>(QStringLiteral("recordPaymentButton"));
    // click() runs the connected handler before it returns, so the dialog has to open without
    // blocking for the next line to be reached.
    button->click();
    auto *dialog = static_cast<RecordPaymentDialog *>(shownDialog(view, "recordPaymentDialog"));
    find<QPlainTextEdit>(dialog, "notesField")->setPlainText(QStringLiteral("Paid at the office"));
    scene.save(QStringLiteral("77_dialog_record_payment"), dialog);

    // The receipt of the payment as printed; only once per language.
    const QString receiptPng =
        scene.filePath ? scene.filePath(QStringLiteral("78_payment_receipt.png")) : QString();
    // Without a path for the receipt the dialog is closed unsubmitted, so this run records no
    // payment and leaves the hooks below untouched.
    if (receiptPng.isEmpty()) {
        closeDialog(dialog);
        return;
    }
    // The folder is deleted with its contents when this object goes out of scope, so the receipt
    // must be read before the function returns.
    QTemporaryDir folder;
    features::admin::reports::setReportFolderForTesting(folder.path());
    QString opened;
    const auto openUrl = scene.context.openUrl;
    scene.context.openUrl = [&opened](const QString &url) {
        opened = QUrl(url).toLocalFile();
        return true;
    };
    dialog->submit();
    ui::MessageBar *messages = nullptr;
    waitFor(
        [&] { return (messages = ui::MessageBar::of(view)) && !messages->currentActionLabel().isEmpty(); },
        "the recorded payment's message");
    // The answer must be waiting before the message's action asks for the print dialog. A failed
    // print leads to the receipt being saved and opened, and that is how its path reaches the
    // handler above.
    PrintDialogSeam::answerNextWith({PrintDialogSeam::Result::Failed, QStringLiteral("no printer")});
    messages->triggerAction();
    waitFor([&] { return !opened.isEmpty(); }, "the saved receipt");
    messages->clear();
    // From here the shared state goes back: the URL handler, the report folder and any prepared
    // answer not used up. Later scenes use the same context.
    scene.context.openUrl = openUrl;
    features::admin::reports::setReportFolderForTesting({});
    PrintDialogSeam::clearPreparedAnswers();
    QFile receipt(opened);
    if (!receipt.open(QIODevice::ReadOnly))
        throw std::runtime_error("could not read the saved receipt");
    // The PDF is also kept beside the picture, under the same name with the ending .pdf.
    renderFirstPage(receipt.readAll(), receiptPng);
}

} // namespace orvella::tools
