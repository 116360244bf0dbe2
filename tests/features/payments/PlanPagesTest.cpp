/*
 * Operates the payment plan pages as a user would, with key presses, clicks and dialogs, and
 * checks the widgets and the stored documents. The fixture puts a wrapping store between the
 * service and the real one, so a test can refuse reads, writes or live queries and count the
 * commits attempted. Pages are opened through helpers that wait for loading to end, and saves are
 * followed by waiting on the event loop, because answers arrive later than the click. A page that
 * closes itself is detected through a guarded pointer turning null. Switches on the store must be
 * set before the action they are meant to affect. Teardown fails the test if a background task
 * reported an error.
 */
#include "../admin/SectionFixture.h"
#include "cloud/CloudError.h"
#include "core/async/Detached.h"
#include "core/l10n/LocaleProvider.h"
#include "core/log/LogCapture.h"
#include "core/model/DataModel.h"
#include "features/payments/PaymentContext.h"
#include "features/payments/PaymentManagementPage.h"
#include "features/payments/plans/PaymentPlanEditor.h"
#include "features/payments/plans/PaymentPlanList.h"
#include "features/payments/plans/PlanForm.h"
#include "features/payments/plans/PrivatePlanEditor.h"
#include "support/ForwardingDocumentStore.h"
#include "support/LetAnswersLand.h"
#include "ui/AmountField.h"
#include "ui/AsyncContent.h"
#include "ui/BusyButton.h"
#include "ui/ConfirmationDialog.h"
#include "ui/DatePicker.h"
#include "ui/FloatingActionButton.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoro/QCoroTimer>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

using namespace orvella;
using namespace orvella::features::payments;
using namespace orvella::features::payments::plans;

namespace {

namespace m = model;

// The school id in this path has to agree with the one that putClass and putPlan write into their
// documents.
const QString plansCollection = QStringLiteral("schools/SCH/payment_plans");

// The real store; reads of all plans can be refused a number of times, writes refused, and the
// plans' live query can be made to fail after it has answered.
class PlanStore final : public test::ForwardingDocumentStore {
public:
    using ForwardingDocumentStore::ForwardingDocumentStore;
    // Goes down by one with each refused read, so a value of 1 fails the first load and lets the
    // retry succeed.
    int refusePlanReads = 0;
    bool refuseWrites = false;
    // Counts attempts, refused ones included, so a failed save followed by a good one gives 2.
    int commits = 0;
    // Looked at when a query is opened, so it must be set before the page is shown; listeners
    // already running are not affected.
    bool failListeners = false;
    // What the Firestore emulator says when the rules refuse a list.
    const QString refusalByTheRules =
        QStringLiteral("evaluation error at L140:24 for 'list' @ L140, false for 'list' @ L141");
    // The error handler of the latest listener that was let through. A test calls it to make a
    // running live query fail; a refused listener does not replace it.
    cloud::ErrorHandler lastListenerError;

    QCoro::Task<cloud::QuerySnapshot> getQuery(cloud::Query query) override
    {
        // Only queries on the plans are refused; the classes, for example, still load, so a page
        // can end up with one and not the other.
        if (query.collection().id() == m::collection::paymentPlans && refusePlanReads > 0) {
            // Lowered before the pause, so a second read that starts in the meantime already sees
            // the right count.
            --refusePlanReads;
            co_await answerLater();
            throw cloud::CloudError::unavailable(QStringLiteral("The service is currently unavailable."));
        }
        auto read = inner().getQuery(std::move(query));
        co_return co_await std::move(read);
    }

    QCoro::Task<> commit(cloud::WriteBatch batch) override
    {
        // Counted before the refusal is decided, which lets a test tell "tried and refused" from
        // "never tried".
        ++commits;
        if (refuseWrites) {
            co_await answerLater();
            throw cloud::CloudError(cloud::ErrorCode::PermissionDenied,
                                    QStringLiteral("Missing or insufficient permissions."));
        }
        auto write = inner().commit(std::move(batch));
        co_await std::move(write);
    }

    cloud::ListenerRegistration listenQuery(cloud::Query query, cloud::QuerySnapshotHandler onNext,
                                            cloud::ErrorHandler onError) override
    {
        // Refuses every live query, whatever its collection. The error is delivered later, not
        // from inside this call.
        if (failListeners)
            return failLater(std::move(onError),
                             cloud::CloudError(cloud::ErrorCode::PermissionDenied, refusalByTheRules));
        // Copied here because the next line moves the handler away.
        lastListenerError = onError;
        return inner().listenQuery(std::move(query), std::move(onNext), std::move(onError));
    }

private:
    // A refusal arrives on a later turn of the event loop, as the network's would.
    static QCoro::Task<> answerLater()
    {
        // Even one millisecond gives control back to the caller. Without the pause a refusal could
        // finish within the click, and a test could not see the busy state or land a second click
        // during the save.
        auto pause = QCoro::sleepFor(std::chrono::milliseconds(1));
        co_await std::move(pause);
    }
};

// Shared setup for the page tests. It owns the wrapping store and the payment context, records the
// page a widget asks to open, and collects the errors of detached tasks, which no test could catch
// directly.
class PlanPagesTest : public test::SectionFixture {
protected:
    void SetUp() override
    {
        // The base goes first, since the store and the context it provides are used right below.
        SectionFixture::SetUp();
        m_store = std::make_unique<PlanStore>(store());
        // The wrapper has to be in place before the payment context is built, because the service
        // takes its store at that point.
        useStore(m_store.get());
        // The callback for opening a page only records it. Nothing shows or owns that page, so a
        // test that causes one to open has to delete it.
        m_payments = std::make_unique<PaymentContext>(PaymentContext{
            *m_scope,
            PaymentService(*m_app.store, *m_app.auth, *context().schoolContext, m_app.clock),
            [this](QWidget *page) { m_opened = page; },
        });
        // Prepared date answers are static and would otherwise carry over from one test to the
        // next.
        ui::DatePicker::clearPreparedAnswers();
        // Errors from detached tasks have no caller to reach, so they are kept here and judged in
        // TearDown.
        core::async::setFailureHandler([this](std::exception_ptr error, const QString &) {
            m_failures.append(core::async::describe(error));
        });
    }

