/*
 * Drives the admin Classes page through its real widgets and compares what it shows with what ends
 * up in the document store. Test data is put straight into the store, the page is opened and
 * clicked, and its commits and queries pass through a wrapper that counts writes and can delay or
 * refuse them. Most outcomes arrive asynchronously, so the tests poll with a time limit before
 * they assert. Flags on the wrapper have to be set before the click whose write they should
 * affect, and failures of detached tasks are collected in a list shared by the fixture.
 */
#include "features/admin/classes/ClassesPage.h"

#include "SectionFixture.h"
#include "cloud/CloudError.h"
#include "core/async/Detached.h"
#include "core/state/SchoolContext.h"
#include "core/state/SchoolDataService.h"
#include "features/admin/AdminPanelPage.h"
#include "features/admin/AdminScope.h"
#include "features/admin/EditModeProvider.h"
#include "features/admin/classes/AssignSubjectsDialog.h"
#include "features/admin/classes/ClassCard.h"
#include "features/admin/classes/ClassesTab.h"
#include "features/admin/classes/NameDialog.h"
#include "features/admin/classes/SubjectCard.h"
#include "features/admin/classes/SubjectsTab.h"
#include "support/ForwardingDocumentStore.h"
#include "ui/AsyncContent.h"
#include "ui/Chip.h"
#include "ui/ConfirmationDialog.h"
#include "ui/MessageBar.h"

#include <QCheckBox>
#include <QCoro/QCoroTimer>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

using namespace orvella;
using namespace orvella::features::admin;
using namespace orvella::features::admin::classes;
using namespace std::chrono_literals;

namespace {

namespace m = model;

// The real store, with writes counted per collection; writes can be held or refused by collection,
// and subject queries refused, as an unreachable service would.
class ClassesStore final : public test::ForwardingDocumentStore {
public:
    using ForwardingDocumentStore::ForwardingDocumentStore;
    // Keyed by collection id and raised on entry to commit, so a held or refused attempt counts as
    // well as a successful one.
    QHash<QString, int> writes;
    // Read again on every turn of the wait in commit, so clearing it releases writes that are
    // already waiting.
    bool holdWrites = false;
    QString refuseWritesTo;
    bool refuseSubjectQueries = false;

    // Counts first, then waits, then refuses, and only then forwards. A test can therefore see an
    // attempt while it is still held, and can decide on refusal up to the moment of release.
    QCoro::Task<> commit(cloud::WriteBatch batch) override
    {
        // The batch must hold at least one write, because constFirst has no answer for an empty
        // one. A batch counts once, under the collection of its first write, however many writes
        // it carries. The id is taken now because the batch is moved away below.
        const QString collection = batch.writes().constFirst().path.parent().id();
        ++writes[collection];
        // Sleeping in short steps hands control back to the event loop, so the test can go on
        // clicking and checking while the write is pending.
        while (holdWrites) {
            auto pause = QCoro::sleepFor(5ms);
            co_await std::move(pause);
        }
        if (collection == refuseWritesTo)
            throw cloud::CloudError::unavailable(QStringLiteral("The service is currently unavailable."));
        auto write = inner().commit(std::move(batch));
        co_await std::move(write);
    }

    QCoro::Task<cloud::QuerySnapshot> getQuery(cloud::Query query) override
    {
        // Only queries on the subjects collection fail, so the class list still loads and a test
        // can reach the cards.
        if (refuseSubjectQueries && query.collection().id() == m::collection::subjects)
            throw cloud::CloudError::unavailable(QStringLiteral("The service is currently unavailable."));
        auto read = inner().getQuery(std::move(query));
        co_return co_await std::move(read);
    }
};

// Adds the counting store, a record of background failures, and helpers to seed documents and
// press buttons. Helpers that find nothing return null or fail the check, so a missing widget
// shows up in the test that asked for it.
class ClassesPageTest : public test::SectionFixture {
protected:
    void SetUp() override
    {
        // The base must be set up first, since the wrapper is built around the store it provides.
        SectionFixture::SetUp();
        m_store = std::make_unique<ClassesStore>(store());
        // Installed before a test opens its page, so the page's work goes through the wrapper.
        // Only a raw pointer is handed over; m_store keeps ownership.
        useStore(m_store.get());
        // The handler captures this fixture, so it must not stay installed beyond the test.
        // TearDown replaces it.
        core::async::setFailureHandler([this](std::exception_ptr error, const QString &) {
            m_failures.append(core::async::describe(error));
        });
    }

