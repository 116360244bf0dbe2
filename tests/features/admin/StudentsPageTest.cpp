/*
 * Runs the students page of the admin section in a test window against a test document store and
 * checks what it shows, what it writes and how much it reads. The fixture seeds classes and
 * students, opens the page, and waits until both lists are idle before a test looks at them. Two
 * store decorators stand between page and store to delay or fail chosen queries, while a counting
 * store records reads. Tests call the page and its dialogs directly or click their buttons, then
 * compare the list rows, the last message, the log and the stored documents. Confirmation answers,
 * access code digits and clipboard capture are set up through static hooks, which must be in place
 * before the action that uses them.
 */
#include "features/admin/students/StudentsPage.h"

#include "SectionFixture.h"
#include "cloud/CloudError.h"
#include "cloud/Transaction.h"
#include "core/log/LogCapture.h"
#include "core/paging/PagedQuery.h"
#include "core/state/SchoolContext.h"
#include "core/state/SchoolDataService.h"
#include "core/tasks/LocalTaskProcessor.h"
#include "features/admin/AdminScope.h"
#include "features/admin/EditModeProvider.h"
#include "features/admin/students/AccessCodeDialog.h"
#include "features/admin/students/AccessCodeGenerator.h"
#include "features/admin/students/ParentsDialog.h"
#include "features/admin/students/StudentRow.h"
#include "features/admin/students/StudentsTexts.h"
#include "support/CountingDocumentStore.h"
#include "ui/AsyncContent.h"
#include "ui/Clipboard.h"
#include "ui/ConfirmationDialog.h"
#include "ui/FormDialog.h"
#include "ui/MessageBar.h"
#include "ui/PagedList.h"

#include <QComboBox>
#include <QCoro/QCoroTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

using namespace orvella;
using namespace orvella::features::admin;
using namespace std::chrono_literals;
namespace texts = orvella::features::admin::students::texts;

namespace {

// Holds the queries of one class back for a while, so that an answer can arrive after the page
// has moved on to another class.
class SlowClassStore final : public test::CountingDocumentStore {
public:
    using CountingDocumentStore::CountingDocumentStore;
    // Set after construction, because the inherited constructors take no class id. It is compared
    // with the value of each class filter in a query.
    QString slowClassId;

    // The filters are looked at before the query is passed on. A query that filters on the slow
    // class sleeps first and reads afterwards, so its answer arrives late; queries for other
    // classes go straight to the counting store.
    QCoro::Task<cloud::QuerySnapshot> getQuery(cloud::Query query) override
    {
        for (const cloud::Filter &filter : query.filters()) {
            if (filter.field.canonical() == model::field::classId && filter.value.toString() == slowClassId) {
                // The test that uses this store waits 500 ms, which must stay longer than this
                // pause for the late answer to fall inside the test.
                auto pause = QCoro::sleepFor(300ms);
                co_await std::move(pause);
            }
        }
        // The query is moved from here, so the loop over its filters has to come first.
        auto reading = CountingDocumentStore::getQuery(std::move(query));
        co_return co_await std::move(reading);
    }
};

// The classes cannot be read; everything else goes to the real store.
class NoClassesStore final : public test::ForwardingDocumentStore {
public:
    using ForwardingDocumentStore::ForwardingDocumentStore;
    // Since this is a coroutine, the exception is kept in the task and reaches the page where it
    // awaits the result, not where it makes the call. That is the path a real failed read takes.
    QCoro::Task<cloud::QuerySnapshot> getQuery(cloud::Query query) override
    {
        if (query.collection().id() == model::collection::classes)
            throw cloud::CloudError::unavailable(QStringLiteral("The service is currently unavailable."));
        auto reading = inner().getQuery(std::move(query));
        co_return co_await std::move(reading);
    }
};

// The tests share one school, SCH, and start with two classes, c1 and c2. Helpers that write go to
// the store directly, so they can prepare data before a page exists or change it behind the page's
// back.
class StudentsPageTest : public test::SectionFixture {
protected:
    // The parents test needs this: it writes admin tasks through the dialog and then expects a
    // processor to have changed the password and deleted the user.
    bool processTasks() const override { return true; }

    void SetUp() override
    {
        SectionFixture::SetUp();
        addClass(QStringLiteral("c1"), QStringLiteral("Grade 1"));
        addClass(QStringLiteral("c2"), QStringLiteral("Grade 2"));
    }