    void TearDown() override
    {
        // Lets pending answers arrive while the pages and the store still exist.
        test::letAnswersLand();
        SectionFixture::TearDown();
        // The pages were built from this context, so it is released only after the base has torn
        // down.
        m_payments.reset();
        ui::DatePicker::clearPreparedAnswers();
        // The handler captures this fixture and is global, so it has to be removed before the
        // fixture is destroyed.
        core::async::setFailureHandler({});
        // Comes last so that errors raised during the teardown steps above count as well.
        EXPECT_TRUE(m_failures.isEmpty()) << m_failures.join(u'\n').toStdString();
    }

    static QDateTime at(int year, int month, int day)
    {
        return QDateTime(QDate(year, month, day), QTime(0, 0));
    }

    void putClass(const QString &id, const QString &name)
    {
        setDocument(m::collection::classes, id,
                    {{m::field::schoolId, cloud::Value(QStringLiteral("SCH"))},
                     {m::field::name, cloud::Value(name)}});
    }

    // Splits the total into two equal installments, so 1000 gives 500 and 500. The currency is
    // left at the plan's default, which the list test sees as USD. The plan is returned as
    // written, for comparing with what is stored after an edit.
    PaymentPlan putPlan(const QString &id, const QString &name, double total, const QStringList &classIds,
                        const QDateTime &createdAt = QDateTime(QDate(2026, 9, 1), QTime(8, 0)))
    {
        PaymentPlan plan;
        plan.id = id;
        plan.planName = name;
        plan.schoolId = QStringLiteral("SCH");
        plan.totalAmount = total;
        plan.installments = {{total / 2, at(2027, 1, 15)}, {total / 2, at(2027, 3, 15)}};
        plan.appliedToClassIds = classIds;
        plan.createdAt = createdAt;
        setDocument(plansCollection, id, plan.toFields());
        return plan;
    }

    // Shows the page and waits until it can be used. Only the class-wide editor has a loading
    // phase to wait for. A failed load also ends that phase, so the caller must check for an error
    // itself. EXPECT is used because ASSERT cannot appear in a function that returns a value.
    template <typename Page> Page *openEditor(Page *page)
    {
        show(page);
        EXPECT_TRUE(QTest::qWaitFor([page] {
            if constexpr (std::is_same_v<Page, PaymentPlanEditor>)
                return !page->isLoading();
            return true;
        }));
        return page;
    }

    // Without a plan the editor starts a new one; with a plan it edits that one.
    PaymentPlanEditor *openPlanEditor(std::optional<PaymentPlan> plan = std::nullopt)
    {
        return openEditor(new PaymentPlanEditor(*m_payments, std::move(plan), newWindow()));
    }

    // Types over the whole text, as a user who selects it first: the first key replaces it.
    static void type(QLineEdit *field, const QString &text)
    {
        field->selectAll();
        // Typing an empty text would send no key and leave the old content selected, so clearing
        // needs a real key press.
        if (text.isEmpty())
            QTest::keyClick(field, Qt::Key_Backspace);
        else
            QTest::keyClicks(field, text);
    }

    // Fills what a valid plan needs: name, total 1,000 and two rows of 400 and (remainder) 600.
    static void fillForm(PlanForm *form)
    {
        type(form->nameField(), QStringLiteral("Fees 2027"));
        type(form->totalField(), QStringLiteral("1000"));
        // The count must come before any amount, since the rows do not exist until it is typed.
        // The second amount is not typed: that row is read-only and shows 1000 - 400 = 600.
        type(form->countField(), QStringLiteral("2"));
        type(form->amountField(0), QStringLiteral("400"));
    }

    // Needs the class dialog to be open already and leaves it open, so several classes can be
    // ticked before it is accepted. A failed ASSERT only leaves this helper; the calling test goes
    // on.
    void tick(PaymentPlanEditor *editor, const QString &classId, bool yes = true)
    {
        auto *dialog = waitForDialog<QDialog>(editor, "selectClassesDialog");
        ASSERT_NE(dialog, nullptr);
        auto *check = dialog->findChild<QCheckBox *>(QStringLiteral("classCheck_") + classId);
        ASSERT_NE(check, nullptr) << classId.toStdString();
        check->setChecked(yes);
    }

    // Reads the class ids back from the object names: "classCheck_c-2" gives "c-2". It takes every
    // check box in the dialog to be a class.
    static QStringList offeredClasses(QDialog *dialog)
    {
        QStringList ids;
        for (QCheckBox *check : dialog->findChildren<QCheckBox *>())
            ids.append(check->objectName().mid(QStringLiteral("classCheck_").size()));
        return ids;
    }

