/*
 * Drives the student payments screen through its widgets and checks both what it shows and what
 * ends up in the document store. SetUp seeds two classes, plans and students plus two payments,
 * and puts a SteeringStore between the application and the seeded store, so a test can delay,
 * refuse or count requests. Tests then build on one another's steps in a fixed order: openView
 * creates the view, showStudent loads a student's details, and openRecordDialog presses the button
 * on one of the cards that produced. Expected amounts follow from the seeded numbers, and expected
 * states from a clock that stands at 16 December 2026. Receipts are checked by reading the
 * generated PDF back with external command line tools.
 */
#include "../admin/SectionFixture.h"
#include "cloud/CloudError.h"
#include "core/model/DataModel.h"
#include "features/admin/reports/PrintDialogSeam.h"
#include "features/admin/reports/ReportFile.h"
#include "features/payments/PaymentContext.h"
#include "features/payments/plans/PrivatePlanEditor.h"
#include "features/payments/students/RecordPaymentDialog.h"
#include "features/payments/students/StudentPaymentsView.h"
#include "support/CountingDocumentStore.h"
#include "support/LetAnswersLand.h"
#include "ui/AmountField.h"
#include "ui/AsyncContent.h"
#include "ui/CardColumn.h"
#include "ui/Chip.h"
#include "ui/DatePicker.h"
#include "ui/MessageBar.h"

#include <QComboBox>
#include <QCoro/QCoroTimer>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

using namespace orvella;
using namespace orvella::features::payments;
using namespace orvella::features::payments::students;
using features::admin::reports::PrintDialogSeam;
namespace field = model::field;
namespace collection = model::collection;

namespace {

// Gives local time. The hour exists so that two moments can share a calendar day and still differ
// as timestamps.
QDateTime at(int year, int month, int day, int hour = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, 0));
}

// Builds one entry of a plan's installments array. The due date is kept as a full timestamp, so
// its hour is stored too.
cloud::Value installment(double amount, const QDateTime &due)
{
    return cloud::ValueMap{{field::amount, amount}, {field::dueDate, cloud::Timestamp::fromDateTime(due)}};
}

// Holds back the reads whose query text contains a marker, so that a later question's answer
// lands first; can also refuse them.
class SteeringStore : public test::CountingDocumentStore {
public:
    using CountingDocumentStore::CountingDocumentStore;

    // Decides on delay and refusal from the query's debug text. The delay comes first, so a query
    // matching both markers fails late. A refused query never reaches CountingDocumentStore.
    QCoro::Task<cloud::QuerySnapshot> getQuery(cloud::Query query) override
    {
        // Taken before the query is moved on below, after which it must not be read.
        const QString text = query.debugString();
        // QString::contains is true for an empty argument, so without the isEmpty check an unset
        // marker would slow down every query.
        if (!slowMarker.isEmpty() && text.contains(slowMarker))
            co_await QCoro::sleepFor(std::chrono::milliseconds(300));
        if (!failMarker.isEmpty() && text.contains(failMarker))
            throw cloud::CloudError(cloud::ErrorCode::Unavailable,
                                    QStringLiteral("the store is unreachable"));
        auto reading = CountingDocumentStore::getQuery(std::move(query));
        co_return co_await std::move(reading);
    }

    // Only the delay applies to single documents; failMarker is not looked at here, so these reads
    // still succeed while matching queries are refused.
    QCoro::Task<cloud::DocumentSnapshot> getDocument(cloud::DocumentPath path) override
    {
        if (!slowMarker.isEmpty() && path.toString().contains(slowMarker))
            co_await QCoro::sleepFor(std::chrono::milliseconds(300));
        auto reading = CountingDocumentStore::getDocument(std::move(path));
        co_return co_await std::move(reading);
    }

    // Forwards to inner() directly instead of going through the base class's commit. The count
    // rises after the refusal check and before the write finishes, so refused batches are not
    // counted, while one that fails further down is.
    QCoro::Task<> commit(cloud::WriteBatch batch) override
    {
        if (failWrites)
            throw cloud::CloudError(cloud::ErrorCode::PermissionDenied, QStringLiteral("writes are refused"));
        ++commits;
        auto writing = inner().commit(std::move(batch));
        co_await std::move(writing);
    }

    // Matched as a plain substring and read when a request starts. Changing it later does not
    // affect a request that is already sleeping, which lets a test slow one request and then move
    // on to the next.
    QString slowMarker;
    QString failMarker;
    // Affects commit only; reads go on working, so a view can stay loaded while its writes are
    // refused.
    bool failWrites = false;
    int commits = 0;
};

// Fixture holding the seeded data, the steering store and the helpers that find widgets by object
// name. Renaming an object in the view breaks these lookups, mostly as a null pointer or an empty
// text.
class StudentPaymentsTest : public test::SectionFixture {
protected:
    // Messages run in real time here: a test reads the one shown and presses its button.
    double messageTimeScale() const override { return 1; }