    // The digit source and the clipboard hook are static and outlive a test. Tests install lambdas
    // that hold references to their own local variables, so without this reset a later test could
    // call into variables that no longer exist.
    void TearDown() override
    {
        SectionFixture::TearDown();
        students::AccessCodeGenerator::setDigitSourceForTesting(nullptr);
        ui::Clipboard::interceptForTesting(nullptr);
    }

    void addClass(const QString &id, const QString &name)
    {
        setDocument(model::collection::classes, id,
                    {{model::field::name, cloud::Value(name)},
                     {model::field::schoolId, cloud::Value(QStringLiteral("SCH"))}});
    }

    // `count` active students of a class, named so that their order is their number, written in
    // batches of 500 as Firestore allows.
    void addStudents(const QString &classId, int count, const QString &status = model::studentStatus::active)
    {
        cloud::WriteBatch batch;
        for (int i = 0; i < count; ++i) {
            // The id is made of class, status and number, and some tests rely on it: one archived
            // student of c1 becomes c1-archived-0000. The padding to four digits makes text order
            // equal number order, as Student 0002 sorts before Student 0010 but Student 2 would
            // not sort before Student 10.
            const QString id =
                QStringLiteral("%1-%2-%3").arg(classId, status).arg(i, 4, 10, QLatin1Char('0'));
            batch.set(cloud::CollectionPath::parse(model::collection::students).document(id),
                      {{model::field::studentName,
                        cloud::Value(QStringLiteral("Student %1").arg(i, 4, 10, QLatin1Char('0')))},
                       {model::field::schoolId, cloud::Value(QStringLiteral("SCH"))},
                       {model::field::classId, cloud::Value(classId)},
                       {model::field::className, cloud::Value(classId)},
                       {model::field::status, cloud::Value(status)},
                       {model::field::linkedParentUids, cloud::Value(cloud::ValueArray{})}});
            // With 2000 students this commits four times and leaves an empty batch, which the
            // check after the loop skips. With 45 it is never reached, and the commit after the
            // loop writes them all. A count of 0 writes nothing.
            if (batch.size() == 500) {
                await(store().commit(std::move(batch)));
                batch = {};
            }
        }
        if (!batch.isEmpty())
            await(store().commit(std::move(batch)));
    }

    // Opens the page in a new window and returns it once it has loaded and settled. A decorator
    // passed in stays owned by the test.
    students::StudentsPage *openPage(cloud::DocumentStore *decorated = nullptr)
    {
        // This comes before the page is built, so that the page's first reads already pass through
        // the decorator. The tests that count reads or fail the classes query depend on it.
        useStore(decorated);
        auto *page = show(new students::StudentsPage(*m_scope, newWindow()));
        // EXPECT is used because an ASSERT returns without a value and so does not compile in a
        // function that returns a pointer.
        EXPECT_TRUE(QTest::qWaitFor([page] { return !page->isLoading(); }, 3000));
        settle(page);
        return page;
    }

    // Until no list is reading and the layout has settled.
    static void settle(students::StudentsPage *page)
    {
        // One wait is not enough, because laying out new rows can itself lead to another read.
        // Each round waits for the pagers and then lets events run for 30 ms, and the next round
        // catches a read started in that time. A timeout is ignored here; the caller's own checks
        // then fail.
        for (int round = 0; round < 3; ++round) {
            (void)QTest::qWaitFor(
                [page] {
                    for (auto tab :
                         {students::StudentsPage::ActiveTab, students::StudentsPage::ArchivedTab}) {
                        const core::PagedQuery &pager = page->pager(tab);
                        // Loading counts only for a pager that has a query, so a tab that still
                        // waits for its class to be chosen does not hold up the wait. Loading a
                        // further page is checked separately from the first load.
                        if ((pager.query() && pager.isLoading()) || pager.isLoadingMore())
                            return false;
                    }
                    return true;
                },
                5000);
            QTest::qWait(30);
        }
    }

    // The list must be settled before this call, because the maximum of the bar is right only
    // after the rows are laid out. A bar already at its maximum does not move, and Qt then emits
    // no value change.
    static void scrollToEnd(students::StudentsPage *page)
    {
        QScrollBar *bar = page->list(students::StudentsPage::ActiveTab)->scrollArea()->verticalScrollBar();
        bar->setValue(bar->maximum());
        settle(page);
    }