    std::unique_ptr<PlanStore> m_store;
    std::unique_ptr<PaymentContext> m_payments;
    // A guarded pointer, so it turns null when the recorded page is deleted.
    QPointer<QWidget> m_opened;
    QStringList m_failures;
};

// The form ---------------------------------------------------------------------------------------

TEST_F(PlanPagesTest, LastInstallmentTakesWhatTheOthersLeaveAndNeverGoesBelowZero)
{
    PlanForm *form = openPlanEditor()->form();
    type(form->totalField(), QStringLiteral("1000"));
    type(form->countField(), QStringLiteral("3"));
    ASSERT_EQ(form->rowCount(), 3);
    // Only the last of several rows is calculated; the ones before it belong to the user.
    EXPECT_FALSE(form->amountField(0)->isReadOnly());
    EXPECT_TRUE(form->amountField(2)->isReadOnly());

    type(form->amountField(0), QStringLiteral("300"));
    type(form->amountField(1), QStringLiteral("300"));
    // 1000 - 300 - 300 leaves 400.
    EXPECT_EQ(form->amountField(2)->text(), QStringLiteral("400"));
    type(form->amountField(1), QStringLiteral("800"));
    // 1000 - 300 - 800 would be -100, so the last row stops at zero.
    EXPECT_EQ(form->amountField(2)->text(), QStringLiteral("0"));
    type(form->amountField(1), QStringLiteral("300"));
    // The remainder must follow a change of the total too, not only of the other rows: 1500 - 300
    // - 300 gives 900.
    type(form->totalField(), QStringLiteral("1500"));
    EXPECT_EQ(form->amountField(2)->text(), QStringLiteral("900"));

    // 3 → 2: rows 1 and 2 stay, the new last row is read-only and takes the remainder.
    const QDateTime firstDue = form->dueDate(0);
    type(form->countField(), QStringLiteral("2"));
    ASSERT_EQ(form->rowCount(), 2);
    EXPECT_EQ(form->amountField(0)->text(), QStringLiteral("300"));
    EXPECT_EQ(form->dueDate(0), firstDue);
    EXPECT_TRUE(form->amountField(1)->isReadOnly());
    // This row held a typed 300 until it became the last one; now it shows 1500 - 300, with digit
    // grouping.
    EXPECT_EQ(form->amountField(1)->text(), QStringLiteral("1,200"));

    // A single row is typed freely.
    type(form->countField(), QStringLiteral("1"));
    EXPECT_FALSE(form->amountField(0)->isReadOnly());
}

TEST_F(PlanPagesTest, TheCountFieldMakesRowsFromWholeNumbersOnly)
{
    // What is typed, how many rows should remain, and whether the note about the upper bound is
    // shown.
    struct Case {
        const char *typed;
        int rows;
        bool note;
    };
    const Case cases[] = {
        {"abc", 0, false}, // not a number: no rows
        {"-1", 3, false},  // negative, also while only its sign is typed: nothing changes
        {"61", 6, true},   // "6", then above the bound: nothing changes, and the page says why
        {"60", 60, false}, // the bound itself
        {"", 0, false},    // cleared
        {"4", 4, false},
    };
    PaymentPlanEditor *editor = openPlanEditor();
    PlanForm *form = editor->form();
    auto *note = form->findChild<QLabel *>(QStringLiteral("installmentCountNote"));
    auto *noRows = form->findChild<QLabel *>(QStringLiteral("noInstallmentsText"));
    EXPECT_TRUE(noRows->isVisible());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        // Each case starts again from three rows, so "nothing changes" can be told apart from "no
        // rows".
        type(form->countField(), QStringLiteral("3"));
        ASSERT_EQ(form->rowCount(), 3);
        // The keys arrive one at a time and the form reacts to each. "61" therefore makes six rows
        // at the "6" and then keeps them, and "60" passes through six rows on its way to sixty.
        type(form->countField(), QString::fromLatin1(c.typed));
        EXPECT_EQ(form->rowCount(), c.rows);
        EXPECT_EQ(note->isVisible(), c.note);
        // The text for an empty form must follow the rows: it shows only when there are none.
        EXPECT_EQ(noRows->isVisible(), c.rows == 0);
    }
}

TEST_F(PlanPagesTest, TypedAmountsSurviveAChangeOfTheCount)
{
    PlanForm *form = openPlanEditor()->form();
    type(form->totalField(), QStringLiteral("1000"));
    type(form->countField(), QStringLiteral("3"));
    type(form->amountField(0), QStringLiteral("250"));
    // Raising the count has to add a row behind the existing ones instead of rebuilding them all,
    // or the typed 250 would be lost.
    type(form->countField(), QStringLiteral("4"));
    ASSERT_EQ(form->rowCount(), 4);
    EXPECT_EQ(form->amountField(0)->text(), QStringLiteral("250"));
    // New rows are due from the moment they were added.
    EXPECT_EQ(form->dueDate(3), m_clock->nowDateTime());
}