    // The base SetUp has to run first, because the steering store wraps the store() it provides.
    // The prepared answers are static and outlive a test, so they are cleared here as well as in
    // TearDown.
    void SetUp() override
    {
        SectionFixture::SetUp();
        ui::DatePicker::clearPreparedAnswers();
        PrintDialogSeam::clearPreparedAnswers();
        m_steering = std::make_unique<SteeringStore>(store());
        // The application gets a bare pointer; m_steering keeps the ownership and must live as
        // long as the application can still send requests.
        useStore(m_steering.get());
        addClass(QStringLiteral("c1"), QStringLiteral("Grade 5 A"));
        addClass(QStringLiteral("c2"), QStringLiteral("Grade 6 B"));
        // Paid in September, 200 of 500 paid in November (overdue), February still open.
        addPlan(QStringLiteral("plan1"), 1500, QStringLiteral("USD"), {QStringLiteral("c1")},
                {installment(500, at(2026, 9, 1)), installment(500, at(2026, 11, 1)),
                 installment(500, at(2027, 2, 1))});
        // Differs from plan1 in total, currency and class, so details shown for the wrong student
        // are noticed.
        addPlan(QStringLiteral("plan2"), 900, QStringLiteral("IQD"), {QStringLiteral("c2")},
                {installment(900, at(2027, 1, 10))});
        // The linked parent matters to the reminder test, which places a notification under
        // parent1.
        addStudent(QStringLiteral("s1"), QStringLiteral("Sara Ali"), QStringLiteral("c1"),
                   {QStringLiteral("parent1")});
        addStudent(QStringLiteral("s2"), QStringLiteral("Aso Kamal"), QStringLiteral("c2"));
        // Payments count towards an installment by due day. The 500 covers the first installment
        // in full; the 200 leaves 300 of the second, so 700 of 1,500 is paid.
        addPayment(QStringLiteral("s1"), 500, at(2026, 9, 1));
        addPayment(QStringLiteral("s1"), 200, at(2026, 11, 1, 15)); // same day, other hour
    }

    // Destruction runs from the user to the used: the window with its view goes first, then the
    // context the view was given, and the base fixture last.
    void TearDown() override
    {
        // Longer than the 300 ms that SteeringStore holds a request back, so a delayed read
        // finishes while the view, the context and the store still exist.
        test::letAnswersLand(std::chrono::milliseconds(400));
        m_view = nullptr;
        m_window.reset();
        m_context.reset();
        ui::DatePicker::clearPreparedAnswers();
        PrintDialogSeam::clearPreparedAnswers();
        // The receipt tests point this at a QTemporaryDir that is gone once the test body has
        // ended. Resetting it here also covers a test that stopped early at a failed ASSERT.
        features::admin::reports::setReportFolderForTesting({});
        SectionFixture::TearDown();
    }

    void addClass(const QString &id, const QString &name)
    {
        setDocument(collection::classes, id, {{field::name, name}, {field::schoolId, QStringLiteral("SCH")}});
    }

    // The link runs from the plan to its classes through appliedToClassIds; the class record knows
    // nothing of the plan. Every plan made here is named "Year Plan", so a heading tells two
    // students apart only by their names. The total is not derived from the installments, so the
    // caller has to keep them consistent: 3 x 500 = 1,500 for plan1.
    void addPlan(const QString &id, double total, const QString &currency, const QStringList &classes,
                 cloud::ValueArray installments)
    {
        cloud::ValueArray classIds;
        for (const QString &c : classes)
            classIds.append(c);
        await(store().set(cloud::CollectionPath::fromSegments(
                              {collection::schools, QStringLiteral("SCH"), collection::paymentPlans})
                              .document(id),
                          {{field::planName, QStringLiteral("Year Plan")},
                           {field::schoolId, QStringLiteral("SCH")},
                           {field::totalAmount, total},
                           {field::currency, currency},
                           {field::installments, installments},
                           {field::appliedToClassIds, classIds},
                           {field::createdAt, cloud::Timestamp::fromDateTime(at(2026, 8, 1))}}));
    }

    // The lower-case copy of the name is what the search queries, so typing "pari" can find "Pari
    // 01". A student stored without it would be missing from search results.
    void addStudent(const QString &id, const QString &name, const QString &classId, QStringList parents = {})
    {
        cloud::ValueArray parentIds;
        for (const QString &p : parents)
            parentIds.append(p);
        setDocument(collection::students, id,
                    {{field::studentName, name},
                     {field::studentNameLower, name.toLower()},
                     {field::schoolId, QStringLiteral("SCH")},
                     {field::classId, classId},
                     {field::status, model::studentStatus::active},
                     {field::linkedParentUids, parentIds}});
    }

    cloud::CollectionPath transactionsOf(const QString &studentId)
    {
        return cloud::CollectionPath::fromSegments(
            {collection::students, studentId, collection::transactions});
    }

    // Uses one moment for both the payment date and the installment's due date, and USD whatever
    // the student's plan uses. Seeded payments have no notes, which lets a test pick out the one
    // its dialog wrote.
    void addPayment(const QString &studentId, double amount, const QDateTime &due)
    {
        await(store().add(transactionsOf(studentId),
                          {{field::amountPaid, amount},
                           {field::currency, QStringLiteral("USD")},
                           {field::paymentDate, cloud::Timestamp::fromDateTime(due)},
                           {field::installmentDueDate, cloud::Timestamp::fromDateTime(due)},
                           {field::notes, QString()},
                           {field::recordedBy, QStringLiteral("x")},
                           {field::schoolId, QStringLiteral("SCH")}}));
    }

    // Builds a context and a view, and returns once the classes have loaded. Pages that the view
    // wants to open in full are only collected in m_fullPages, and links only in m_opened. Seed
    // whatever the first load should see before calling this.
    StudentPaymentsView *openView()
    {
        m_context = std::make_unique<PaymentContext>(PaymentContext{
            *m_scope,
            PaymentService(*m_app.store, *m_app.auth, *context().schoolContext, m_app.clock),
            [this](QWidget *page) { m_fullPages.append(page); },
        });
        // Reports success without opening anything, so a test can take the receipt's path from
        // m_opened and no PDF viewer starts.
        m_app.openUrl = [this](const QString &url) {
            m_opened.append(url);
            return true;
        };
        m_view = show(new StudentPaymentsView(*m_context, newWindow()));
        // Keeps the pause before a search negligible. The test that is about this pause sets the
        // real delay again.
        m_view->setSearchDelay(std::chrono::milliseconds(1));
        // EXPECT rather than ASSERT, because ASSERT can only be used in functions that return
        // void.
        EXPECT_TRUE(QTest::qWaitFor([this] { return !m_view->isLoadingClasses(); }, 3000));
        return m_view;
    }