    // Reads the stored documents rather than the page's copy, so a test can count what was really
    // written.
    QList<cloud::DocumentSnapshot> studentsOf(const QString &field, const QString &value)
    {
        return await(store().getQuery(cloud::Query(cloud::CollectionPath::parse(model::collection::students))
                                          .where(field, cloud::FilterOp::Equal, cloud::Value(value))));
    }
};

// Walks classes of different sizes to their end, one page of 20 at a time, and checks rows, order
// and the number of documents read.
TEST_F(StudentsPageTest, ReadsClassesPageByPage)
{
    struct Case {
        int students;
        QList<int> rowsAfterEachScroll; // rows shown after opening, then after each scroll to the end
    };
    // The sizes cover no page, exactly one full page, and two full pages with a rest. For 45
    // students the rows go 20, 40, 45. For 20 the scroll must add nothing, although a full first
    // page could suggest that more follows.
    const QList<Case> cases{{0, {0}}, {20, {20, 20}}, {45, {20, 40, 45}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.students);
        const QString classId = QStringLiteral("k%1").arg(c.students);
        addClass(classId, QStringLiteral("Class %1").arg(c.students));
        addStudents(classId, c.students);
        // A new counter for each case starts at zero and is created after the students are
        // written, so it holds only what the page reads.
        test::CountingDocumentStore counting(store());
        students::StudentsPage *page = openPage(&counting);
        page->selectClass(classId);
        settle(page);
        ui::PagedList *list = page->list(students::StudentsPage::ActiveTab);
        for (int step = 0; step < c.rowsAfterEachScroll.size(); ++step) {
            if (step > 0)
                scrollToEnd(page);
            EXPECT_EQ(list->rowCount(), c.rowsAfterEachScroll.at(step)) << "step " << step;
        }
        // Every page came in order and without repeats; the progress row is gone at the end.
        const QList<cloud::DocumentSnapshot> &documents =
            page->pager(students::StudentsPage::ActiveTab).documents();
        for (int i = 0; i < documents.size(); ++i)
            EXPECT_EQ(documents.at(i).value(model::field::studentName).toString(),
                      QStringLiteral("Student %1").arg(i, 4, 10, QLatin1Char('0')));
        EXPECT_FALSE(page->pager(students::StudentsPage::ActiveTab).hasMore());
        EXPECT_FALSE(list->showsMoreIndicator());
        // Equal numbers mean that no student was read twice. The seeded students are all active,
        // so the archived list adds nothing to the count.
        EXPECT_EQ(counting.documentsRead.value(model::collection::students), c.students);
        if (c.students == 0) {
            EXPECT_EQ(list->content()->message(),
                      QStringLiteral("No active students found in this class matching \"\"."));
        }
        // The page reads through the counting store, which is a local of this loop step. The
        // window with the page in it therefore has to go before the step ends.
        m_window.reset();
    }
}

// Reading must follow the rows shown and not the size of the class: of 2000 students, none are
// read before a class is chosen, 20 after choosing it and 40 after one scroll. The last check
// compares the whole list of unlimited queries, so such a query on another collection would fail
// it too.
TEST_F(StudentsPageTest, ReadsNoMoreThanItShowsOfALargeClass)
{
    addStudents(QStringLiteral("c1"), 2000);
    test::CountingDocumentStore counting(store());
    students::StudentsPage *page = openPage(&counting);
    // At start only the (empty) archived list is read: the active tab waits for a class.
    EXPECT_EQ(counting.documentsRead.value(model::collection::students), 0);
    EXPECT_EQ(page->list(students::StudentsPage::ActiveTab)->content()->message(),
              QStringLiteral("Please select a class to view students."));
    page->selectClass(QStringLiteral("c1"));
    settle(page);
    EXPECT_EQ(counting.documentsRead.value(model::collection::students), 20);
    EXPECT_TRUE(page->list(students::StudentsPage::ActiveTab)->showsMoreIndicator());
    scrollToEnd(page);
    EXPECT_EQ(counting.documentsRead.value(model::collection::students), 40);
    // Every query of the page is limited; only the two classes were read whole.
    EXPECT_EQ(counting.unlimitedQueries, QStringList{model::collection::classes});
}

// The classes have different sizes, so the row count alone tells whose answer won: c2 gives 3
// rows, while the first page of c1 would give 20.
TEST_F(StudentsPageTest, AnAnswerForAClassNoLongerChosenIsDropped)
{
    addStudents(QStringLiteral("c1"), 30);
    addStudents(QStringLiteral("c2"), 3);
    SlowClassStore slow(store());
    slow.slowClassId = QStringLiteral("c1");
    students::StudentsPage *page = openPage(&slow);
    // The second choice follows without any wait, so the query for c1 is still sleeping when c2 is
    // chosen.
    page->selectClass(QStringLiteral("c1"));
    page->selectClass(QStringLiteral("c2"));
    // Settling alone could end before the delayed answer arrives, as the pager may already be idle
    // with the result for c2. The fixed wait makes sure the late answer had its chance to replace
    // the rows.
    QTest::qWait(500); // the answer for c1 has arrived meanwhile
    settle(page);
    const QList<cloud::DocumentSnapshot> &documents =
        page->pager(students::StudentsPage::ActiveTab).documents();
    ASSERT_EQ(documents.size(), 3);
    for (const cloud::DocumentSnapshot &document : documents)
        EXPECT_EQ(document.value(model::field::classId).toString(), QStringLiteral("c2"));
    EXPECT_EQ(page->list(students::StudentsPage::ActiveTab)->rowCount(), 3);
}

TEST_F(StudentsPageTest, ClassesThatCannotBeReadAreReportedAndEditingWaitsForThem)
{
    // Edit mode is on so that the refusal to unarchive below comes from the classes that were not
    // read and not from view mode.
    m_editMode.setEditMode(true);
    addStudents(QStringLiteral("c1"), 1, model::studentStatus::archived);
    NoClassesStore offline(store());
    // The capture has to exist before the page opens, because the error is logged while the page
    // loads.
    core::log::LogCapture log;
    students::StudentsPage *page = openPage(&offline);
    EXPECT_TRUE(page->isSchoolIdValid());
    EXPECT_TRUE(log.contains(
        QStringLiteral("Error fetching classes for dropdown: The service is currently unavailable.")));
    // The same failure is worded twice: the log keeps the text of the store's error, while the
    // message bar tells the user to check the connection. The bar is looked up again on each poll,
    // since the window may not have one yet.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return ui::MessageBar::of(m_window.get()) &&
                   ui::MessageBar::of(m_window.get())
                       ->history()
                       .contains(QStringLiteral("Error fetching classes: Cannot reach the server. Check your "
                                                "connection and try again."));
        },
        3000));
    // The archived list does not need the classes; unarchiving does, and says so.
    EXPECT_EQ(page->list(students::StudentsPage::ArchivedTab)->rowCount(), 1);
    page->unarchiveStudent(model::Student::fromSnapshot(
        document(model::collection::students, QStringLiteral("c1-archived-0000"))));
    EXPECT_EQ(lastMessage(),
              QStringLiteral("Classes for your school are loading. Please try again before unarchiving."));
    // The message replaces the dialog: without classes there would be nothing to choose from.
    EXPECT_EQ(page->findChild<ui::FormDialog *>(), nullptr);
}