TEST_F(PlanPagesTest, APickedDueDateIsLocalMidnightAndASharedDayIsWarnedAbout)
{
    PlanForm *form = openPlanEditor()->form();
    type(form->countField(), QStringLiteral("3"));
    // New rows are all due now: the same day.
    EXPECT_TRUE(form->sameDayWarning()->isVisible());

    // A prepared answer replaces the calendar dialog for one click, so it has to be set before
    // each click on a date box.
    ui::DatePicker::answerNextWith(QDate(2027, 2, 1));
    QTest::mouseClick(form->dueDateBox(0), Qt::LeftButton);
    ui::DatePicker::answerNextWith(QDate(2027, 3, 1));
    QTest::mouseClick(form->dueDateBox(1), Qt::LeftButton);
    EXPECT_EQ(ui::DatePicker::lastRange(), std::make_pair(QDate(2020, 1, 1), QDate(2040, 1, 1)));
    // The first two rows now have days of their own and the third still has the day it was added,
    // so no day is shared.
    EXPECT_FALSE(form->sameDayWarning()->isVisible());
    EXPECT_EQ(form->dueDate(1), at(2027, 3, 1));
    EXPECT_EQ(form->dueDateBox(1)->text(), QStringLiteral("2027-03-01"));

    ui::DatePicker::answerNextWith(QDate(2027, 3, 1));
    QTest::mouseClick(form->dueDateBox(2), Qt::LeftButton);
    ASSERT_TRUE(form->sameDayWarning()->isVisible());
    // The text counts rows from 1, so the rows with index 1 and 2 are named "2 and 3".
    EXPECT_TRUE(form->sameDayWarning()->text().contains(QStringLiteral("2 and 3")))
        << form->sameDayWarning()->text().toStdString();

    // Cancelling keeps the day.
    ui::DatePicker::answerNextWith(std::nullopt);
    // An empty answer stands for a cancelled calendar. The row must keep 1 March and not fall back
    // to the current day.
    QTest::mouseClick(form->dueDateBox(2), Qt::LeftButton);
    EXPECT_EQ(form->dueDate(2), at(2027, 3, 1));
}

// The class-wide plan editor ----------------------------------------------------------------------

TEST_F(PlanPagesTest, SavingANewPlanWritesExactlyTheSevenFieldsWithClassesInTheOrderMarked)
{
    putClass(QStringLiteral("c-a"), QStringLiteral("Grade 1 A"));
    putClass(QStringLiteral("c-b"), QStringLiteral("Grade 1 B"));
    PaymentPlanEditor *editor = openPlanEditor();
    EXPECT_EQ(editor->title(), QStringLiteral("Create New Plan"));
    EXPECT_TRUE(editor->form()->isVisible());

    // Nothing is written without the two required fields.
    QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
    EXPECT_TRUE(editor->form()->findChild<QLabel *>(QStringLiteral("planNameError"))->isVisible());
    EXPECT_TRUE(editor->form()->findChild<QLabel *>(QStringLiteral("totalAmountError"))->isVisible());
    // The commit count shows that validation stopped the save before it reached the store, not
    // that the store refused it.
    EXPECT_EQ(m_store->commits, 0);

    fillForm(editor->form());
    editor->form()->currencyBox()->setCurrentText(QStringLiteral("IQD"));
    // Only the second row gets a picked day; the first keeps the moment it was added, which the
    // installment checks at the end rely on.
    ui::DatePicker::answerNextWith(QDate(2027, 2, 1));
    QTest::mouseClick(editor->form()->dueDateBox(1), Qt::LeftButton);
    QTest::mouseClick(editor->selectClassesButton(), Qt::LeftButton);
    // c-b is ticked before c-a, against their alphabetical order, so the stored list shows whether
    // the order of marking was kept.
    tick(editor, QStringLiteral("c-b"));
    tick(editor, QStringLiteral("c-a"));
    waitForDialog<QDialog>(editor, "selectClassesDialog")->accept();
    EXPECT_EQ(editor->selectClassesButton()->text(), QStringLiteral("Select Classes (2 selected)"));

    // The editor closes itself after a successful save, and the guarded pointer turning null is
    // the signal the test waits for.
    const QPointer<PaymentPlanEditor> page(editor);
    QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.isNull(); }));
    EXPECT_EQ(lastMessage(), QStringLiteral("Payment plan saved successfully!"));

    const QList<cloud::DocumentSnapshot> stored = all(plansCollection);
    ASSERT_EQ(stored.size(), 1);
    QStringList keys = stored.first().data().keys();
    keys.sort();
    // Compares the complete set of field names, so an extra field fails the test just as a missing
    // one does.
    EXPECT_EQ(keys, (QStringList{QStringLiteral("appliedToClassIds"), QStringLiteral("createdAt"),
                                 QStringLiteral("currency"), QStringLiteral("installments"),
                                 QStringLiteral("planName"), QStringLiteral("schoolId"),
                                 QStringLiteral("totalAmount")}));
    const PaymentPlan plan = PaymentPlan::fromSnapshot(stored.first(), QDateTime());
    EXPECT_EQ(plan.planName, QStringLiteral("Fees 2027"));
    EXPECT_EQ(plan.schoolId, QStringLiteral("SCH"));
    EXPECT_EQ(plan.totalAmount, 1000);
    EXPECT_EQ(plan.currency, QStringLiteral("IQD"));
    EXPECT_EQ(plan.appliedToClassIds, (QStringList{QStringLiteral("c-b"), QStringLiteral("c-a")}));
    EXPECT_EQ(plan.createdAt, m_clock->nowDateTime());
    ASSERT_EQ(plan.installments.size(), 2);
    EXPECT_EQ(plan.installments.at(0), (Installment{400, m_clock->nowDateTime()}));
    // The 600 was never typed: it is the remainder of 1000 after 400, and it has to be stored like
    // a typed amount.
    EXPECT_EQ(plan.installments.at(1), (Installment{600, at(2027, 2, 1)}));
}