    // Knows only the two seeded students: any id other than s1 gets the name and class of s2. The
    // class has to match the seeded record.
    PaymentStudent student(const QString &id) const
    {
        const QString name =
            id == QStringLiteral("s1") ? QStringLiteral("Sara Ali") : QStringLiteral("Aso Kamal");
        return {id, name, id == QStringLiteral("s1") ? QStringLiteral("c1") : QStringLiteral("c2")};
    }

    // Returns false when loading takes more than three seconds. True means only that loading
    // ended, not that it succeeded, so check detailsArea()->state() where a read may fail. A test
    // that wants a second choice to overtake the first calls chooseStudent directly.
    bool showStudent(const QString &id)
    {
        m_view->chooseStudent(student(id));
        return QTest::qWaitFor([this] { return !m_view->isLoadingDetails(); }, 3000);
    }

    ui::AsyncContent *detailsArea() const
    {
        return m_view->findChild<ui::AsyncContent *>(QStringLiteral("paymentDetails"));
    }

    // Numbers start at 1, as in the card titles. Gives nullptr when there is no such card, and
    // looks it up on each call so that no pointer is kept across a reload.
    QWidget *card(int number) const
    {
        return m_view->findChild<QWidget *>(QStringLiteral("installmentCard%1").arg(number));
    }

    // Drops the invisible direction isolates U+2066 to U+2069, so that texts compare equal to
    // plain literals. A null parent or a missing label gives an empty string, so an expected empty
    // text does not prove that the label exists.
    static QString textOf(QWidget *parent, const char *name)
    {
        auto *label = parent ? parent->findChild<QLabel *>(QString::fromLatin1(name)) : nullptr;
        return label ? label->text().remove(QRegularExpression(QStringLiteral("[\u2066-\u2069]")))
                     : QString();
    }

    // Unlike textOf, this needs a card that is not null. An installment without a chip gives an
    // empty string, which is what the breakdown test expects of an open one.
    static QString chipOf(QWidget *card)
    {
        auto *chip = card->findChild<ui::Chip *>(QStringLiteral("installmentState"));
        return chip ? chip->text() : QString();
    }

    static bool hasRecordButton(QWidget *card)
    {
        return card->findChild<QPushButton *>(QStringLiteral("recordPaymentButton")) != nullptr;
    }

    // Returns nullptr when the card has no record button, as with a paid installment. The card
    // itself must exist, since it is used unchecked.
    RecordPaymentDialog *openRecordDialog(int number)
    {
        QPushButton *button = card(number)->findChild<QPushButton *>(QStringLiteral("recordPaymentButton"));
        if (!button)
            return nullptr;
        button->click();
        return waitForDialog<RecordPaymentDialog>(m_view, "recordPaymentDialog");
    }

    // Reads the stored records, so a test can compare them with what the view claims. For s1 the
    // list starts with the two seeded payments.
    QList<cloud::DocumentSnapshot> transactions(const QString &studentId)
    {
        return await(store().getQuery(cloud::Query(transactionsOf(studentId))));
    }

    std::unique_ptr<SteeringStore> m_steering;
    std::unique_ptr<PaymentContext> m_context;
    // Not owned here: the view lives and dies with its window, so TearDown clears this pointer
    // before resetting the window.
    StudentPaymentsView *m_view = nullptr;
    // Holds pages without owning them; a test that causes one to open has to delete it.
    QList<QWidget *> m_fullPages;
    QStringList m_opened;
};

TEST_F(StudentPaymentsTest, BreakdownShowsEachInstallmentsStateFromTheRules)
{
    openView();
    ASSERT_TRUE(showStudent(QStringLiteral("s1")));
    ASSERT_EQ(detailsArea()->state(), ui::AsyncContent::State::Content);
    EXPECT_EQ(textOf(m_view, "planHeadingText"), QStringLiteral("Year Plan for Sara Ali"));
    EXPECT_EQ(m_view->findChild<QWidget *>(QStringLiteral("privatePlanChip")), nullptr);
    // 500 + 200 paid of 1,500 leaves 800, and a balance still owed takes the "error" text role.
    EXPECT_EQ(textOf(m_view, "totalDue"), QStringLiteral("1,500 USD"));
    EXPECT_EQ(textOf(m_view, "totalPaid"), QStringLiteral("700 USD"));
    EXPECT_EQ(textOf(m_view, "summaryBalance"), QStringLiteral("800 USD"));
    EXPECT_EQ(m_view->findChild<QLabel *>(QStringLiteral("summaryBalance"))->property("textRole"),
              QStringLiteral("error"));

    struct Expected {
        const char *title;
        const char *chip;
        const char *tone;
        const char *paid;
        const char *balance;
        bool button;
    };
    // With today at 16 December 2026, the second installment is past due with 500 - 200 = 300
    // open, so it is overdue. The third falls due in February 2027 and gets neither chip nor tone,
    // but it can already be paid.
    const Expected expected[] = {
        {"Installment 1 - Due: 1 Sep 26", "Paid", "paid", "500 USD", "0 USD", false},
        {"Installment 2 - Due: 1 Nov 26", "Overdue", "overdue", "200 USD", "300 USD", true},
        {"Installment 3 - Due: 1 Feb 27", "", "", "0 USD", "500 USD", true},
    };
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i + 1);
        QWidget *c = card(i + 1);
        // ASSERT, because chipOf and hasRecordButton below would dereference a null card.
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(textOf(c, "installmentTitle"), QString::fromLatin1(expected[i].title));
        EXPECT_EQ(chipOf(c), QString::fromLatin1(expected[i].chip));
        EXPECT_EQ(c->property("tone").toString(), QString::fromLatin1(expected[i].tone));
        EXPECT_EQ(textOf(c, "amountPaid"), QString::fromLatin1(expected[i].paid));
        EXPECT_EQ(textOf(c, "installmentBalance"), QString::fromLatin1(expected[i].balance));
        EXPECT_EQ(hasRecordButton(c), expected[i].button);
    }
    EXPECT_TRUE(m_view->findChild<QPushButton *>(QStringLiteral("privatePlanButton"))->isVisible());
}