TEST_F(StudentsPageTest, ViewModeDisablesEveryRowActionAndHidesTheCode)
{
    addStudents(QStringLiteral("c1"), 2);
    students::StudentsPage *page = openPage();
    page->selectClass(QStringLiteral("c1"));
    settle(page);
    auto *row = qobject_cast<students::StudentRow *>(page->list(students::StudentsPage::ActiveTab)->row(0));
    ASSERT_NE(row, nullptr);
    for (const char *name : {"manageCodeButton", "editButton", "archiveButton"})
        EXPECT_FALSE(row->findChild<QToolButton *>(QString::fromLatin1(name))->isEnabled()) << name;
    // In view mode the label is not in the row at all, rather than present and hidden, so the code
    // cannot be found among the child widgets.
    EXPECT_EQ(row->findChild<QLabel *>(QStringLiteral("studentCode")), nullptr);
    auto *fab = page->findChild<QPushButton *>(QStringLiteral("addStudentButton"));
    EXPECT_FALSE(fab->isEnabled());
    EXPECT_EQ(fab->text(), QStringLiteral("Disabled in View Mode"));

    m_editMode.setEditMode(true);
    // The row is fetched again because the change of mode may have replaced the row widgets, and
    // the earlier pointer would then be stale. The add button is the same object throughout, and
    // only its text and state change.
    row = qobject_cast<students::StudentRow *>(page->list(students::StudentsPage::ActiveTab)->row(0));
    EXPECT_TRUE(row->findChild<QToolButton *>(QStringLiteral("editButton"))->isEnabled());
    EXPECT_NE(row->findChild<QLabel *>(QStringLiteral("studentCode")), nullptr);
    EXPECT_EQ(fab->text(), QStringLiteral("Add New Student"));
}