    void TearDown() override
    {
        // The handler stays in place while the base tears down, so a failure reported during that
        // step still has a live list to go to.
        SectionFixture::TearDown();
        core::async::setFailureHandler({});
    }

    // Opens the page and waits for the first load. Without a school there is no class list to wait
    // for, so withSchool = false waits only for the tab's own loading to end.
    ClassesPage *openPage(bool withSchool = true)
    {
        auto *page = show(new ClassesPage(*m_scope, newWindow()));
        // An EXPECT rather than an ASSERT, because gtest's fatal checks need a void function and
        // this one returns the page.
        EXPECT_TRUE(QTest::qWaitFor(
            [page, withSchool] {
                return !page->classesTab()->isLoading() &&
                       (!withSchool || !page->classesTab()->isListPending());
            },
            5000));
        QTest::qWait(20); // the first layout pass
        return page;
    }

    // The name is a store value rather than a string so that a test can seed a null name. With no
    // subject ids the assignment field is left out altogether, which differs from storing an empty
    // array.
    void putClass(const QString &id, const cloud::Value &name, const QStringList &subjectIds = {})
    {
        cloud::ValueMap data{{m::field::schoolId, cloud::Value(QStringLiteral("SCH"))},
                             {m::field::name, name}};
        if (!subjectIds.isEmpty()) {
            cloud::ValueArray ids;
            for (const QString &subjectId : subjectIds)
                ids.append(cloud::Value(subjectId));
            data.insert(m::field::assignedSubjectIds, cloud::Value(ids));
        }
        setDocument(m::collection::classes, id, data);
    }

    void putSubject(const QString &id, const QString &name)
    {
        setDocument(m::collection::subjects, id,
                    {{m::field::schoolId, cloud::Value(QStringLiteral("SCH"))},
                     {m::field::name, cloud::Value(name)}});
    }

    // The id doubles as the student's name. The class id and the status are what the delete test
    // varies.
    void putStudent(const QString &id, const QString &classId, const QString &status)
    {
        setDocument(m::collection::students, id,
                    {{m::field::schoolId, cloud::Value(QStringLiteral("SCH"))},
                     {m::field::classId, cloud::Value(classId)},
                     {m::field::status, cloud::Value(status)},
                     {m::field::studentName, cloud::Value(id)}});
    }

    // Names come in the order of the tab's cards, so comparing the list checks sorting as well as
    // content.
    static QStringList shownClasses(ClassesPage *page)
    {
        QStringList names;
        for (ClassCard *card : page->classesTab()->cards())
            names.append(card->displayName());
        return names;
    }

    // Finds the card by object name, so the id must match exactly; the result is null when the
    // page has no such card.
    static ClassCard *card(ClassesPage *page, const QString &classId)
    {
        return page->findChild<ClassCard *>(QStringLiteral("classCard_") + classId);
    }