TEST_F(StudentPaymentsTest, SameDayInstallmentsShareTheirSumAndAnOverpaidOneIsPaidWithANegativeBalance)
{
    // A private plan: two installments on one day (different hours), then an overpaid one.
    await(store().set(
        cloud::DocumentPath::fromSegments({collection::students, QStringLiteral("s2"),
                                           collection::paymentOverrides, model::studentOverrideDocumentId}),
        {{field::planName, QStringLiteral("Aso's Plan")},
         {field::schoolId, QStringLiteral("SCH")},
         {field::totalAmount, 700.0},
         {field::currency, QStringLiteral("USD")},
         {field::installments,
          cloud::ValueArray{installment(300, at(2026, 10, 1, 8)), installment(300, at(2026, 10, 1, 17)),
                            installment(100, at(2026, 12, 1))}},
         {field::appliedToClassIds, cloud::ValueArray{}},
         {field::createdAt, cloud::Timestamp::fromDateTime(at(2026, 8, 1))}}));
    // Noon matches the hour of neither installment, 8:00 nor 17:00, so it can only be matched by
    // calendar day.
    addPayment(QStringLiteral("s2"), 300, at(2026, 10, 1, 12));
    // Overpays the installment of 100: its balance becomes 100 - 450 = -350.
    addPayment(QStringLiteral("s2"), 450, at(2026, 12, 1));
    openView();
    ASSERT_TRUE(showStudent(QStringLiteral("s2")));
    // plan2 still applies to class c2, so this also shows that the student's own plan takes
    // precedence over the class plan.
    EXPECT_NE(m_view->findChild<QWidget *>(QStringLiteral("privatePlanChip")), nullptr);
    // The day's 300 appears on both cards and pays each of them. The summary counts it once all
    // the same: 300 + 450 = 750, not 1,050.
    EXPECT_EQ(textOf(card(1), "amountPaid"), QStringLiteral("300 USD"));
    EXPECT_EQ(textOf(card(2), "amountPaid"), QStringLiteral("300 USD"));
    EXPECT_EQ(chipOf(card(1)), QStringLiteral("Paid"));
    EXPECT_EQ(chipOf(card(2)), QStringLiteral("Paid"));
    EXPECT_EQ(chipOf(card(3)), QStringLiteral("Paid"));
    EXPECT_EQ(textOf(card(3), "installmentBalance"), QStringLiteral("-350 USD"));
    EXPECT_FALSE(hasRecordButton(card(3)));
    // 750 paid of 700: the summary balance is negative and green.
    EXPECT_EQ(textOf(m_view, "summaryBalance"), QStringLiteral("-50 USD"));
    EXPECT_EQ(m_view->findChild<QLabel *>(QStringLiteral("summaryBalance"))->property("textRole"),
              QStringLiteral("success"));
}

TEST_F(StudentPaymentsTest, AFailedReadShowsTheErrorAndAMissingPlanIsNoPlan)
{
    openView();
    // Set after openView, so the classes load normally and only the queries that mention
    // transactions fail.
    m_steering->failMarker = collection::transactions;
    ASSERT_TRUE(showStudent(QStringLiteral("s1")));
    EXPECT_EQ(detailsArea()->state(), ui::AsyncContent::State::Error);
    EXPECT_EQ(detailsArea()->errorText(),
              QStringLiteral("Error: Cannot reach the server. Check your connection and try again."));
    EXPECT_EQ(m_view->findChild<QWidget *>(QStringLiteral("installmentCard1")), nullptr);

    m_steering->failMarker.clear();
    // plan2 is the only plan applied to c2, so without it s2 has no plan. This is expected to be
    // ordinary content with a text, not an error.
    await(store().remove(cloud::CollectionPath::fromSegments(
                             {collection::schools, QStringLiteral("SCH"), collection::paymentPlans})
                             .document(QStringLiteral("plan2"))));
    ASSERT_TRUE(showStudent(QStringLiteral("s2")));
    EXPECT_EQ(detailsArea()->state(), ui::AsyncContent::State::Content);
    EXPECT_EQ(textOf(m_view, "noPlanText"),
              QStringLiteral("No payment plan is assigned for this student's class."));
    EXPECT_EQ(card(1), nullptr);
}

