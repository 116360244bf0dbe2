/*
 * Tests the payment report of a class from the stored documents up to the screen, the reminders to
 * parents and the exported files. The fixture fills a store with classes, plans, students and
 * payments; service() builds a payment context over that store or over a decorated one, and
 * openView() puts the view on top of it. Decorators count commits and reads or make one read fail,
 * which is how the tests see what the service asked of the store. View actions finish later, so
 * the tests wait on the view's busy flags before they look at rows, messages or notifications.
 */
#include "cloud/Clock.h"
#include "cloud/CloudError.h"
#include "features/admin/SectionFixture.h"
#include "features/admin/reports/PrintDialogSeam.h"
#include "features/admin/reports/ReportFile.h"
#include "features/payments/PaymentContext.h"
#include "features/payments/PaymentRules.h"
#include "features/payments/reports/PaymentReportExport.h"
#include "features/payments/reports/PaymentReportsView.h"
#include "support/CountingDocumentStore.h"
#include "ui/AsyncContent.h"
#include "ui/Chip.h"
#include "ui/FloatingActionButton.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace orvella;
using namespace orvella::features::payments;
using features::admin::reports::PrintDialogSeam;
using reports::PaymentReportsView;
namespace field = model::field;
namespace collection = model::collection;

namespace {

const QString school = QStringLiteral("SCH");

// Midnight in local time, the form in which the fixture writes due dates and payment dates.
QDateTime day(int year, int month, int dayOfMonth)
{
    return QDateTime(QDate(year, month, dayOfMonth), QTime(0, 0));
}

cloud::DocumentPath studentDocument(const QString &id)
{
    return cloud::CollectionPath::parse(collection::students).document(id);
}

// Refuses the transactions read of one student, as a store that lost the connection would.
class FailingTransactionsStore : public test::CountingDocumentStore {
public:
    FailingTransactionsStore(cloud::DocumentStore &inner, QString studentId)
        : CountingDocumentStore(inner), m_studentId(std::move(studentId))
    {
    }

    QCoro::Task<cloud::QuerySnapshot> getQuery(cloud::Query query) override
    {
        // Decided before the query is moved into the base call below, after which it can no longer
        // be inspected.
        const bool refuse =
            query.collection() == studentDocument(m_studentId).collection(collection::transactions);
        // Answered later, as a real store fails.
        auto reading = CountingDocumentStore::getQuery(std::move(query));
        cloud::QuerySnapshot documents = co_await std::move(reading);
        if (refuse)
            throw cloud::CloudError(cloud::ErrorCode::Unavailable, QStringLiteral("connection lost"));
        co_return documents;
    }

private:
    QString m_studentId;
};

// Now is Wednesday 16 December 2026, 10:30. Class 7A's plan (the first of two naming it) has
// 500 USD due on 1 December (overdue unless paid) and 500 on 15 January.
class PaymentReportsTest : public test::SectionFixture {
protected:
    void SetUp() override
    {
        // The base comes first, since the documents added below go into the store it provides.
        SectionFixture::SetUp();
        ASSERT_TRUE(m_folder.isValid());
        // Exports go to the temporary folder, where the tests find them by name.
        features::admin::reports::setReportFolderForTesting(m_folder.path());
        PrintDialogSeam::clearPreparedAnswers();
        addClass(QStringLiteral("c1"), QStringLiteral("7A"));
        addClass(QStringLiteral("c2"), QStringLiteral("8B"));
        addPlan(QStringLiteral("plan-a"), 1000, {{500, day(2026, 12, 1)}, {500, day(2027, 1, 15)}},
                {QStringLiteral("c1")});
        // Also names c1 but must lose to plan-a. If it were picked, the rows would show a total of
        // 9999, and its due date of 1 January 2026 is long past.
        addPlan(QStringLiteral("plan-b"), 9999, {{9999, day(2026, 1, 1)}}, {QStringLiteral("c1")});
        // Document-id order, which the report keeps: s1, s2, s3, s4.
        addStudent(QStringLiteral("s1"), QStringLiteral("Zara Omar"), QStringLiteral("c1"),
                   {QStringLiteral("p1"), QStringLiteral("p2")});
        addStudent(QStringLiteral("s2"), QStringLiteral("Aso Kamal"), QStringLiteral("c1"));
        addStudent(QStringLiteral("s3"), QStringLiteral("بلال سلام"), QStringLiteral("c1"),
                   {QStringLiteral("p1")});
        addStudent(QStringLiteral("s4"), QStringLiteral("ڕێژنە جەمال"), QStringLiteral("c1"));
        // Archived, so it must stay out of the report; the expected rows and the count of student
        // reads both depend on that.
        addStudent(QStringLiteral("s9"), QStringLiteral("Left School"), QStringLiteral("c1"), {},
                   QStringLiteral("archived"));
        // Books the whole 1000 on the December day. The January installment gets nothing, yet the
        // student counts as paid because the sum reaches the plan's total.
        pay(QStringLiteral("s2"), 1000, day(2026, 12, 1));
        pay(QStringLiteral("s3"), 200, day(2026, 12, 1));
        // s4: a private plan of 300 IQD due in February, 100 of it paid.
        PaymentPlan own;
        own.planName = QStringLiteral("Own plan");
        own.schoolId = school;
        own.totalAmount = 300;
        own.currency = QStringLiteral("IQD");
        own.installments = {{300, day(2027, 2, 1)}};
        own.createdAt = day(2026, 9, 1);
        await(store().set(studentDocument(QStringLiteral("s4"))
                              .collection(collection::paymentOverrides)
                              .document(model::studentOverrideDocumentId),
                          own.toFields()));
        // pay() writes USD for this payment as well, while the expected row says IQD: the currency
        // of a row comes from the plan, not from the payments.
        pay(QStringLiteral("s4"), 100, day(2027, 2, 1));
    }