    // Clicks the button of that name inside `parent`.
    static void press(QWidget *parent, const char *name)
    {
        // A failed ASSERT here leaves only this helper, and the calling test carries on.
        auto *button = parent->findChild<QAbstractButton *>(QString::fromLatin1(name));
        ASSERT_NE(button, nullptr) << name;
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // Hidden and deleted both count as closed. The QPointer turns null when the dialog is
    // destroyed, so polling does not touch a dead widget.
    static bool waitUntilClosed(QPointer<QWidget> dialog)
    {
        return QTest::qWaitFor([&] { return !dialog || !dialog->isVisible(); }, 3000);
    }

    // Waits for a reload to settle. Call it before reading the cards after a change, or the old
    // list may still be showing.
    static void waitForList(ClassesPage *page)
    {
        ASSERT_TRUE(QTest::qWaitFor([page] { return !page->classesTab()->isListPending(); }, 3000));
    }

    // Gives the bar's history rather than its current text, so a message that has already been
    // replaced can still be found. A page without a bar gives an empty list.
    QStringList messages(QWidget *page)
    {
        auto *bar = ui::MessageBar::of(page);
        return bar ? bar->history() : QStringList();
    }

    // Owns the wrapper that the fixture was given as a raw pointer, so it has to outlive the pages
    // that use it.
    std::unique_ptr<ClassesStore> m_store;
    // Descriptions of errors that escaped detached tasks, in the order they were reported.
    QStringList m_failures;
};

TEST_F(ClassesPageTest, ViewModeDisablesClassActionsHidesSubjectActionsAndTheAddButton)
{
    putClass(QStringLiteral("c1"), cloud::Value(QStringLiteral("Grade 2")));
    putClass(QStringLiteral("c2"), cloud::Value()); // a class whose name is null
    putClass(QStringLiteral("c3"), cloud::Value(QStringLiteral("Grade 1")));
    putSubject(QStringLiteral("s1"), QStringLiteral("Math"));
    ClassesPage *page = openPage();

    // The class with the null name comes first although its label, Unnamed, would sort after
    // Grade. Grade 1 is therefore second, and its position label reads 2.
    EXPECT_EQ(shownClasses(page),
              (QStringList{QStringLiteral("Unnamed"), QStringLiteral("Grade 1"), QStringLiteral("Grade 2")}));
    EXPECT_EQ(card(page, QStringLiteral("c3"))->findChild<QLabel *>(QStringLiteral("classPosition"))->text(),
              QStringLiteral("2"));
    auto *tabs = page->findChild<QTabBar *>(QStringLiteral("classesTabs"));
    const char *const classButtons[] = {"syncButton", "assignButton", "editButton", "deleteButton"};
    // Class buttons stay visible in both modes and only their enabled state changes, so visibility
    // is expected to be true whatever the argument.
    const auto expectClassButtons = [&](bool enabled) {
        for (ClassCard *classCard : page->classesTab()->cards()) {
            for (const char *name : classButtons) {
                auto *button = classCard->findChild<QToolButton *>(QString::fromLatin1(name));
                EXPECT_TRUE(button->isVisible()) << name;
                EXPECT_EQ(button->isEnabled(), enabled) << name;
            }
        }
    };
    // Subject buttons are hidden instead of disabled. The size check comes first because first()
    // needs a card to return.
    const auto expectSubjectButtons = [&](bool shown) {
        ASSERT_EQ(page->subjectsTab()->cards().size(), 1);
        for (const char *name : {"editSubjectButton", "deleteSubjectButton"})
            EXPECT_EQ(page->subjectsTab()
                          ->cards()
                          .first()
                          ->findChild<QToolButton *>(QString::fromLatin1(name))
                          ->isVisible(),
                      shown)
                << name;
    };

    expectClassButtons(false);
    EXPECT_FALSE(page->addButton()->isEnabled());
    EXPECT_EQ(page->addButton()->text(), QStringLiteral("Disabled in View Mode"));
    tabs->setCurrentIndex(1);
    // The subject cards arrive asynchronously after the tab is chosen, so the count is polled
    // before their buttons are looked at.
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->subjectsTab()->cards().size() == 1; }, 3000));
    expectSubjectButtons(false);
    EXPECT_EQ(page->addButton()->text(), QStringLiteral("Disabled in View Mode"));

    // The mode changes while the page is open: existing cards and the add button must follow
    // without a reload, and the button's text must also follow the chosen tab.
    m_editMode.setEditMode(true);
    expectSubjectButtons(true);
    EXPECT_TRUE(page->addButton()->isEnabled());
    EXPECT_EQ(page->addButton()->text(), QStringLiteral("Add a new subject"));
    tabs->setCurrentIndex(0);
    expectClassButtons(true);
    EXPECT_EQ(page->addButton()->text(), QStringLiteral("Add New Class"));
}