TEST_F(StudentPaymentsTest, APaymentCompletingAnInstallmentTurnsItPaidOnceAndClearsTheReminders)
{
    // A reminder about s1 stored under the linked parent. Its removal is checked at the end, once
    // the payment has completed the installment.
    await(store().set(
        cloud::DocumentPath::fromSegments(
            {collection::users, QStringLiteral("parent1"), collection::notifications, QStringLiteral("n1")}),
        {{field::type, QStringLiteral("payment_reminder")}, {field::studentId, QStringLiteral("s1")}}));
    openView();
    ASSERT_TRUE(showStudent(QStringLiteral("s1")));
    RecordPaymentDialog *dialog = openRecordDialog(2);
    ASSERT_NE(dialog, nullptr);
    // The field is prefilled with what is still open: 500 - 200 = 300. Saving it unchanged
    // therefore completes the installment.
    EXPECT_EQ(dialog->amountField()->text(), QStringLiteral("300"));
    EXPECT_TRUE(dialog->findChild<QLabel *>(QStringLiteral("remindersNote"))
                    ->text()
                    .contains(QStringLiteral("reminders")));
    // The surrounding spaces check trimming: the stored note has to be exactly "cash", and the
    // loop below finds the record by it.
    dialog->findChild<QPlainTextEdit *>(QStringLiteral("notesField"))
        ->setPlainText(QStringLiteral("  cash  "));
    QPushButton *save = dialog->findChild<QPushButton *>(QStringLiteral("savePaymentButton"));
    // A double click followed by another click asks for the save repeatedly, before the first one
    // has been reported as done. Only one record may result.
    QTest::mouseDClick(save, Qt::LeftButton);
    save->click();
    ASSERT_TRUE(QTest::qWaitFor(
        [this] { return lastMessage() == QStringLiteral("Payment recorded successfully!"); }, 5000));
    EXPECT_EQ(ui::MessageBar::of(m_window.get())->currentActionLabel(), QStringLiteral("Print Receipt"));
    EXPECT_EQ(ui::MessageBar::of(m_window.get())->currentKind(), ui::MessageKind::Success);
    // The cards are built again after the payment, so wait for both the end of loading and the
    // card itself before reading it.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !m_view->isLoadingDetails() && card(2); }, 3000));

    const QList<cloud::DocumentSnapshot> stored = transactions(QStringLiteral("s1"));
    // Two seeded payments plus the new one.
    ASSERT_EQ(stored.size(), 3) << "a double click records once";
    int recorded = 0;
    for (const cloud::DocumentSnapshot &t : stored) {
        if (t.value(field::notes).toString() != QStringLiteral("cash"))
            continue;
        ++recorded;
        EXPECT_EQ(t.value(field::amountPaid).toDouble(), 300.0);
        // The due date is the installment's own, at midnight, not the 15:00 of the earlier payment
        // for the same day.
        EXPECT_EQ(t.value(field::installmentDueDate).toTimestamp().toDateTime(), at(2026, 11, 1));
        EXPECT_EQ(t.value(field::recordedBy).toString(), m_uid);
    }
    EXPECT_EQ(recorded, 1);
    EXPECT_EQ(chipOf(card(2)), QStringLiteral("Paid"));
    EXPECT_EQ(card(2)->property("tone").toString(), QStringLiteral("paid"));
    EXPECT_FALSE(hasRecordButton(card(2)));
    EXPECT_TRUE(all(QStringLiteral("users/parent1/notifications")).isEmpty());
}

TEST_F(StudentPaymentsTest, TheDialogChecksItsAmountOffersNoDateOutsideItsRangeAndStaysOpenOnFailure)
{
    openView();
    ASSERT_TRUE(showStudent(QStringLiteral("s1")));
    RecordPaymentDialog *dialog = openRecordDialog(3);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->amountField()->text(), QStringLiteral("500"));
    QLabel *error = dialog->findChild<QLabel *>(QStringLiteral("amountPaidFieldError"));
    // Both inputs are refused by the dialog itself, each with its own message next to the field.
    const std::pair<const char *, const char *> amounts[] = {
        {"", "Please enter an amount."},
        {"0", "Please enter a valid positive amount."},
    };
    for (const auto &[typed, message] : amounts) {
        dialog->amountField()->setText(QString::fromLatin1(typed));
        dialog->submit();
        EXPECT_EQ(error->text(), QString::fromLatin1(message)) << typed;
    }
    EXPECT_EQ(m_steering->commits, 0);

    QPushButton *date = dialog->findChild<QPushButton *>(QStringLiteral("paymentDateButton"));
    EXPECT_EQ(date->text(), QStringLiteral("16 December 26"));
    // Must be prepared before the click, because the picker takes this answer in place of a user's
    // choice.
    ui::DatePicker::answerNextWith(QDate(2026, 3, 4));
    date->click();
    // The range ends today, so a payment cannot be dated in the future; it starts on 1 January
    // 2020.
    EXPECT_EQ(ui::DatePicker::lastRange(), std::make_pair(QDate(2020, 1, 1), QDate(2026, 12, 16)));
    EXPECT_EQ(date->text(), QStringLiteral("4 March 26"));

    // Checks two things at once: the grouping comma is accepted, giving 1000, and the amount may
    // exceed the 500 that is open.
    dialog->amountField()->setText(QStringLiteral("1,000"));
    m_steering->failWrites = true;
    dialog->submit();
    ASSERT_TRUE(
        QTest::qWaitFor([this] { return lastMessage().startsWith(QStringLiteral("Error: ")); }, 3000));
    EXPECT_EQ(lastMessage(), QStringLiteral("Error: Your account is not allowed to see or change this."));
    // Gives a wrongly triggered close time to happen before the dialog is checked for still being
    // open.
    QTest::qWait(50);
    EXPECT_TRUE(dialog->isVisible());
    // A dialog left busy could not be submitted again, and the retry below uses this same one with
    // its amount and date.
    EXPECT_FALSE(dialog->isBusy());

    m_steering->failWrites = false;
    dialog->submit();
    // Three are the two seeded payments plus the retry, so the refused attempt left nothing
    // behind.
    ASSERT_TRUE(QTest::qWaitFor([&] { return transactions(QStringLiteral("s1")).size() == 3; }, 3000));
    for (const cloud::DocumentSnapshot &t : transactions(QStringLiteral("s1"))) {
        if (t.value(field::amountPaid).toDouble() == 1000.0) {
            EXPECT_EQ(t.value(field::paymentDate).toTimestamp().toDateTime().date(), QDate(2026, 3, 4));
        }
    }
}