    void TearDown() override
    {
        // The report folder and the prepared print answers live outside the fixture, so they are
        // put back here or they would reach the next test.
        features::admin::reports::setReportFolderForTesting({});
        PrintDialogSeam::clearPreparedAnswers();
        // The context was built on the base fixture's scope and store, so it goes before the base
        // tears those down.
        m_context.reset();
        SectionFixture::TearDown();
    }

    void addClass(const QString &id, const QString &name)
    {
        setDocument(collection::classes, id, {{field::name, name}, {field::schoolId, school}});
    }

    // Sets no currency, so the rows of these plans show the default, USD. All plans made here get
    // the same creation time, which therefore can't decide which of two plans applies.
    void addPlan(const QString &id, double total, QList<Installment> installments, QStringList classes)
    {
        PaymentPlan plan;
        plan.planName = id;
        plan.schoolId = school;
        plan.totalAmount = total;
        plan.installments = std::move(installments);
        plan.appliedToClassIds = std::move(classes);
        plan.createdAt = day(2026, 9, 1);
        await(store().set(
            cloud::CollectionPath::fromSegments({collection::schools, school, collection::paymentPlans})
                .document(id),
            plan.toFields()));
    }

    // With the default arguments the student is active and has no linked parent, so nobody can be
    // reminded about them.
    void addStudent(const QString &id, const QString &name, const QString &classId, QStringList parents = {},
                    const QString &status = model::studentStatus::active)
    {
        cloud::ValueArray uids;
        for (const QString &parent : parents)
            uids.append(parent);
        setDocument(collection::students, id,
                    {{field::studentName, name},
                     {field::schoolId, school},
                     {field::classId, classId},
                     {field::status, status},
                     {field::linkedParentUids, uids}});
    }

    // A payment is tied to an installment by dueDate, the day it is meant for. The date on which
    // it was made is fixed at 10 December 2026, so it plays no part in the differences between the
    // students.
    void pay(const QString &studentId, double amount, const QDateTime &dueDate)
    {
        await(store().add(studentDocument(studentId).collection(collection::transactions),
                          {{field::amountPaid, amount},
                           {field::currency, QStringLiteral("USD")},
                           {field::paymentDate, cloud::Timestamp::fromDateTime(day(2026, 12, 10))},
                           {field::installmentDueDate, cloud::Timestamp::fromDateTime(dueDate)},
                           {field::notes, QString()},
                           {field::recordedBy, m_uid},
                           {field::schoolId, school}}));
    }