// Takes one dialog through blank input, a refused write and a repeated save, so each stage also
// proves that the one before left the dialog usable.
TEST_F(ClassesPageTest, AddClassWritesOnceATrimmedNameAndReloadsTheList)
{
    putClass(QStringLiteral("c1"), cloud::Value(QStringLiteral("Grade 1")));
    m_editMode.setEditMode(true);
    ClassesPage *page = openPage();
    QTest::mouseClick(page->addButton(), Qt::LeftButton);
    auto *dialog = waitForDialog<NameDialog>(page, "addClassDialog");
    ASSERT_NE(dialog, nullptr);
    QPointer<QWidget> open(dialog);

    // Spaces only: nothing is written and the dialog stays.
    dialog->nameField()->setText(QStringLiteral("   "));
    press(dialog, "saveButton");
    // A write that should not happen cannot be polled for, so a short fixed wait gives a wrong one
    // time to show up.
    QTest::qWait(50);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(m_store->writes.value(m::collection::classes), 0);

    // A refused write leaves the dialog open and reaches the crash hooks.
    dialog->nameField()->setText(QStringLiteral("  Grade 3 "));
    m_store->refuseWritesTo = m::collection::classes;
    press(dialog, "saveButton");
    // Waits for both signs: the reported failure and the dialog leaving its busy state. Without
    // the second, the next save could be ignored as a repeat.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_failures.isEmpty() && !dialog->isBusy(); }, 3000));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(all(m::collection::classes).size(), 1);

    // A double click writes once.
    m_store->refuseWritesTo.clear();
    // The refused attempt was counted too, so the count starts again from zero before the repeated
    // save.
    m_store->writes.clear();
    // Holding the write keeps the first save pending while the next two attempts are made. If it
    // finished at once, they would no longer overlap it.
    m_store->holdWrites = true;
    press(dialog, "saveButton");
    press(dialog, "saveButton");
    // Calls submit directly, so the guard against a second save must lie in the dialog and not
    // only in the button's state.
    dialog->submit();
    EXPECT_TRUE(dialog->isBusy());
    m_store->holdWrites = false;
    ASSERT_TRUE(waitUntilClosed(open));
    EXPECT_EQ(m_store->writes.value(m::collection::classes), 1);

    const QList<cloud::DocumentSnapshot> stored = all(m::collection::classes);
    ASSERT_EQ(stored.size(), 2);
    // The new document's id is not known here, so it is found as the one that is not c1. The size
    // check above makes sure there is one, and the iterator can be used.
    const auto added = std::find_if(stored.cbegin(), stored.cend(),
                                    [](const auto &d) { return d.id() != QStringLiteral("c1"); });
    EXPECT_EQ(added->value(m::field::name).toString(), QStringLiteral("Grade 3"));
    EXPECT_EQ(added->value(m::field::schoolId).toString(), QStringLiteral("SCH"));
    EXPECT_EQ(added->value(m::field::createdAt), cloud::Value(m_clock->now())); // the device's time
    waitForList(page);
    EXPECT_EQ(shownClasses(page), (QStringList{QStringLiteral("Grade 1"), QStringLiteral("Grade 3")}));
}

// Runs three renames in turn on the same class and page, checking the write count and the reload
// separately for each.
TEST_F(ClassesPageTest, RenameWritesOnlyANewNameButAlwaysReloads)
{
    struct Case {
        const char *typed;
        const char *stored; // the name afterwards
        int writes;
    };
    // Spaces alone and the unchanged name after trimming give no write; Grade 1A gives one. The
    // case that really renames must stay last, because each round expects the dialog to start with
    // Grade 1.
    const Case cases[] = {{"   ", "Grade 1", 0}, {" Grade 1 ", "Grade 1", 0}, {"  Grade 1A ", "Grade 1A", 1}};
    putClass(QStringLiteral("c1"), cloud::Value(QStringLiteral("Grade 1")));
    m_editMode.setEditMode(true);
    ClassesPage *page = openPage();
    int added = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        m_store->writes.clear();
        // Added behind the page's back: it shows only if the list is read again through a cleared cache.
        const QString extra = QStringLiteral("x%1").arg(++added);
        // The Z prefix sorts the extra class behind c1, which keeps c1 first in the list. Seeding
        // happens after the count is cleared, yet the expected counts cover only the dialog's own
        // writes.
        putClass(extra, cloud::Value(QStringLiteral("Z ") + extra));
        press(card(page, QStringLiteral("c1")), "editButton");
        auto *dialog = waitForDialog<NameDialog>(page, "renameClassDialog");
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->nameField()->text(), QStringLiteral("Grade 1")); // starts with the current name
        QPointer<QWidget> open(dialog);
        dialog->nameField()->setText(QString::fromUtf8(c.typed));
        press(dialog, "saveButton");
        ASSERT_TRUE(waitUntilClosed(open));
        waitForList(page);
        EXPECT_EQ(m_store->writes.value(m::collection::classes), c.writes);
        EXPECT_EQ(document(m::collection::classes, QStringLiteral("c1")).value(m::field::name).toString(),
                  QString::fromUtf8(c.stored));
        // One class was there from the start and each round adds another, so the rounds expect 2,
        // 3 and 4 cards.
        EXPECT_EQ(shownClasses(page).size(), 1 + added);
        EXPECT_EQ(shownClasses(page).first(), QString::fromUtf8(c.stored));
    }
}