TEST_F(StudentsPageTest, AddingWritesOneCompleteStudentHoweverOftenSaveIsClicked)
{
    m_editMode.setEditMode(true);
    students::StudentsPage *page = openPage();
    page->selectClass(QStringLiteral("c2"));
    settle(page);
    QTest::mouseClick(page->findChild<QPushButton *>(QStringLiteral("addStudentButton")), Qt::LeftButton);
    auto *dialog = waitForDialog<ui::FormDialog>(page, "addStudentDialog");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->findChild<QLineEdit *>(QStringLiteral("addingToClassField"))->text(),
              QStringLiteral("Grade 2"));

    // A name of spaces is refused and the dialog stays.
    dialog->findChild<QLineEdit *>(QStringLiteral("studentNameField"))->setText(QStringLiteral("   "));
    QTest::mouseClick(dialog->primaryButton(), Qt::LeftButton);
    // Gives a dialog that wrongly accepted the name time to close before its visibility is
    // checked.
    QTest::qWait(50);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(lastMessage(), QStringLiteral("Please enter the student's name."));

    dialog->findChild<QLineEdit *>(QStringLiteral("studentNameField"))
        ->setText(QStringLiteral("  Rêbaz Ali "));
    // Three saves follow each other before the test waits for anything. Only the first may write,
    // and the check for exactly one student in c2 below would show a second.
    dialog->submit();
    dialog->submit();
    QTest::mouseClick(dialog->primaryButton(), Qt::LeftButton);
    // Waits until the dialog is no longer a child of the page, which means that it was deleted and
    // not merely hidden.
    ASSERT_TRUE(QTest::qWaitFor([page] { return !page->findChild<ui::FormDialog *>(); }, 3000));
    settle(page);
    const QList<cloud::DocumentSnapshot> added = studentsOf(model::field::classId, QStringLiteral("c2"));
    ASSERT_EQ(added.size(), 1);
    const cloud::ValueMap &data = added.first().data();
    // The spaces around the typed name are trimmed. The lower-case copy is stored next to it and
    // keeps the letter ê as it is.
    EXPECT_EQ(data.value(model::field::studentName).toString(), QStringLiteral("Rêbaz Ali"));
    EXPECT_EQ(data.value(model::field::studentNameLower).toString(), QStringLiteral("rêbaz ali"));
    EXPECT_EQ(data.value(model::field::className).toString(), QStringLiteral("Grade 2"));
    EXPECT_EQ(data.value(model::field::status).toString(), model::studentStatus::active);
    EXPECT_EQ(data.value(model::field::linkedParentUids), cloud::Value(cloud::ValueArray{}));
    // No digit source is installed in this test, so only the form of the code can be checked: the
    // school id, a hyphen and eight digits.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^SCH-[0-9]{8}$"))
                    .match(data.value(model::field::studentAccessCode).toString())
                    .hasMatch());
    // An exact comparison works because the page takes the time from the fixture's clock.
    EXPECT_EQ(data.value(model::field::createdAt).toTimestamp(), m_clock->now());
    EXPECT_EQ(page->list(students::StudentsPage::ActiveTab)->rowCount(), 1);
}