    // Each call replaces the context, so a reference returned earlier dangles after the next call,
    // and openView() makes such a call too. The scope is switched to the decorated store first,
    // and the service is then built from the store the app holds at that point.
    PaymentService &service(cloud::DocumentStore *decorated = nullptr)
    {
        features::admin::AdminScope &scope = useStore(decorated);
        m_context = std::make_unique<PaymentContext>(PaymentContext{
            scope, PaymentService(*m_app.store, *m_app.auth, *context().schoolContext, m_app.clock), {}});
        return m_context->service;
    }

    // Records URLs instead of opening them and returns once the class list has loaded. The wait
    // uses EXPECT because ASSERT can't be used in a function that returns a value; the view is
    // handed back even after a timeout.
    PaymentReportsView *openView(cloud::DocumentStore *decorated = nullptr)
    {
        service(decorated);
        m_app.openUrl = [this](const QString &url) {
            m_opened.append(url);
            return true;
        };
        auto *view = show(new PaymentReportsView(*m_context, newWindow()));
        EXPECT_TRUE(QTest::qWaitFor([view] { return !view->isLoadingClasses(); }, 3000));
        return view;
    }

    // Selects and generates as a user would, then runs the event loop until the view is no longer
    // busy. False means that five seconds weren't enough; a report that failed still returns true,
    // so callers check the rows or the message.
    bool generate(PaymentReportsView *view, const QString &classId)
    {
        view->selectClass(classId);
        view->generate();
        return QTest::qWaitFor([view] { return !view->isGenerating(); }, 5000);
    }

    QList<cloud::DocumentSnapshot> notificationsOf(const QString &parent)
    {
        return await(
            store().getQuery(cloud::Query(cloud::DocumentPath::fromSegments({collection::users, parent})
                                              .collection(collection::notifications))));
    }

    // Collects the texts of all widgets sharing one object name, so the result reads like a column
    // of the report. Labels and chips are told apart by their type; another kind of widget with
    // that name adds nothing.
    static QStringList texts(QWidget *view, const char *name)
    {
        QStringList found;
        for (const QWidget *widget : view->findChildren<QWidget *>(QString::fromLatin1(name))) {
            if (const auto *label = qobject_cast<const QLabel *>(widget))
                found.append(label->text());
            else if (const auto *chip = qobject_cast<const ui::Chip *>(widget))
                found.append(chip->text());
        }
        return found;
    }

    // A widget that doesn't exist counts as not shown, the same as a hidden one. A widget under a
    // hidden parent isn't visible either.
    static bool shown(QWidget *view, const char *name)
    {
        auto *widget = view->findChild<QWidget *>(QString::fromLatin1(name));
        return widget && widget->isVisible();
    }