// The subjects are ticked in a different order from the one they are listed in, so the saved array
// shows which order wins.
TEST_F(ClassesPageTest, AssignSubjectsSavesTheChosenIdsInListOrder)
{
    putSubject(QStringLiteral("s1"), QStringLiteral("Art"));
    putSubject(QStringLiteral("s2"), QStringLiteral("Math"));
    putSubject(QStringLiteral("s3"), QStringLiteral("Music"));
    // "gone" names a subject deleted since: saving drops it.
    putClass(QStringLiteral("c1"), cloud::Value(QStringLiteral("Grade 1")),
             {QStringLiteral("s3"), QStringLiteral("gone")});
    m_editMode.setEditMode(true);
    ClassesPage *page = openPage();
    press(card(page, QStringLiteral("c1")), "assignButton");
    auto *dialog = waitForDialog<AssignSubjectsDialog>(page, "assignSubjectsDialog");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Assign Subjects to Grade 1"));
    const auto chip = [&](const char *id) {
        return dialog->findChild<ui::Chip *>(QStringLiteral("subjectChip_") + QString::fromLatin1(id));
    };
    // The class holds s3 and gone, but only s3 matches a listed subject, so the selection starts
    // with that one id.
    EXPECT_EQ(dialog->selectedIds(), QStringList{QStringLiteral("s3")});
    EXPECT_TRUE(chip("s3")->tickBox()->isChecked());

    // The selection goes from s3 to s3 and s2, then gains s1, then loses s3. A click on the chip
    // and one on its tick box must each toggle once.
    QTest::mouseClick(chip("s2"), Qt::LeftButton); // the chip
    QTest::mouseClick(chip("s1")->tickBox(),
                      Qt::LeftButton);             // its tick
    QTest::mouseClick(chip("s3"), Qt::LeftButton); // off again
    EXPECT_TRUE(chip("s2")->isSelected());
    EXPECT_TRUE(chip("s1")->isSelected());
    EXPECT_FALSE(chip("s3")->tickBox()->isChecked());

    QPointer<QWidget> open(dialog);
    press(dialog, "saveButton");
    ASSERT_TRUE(waitUntilClosed(open));
    // s2 was clicked before s1, yet s1 is saved first because Art is listed before Math.
    EXPECT_EQ(document(m::collection::classes, QStringLiteral("c1")).value(m::field::assignedSubjectIds),
              cloud::Value(
                  cloud::ValueArray{cloud::Value(QStringLiteral("s1")), cloud::Value(QStringLiteral("s2"))}));
}

// With no subjects at all, saving is still allowed and replaces the leftover id with an empty
// array. The field stays present, unlike in a class seeded without subjects.
TEST_F(ClassesPageTest, ASchoolWithoutSubjectsSavesAnEmptyAssignment)
{
    putClass(QStringLiteral("c1"), cloud::Value(), {QStringLiteral("gone")});
    m_editMode.setEditMode(true);
    ClassesPage *page = openPage();
    press(card(page, QStringLiteral("c1")), "assignButton");
    auto *dialog = waitForDialog<AssignSubjectsDialog>(page, "assignSubjectsDialog");
    ASSERT_NE(dialog, nullptr);
    // The dialog's title has its own fallback for a null name, Unnamed Class, while the card shows
    // Unnamed.
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Assign Subjects to Unnamed Class"));
    EXPECT_TRUE(dialog->findChild<QLabel *>(QStringLiteral("noSubjectsText"))->isVisible());
    QPointer<QWidget> open(dialog);
    press(dialog, "saveButton");
    ASSERT_TRUE(waitUntilClosed(open));
    EXPECT_EQ(document(m::collection::classes, QStringLiteral("c1")).value(m::field::assignedSubjectIds),
              cloud::Value(cloud::ValueArray{}));
}