TEST_F(PlanPagesTest, EditingHidesClassesOfOtherPlansKeepsItsOwnFirstAndKeepsCreatedAt)
{
    for (const char *id : {"c-1", "c-2", "c-3", "c-4"})
        putClass(QString::fromLatin1(id), QStringLiteral("Class ") + QString::fromLatin1(id));
    // This plan takes c-1, which must then disappear from the choice offered for the other plan.
    putPlan(QStringLiteral("other"), QStringLiteral("Other"), 500, {QStringLiteral("c-1")});
    // The plan's own classes are stored as c-3, c-2, so a save that sorted them would be noticed.
    const PaymentPlan edited = putPlan(QStringLiteral("mine"), QStringLiteral("Mine"), 1000,
                                       {QStringLiteral("c-3"), QStringLiteral("c-2")});

    PaymentPlanEditor *editor = openPlanEditor(edited);
    EXPECT_EQ(editor->title(), QStringLiteral("Edit Plan"));
    EXPECT_EQ(editor->form()->nameField()->text(), QStringLiteral("Mine"));
    EXPECT_EQ(editor->form()->totalField()->text(), QStringLiteral("1,000"));
    EXPECT_EQ(editor->form()->countField()->text(), QStringLiteral("2"));
    EXPECT_EQ(editor->form()->amountField(1)->text(), QStringLiteral("500"));

    QTest::mouseClick(editor->selectClassesButton(), Qt::LeftButton);
    auto *dialog = waitForDialog<QDialog>(editor, "selectClassesDialog");
    ASSERT_NE(dialog, nullptr);
    // c-1 is missing because another plan has it. c-2 and c-3 are also in use, but by the plan
    // being edited, so they stay on offer.
    EXPECT_EQ(offeredClasses(dialog),
              (QStringList{QStringLiteral("c-2"), QStringLiteral("c-3"), QStringLiteral("c-4")}));
    EXPECT_TRUE(dialog->findChild<QCheckBox *>(QStringLiteral("classCheck_c-3"))->isChecked());
    tick(editor, QStringLiteral("c-4"));
    tick(editor, QStringLiteral("c-2"), false);
    dialog->accept();

    type(editor->form()->nameField(), QStringLiteral("Mine, revised"));
    const QPointer<PaymentPlanEditor> page(editor);
    QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.isNull(); }));
    const PaymentPlan saved =
        PaymentPlan::fromSnapshot(document(plansCollection, QStringLiteral("mine")), QDateTime());
    EXPECT_EQ(saved.planName, QStringLiteral("Mine, revised"));
    // Starting from c-3, c-2, ticking c-4 appends it and unticking c-2 removes it, which leaves
    // c-3, c-4.
    EXPECT_EQ(saved.appliedToClassIds, (QStringList{QStringLiteral("c-3"), QStringLiteral("c-4")}));
    // Compared with the plan as first written: saving an edit must not stamp a new creation time,
    // which would move the plan in the newest-first list.
    EXPECT_EQ(saved.createdAt, edited.createdAt);
    EXPECT_EQ(saved.installments, edited.installments);
}

TEST_F(PlanPagesTest, WithNoClassLeftTheDialogSaysSo)
{
    // The only class there is belongs to the other plan, so nothing remains to offer.
    putClass(QStringLiteral("c-1"), QStringLiteral("Class 1"));
    putPlan(QStringLiteral("other"), QStringLiteral("Other"), 500, {QStringLiteral("c-1")});
    PaymentPlanEditor *editor = openPlanEditor();
    QTest::mouseClick(editor->selectClassesButton(), Qt::LeftButton);
    auto *dialog = waitForDialog<QDialog>(editor, "selectClassesDialog");
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(offeredClasses(dialog).isEmpty());
    EXPECT_EQ(dialog->findChild<QLabel *>(QStringLiteral("noAvailableClasses"))->text(),
              QStringLiteral("No available classes to assign."));
}

TEST_F(PlanPagesTest, UntilTheOtherPlansAreReadNoClassCanBeChosenAndNothingSaved)
{
    putClass(QStringLiteral("c-1"), QStringLiteral("Class 1"));
    putPlan(QStringLiteral("other"), QStringLiteral("Other"), 500, {QStringLiteral("c-1")});
    // Set before the editor is opened, because the plans are read on opening. One refusal is
    // enough to fail that read and let the retry through.
    m_store->refusePlanReads = 1;
    PaymentPlanEditor *editor = openPlanEditor();
    ASSERT_TRUE(editor->plansError()->isVisible());
    EXPECT_TRUE(editor->plansError()->text().contains(
        QStringLiteral("Cannot reach the server. Check your connection and try again.")));
    // Without the other plans the editor cannot know which classes are taken, so both choosing and
    // saving stay locked.
    EXPECT_FALSE(editor->selectClassesButton()->isEnabled());
    EXPECT_FALSE(editor->saveButton()->isEnabled());
    fillForm(editor->form());
    // Called directly to get past the disabled buttons: the methods themselves must refuse while
    // the plans are unread. The form is filled in first, so a missing field cannot be what stops
    // the save.
    editor->save();
    editor->openClassDialog();
    EXPECT_EQ(editor->findChild<QDialog *>(QStringLiteral("selectClassesDialog")), nullptr);

    QTest::mouseClick(editor->retryButton(), Qt::LeftButton);
    // Waits for the save button as well, since the end of loading alone would also be reached by a
    // second failure.
    ASSERT_TRUE(
        QTest::qWaitFor([editor] { return !editor->isLoading() && editor->saveButton()->isEnabled(); }));
    EXPECT_FALSE(editor->plansError()->isVisible());
    EXPECT_TRUE(editor->selectClassesButton()->isEnabled());
    EXPECT_TRUE(editor->availableClasses().isEmpty()); // c-1 is the other plan's
    // What was typed while the error showed is still there.
    EXPECT_EQ(editor->form()->nameField()->text(), QStringLiteral("Fees 2027"));
    EXPECT_EQ(m_store->commits, 0);
}