TEST_F(StudentsPageTest, ArchiveKeepsTheClassAndUnarchiveAssignsANewOne)
{
    m_editMode.setEditMode(true);
    addStudents(QStringLiteral("c1"), 1);
    const QString id = QStringLiteral("c1-active-0000");
    students::StudentsPage *page = openPage();
    page->selectClass(QStringLiteral("c1"));
    settle(page);

    // The answer is set before the page asks, so the confirmation is answered without a click. It
    // holds for the next question only.
    ui::ConfirmationDialog::answerNextWith(true);
    page->archiveStudent(model::Student::fromSnapshot(document(model::collection::students, id)));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return lastMessage() == QStringLiteral("Student \"Student 0000\" archived."); }, 3000));
    settle(page);
    cloud::DocumentSnapshot archived = document(model::collection::students, id);
    EXPECT_EQ(archived.value(model::field::status).toString(), model::studentStatus::archived);
    EXPECT_EQ(archived.value(model::field::classId).toString(), QStringLiteral("c1"));
    EXPECT_TRUE(archived.value(model::field::archivedAt).isTimestamp());
    EXPECT_EQ(page->list(students::StudentsPage::ActiveTab)->rowCount(), 0);
    EXPECT_EQ(page->list(students::StudentsPage::ArchivedTab)->rowCount(), 1);

    // Uses the snapshot read after archiving, so the page is handed the student in the archived
    // state.
    page->unarchiveStudent(model::Student::fromSnapshot(archived));
    auto *dialog = waitForDialog<ui::FormDialog>(page, "unarchiveDialog");
    ASSERT_NE(dialog, nullptr);
    // The document still names c1, but the dialog does not take that over as the choice.
    EXPECT_FALSE(dialog->primaryButton()->isEnabled()); // a class must be chosen again
    auto *picker = dialog->findChild<QComboBox *>(QStringLiteral("classPicker"));
    // The picker's items carry the class id as their data, so the lookup uses c2 and not the shown
    // name Grade 2.
    picker->setCurrentIndex(picker->findData(QStringLiteral("c2")));
    EXPECT_TRUE(dialog->primaryButton()->isEnabled());
    QTest::mouseClick(dialog->primaryButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return lastMessage() == QStringLiteral("Student \"Student 0000\" unarchived."); }, 3000));
    const cloud::DocumentSnapshot restored = document(model::collection::students, id);
    EXPECT_EQ(restored.value(model::field::status).toString(), model::studentStatus::active);
    EXPECT_EQ(restored.value(model::field::classId).toString(), QStringLiteral("c2"));
    EXPECT_EQ(restored.value(model::field::className).toString(), QStringLiteral("Grade 2"));
    // The field must be removed from the document; a null value left in it would still fail this
    // check.
    EXPECT_FALSE(restored.data().contains(model::field::archivedAt));
}