TEST_F(StudentPaymentsTest, AnswersForAnEarlierChoiceAreDropped)
{
    openView();
    // A class's students arriving after another class was chosen.
    m_steering->slowMarker = QStringLiteral("c1");
    // The query for c1 carries the marker and sleeps 300 ms, so the answer for c2 arrives first
    // and the one for c1 comes last.
    m_view->chooseClass(QStringLiteral("c1"));
    m_view->chooseClass(QStringLiteral("c2"));
    // Waits past the 300 ms delay. Checking earlier would pass even if the late answer were about
    // to overwrite the list.
    test::letAnswersLand(std::chrono::milliseconds(500));
    auto *students = m_view->findChild<QComboBox *>(QStringLiteral("studentPicker"));
    ASSERT_EQ(students->count(), 1);
    EXPECT_EQ(students->itemText(0), QStringLiteral("Aso Kamal"));
    EXPECT_TRUE(students->isEnabled());

    // Details of a student no longer selected.
    m_steering->slowMarker = QStringLiteral("s1");
    // chooseStudent is called directly, since showStudent would wait for the first answer and
    // nothing would overlap.
    m_view->chooseStudent(student(QStringLiteral("s1")));
    m_view->chooseStudent(student(QStringLiteral("s2")));
    test::letAnswersLand(std::chrono::milliseconds(500));
    EXPECT_EQ(textOf(m_view, "planHeadingText"), QStringLiteral("Year Plan for Aso Kamal"));
    EXPECT_EQ(textOf(m_view, "totalDue"), QStringLiteral("900 IQD"));

    // An older search.
    m_steering->slowMarker = QStringLiteral("sar");
    auto *search = m_view->findChild<QLineEdit *>(QStringLiteral("studentSearchField"));
    QTest::keyClicks(search, QStringLiteral("sar"));
    // Longer than the 1 ms search delay, so the search for "sar" has started before the text
    // changes. Otherwise the two inputs would merge into one search and nothing stale would come
    // back.
    QTest::qWait(30);
    search->clear();
    QTest::keyClicks(search, QStringLiteral("aso"));
    test::letAnswersLand(std::chrono::milliseconds(500));
    ASSERT_EQ(m_view->searchResults().size(), 1);
    EXPECT_EQ(m_view->searchResults().constFirst().id, QStringLiteral("s2"));
}

TEST_F(StudentPaymentsTest, TheDialogRecordsForTheStudentItWasOpenedForAfterTheSelectionChanged)
{
    openView();
    ASSERT_TRUE(showStudent(QStringLiteral("s1")));
    RecordPaymentDialog *dialog = openRecordDialog(3);
    ASSERT_NE(dialog, nullptr);
    // Changes the selection while the dialog for s1 is open. The dialog must keep the student,
    // installment and currency it was opened with.
    m_view->chooseStudent(student(QStringLiteral("s2")));
    dialog->submit();
    ASSERT_TRUE(QTest::qWaitFor([&] { return transactions(QStringLiteral("s1")).size() == 3; }, 3000));
    EXPECT_TRUE(transactions(QStringLiteral("s2")).isEmpty());
    bool found = false;
    for (const cloud::DocumentSnapshot &t : transactions(QStringLiteral("s1"))) {
        // Only the new payment has the third installment's due date, as the seeded ones belong to
        // September and November. Its currency must be the USD of plan1, not the IQD of the
        // student now selected.
        if (t.value(field::installmentDueDate).toTimestamp().toDateTime() == at(2027, 2, 1)) {
            found = true;
            EXPECT_EQ(t.value(field::currency).toString(), QStringLiteral("USD"));
        }
    }
    EXPECT_TRUE(found);
}