    QTemporaryDir m_folder;
    std::unique_ptr<PaymentContext> m_context;
    // The URLs the view asked to open, oldest first; their number tells how many exports got as
    // far as opening a file.
    QStringList m_opened;
};

using Row = PaymentReportRow;

TEST_F(PaymentReportsTest, RowsFollowThePlanThatAppliesInTheStoresOrder)
{
    // Covers four outcomes at once. The order is that of the document ids, neither of names nor of
    // status, so Zara comes before Aso.
    const QList<Row> rows = await(service().generateClassReport(QStringLiteral("c1"), QStringLiteral("7A")));
    // s1 owes the overdue December installment; s2 paid all; s3 paid part of December's; s4's
    // private plan (not the class plan, not the second plan naming the class) is on track.
    const QList<Row> expected{
        {QStringLiteral("s1"), QStringLiteral("Zara Omar"), QStringLiteral("7A"), QStringLiteral("USD"), 1000,
         0, PaymentStatus::overdue},
        {QStringLiteral("s2"), QStringLiteral("Aso Kamal"), QStringLiteral("7A"), QStringLiteral("USD"), 1000,
         1000, PaymentStatus::paidInFull},
        {QStringLiteral("s3"), QStringLiteral("بلال سلام"), QStringLiteral("7A"), QStringLiteral("USD"), 1000,
         200, PaymentStatus::overdue},
        {QStringLiteral("s4"), QStringLiteral("ڕێژنە جەمال"), QStringLiteral("7A"), QStringLiteral("IQD"),
         300, 100, PaymentStatus::onTrack},
    };
    EXPECT_EQ(rows, expected);

    // A class no plan names: only the student with a private plan has a row.
    addStudent(QStringLiteral("t1"), QStringLiteral("No Plan"), QStringLiteral("c2"));
    addStudent(QStringLiteral("t2"), QStringLiteral("Own Plan"), QStringLiteral("c2"));
    // No installments, so nothing can fall due: the whole 50 is unpaid and the status is still on
    // track.
    PaymentPlan own;
    own.totalAmount = 50;
    own.createdAt = day(2026, 9, 1);
    await(store().set(studentDocument(QStringLiteral("t2"))
                          .collection(collection::paymentOverrides)
                          .document(model::studentOverrideDocumentId),
                      own.toFields()));
    const QList<Row> other = await(service().generateClassReport(QStringLiteral("c2"), QStringLiteral("8B")));
    ASSERT_EQ(other.size(), 1);
    EXPECT_EQ(other.constFirst().studentId, QStringLiteral("t2"));
    EXPECT_EQ(other.constFirst().status, PaymentStatus::onTrack);
}

TEST_F(PaymentReportsTest, RemindersGoToEveryLinkedParentInOneBatch)
{
    // Sits between the service and the store, so writes sent one by one would show up as several
    // commits.
    test::CountingDocumentStore counting(store());
    PaymentService &payments = service(&counting);
    const QList<Row> rows = await(payments.generateClassReport(QStringLiteral("c1"), QStringLiteral("7A")));
    QList<Row> overdue;
    std::copy_if(rows.cbegin(), rows.cend(), std::back_inserter(overdue),
                 [](const Row &row) { return row.status == PaymentStatus::overdue; });
    ASSERT_EQ(overdue.size(), 2); // s1 (parents p1, p2) and s3 (parent p1)

    // Not linked to any parent: nothing written, nothing counted.
    const QList<Row> unlinked{rows.at(1)};
    EXPECT_EQ(await(payments.sendOverdueReminders(unlinked)), 0);
    EXPECT_EQ(await(payments.sendOverdueReminders({})), 0);
    EXPECT_TRUE(notificationsOf(QStringLiteral("p1")).isEmpty());

    // Two students sharing p1: two notifications for p1, one for p2, all in one commit.
    const int commitsBefore = counting.commits;
    // The result counts notifications, not students: s1 reaches p1 and p2, s3 reaches p1, so 2 + 1
    // = 3.
    EXPECT_EQ(await(payments.sendOverdueReminders(overdue)), 3);
    EXPECT_EQ(counting.commits - commitsBefore, 1);
    const QList<cloud::DocumentSnapshot> p1 = notificationsOf(QStringLiteral("p1"));
    const QList<cloud::DocumentSnapshot> p2 = notificationsOf(QStringLiteral("p2"));
    ASSERT_EQ(p1.size(), 2);
    ASSERT_EQ(p2.size(), 1);
    QStringList students;
    for (const cloud::DocumentSnapshot &notification : p1)
        students.append(notification.value(field::studentId).toString());
    // Sorted so that the check doesn't depend on the order in which the two notifications come
    // back.
    students.sort();
    EXPECT_EQ(students, (QStringList{QStringLiteral("s1"), QStringLiteral("s3")}));
    const cloud::DocumentSnapshot &one = p2.constFirst();
    EXPECT_EQ(one.value(field::title).toString(), QStringLiteral("Payment Reminder"));
    EXPECT_EQ(
        one.value(field::body).toString(),
        QStringLiteral("A friendly reminder that a payment for Zara Omar is overdue. Please contact the "
                       "school office."));
    EXPECT_EQ(one.value(field::type).toString(), QStringLiteral("payment_reminder"));
    EXPECT_EQ(one.value(field::schoolId).toString(), school);
    EXPECT_EQ(one.value(field::isRead), cloud::Value(false));
    EXPECT_TRUE(one.value(field::createdAt).isTimestamp());

    // Without a school nothing is sent.
    context().schoolContext->reset();
    try {
        await(payments.sendOverdueReminders(overdue));
        ADD_FAILURE() << "sent without a school";
    } catch (const cloud::CloudError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("School ID is null."));
    }
    EXPECT_EQ(notificationsOf(QStringLiteral("p1")).size(), 2);
}