// Sets up three linked parents, a page copy that knows only two of them, and a first code draw
// that is already in use. One regeneration has to deal with all of it.
TEST_F(StudentsPageTest, RegenerationUnlinksEveryParentInOneTransactionAndAvoidsTakenCodes)
{
    m_editMode.setEditMode(true);
    // Holds the bare document id. It also names the link document under each parent, which is how
    // the student is found from the parent's side.
    const QString studentPath = QStringLiteral("s1");
    setDocument(model::collection::students, QStringLiteral("taken"),
                {{model::field::schoolId, cloud::Value(QStringLiteral("SCH"))},
                 {model::field::studentAccessCode, cloud::Value(QStringLiteral("SCH-11111111"))}});
    setDocument(model::collection::students, studentPath,
                {{model::field::schoolId, cloud::Value(QStringLiteral("SCH"))},
                 {model::field::studentName, cloud::Value(QStringLiteral("Lana"))},
                 {model::field::studentAccessCode, cloud::Value(QStringLiteral("SCH-00000000"))},
                 {model::field::linkedParentUids,
                  cloud::Value(cloud::ValueArray{cloud::Value(QStringLiteral("p1")),
                                                 cloud::Value(QStringLiteral("p2"))})}});
    for (const QString &parent : {QStringLiteral("p1"), QStringLiteral("p2"), QStringLiteral("p3")})
        await(store().set(cloud::CollectionPath::parse(model::collection::users)
                              .document(parent)
                              .collection(model::collection::linkedStudents)
                              .document(studentPath),
                          {{model::field::studentId, cloud::Value(studentPath)}}));
    // This copy lists p1 and p2 only. If the regeneration relied on it instead of reading the
    // student again, the link document of p3 would remain and the log would speak of 2 parents.
    const cloud::DocumentSnapshot asListed = document(model::collection::students, studentPath);
    // A third parent links after the page read the student.
    await(store().update(cloud::CollectionPath::parse(model::collection::students).document(studentPath),
                         {{model::field::linkedParentUids,
                           cloud::Value(cloud::ValueArray{cloud::Value(QStringLiteral("p1")),
                                                          cloud::Value(QStringLiteral("p2")),
                                                          cloud::Value(QStringLiteral("p3"))})}}));
    // The first draw hits a code another student holds; the second is free.
    QList<int> digits{1, 1, 1, 1, 1, 1, 1, 1, 4, 2, 4, 2, 4, 2, 4, 2};
    // Each draw takes eight digits: the first gives SCH-11111111, the second SCH-42424242. Taking
    // from an empty list is not allowed, so the sixteen digits are enough for exactly two draws.
    students::AccessCodeGenerator::setDigitSourceForTesting([&digits] { return digits.takeFirst(); });

    students::StudentsPage *page = openPage();
    core::log::LogCapture log;
    page->openAccessCode(asListed);
    auto *dialog = waitForDialog<students::AccessCodeDialog>(page, "accessCodeDialog");
    ASSERT_NE(dialog, nullptr);
    QString copied;
    // The copied text goes to a local variable here, which allows an exact comparison with the
    // whole code, school prefix included.
    ui::Clipboard::interceptForTesting([&copied](const QString &text) { copied = text; });
    dialog->copyCode();
    EXPECT_EQ(copied, QStringLiteral("SCH-00000000"));

    ui::ConfirmationDialog::answerNextWith(true);
    dialog->regenerate();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return lastMessage() == QStringLiteral("New code generated and all previous parents unlinked.");
        },
        3000));
    EXPECT_EQ(dialog->shownCode(), QStringLiteral("SCH-42424242"));
    const cloud::DocumentSnapshot updated = document(model::collection::students, studentPath);
    EXPECT_EQ(updated.value(model::field::studentAccessCode).toString(), QStringLiteral("SCH-42424242"));
    EXPECT_EQ(updated.value(model::field::linkedParentUids), cloud::Value(cloud::ValueArray{}));
    for (const QString &parent : {QStringLiteral("p1"), QStringLiteral("p2"), QStringLiteral("p3")})
        EXPECT_FALSE(await(store().getDocument(cloud::CollectionPath::parse(model::collection::users)
                                                   .document(parent)
                                                   .collection(model::collection::linkedStudents)
                                                   .document(studentPath)))
                         .exists())
            << parent.toStdString();
    EXPECT_TRUE(
        log.contains(QStringLiteral("New student access code generated for Lana. Unlinked 3 parents.")));
    // The search is for the digits alone, so a log line with the new code fails the test with or
    // without the school prefix.
    EXPECT_FALSE(log.contains(QStringLiteral("42424242")));
}

TEST_F(StudentsPageTest, ANewCodeShowsInItsRowAtOnceWithoutReadingTheListAgain)
{
    m_editMode.setEditMode(true);
    addStudents(QStringLiteral("c1"), 3);
    students::StudentsPage *page = openPage();
    page->selectClass(QStringLiteral("c1"));
    settle(page);
    ui::PagedList *list = page->list(students::StudentsPage::ActiveTab);
    ASSERT_EQ(list->rowCount(), 3);
    // Looks the label up anew on each call, as the row may have been rebuilt in between. A missing
    // label gives an empty text, so the polling below goes on instead of using a null pointer.
    const auto codeShown = [list](int row) {
        auto *label = list->row(row)->findChild<QLabel *>(QStringLiteral("studentCode"));
        return label ? label->text() : QString();
    };
    const QString before = codeShown(1);
    // The guarded pointer becomes null when the widget is deleted. A rebuilt list therefore fails
    // the later comparison even if a new row were placed at the same address.
    const QPointer<QWidget> untouched = list->row(0);
    QList<int> digits{4, 2, 4, 2, 4, 2, 4, 2};
    students::AccessCodeGenerator::setDigitSourceForTesting([&digits] { return digits.takeFirst(); });

    // Takes the middle of three rows, Student 0001, so that a neighbour can be checked for staying
    // as it was.
    page->openAccessCode(page->pager(students::StudentsPage::ActiveTab).documents().at(1));
    auto *dialog = waitForDialog<students::AccessCodeDialog>(page, "accessCodeDialog");
    ASSERT_NE(dialog, nullptr);
    ui::ConfirmationDialog::answerNextWith(true);
    dialog->regenerate();
    // The lists are read once (a read on Firebase answers what the server had): the row takes the
    // stored code from the dialog, not from a listener or a new read.
    ASSERT_TRUE(QTest::qWaitFor([&] { return codeShown(1).contains(QStringLiteral("SCH-42424242")); }, 3000))
        << codeShown(1).toStdString();
    EXPECT_NE(codeShown(1), before);
    EXPECT_EQ(list->row(0), untouched.data()); // the list was not drawn again from a new read
    EXPECT_EQ(list->rowCount(), 3);
    EXPECT_FALSE(codeShown(0).contains(QStringLiteral("SCH-42424242")));
}