TEST_F(StudentPaymentsTest, TypingSearchesOncePerPauseAndScrollingLoadsTheNextPage)
{
    // Numbers are padded to two digits so that order by name equals order by number; unpadded,
    // "Pari 10" would sort before "Pari 2". Row 0 is then p1 and row 24 is p25, the one whose
    // class "gone" does not exist.
    for (int i = 1; i <= 25; ++i)
        addStudent(QStringLiteral("p%1").arg(i), QStringLiteral("Pari %1").arg(i, 2, 10, QLatin1Char('0')),
                   i == 25 ? QStringLiteral("gone") : QStringLiteral("c1"));
    openView();
    // Restores the view's own delay, because openView shortened it to 1 ms and each key would then
    // start a search.
    m_view->setSearchDelay(StudentPaymentsView::searchDelay);
    auto *search = m_view->findChild<QLineEdit *>(QStringLiteral("studentSearchField"));
    // Drops what loading the view has counted, so only the searches below are measured.
    m_steering->clearCounts();
    // The gaps of 80 ms are meant to stay below the search delay, so four keys lead to one query
    // for the whole word.
    for (const QChar c : QStringLiteral("pari")) {
        QTest::keyClick(search, c.toLatin1());
        QTest::qWait(80);
    }
    ASSERT_TRUE(QTest::qWaitFor(
        [this] { return !m_view->isSearching() && !m_view->searchResults().isEmpty(); }, 3000));
    // Counts search queries by the field they mention, so that other reads by the view do not
    // matter.
    const auto searches = [this] {
        return m_steering->queries.filter(QStringLiteral("studentNameLower")).size();
    };
    EXPECT_EQ(searches(), 1);
    // A page holds 20 results, so 5 of the 25 remain for the next one.
    EXPECT_EQ(m_view->searchResults().size(), 20);
    EXPECT_TRUE(m_view->hasMoreResults());

    QScrollBar *bar = m_view->resultsScroll()->verticalScrollBar();
    // Makes sure there is something to scroll; without a range, moving the bar to its maximum
    // would change nothing and load nothing.
    ASSERT_GT(bar->maximum(), 200) << "the first page fills more than the view";
    bar->setValue(bar->maximum());
    ASSERT_TRUE(QTest::qWaitFor(
        [this] { return m_view->searchResults().size() == 25 && !m_view->isSearching(); }, 3000));
    EXPECT_FALSE(m_view->hasMoreResults());
    // One query per page: reaching the end of the list must not ask for the same page twice.
    EXPECT_EQ(searches(), 2);
    // The row of a student whose class is not among the school's.
    EXPECT_EQ(m_view->resultRow(24)->findChildren<QLabel *>().last()->text(),
              QStringLiteral("Unknown Class"));
    // The class name is the last label in a result row, and this lookup relies on that order.
    EXPECT_EQ(m_view->resultRow(0)->findChildren<QLabel *>().last()->text(), QStringLiteral("Grade 5 A"));

    // Clicking a row both selects the student and empties the search field.
    QTest::mouseClick(m_view->resultRow(0), Qt::LeftButton);
    EXPECT_TRUE(search->text().isEmpty());
    ASSERT_TRUE(m_view->selectedStudent().has_value());
    EXPECT_EQ(m_view->selectedStudent()->id, QStringLiteral("p1"));

    QTest::keyClicks(search, QStringLiteral("nobody"));
    ASSERT_TRUE(QTest::qWaitFor([this] { return !m_view->isSearching(); }, 3000));
    EXPECT_EQ(m_view->findChild<ui::AsyncContent *>(QStringLiteral("searchResults"))->message(),
              QStringLiteral("No students found."));
}

TEST_F(StudentPaymentsTest, AFullLastPageEndsThePagingWithAnEmptyPage)
{
    // Exactly one full page of 20. The view cannot tell from it whether more follow, so it still
    // reports more results; only the next, empty page ends the paging.
    for (int i = 1; i <= 20; ++i)
        addStudent(QStringLiteral("p%1").arg(i), QStringLiteral("Pari %1").arg(i, 2, 10, QLatin1Char('0')),
                   QStringLiteral("c1"));
    openView();
    QTest::keyClicks(m_view->findChild<QLineEdit *>(QStringLiteral("studentSearchField")),
                     QStringLiteral("pari"));
    ASSERT_TRUE(QTest::qWaitFor(
        [this] { return !m_view->isSearching() && m_view->searchResults().size() == 20; }, 3000));
    EXPECT_TRUE(m_view->hasMoreResults());
    QScrollBar *bar = m_view->resultsScroll()->verticalScrollBar();
    bar->setValue(bar->maximum());
    ASSERT_TRUE(QTest::qWaitFor([this] { return !m_view->hasMoreResults(); }, 3000));
    EXPECT_EQ(m_view->searchResults().size(), 20);
}

TEST_F(StudentPaymentsTest, ThePrivatePlanEditorOpensWithTheStudentAndASaveReloads)
{
    openView();
    // Does not wait for the details, so that the button is pressed while they are loading.
    m_view->chooseStudent(student(QStringLiteral("s1")));
    // Pressed while the details are still on their way: the editor waits for them.
    m_view->findChild<QPushButton *>(QStringLiteral("privatePlanButton"))->click();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !m_fullPages.isEmpty(); }, 3000));
    auto *editor = qobject_cast<plans::PrivatePlanEditor *>(m_fullPages.constFirst());
    ASSERT_NE(editor, nullptr);
    // Written straight to the store, so the view does not know of it. Only a reload can show 200 +
    // 300 = 500 and turn the card to Paid.
    addPayment(QStringLiteral("s1"), 300, at(2026, 11, 1));
    // Emits the signal by hand in place of filling in and saving the editor; the view's reaction
    // is what is tested.
    Q_EMIT editor->saved();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !m_view->isLoadingDetails() && card(2); }, 3000));
    EXPECT_EQ(chipOf(card(2)), QStringLiteral("Paid"));
    // The page was only collected in m_fullPages and never placed in a window, so the test deletes
    // it.
    delete editor;
}

// Returns a PDF's text and its number of pages. It needs the programs pdftotext and pdfinfo on the
// search path; if they cannot run, the result is an empty text and 0 pages, and the callers'
// checks fail.
std::pair<QString, int> pdfText(const QString &path)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"),
                  {QStringLiteral("-enc"), QStringLiteral("UTF-8"), path, QStringLiteral("-")});
    process.waitForFinished(30000);
    QString text = QString::fromUtf8(process.readAllStandardOutput());
    // Direction marks are invisible but would split the text being searched for. The KC
    // normalization below also turns Arabic presentation forms back into the plain letters used in
    // the expected strings.
    static const QRegularExpression marks(QStringLiteral("[\u202A-\u202E\u2066-\u2069]"));
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {path});
    info.waitForFinished(30000);
    const QRegularExpression pages(QStringLiteral("Pages:\\s+(\\d+)"));
    return {text.remove(marks).normalized(QString::NormalizationForm_KC),
            pages.match(QString::fromUtf8(info.readAllStandardOutput())).captured(1).toInt()};
}