TEST_F(PaymentReportsTest, TheViewShowsEveryStatusAndKeepsItsRowsUntilTheNextGenerate)
{
    PaymentReportsView *view = openView();
    auto *area = view->findChild<ui::AsyncContent *>(QStringLiteral("reportArea"));
    auto *generateButton = view->findChild<QPushButton *>(QStringLiteral("generateReportButton"));
    const auto *picker = view->findChild<QComboBox *>(QStringLiteral("reportClassPicker"));
    EXPECT_EQ(area->message(),
              QStringLiteral("Please select a class and click \"Generate\" to view the report."));
    EXPECT_EQ(picker->count(), 2);
    EXPECT_TRUE(picker->isEnabled());
    EXPECT_FALSE(generateButton->isEnabled());
    // Called directly, because the disabled button would swallow a click; the view has to refuse
    // by itself as well.
    view->generate();
    EXPECT_EQ(lastMessage(), QStringLiteral("A class must be selected to generate a report."));

    ASSERT_TRUE(generate(view, QStringLiteral("c1")));
    EXPECT_EQ(texts(view, "reportRowName"),
              (QStringList{QStringLiteral("Zara Omar"), QStringLiteral("Aso Kamal"),
                           QStringLiteral("بلال سلام"), QStringLiteral("ڕێژنە جەمال")}));
    EXPECT_EQ(texts(view, "reportRowStatus"),
              (QStringList{QStringLiteral("Overdue"), QStringLiteral("Paid"), QStringLiteral("Overdue"),
                           QStringLiteral("On Track")}));
    // The last row is s4: 300 due minus 100 paid leaves 200, in the currency of the private plan.
    EXPECT_EQ(texts(view, "reportRowDetail").constLast(),
              QStringLiteral("7A | Paid: 100 | Balance: 200 IQD"));
    EXPECT_TRUE(shown(view, "sendRemindersButton"));
    EXPECT_TRUE(shown(view, "remindersNote"));

    // Another class is only stored: the rows of 7A stay until Generate.
    view->selectClass(QStringLiteral("c2"));
    EXPECT_EQ(view->rows().size(), 4);
    EXPECT_EQ(texts(view, "reportRowName").size(), 4);
    // No student of this test is in 8B, so the report succeeds with no rows, and the buttons that
    // need rows go away.
    ASSERT_TRUE(generate(view, QStringLiteral("c2")));
    EXPECT_EQ(area->message(), QStringLiteral("No students found matching the selected criteria."));
    EXPECT_FALSE(shown(view, "sendRemindersButton"));
    EXPECT_FALSE(shown(view, "exportCsvButton"));
}

TEST_F(PaymentReportsTest, AFailedReadOfOneStudentFailsTheWholeReport)
{
    // The reads of s1, s2 and s4 succeed, yet no row may appear: a report lacking one student
    // would look complete.
    FailingTransactionsStore failing(store(), QStringLiteral("s3"));
    PaymentReportsView *view = openView(&failing);
    ASSERT_TRUE(generate(view, QStringLiteral("c1")));
    EXPECT_TRUE(view->rows().isEmpty());
    // The message is worded from the error code; the store's own text, "connection lost", doesn't
    // reach the user.
    EXPECT_EQ(lastMessage(),
              QStringLiteral(
                  "Error generating report: Cannot reach the server. Check your connection and try again."));
    auto *area = view->findChild<ui::AsyncContent *>(QStringLiteral("reportArea"));
    EXPECT_EQ(area->state(), ui::AsyncContent::State::Error);
    EXPECT_FALSE(shown(view, "sendRemindersButton"));
}