// Follows two requests from the dialog to their effect: a password reset for the first parent and
// a deletion of the second. The dialog only writes the request; the task processor does the work
// afterwards.
TEST_F(StudentsPageTest, ParentDialogSendsRequestsTheTaskProcessorCarriesOut)
{
    m_editMode.setEditMode(true);
    const QString parentUid = createUser(QStringLiteral("parent@home.test"), QStringLiteral("old-secret"),
                                         {{model::field::role, cloud::Value(model::role::parent)},
                                          {model::field::schoolId, cloud::Value(QStringLiteral("SCH"))}});
    const QString otherUid = createUser(QStringLiteral("other@home.test"), QStringLiteral("old-secret"),
                                        {{model::field::role, cloud::Value(model::role::parent)},
                                         {model::field::schoolId, cloud::Value(QStringLiteral("SCH"))}});
    // The middle entry has no user document. The dialog skips it, so index 1 in the dialog is the
    // third entry of this array, the parent that is deleted at the end.
    setDocument(
        model::collection::students, QStringLiteral("s1"),
        {{model::field::schoolId, cloud::Value(QStringLiteral("SCH"))},
         {model::field::studentName, cloud::Value(QStringLiteral("Lana"))},
         {model::field::linkedParentUids,
          cloud::Value(cloud::ValueArray{cloud::Value(parentUid), cloud::Value(QStringLiteral("gone")),
                                         cloud::Value(otherUid)})}});
    students::StudentsPage *page = openPage();
    page->openParents(document(model::collection::students, QStringLiteral("s1")));
    auto *dialog = waitForDialog<students::ParentsDialog>(page, "parentsDialog");
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(
        QTest::qWaitFor([dialog] { return dialog->state() == students::ParentsDialog::State::List; }, 3000));
    // The parent whose users document is gone is left out.
    ASSERT_EQ(dialog->parents().size(), 2);
    EXPECT_EQ(dialog->parents().at(0).email, QStringLiteral("parent@home.test"));

    // The question must show the temporary password, since it is the one the parent signs in with
    // further down.
    dialog->askReset(0);
    EXPECT_TRUE(dialog->findChild<QLabel *>(QStringLiteral("confirmText"))
                    ->text()
                    .contains(QStringLiteral("'Temp-Pass-1'")));
    dialog->confirm();
    dialog->confirm(); // written once
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return lastMessage() == QStringLiteral("Password reset request sent."); }, 3000));
    EXPECT_EQ(dialog->state(), students::ParentsDialog::State::List);
    // The message only says that the request was sent. The password changes once the processor has
    // run, so the sign-in below has to wait for it.
    await(m_environment->taskProcessor()->waitUntilIdle());
    EXPECT_EQ(
        await(store().getQuery(cloud::Query(cloud::CollectionPath::parse(model::collection::adminTasks))))
            .size(),
        1);
    // The backend's work: the parent now signs in with the temporary password.
    EXPECT_NO_THROW(
        await(context().auth->signIn(QStringLiteral("parent@home.test"), QStringLiteral("Temp-Pass-1"))));
    // The parent's sign-in replaced the admin as the current user, so the admin signs in again
    // before the next request is sent.
    signIn(QStringLiteral("admin@school.test"), QStringLiteral("secret-1"));

    dialog->askDelete(1);
    dialog->confirm();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return lastMessage() ==
                   QStringLiteral("Parent delete request sent. The list will update shortly.");
        },
        3000));
    ASSERT_TRUE(
        QTest::qWaitFor([dialog] { return dialog->state() == students::ParentsDialog::State::List; }, 3000));
    // Checked before the wait for the processor: the dialog drops the parent from its list on
    // sending the request and does not depend on the task being finished.
    ASSERT_EQ(dialog->parents().size(), 1);
    await(m_environment->taskProcessor()->waitUntilIdle());
    // The index given to the dialog led to the right user: the document of the second parent is
    // gone once the processor is idle.
    EXPECT_FALSE(document(model::collection::users, otherUid).exists());
}

} // namespace