TEST_F(StudentPaymentsTest, TheReceiptIsAOnePagePdfWithEveryFactInTheLanguageOfThePage)
{
    QTemporaryDir folder;
    features::admin::reports::setReportFolderForTesting(folder.path());
    setDocument(collection::schools, QStringLiteral("SCH"), {{field::name, QStringLiteral("Hope School")}});
    struct Case {
        const char *language;
        QStringList expected;
    };
    // Names, notes and the currency code stay as entered in both languages, while labels and month
    // names follow the language. The Arabic date is formatted through QLocale, so it does not
    // depend on one spelling written here.
    const Case cases[] = {
        {"en",
         {QStringLiteral("Payment Receipt"), QStringLiteral("Hope School"), QStringLiteral("Sara Ali"),
          QStringLiteral("Grade 5 A"), QStringLiteral("300 USD"), QStringLiteral("1 November 2026"),
          QStringLiteral("16 December 2026"), QStringLiteral("paid at the desk"),
          QStringLiteral("Dana Admin"), QStringLiteral("Recorded By")}},
        {"ar",
         {QStringLiteral("إيصال دفع"), QStringLiteral("Sara Ali"), QStringLiteral("300 USD"),
          QStringLiteral("مسجل بواسطة"), QStringLiteral("Dana Admin"),
          QLocale(QStringLiteral("ar")).toString(QDate(2026, 11, 1), QStringLiteral("d MMMM yyyy"))}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.language);
        // Set before openView, so that the view, the dialog and the receipt are all created in
        // this language.
        context().localeProvider->setLocale(QString::fromLatin1(c.language));
        // The path is taken from the first entry, which would otherwise still be the previous
        // language's receipt.
        m_opened.clear();
        openView();
        ASSERT_TRUE(showStudent(QStringLiteral("s1")));
        RecordPaymentDialog *dialog = openRecordDialog(2);
        ASSERT_NE(dialog, nullptr);
        dialog->findChild<QPlainTextEdit *>(QStringLiteral("notesField"))
            ->setPlainText(QStringLiteral("paid at the desk"));
        dialog->submit();
        ui::MessageBar *bar = nullptr;
        // The action's label appears once the payment is stored, so this wait also covers the
        // write. The bar is fetched inside the condition because it may not exist yet.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return (bar = ui::MessageBar::of(m_window.get())) && !bar->currentActionLabel().isEmpty();
            },
            5000));
        // A failed print makes the application open the PDF instead, which is how its path gets
        // into m_opened. The answer has to be ready before the action is triggered.
        PrintDialogSeam::answerNextWith(
            {PrintDialogSeam::Result::Failed, QStringLiteral("No printer is available.")});
        ASSERT_TRUE(bar->triggerAction());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !m_opened.isEmpty(); }, 5000));
        const QString path = QUrl(m_opened.constFirst()).toLocalFile();
        // The name joins the student's name, with underscores for spaces, and today's date. Only
        // the beginning is compared, which leaves room for whatever follows the date.
        EXPECT_TRUE(QFileInfo(path).fileName().startsWith(QStringLiteral("receipt_Sara_Ali_2026-12-16")));
        const auto [text, pages] = pdfText(path);
        EXPECT_EQ(pages, 1);
        // The reader's spacing around a number beside a right-to-left word varies; letters and
        // their order do not.
        const auto letters = [](QString t) { return t.remove(QRegularExpression(QStringLiteral("\\s"))); };
        for (const QString &expected : c.expected)
            EXPECT_TRUE(letters(text).contains(letters(expected))) << expected.toStdString() << "\n"
                                                                   << text.toStdString();
        // Remove this language's payment so that the next one pays the same installment.
        for (const cloud::DocumentSnapshot &t : transactions(QStringLiteral("s1"))) {
            // Found by its note, so the seeded payments stay. Without the removal the second
            // installment would be paid, and the next round would find no record button.
            if (t.value(field::notes).toString() == QStringLiteral("paid at the desk"))
                await(store().remove(t.path()));
        }
        bar->clear();
    }
}

TEST_F(StudentPaymentsTest, TheLastPaymentsReceiptStaysAtHandWhileItsStudentIsShown)
{
    QTemporaryDir folder;
    features::admin::reports::setReportFolderForTesting(folder.path());
    openView();
    ASSERT_TRUE(showStudent(QStringLiteral("s1")));
    // The seeded payments do not offer the button; it belongs to a payment recorded in this view.
    EXPECT_EQ(m_view->findChild<QPushButton *>(QStringLiteral("lastPaymentReceipt")), nullptr);
    RecordPaymentDialog *dialog = openRecordDialog(2);
    ASSERT_NE(dialog, nullptr);
    // Submits the prefilled amount unchanged, which is enough for a receipt.
    dialog->submit();
    ASSERT_TRUE(QTest::qWaitFor(
        [this] { return m_view->findChild<QPushButton *>(QStringLiteral("lastPaymentReceipt")) != nullptr; },
        5000));
    // The message and its action are gone; the receipt is still one click away.
    ui::MessageBar::of(m_window.get())->clear();
    // As in the receipt test, a failed print leads to the PDF being opened, so its path can be
    // read from m_opened.
    PrintDialogSeam::answerNextWith(
        {PrintDialogSeam::Result::Failed, QStringLiteral("No printer is available.")});
    m_view->findChild<QPushButton *>(QStringLiteral("lastPaymentReceipt"))->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_opened.isEmpty(); }, 5000));
    EXPECT_TRUE(
        pdfText(QUrl(m_opened.constFirst()).toLocalFile()).first.contains(QStringLiteral("Sara Ali")));

    ASSERT_TRUE(showStudent(QStringLiteral("s2")));
    EXPECT_EQ(m_view->findChild<QPushButton *>(QStringLiteral("lastPaymentReceipt")), nullptr)
        << "another student's details offer no receipt of this payment";
    // Done while the folder still exists, as it is deleted when this test returns.
    features::admin::reports::setReportFolderForTesting({});
}

} // namespace