TEST_F(PaymentReportsTest, ADoubleClickSendsTheRemindersOnce)
{
    test::CountingDocumentStore counting(store());
    PaymentReportsView *view = openView(&counting);
    ASSERT_TRUE(generate(view, QStringLiteral("c1")));
    auto *send = view->findChild<ui::FloatingActionButton *>(QStringLiteral("sendRemindersButton"));
    ASSERT_TRUE(send && send->isVisible());
    const int commitsBefore = counting.commits;
    // Two clicks and a direct call come before the wait, so the later ones meet a view that is
    // already sending. One commit with the three notifications of a single run must come out of
    // it.
    QTest::mouseClick(send, Qt::LeftButton);
    QTest::mouseClick(send, Qt::LeftButton);
    view->sendAllReminders();
    ASSERT_TRUE(QTest::qWaitFor([view] { return !view->isSending(); }, 5000));
    EXPECT_EQ(counting.commits - commitsBefore, 1);
    EXPECT_EQ(notificationsOf(QStringLiteral("p1")).size(), 2);
    EXPECT_EQ(lastMessage(), QStringLiteral("3 reminders sent successfully."));

    // Generate also runs once per click.
    counting.clearCounts();
    view->generate();
    view->generate();
    ASSERT_TRUE(QTest::qWaitFor([view] { return !view->isGenerating(); }, 5000));
    // One run reads s1 to s4, which makes 4; a second run would make it 8. A 5 would mean that the
    // archived s9 was read as well.
    EXPECT_EQ(counting.documentsRead.value(collection::students), 4);
}

// Extracts the text of a PDF with the pdftotext program, which must be installed; "-" sends the
// text to standard output. On failure the returned marker matches none of the expected texts, so
// the caller's checks fail and print it.
QString readBack(const QString &path)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"),
                  {QStringLiteral("-enc"), QStringLiteral("UTF-8"), path, QStringLiteral("-")});
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return QStringLiteral("<pdftotext failed>");
    // Invisible characters that set the writing direction. Left in place beside Arabic text, they
    // could keep a plain search from finding a name that is there.
    static const QRegularExpression marks(QStringLiteral("[\u202A-\u202E\u2066-\u2069]"));
    return QString::fromUtf8(process.readAllStandardOutput()).remove(marks);
}

TEST_F(PaymentReportsTest, TheReportIsExportedAsCsvAndPdfThatReadBackAsWritten)
{
    // The quotes and the comma test two things at once: the quoting of CSV fields and the making
    // of a file name. In the name each quote and the space become an underscore while the comma
    // stays, which gives 9_C_,_evening.
    addClass(QStringLiteral("c3"), QStringLiteral("9\"C\", evening"));
    addStudent(QStringLiteral("u1"), QStringLiteral("Lana, \"Lani\" Aziz"), QStringLiteral("c3"));
    addStudent(QStringLiteral("u2"), QStringLiteral("نور الهدى"), QStringLiteral("c3"));
    addPlan(QStringLiteral("plan-c"), 1234.5, {{1234.5, day(2027, 3, 1)}}, {QStringLiteral("c3")});
    // Pays more than the plan asks: 1234.5 - 1500 = -265.5, so the balance is negative and the
    // status is Paid.
    pay(QStringLiteral("u2"), 1500, day(2027, 3, 1));
    PaymentReportsView *view = openView();
    ASSERT_TRUE(generate(view, QStringLiteral("c3")));
    ASSERT_EQ(view->rows().size(), 2);

    view->exportCsv();
    const QString csvPath =
        QDir(m_folder.path()).filePath(QStringLiteral("payment_report_9_C_,_evening.csv"));
    QFile csv(csvPath);
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    const QByteArray bytes = csv.readAll();
    // The UTF-8 byte order mark tells spreadsheets how to read the Arabic names. It takes three
    // bytes, which is why the text is compared from byte 3 on.
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    EXPECT_EQ(
        QString::fromUtf8(bytes.mid(3)),
        QStringLiteral("Student,Class,Currency,Total,Paid,Balance,Status\r\n"
                       "\"Lana, \"\"Lani\"\" Aziz\",\"9\"\"C\"\", evening\",USD,1234.5,0,1234.5,On Track\r\n"
                       "نور الهدى,\"9\"\"C\"\", evening\",USD,1234.5,1500,-265.5,Paid\r\n"));
    EXPECT_EQ(m_opened.size(), 1);

    // No printer: the PDF is saved beside it and opened; its text reads back as written.
    PrintDialogSeam::answerNextWith(
        {PrintDialogSeam::Result::Failed, QStringLiteral("No printer is available.")});
    view->exportPdf();
    // The CSV was the first file opened, so the PDF is the second.
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_opened.size() == 2; }, 5000));
    const QString text =
        readBack(QDir(m_folder.path()).filePath(QStringLiteral("payment_report_9_C_,_evening.pdf")));
    // The page groups thousands, as in 1,234.5, while the CSV writes the same amount as 1234.5 so
    // that it can be read as a number.
    for (const QString &expected :
         {QStringLiteral("Payment Report - Class: 9\"C\", evening"),
          QStringLiteral("Generated: 2026-12-16 10:30"), QStringLiteral("Balance"),
          QStringLiteral("نور الهدى"), QStringLiteral("1,234.5"), QStringLiteral("-265.5"),
          QStringLiteral("On Track"), QStringLiteral("Paid")})
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\n" << text.toStdString();
}