TEST_F(PlanPagesTest, ADoubleClickSavesOnceAndAFailedSaveKeepsTheForm)
{
    PaymentPlanEditor *editor = openPlanEditor();
    fillForm(editor->form());
    m_store->refuseWrites = true;
    QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
    // This click lands while the first commit is waiting in the store's pause, so it must be
    // ignored; the count of 1 below confirms that.
    QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
    EXPECT_TRUE(editor->saveButton()->isBusy());
    ASSERT_TRUE(QTest::qWaitFor([editor] { return !editor->isSaving(); }));
    EXPECT_EQ(m_store->commits, 1);
    // The user sees a text chosen by the error code, not the store's own message about missing
    // permissions.
    EXPECT_EQ(lastMessage(),
              QStringLiteral("Error saving plan: Your account is not allowed to see or change this."));
    EXPECT_EQ(editor->form()->nameField()->text(), QStringLiteral("Fees 2027"));
    EXPECT_TRUE(editor->saveButton()->isEnabled());

    m_store->refuseWrites = false;
    const QPointer<PaymentPlanEditor> page(editor);
    QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
    QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.isNull(); }));
    // One refused attempt plus one successful save; the second click of each pair added nothing.
    EXPECT_EQ(m_store->commits, 2);
    EXPECT_EQ(all(plansCollection).size(), 1);
}

TEST_F(PlanPagesTest, BackLeavesWithoutSaving)
{
    PaymentPlanEditor *editor = openPlanEditor();
    fillForm(editor->form());
    const QPointer<PaymentPlanEditor> page(editor);
    QTest::mouseClick(editor->backButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.isNull(); }));
    // Leaving a completely filled form must not write it.
    EXPECT_EQ(m_store->commits, 0);
}

// The private plan editor -------------------------------------------------------------------------

TEST_F(PlanPagesTest, APrivatePlanStartsFromTheClassPlanAndIsSavedWholeOnce)
{
    // The total of 1200 becomes two installments of 600, which the form is expected to show again.
    PaymentPlan classPlan =
        putPlan(QStringLiteral("p"), QStringLiteral("Grade 1 fees"), 1200, {QStringLiteral("c")});
    const PaymentStudent student{QStringLiteral("s-1"), QStringLiteral("Dara Aziz"), QStringLiteral("c")};
    // The details carry the class plan and say that it is not a private one, so the editor uses it
    // only as a starting point.
    auto *editor = openEditor(new PrivatePlanEditor(
        *m_payments, student, StudentPaymentDetails{classPlan, {}, false}, newWindow()));
    EXPECT_EQ(editor->title(), QStringLiteral("Create/Edit Private Plan"));
    EXPECT_TRUE(editor->form()->isVisible());
    EXPECT_TRUE(editor->form()
                    ->findChild<QLabel *>(QStringLiteral("planDetailsHeading"))
                    ->text()
                    .contains(QStringLiteral("Plan for")));
    EXPECT_EQ(editor->form()->nameField()->text(), QStringLiteral("Grade 1 fees"));
    EXPECT_EQ(editor->form()->rowCount(), 2);
    EXPECT_EQ(editor->form()->amountField(0)->text(), QStringLiteral("600"));

    // The clock is moved after the editor has opened, so the stored creation time shows whether it
    // was taken at the save, and not on opening or from the class plan.
    m_clock->set(QDateTime(QDate(2026, 12, 17), QTime(9, 0)));
    // The spy keeps its count after the editor is gone, so it can be read once the page has
    // closed.
    QSignalSpy saved(editor, &PrivatePlanEditor::saved);
    const QPointer<PrivatePlanEditor> page(editor);
    QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
    QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.isNull(); }));
    EXPECT_EQ(saved.count(), 1);
    EXPECT_EQ(m_store->commits, 1);
    EXPECT_EQ(lastMessage(), QStringLiteral("Student's private plan saved successfully!"));

    const cloud::DocumentSnapshot stored =
        document(QStringLiteral("students/s-1/payment_overrides"), QStringLiteral("student_override"));
    ASSERT_TRUE(stored.exists());
    EXPECT_EQ(stored.data().size(), 7);
    const PaymentPlan plan = PaymentPlan::fromSnapshot(stored, QDateTime());
    EXPECT_EQ(plan.planName, classPlan.planName);
    EXPECT_EQ(plan.installments, classPlan.installments);
    // The class list is not copied from the class plan: a private plan applies to one student and
    // must not claim that student's class.
    EXPECT_TRUE(plan.appliedToClassIds.isEmpty());
    EXPECT_EQ(plan.createdAt, QDateTime(QDate(2026, 12, 17), QTime(9, 0)));
}