// A failed load must not look like a school without subjects: saving an empty selection here would
// wipe the class's assignment to s1.
TEST_F(ClassesPageTest, SubjectsThatFailedToLoadCannotBeSavedOverAClass)
{
    putSubject(QStringLiteral("s1"), QStringLiteral("Art"));
    putClass(QStringLiteral("c1"), cloud::Value(QStringLiteral("Grade 1")), {QStringLiteral("s1")});
    // Set before the page opens, so that no earlier successful query can supply the subjects.
    m_store->refuseSubjectQueries = true;
    m_editMode.setEditMode(true);
    ClassesPage *page = openPage();
    press(card(page, QStringLiteral("c1")), "assignButton");
    auto *dialog = waitForDialog<AssignSubjectsDialog>(page, "assignSubjectsDialog");
    ASSERT_NE(dialog, nullptr);
    auto *error = dialog->findChild<QLabel *>(QStringLiteral("subjectsError"));
    ASSERT_NE(error, nullptr);
    EXPECT_TRUE(error->isVisible());
    EXPECT_EQ(error->text(),
              QStringLiteral("The subjects could not be loaded. Open the Classes section again to retry."));
    // The text for an empty school must be absent, since that state permits saving and this one
    // does not.
    EXPECT_EQ(dialog->findChild<QLabel *>(QStringLiteral("noSubjectsText")), nullptr);
    EXPECT_FALSE(dialog->primaryButton()->isEnabled());
    // Goes round the disabled button to check that submit itself refuses too.
    dialog->submit();
    QTest::qWait(50);
    EXPECT_EQ(m_store->writes.value(m::collection::classes), 0);
    EXPECT_EQ(document(m::collection::classes, QStringLiteral("c1")).value(m::field::assignedSubjectIds),
              cloud::Value(cloud::ValueArray{cloud::Value(QStringLiteral("s1"))}));
}

// Covers both outcomes of a delete: c1 is blocked by two active students, while c2 has only an
// archived one and goes.
TEST_F(ClassesPageTest, AClassWithActiveStudentsIsNotDeletedAnEmptyOneIs)
{
    putClass(QStringLiteral("c1"), cloud::Value(QStringLiteral("Grade 1")));
    putClass(QStringLiteral("c2"), cloud::Value(QStringLiteral("Grade 2")));
    putStudent(QStringLiteral("a1"), QStringLiteral("c1"), m::studentStatus::active);
    putStudent(QStringLiteral("a2"), QStringLiteral("c1"), m::studentStatus::active);
    putStudent(QStringLiteral("r1"), QStringLiteral("c2"), m::studentStatus::archived);
    m_editMode.setEditMode(true);
    ClassesPage *page = openPage();

    // The answer is set before the click that raises the question, and set anew for each delete.
    ui::ConfirmationDialog::answerNextWith(true);
    press(card(page, QStringLiteral("c1")), "deleteButton");
    const QString refused = QStringLiteral(
        "This class cannot be deleted while it has active students (2). Move or archive them first.");
    ASSERT_TRUE(QTest::qWaitFor([&] { return messages(page).contains(refused); }, 3000));
    EXPECT_TRUE(document(m::collection::classes, QStringLiteral("c1")).exists());
    EXPECT_EQ(m_store->writes.value(m::collection::classes), 0);

    // The number follows the language.
    context().localeProvider->setLocale(QStringLiteral("ar"));
    ui::ConfirmationDialog::answerNextWith(true);
    press(card(page, QStringLiteral("c1")), "deleteButton");
    // Waits for a second entry in the history rather than for a text, because the message is now
    // in another language.
    ASSERT_TRUE(QTest::qWaitFor([&] { return messages(page).size() == 2; }, 3000));
    // The expected digits come from QLocale, so the check holds for whichever digits Qt uses for
    // this locale.
    EXPECT_TRUE(messages(page).last().contains(
        QStringLiteral("(") + QLocale(QStringLiteral("ar")).toString(2) + QStringLiteral(")")));

    // Archived students do not hold a class back.
    ui::ConfirmationDialog::answerNextWith(true);
    press(card(page, QStringLiteral("c2")), "deleteButton");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !document(m::collection::classes, QStringLiteral("c2")).exists(); }, 3000));
    // The document disappears before the list is known to have reloaded, so the cards are polled
    // separately.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return shownClasses(page) == QStringList{QStringLiteral("Grade 1")}; }, 3000));
    // Deleting a class leaves its archived student's record in place.
    EXPECT_TRUE(document(m::collection::students, QStringLiteral("r1")).exists());
}