TEST_F(PaymentReportsTest, TheCsvSpeaksTheCurrentLanguage)
{
    // Set before the view is opened, so headings and statuses are Arabic from the start. Names,
    // the class and the currency code are data and stay as stored.
    context().localeProvider->setLocale(QStringLiteral("ar"));
    PaymentReportsView *view = openView();
    ASSERT_TRUE(generate(view, QStringLiteral("c1")));
    const QString csv = QString::fromUtf8(reports::reportCsv(view->rows(), view->labels()).mid(3));
    const QStringList lines = csv.split(QStringLiteral("\r\n"));
    EXPECT_EQ(lines.constFirst(), QStringLiteral("الطالب,الصف,العملة,الإجمالي,المدفوع,الرصيد,الحالة"));
    EXPECT_EQ(lines.at(1), QStringLiteral("Zara Omar,7A,USD,1000,0,1000,متأخر"));
    EXPECT_EQ(view->labels().direction, Qt::RightToLeft);
}

// A spreadsheet may run a cell that starts with =, @ or - as a formula, so such text gets an
// apostrophe in front. Amounts are exempt: the balance 10 - 20 is written as -10 and stays a
// number.
TEST(ReportCsvTest, NamesThatLookLikeFormulasStayText)
{
    // Default labels are enough, because the header line isn't checked and the comparison stops
    // before the status.
    const reports::ReportLabels labels{};
    const auto row = [](const QString &name) {
        return PaymentReportRow{QStringLiteral("s"),      name, QStringLiteral("-7A"),
                                QStringLiteral("USD"),    10,   20,
                                PaymentStatus::paidInFull};
    };
    const QString csv = QString::fromUtf8(
        reports::reportCsv({row(QStringLiteral("=HYPERLINK(\"http://x\")")), row(QStringLiteral("@SUM(A1)"))},
                           labels)
            .mid(3));
    const QStringList lines = csv.split(QStringLiteral("\r\n"));
    ASSERT_GE(lines.size(), 3);
    // The apostrophe goes inside the quotes, which are there because the name itself contains
    // quotes; those are doubled. The second name has neither quote nor comma and stays unquoted.
    EXPECT_TRUE(
        lines.at(1).startsWith(QStringLiteral("\"'=HYPERLINK(\"\"http://x\"\")\",'-7A,USD,10,20,-10,")))
        << lines.at(1).toStdString();
    EXPECT_TRUE(lines.at(2).startsWith(QStringLiteral("'@SUM(A1),'-7A,"))) << lines.at(2).toStdString();
}

TEST(PlainAmountTest, AmountsAreWrittenAsSpreadsheetsReadThem)
{
    // No grouping, no exponent and no trailing zeros, even at 2^53. The sum 0.1 + 0.2 is
    // 0.30000000000000004 as a double and must still come out as 0.3.
    const QList<std::pair<double, QString>> cases{
        {1500, QStringLiteral("1500")},     {1234.5, QStringLiteral("1234.5")},
        {-265.5, QStringLiteral("-265.5")}, {0.001, QStringLiteral("0.001")},
        {0, QStringLiteral("0")},           {9007199254740992.0, QStringLiteral("9007199254740992")},
        {0.1 + 0.2, QStringLiteral("0.3")},
    };
    for (const auto &[amount, expected] : cases)
        EXPECT_EQ(reports::plainAmount(amount), expected) << amount;
}

} // namespace