TEST_F(PlanPagesTest, TheDefaultPrivateNameFollowsTheLanguageUntilTheUserTypesOne)
{
    const PaymentStudent student{QStringLiteral("s-1"), QStringLiteral("Dara Aziz"), QStringLiteral("c")};
    auto *editor =
        openEditor(new PrivatePlanEditor(*m_payments, student, StudentPaymentDetails{}, newWindow()));
    QLineEdit *name = editor->form()->nameField();
    EXPECT_EQ(name->text(), QStringLiteral("Dara Aziz's Plan"));
    EXPECT_EQ(editor->form()->rowCount(), 0);

    // The suggested name is rebuilt on each language change while the user has not edited it.
    context().localeProvider->setLocale(QStringLiteral("ar"));
    EXPECT_EQ(name->text(), QStringLiteral("خطة Dara Aziz"));
    context().localeProvider->setLocale(QStringLiteral("ku"));
    EXPECT_EQ(name->text(), QStringLiteral("پلانی Dara Aziz"));

    // From the first edit on the name belongs to the user, and the switch back to English below
    // must leave it alone.
    type(name, QStringLiteral("Sibling discount"));
    context().localeProvider->setLocale(QStringLiteral("en"));
    EXPECT_EQ(name->text(), QStringLiteral("Sibling discount"));
}

TEST_F(PlanPagesTest, AFailedPrivateSaveStaysWithItsContent)
{
    const PaymentStudent student{QStringLiteral("s-1"), QStringLiteral("Dara Aziz"), QStringLiteral("c")};
    auto *editor =
        openEditor(new PrivatePlanEditor(*m_payments, student, StudentPaymentDetails{}, newWindow()));
    // Only the total is typed, because the name is already filled with the default.
    type(editor->form()->totalField(), QStringLiteral("900"));
    m_store->refuseWrites = true;
    QSignalSpy saved(editor, &PrivatePlanEditor::saved);
    QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([editor] { return !editor->isSaving(); }));
    // The signal would tell listeners that a plan was stored, so it must not be sent after a
    // refusal.
    EXPECT_EQ(saved.count(), 0);
    EXPECT_EQ(lastMessage(),
              QStringLiteral("Error saving plan: Your account is not allowed to see or change this."));
    EXPECT_EQ(editor->form()->totalField()->text(), QStringLiteral("900"));
}

// The list and the frame ---------------------------------------------------------------------------

TEST_F(PlanPagesTest, TheListShowsPlansNewestFirstWithButtonsOnlyInEditMode)
{
    auto *list = show(new PaymentPlanList(*m_payments, newWindow()));
    ASSERT_TRUE(
        QTest::qWaitFor([list] { return list->content()->state() != ui::AsyncContent::State::Loading; }));
    // An empty result has a message of its own, so it can be told apart from loading and from an
    // error.
    EXPECT_EQ(list->content()->message(),
              QStringLiteral("No payment plans found.\nClick the \"+\" button to create one."));

    putPlan(QStringLiteral("old"), QStringLiteral("Old"), 300, {});
    // Created a month after the default date used for "Old", so it has to come first.
    putPlan(QStringLiteral("new"), QStringLiteral("New"), 1500, {QStringLiteral("a"), QStringLiteral("b")},
            QDateTime(QDate(2026, 10, 1), QTime(8, 0)));
    ASSERT_TRUE(QTest::qWaitFor([list] { return list->cards().size() == 2; }));
    QWidget *first = list->cards().first();
    EXPECT_EQ(first->findChild<QLabel *>(QStringLiteral("planName"))->text(), QStringLiteral("New"));
    EXPECT_EQ(first->findChild<QLabel *>(QStringLiteral("planSummary"))->text(),
              QStringLiteral("Total: 1,500 USD | Applies to 2 class(es)"));
    EXPECT_FALSE(first->findChild<QPushButton *>(QStringLiteral("editPlanButton"))->isEnabled());
    EXPECT_FALSE(first->findChild<QPushButton *>(QStringLiteral("deletePlanButton"))->isEnabled());

    m_editMode.setEditMode(true);
    // The cards are fetched again after the mode switch, so the test does not rely on the earlier
    // widgets still being there.
    first = list->cards().first();
    EXPECT_TRUE(first->findChild<QPushButton *>(QStringLiteral("deletePlanButton"))->isEnabled());
    QTest::mouseClick(first->findChild<QPushButton *>(QStringLiteral("editPlanButton")), Qt::LeftButton);
    // The list asked for the editor through the context's callback, which only recorded it.
    auto *editor = qobject_cast<PaymentPlanEditor *>(m_opened.data());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->form()->nameField()->text(), QStringLiteral("New"));
    // No window took the editor over, so the test deletes it.
    delete editor;

    // A failure after the plans were shown keeps them.
    m_store->lastListenerError(cloud::CloudError::unavailable(QStringLiteral("offline")));
    // Plans already on screen are worth more to the user than an error page, so a later failure
    // must not replace them.
    EXPECT_EQ(list->content()->state(), ui::AsyncContent::State::Content);
    EXPECT_EQ(list->cards().size(), 2);
}