// Follows one sync from the click to the stored task, then a refused one, with the ring checked at
// each stage.
TEST_F(ClassesPageTest, SyncWritesOneRequestAndItsRingClearsTwoSecondsAfter)
{
    putClass(QStringLiteral("c1"), cloud::Value()); // no name: the request carries "Unnamed"
    m_editMode.setEditMode(true);
    ClassesPage *page = openPage();
    ClassCard *classCard = card(page, QStringLiteral("c1"));
    // Holding the write gives the test time to see the ring in place of the button before the
    // request completes.
    m_store->holdWrites = true;
    press(classCard, "syncButton");
    EXPECT_TRUE(classCard->isSyncRunning());
    EXPECT_TRUE(classCard->findChild<QWidget *>(QStringLiteral("syncRing"))->isVisible());
    EXPECT_FALSE(classCard->findChild<QToolButton *>(QStringLiteral("syncButton"))->isVisible());
    m_store->holdWrites = false;

    const QString started = QStringLiteral("Sync has started! It will complete in the background.");
    ASSERT_TRUE(QTest::qWaitFor([&] { return messages(page).contains(started); }, 3000));
    // Timing starts when the test notices the message, slightly after it was posted. The lower
    // bound is therefore 1900 ms and not the full 2000.
    QElapsedTimer sinceRequest;
    sinceRequest.start();
    EXPECT_TRUE(classCard->isSyncRunning());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !classCard->isSyncRunning(); }, 5000));
    EXPECT_GE(sinceRequest.elapsed(), 1900);
    EXPECT_TRUE(classCard->findChild<QToolButton *>(QStringLiteral("syncButton"))->isVisible());

    // Checked before the refused attempt below, which would raise the count to 2.
    EXPECT_EQ(m_store->writes.value(m::collection::classSyncTasks), 1);
    const QList<cloud::DocumentSnapshot> tasks = all(m::collection::classSyncTasks);
    ASSERT_EQ(tasks.size(), 1);
    const cloud::DocumentSnapshot &task = tasks.first();
    EXPECT_EQ(task.value(m::field::classId).toString(), QStringLiteral("c1"));
    EXPECT_EQ(task.value(m::field::className).toString(), QStringLiteral("Unnamed"));
    EXPECT_EQ(task.value(m::field::adminUid).toString(), m_uid);
    EXPECT_EQ(task.value(m::field::schoolId).toString(), QStringLiteral("SCH"));
    EXPECT_EQ(task.value(m::field::status).toString(), QStringLiteral("pending"));
    EXPECT_TRUE(task.value(m::field::createdAt).isTimestamp());

    // A refused request says why; its ring clears all the same.
    m_store->refuseWritesTo = m::collection::classSyncTasks;
    press(classCard, "syncButton");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return messages(page).contains(QStringLiteral(
                "Error starting sync: Cannot reach the server. Check your connection and try again."));
        },
        3000));
    // The ring is still running when the error appears, so a failure goes through the same delay
    // as a success.
    EXPECT_TRUE(classCard->isSyncRunning());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !classCard->isSyncRunning(); }, 5000));
}

TEST_F(ClassesPageTest, TheSubjectListIsLiveAndSubjectChangesLeaveTheCacheAlone)
{
    m_editMode.setEditMode(true);
    ClassesPage *page = openPage();
    page->findChild<QTabBar *>(QStringLiteral("classesTabs"))->setCurrentIndex(1);
    SubjectsTab *tab = page->subjectsTab();
    ASSERT_NE(tab, nullptr);
    auto *content = tab->findChild<ui::AsyncContent *>(QStringLiteral("subjectsContent"));
    // Waiting for the empty state makes sure the first result has arrived. The card that follows
    // can then only come from a later update, not from the initial load.
    ASSERT_TRUE(QTest::qWaitFor([&] { return content->state() == ui::AsyncContent::State::Empty; }, 3000));
    EXPECT_EQ(content->message(), QStringLiteral("No subjects have been added yet."));

    putSubject(QStringLiteral("s1"), QStringLiteral("Math")); // added elsewhere
    ASSERT_TRUE(QTest::qWaitFor([&] { return tab->cards().size() == 1; }, 3000));
    EXPECT_EQ(tab->cards().first()->findChild<QLabel *>(QStringLiteral("subjectName"))->text(),
              QStringLiteral("Math"));

    QTest::mouseClick(page->addButton(), Qt::LeftButton);
    auto *dialog = waitForDialog<NameDialog>(page, "addSubjectDialog");
    ASSERT_NE(dialog, nullptr);
    // The spy is created after the page has loaded, so it counts only cache clears caused by the
    // save.
    QSignalSpy clears(m_schoolData.get(), &core::SchoolDataService::cleared);
    QPointer<QWidget> open(dialog);
    dialog->nameField()->setText(QStringLiteral(" Art "));
    press(dialog, "saveButton");
    ASSERT_TRUE(waitUntilClosed(open));
    ASSERT_TRUE(QTest::qWaitFor([&] { return tab->cards().size() == 2; }, 3000));
    // Art was added after Math but comes first, so a live update also puts the list in order, and
    // the name was trimmed.
    EXPECT_EQ(tab->cards().first()->subject().name, QStringLiteral("Art"));
    EXPECT_EQ(clears.count(), 0);
}