TEST_F(PlanPagesTest, ARefusedListSaysWhyInTheUsersLanguageAndLeavesTheRuleTraceToTheLog)
{
    // Has to be set before the lists are created, as each opens its live query then.
    m_store->failListeners = true;
    const std::pair<const char *, QString> languages[] = {
        {"en", QStringLiteral("Error: Your account is not allowed to see or change this.")},
        {"ar", QStringLiteral("لا يُسمح لحسابك بعرض هذا أو تغييره.")},
        {"ku", QStringLiteral("هەژمارەکەت ڕێگەی پێنەدراوە ئەمە ببینێت یان بیگۆڕێت.")},
    };
    for (const auto &[language, expected] : languages) {
        SCOPED_TRACE(language);
        m_app.localeProvider->setLocale(QString::fromLatin1(language));
        // A new capture for each language, started before the page exists, so that a refusal
        // logged for an earlier language cannot satisfy the check.
        core::log::LogCapture log;
        auto *list = show(new PaymentPlanList(*m_payments, newWindow()));
        ASSERT_TRUE(
            QTest::qWaitFor([list] { return list->content()->state() == ui::AsyncContent::State::Error; }));
        const QString shown = list->content()->message();
        EXPECT_TRUE(shown.contains(expected)) << shown.toStdString();
        // "L140" occurs in the raw refusal, so finding it in the message would mean the rule trace
        // had reached the user.
        EXPECT_FALSE(shown.contains(QStringLiteral("L140"))) << shown.toStdString();
        EXPECT_TRUE(log.contains(QStringLiteral("permission-denied: ") + m_store->refusalByTheRules));
    }
}

TEST_F(PlanPagesTest, DeletingAsksFirstAndTellsTheOutcome)
{
    putPlan(QStringLiteral("p"), QStringLiteral("Fees"), 300, {});
    m_editMode.setEditMode(true);
    auto *list = show(new PaymentPlanList(*m_payments, newWindow()));
    ASSERT_TRUE(QTest::qWaitFor([list] { return list->cards().size() == 1; }));
    // Looks the button up on each use, because the live list may replace its cards between two
    // clicks.
    const auto deleteButton = [list] {
        return list->cards().first()->findChild<QPushButton *>(QStringLiteral("deletePlanButton"));
    };

    QTest::mouseClick(deleteButton(), Qt::LeftButton);
    // No answer is prepared this time, so the real dialog opens and its texts can be read.
    auto *dialog = waitForDialog<ui::ConfirmationDialog>(list, "confirmationDialog");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->request().title, QStringLiteral("Confirm Deletion"));
    EXPECT_EQ(dialog->request().text,
              QStringLiteral("Are you sure you want to permanently delete the payment plan "
                             "\"Fees\"? This action cannot be undone."));
    EXPECT_EQ(dialog->request().confirmLabel, QStringLiteral("Delete"));
    EXPECT_TRUE(dialog->request().destructive);
    dialog->reject();
    // Gives a wrongly started delete the time to reach the store before the commits are counted.
    test::letAnswersLand();
    EXPECT_EQ(m_store->commits, 0);

    m_store->refuseWrites = true;
    // A prepared answer confirms the question without a dialog. The refusal then reaches the page
    // because a delete goes through commit, like any other write here.
    ui::ConfirmationDialog::answerNextWith(true);
    QTest::mouseClick(deleteButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !lastMessage().isEmpty(); }));
    EXPECT_EQ(lastMessage(),
              QStringLiteral("Error deleting plan: Your account is not allowed to see or change this."));

    m_store->refuseWrites = false;
    ui::ConfirmationDialog::answerNextWith(true);
    QTest::mouseClick(deleteButton(), Qt::LeftButton);
    // The live list may drop the card before the page hears back from its delete.
    ASSERT_TRUE(QTest::qWaitFor([list] { return list->cards().isEmpty(); }));
    // The message is waited for separately, as it can arrive after the card has gone. The
    // comparison is exact because the message of the failed delete may still be the last one.
    ASSERT_TRUE(
        QTest::qWaitFor([this] { return lastMessage() == QStringLiteral("\"Fees\" has been deleted."); }));
    EXPECT_TRUE(all(plansCollection).isEmpty());
}

TEST_F(PlanPagesTest, TheAddButtonShowsOnlyOnThePlansTabInEditMode)
{
    auto *page = show(new PaymentManagementPage(*m_scope, newWindow()));
    auto *fab = page->findChild<ui::FloatingActionButton *>(QStringLiteral("addClassPlanButton"));
    ASSERT_NE(fab, nullptr);
    // Every tab is tried in both modes, which shows that the button needs the plans tab and edit
    // mode together.
    for (const auto tab : {PaymentManagementPage::PlansIndex, PaymentManagementPage::StudentsIndex,
                           PaymentManagementPage::ReportsIndex}) {
        page->selectTab(tab);
        m_editMode.setEditMode(false);
        EXPECT_FALSE(fab->isVisible()) << tab;
        m_editMode.setEditMode(true);
        EXPECT_EQ(fab->isVisible(), tab == PaymentManagementPage::PlansIndex) << tab;
    }

    // The loop ends on the reports tab with edit mode on, so only the tab has to change for the
    // button to be usable.
    page->selectTab(PaymentManagementPage::PlansIndex);
    QTest::mouseClick(fab, Qt::LeftButton);
    // This page keeps the editor it opens as its own full page, so the test asks the page for it
    // and not the fixture's recorded pointer.
    auto *editor = qobject_cast<PaymentPlanEditor *>(page->fullPage());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->title(), QStringLiteral("Create New Plan"));
    ASSERT_TRUE(QTest::qWaitFor([editor] { return !editor->isLoading(); }));
    QTest::mouseClick(editor->backButton(), Qt::LeftButton);
    // Back must also clear the full page, or the tabs would stay behind an editor that is already
    // finished.
    ASSERT_TRUE(QTest::qWaitFor([page] { return page->fullPage() == nullptr; }));
}

} // namespace