TEST_F(ClassesPageTest, WithoutASchoolIdNothingLoads)
{
    // The school must be removed before the page is built, because the page is expected to report
    // the problem as it opens.
    context().schoolContext->reset();
    ClassesPage *page = openPage(false);
    auto *classes = page->classesTab()->findChild<ui::AsyncContent *>(QStringLiteral("classesContent"));
    EXPECT_EQ(classes->state(), ui::AsyncContent::State::Error);
    EXPECT_EQ(classes->message(), QStringLiteral("Error: School ID not found."));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return messages(page).contains(QStringLiteral("CRITICAL: School Identifier missing for Admin."));
        },
        3000));
    page->findChild<QTabBar *>(QStringLiteral("classesTabs"))->setCurrentIndex(1);
    auto *subjects = page->subjectsTab()->findChild<ui::AsyncContent *>(QStringLiteral("subjectsContent"));
    // Each tab reports the missing school in its own words, both in its content area and in the
    // message bar.
    EXPECT_EQ(subjects->message(), QStringLiteral("Could not load subjects. School identifier not found."));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return messages(page).contains(QStringLiteral(
                "A critical error occurred. Could not load subjects because the school ID is missing."));
        },
        3000));
    // Counting happens on entry to commit, so an empty map means that not even a failed write was
    // tried.
    EXPECT_TRUE(m_store->writes.isEmpty());
}

// Leaves a sync and a rename pending, destroys the window, then lets both finish. The stored data
// must still change, and no resumed task may report a failure.
TEST_F(ClassesPageTest, APageClosedWhileItsWritesRunIsLeftAlone)
{
    putClass(QStringLiteral("c1"), cloud::Value(QStringLiteral("Grade 1")));
    m_editMode.setEditMode(true);
    ClassesPage *page = openPage();
    m_store->holdWrites = true;
    press(card(page, QStringLiteral("c1")), "syncButton");
    press(card(page, QStringLiteral("c1")), "editButton");
    auto *dialog = waitForDialog<NameDialog>(page, "renameClassDialog");
    ASSERT_NE(dialog, nullptr);
    dialog->nameField()->setText(QStringLiteral("Grade 1A"));
    press(dialog, "saveButton");
    // Confirms that the rename is under way before the window goes; otherwise the test would pass
    // without the overlap it is meant to check.
    ASSERT_TRUE(dialog->isBusy());

    // The page and dialog pointers must not be used after this, so the checks below look only at
    // the store and the failure list.
    m_window.reset();
    m_store->holdWrites = false;
    ASSERT_TRUE(QTest::qWaitFor([&] { return all(m::collection::classSyncTasks).size() == 1; }, 3000));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return document(m::collection::classes, QStringLiteral("c1")).value(m::field::name).toString() ==
                   QStringLiteral("Grade 1A");
        },
        3000));
    // The documents change before the callers' remaining code has necessarily run. The wait gives
    // that code time to fail before the list is checked.
    QTest::qWait(50);
    EXPECT_TRUE(m_failures.isEmpty()) << m_failures.join(u'\n').toStdString();
}

// Builds the whole panel instead of using openPage, so the page is reached by navigation. The cast
// gives null if the section shows some other page type.
TEST_F(ClassesPageTest, ThePanelShowsThisPageForItsClassesSection)
{
    m_window = std::make_unique<QWidget>();
    auto *panel = new AdminPanelPage(context(), m_window.get());
    panel->resize(1280, 800);
    m_window->show();
    // The rail is clicked only once the panel has finished loading, and the time limit turns a
    // stuck load into a failure.
    ASSERT_TRUE(QTest::qWaitFor([panel] { return !panel->isLoading(); }, 5000));
    QTest::mouseClick(panel->findChild<QWidget *>(QStringLiteral("railDestination1")), Qt::LeftButton);
    EXPECT_NE(qobject_cast<ClassesPage *>(panel->sectionPage()), nullptr);
}

} // namespace
