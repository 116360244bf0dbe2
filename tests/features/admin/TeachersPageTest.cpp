/*
 * Drives the admin teachers page through its widgets on top of the fixture's document store, and
 * checks what the user is shown as well as what ends up stored. A test seeds users, classes or
 * subjects, opens the page (some through a store decorator that makes reads fail), then acts on a
 * tab and polls until the asynchronous result arrives. Edit mode, the last message shown, the
 * clock and the window are shared state from the fixture. Adding and deleting teachers go through
 * request documents, so those tests follow the path from dialog to request to the live list.
 */
#include "features/admin/teachers/TeachersPage.h"

#include "SectionFixture.h"
#include "cloud/CloudError.h"
#include "core/state/SchoolContext.h"
#include "core/tasks/LocalTaskProcessor.h"
#include "features/admin/teachers/ModeratorsTab.h"
#include "features/admin/teachers/TeacherAssignmentsTab.h"
#include "features/admin/teachers/TeacherListTab.h"
#include "features/admin/teachers/TeacherRow.h"
#include "support/ForwardingDocumentStore.h"
#include "support/ShownAsText.h"
#include "ui/AsyncContent.h"
#include "ui/Chip.h"
#include "ui/ConfirmationDialog.h"
#include "ui/FormDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace orvella;
using namespace orvella::features::admin;

namespace {

// Seeded records carry this id so that the page's queries find them. The moderators test also
// stores a teacher under another school to check that such a record stays out.
const QString school = QStringLiteral("SCH");

// The teachers' live query fails with `error`; everything else goes to the real store.
class FailingListenStore final : public test::ForwardingDocumentStore {
public:
    FailingListenStore(cloud::DocumentStore &inner, cloud::CloudError error)
        : ForwardingDocumentStore(inner), m_error(std::move(error))
    {
    }
    // The query and the snapshot handler are dropped, so the page gets no rows from this listener,
    // just the error.
    cloud::ListenerRegistration listenQuery(cloud::Query, cloud::QuerySnapshotHandler,
                                            cloud::ErrorHandler onError) override
    {
        // The handler is moved on, while m_error is kept as a member so that a further listen on
        // the same store can fail in the same way.
        return failLater(std::move(onError), m_error);
    }

private:
    cloud::CloudError m_error;
};

// One list of the school cannot be read while `broken` is set.
class BrokenListStore final : public test::ForwardingDocumentStore {
public:
    using ForwardingDocumentStore::ForwardingDocumentStore;
    // Compared with the collection id at the time of each read, so a test can break a list before
    // the page opens and mend it later on the same store object.
    QString broken;
    // This is a coroutine, so the exception reaches the caller when it awaits the task, like a
    // real failed read. The query is taken by value because it has to live in the coroutine's
    // frame. Live listeners are not overridden here and keep working.
    QCoro::Task<cloud::QuerySnapshot> getQuery(cloud::Query query) override
    {
        // With broken set to the classes collection, reading classes throws while users and
        // subjects go through to the inner store. The check comes before the query is moved away
        // below.
        if (query.collection().id() == broken)
            throw cloud::CloudError::unavailable(QStringLiteral("The service is currently unavailable."));
        auto reading = inner().getQuery(std::move(query));
        co_return co_await std::move(reading);
    }
};

class TeachersPageTest : public test::SectionFixture {
protected:
    // The add and delete tests expect a request document to lead to a usable account or a vanished
    // teacher, so request processing has to be switched on for this fixture.
    bool processTasks() const override { return true; }

    // An empty optional leaves the field out of the document altogether, which is not the same as
    // storing null. A teacher without a fullName field would be missing from the name-ordered
    // list, so a test that wants a nameless row has to pass a null value through extra.
    QString addTeacher(const QString &id, std::optional<QString> name, std::optional<QString> email,
                       cloud::ValueMap extra = {})
    {
        cloud::ValueMap data{{model::field::role, cloud::Value(model::role::teacher)},
                             {model::field::schoolId, cloud::Value(school)}};
        if (name)
            data.insert(model::field::fullName, cloud::Value(*name));
        if (email)
            data.insert(model::field::email, cloud::Value(*email));
        for (auto it = extra.cbegin(); it != extra.cend(); ++it)
            data.insert(it.key(), it.value());
        setDocument(model::collection::users, id, std::move(data));
        return id;
    }

    // Classes and subjects share this shape. Their display name is under the name field, whereas
    // teachers use fullName.
    void addNamed(const QString &collection, const QString &id, const QString &name)
    {
        setDocument(
            collection, id,
            {{model::field::name, cloud::Value(name)}, {model::field::schoolId, cloud::Value(school)}});
    }

    // The store is put in place before the page is constructed from m_scope, so that the page's
    // first reads already go through the decorator. Without an argument, useStore receives null
    // and the test runs without a decorator.
    teachers::TeachersPage *openPage(cloud::DocumentStore *decorated = nullptr)
    {
        useStore(decorated);
        return show(new teachers::TeachersPage(*m_scope, newWindow()));
    }

    // Reads the label texts from the row widgets rather than the records behind them, so
    // placeholders such as "Unnamed Teacher" and the order on screen are part of the result. A row
    // without a teacherName label would crash here.
    static QStringList rowNames(teachers::TeacherListTab *tab)
    {
        QStringList names;
        for (teachers::TeacherRow *row : tab->rows())
            names.append(row->findChild<QLabel *>(QStringLiteral("teacherName"))->text());
        return names;
    }

    // Polls while events are processed and compares the whole list, order included; it gives up
    // with false after five seconds. An empty expected list also matches a page that has not
    // loaded yet, so wait for some rows first, as the rename and delete test does.
    static bool waitForRows(teachers::TeacherListTab *tab, const QStringList &names)
    {
        return QTest::qWaitFor([&] { return rowNames(tab) == names; }, 5000);
    }

    // Keeps the given order, which matters because the stored arrays are later compared as whole
    // values.
    static cloud::ValueArray ids(std::initializer_list<const char *> values)
    {
        cloud::ValueArray array;
        for (const char *value : values)
            array.append(cloud::Value(QString::fromLatin1(value)));
        return array;
    }
};

TEST_F(TeachersPageTest, AddRequestIsValidatedWrittenOnceAndTheNewTeacherAppearsLive)
{
    m_editMode.setEditMode(true);
    // Seeded against name order (t1 is Zana, t2 is Aram), so the wait below passes when the list
    // sorts by name and not by id or insertion.
    addTeacher(QStringLiteral("t1"), QStringLiteral("Zana"), QStringLiteral("zana@school.test"));
    addTeacher(QStringLiteral("t2"), QStringLiteral("Aram"), QStringLiteral("aram@school.test"));
    teachers::TeachersPage *page = openPage();
    teachers::TeacherListTab *list = page->listTab();
    ASSERT_TRUE(waitForRows(list, {QStringLiteral("Aram"), QStringLiteral("Zana")}));

    QTest::mouseClick(static_cast<QPushButton *>(list->addButton()), Qt::LeftButton);
    auto *dialog = waitForDialog<ui::FormDialog>(list, "addTeacherDialog");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->findChild<QLabel *>(QStringLiteral("temporaryPasswordNote"))->text(),
              QStringLiteral("Temporary Password: Temp-Pass-1"));
    auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("teacherNameField"));
    auto *email = dialog->findChild<QLineEdit *>(QStringLiteral("teacherEmailField"));

    // The first two inputs are blank once trimmed, one for each field. The other two are filled in
    // but malformed: "new@school" has no dot after the at sign, and "new.school.test" has no at
    // sign.
    const struct {
        const char *name;
        const char *email;
        const char *message;
    } refused[] = {
        {"   ", "new@school.test", "Please enter both name and email."},
        {"Nas", "  ", "Please enter both name and email."},
        {"Nas", "new@school", "Please enter a valid email address"},
        {"Nas", "new.school.test", "Please enter a valid email address"},
    };
    // The same dialog serves all the inputs, so a refusal must leave it open and no longer busy
    // before the next input is typed.
    for (const auto &input : refused) {
        name->setText(QString::fromUtf8(input.name));
        email->setText(QString::fromUtf8(input.email));
        dialog->submit();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog->isBusy(); }, 3000));
        EXPECT_TRUE(QTest::qWaitFor([&] { return lastMessage() == QString::fromUtf8(input.message); }, 3000))
            << input.name << " / " << input.email;
        EXPECT_TRUE(dialog->isVisible());
    }
    // Checked before the valid input is sent, so that the single request counted further down can
    // come from nothing but that input.
    EXPECT_TRUE(all(model::collection::userCreationTasks).isEmpty());

    // The surrounding spaces must be gone in the stored request: "  Nasrin Kamal " becomes "Nasrin
    // Kamal".
    name->setText(QStringLiteral("  Nasrin Kamal "));
    email->setText(QStringLiteral(" nasrin.k@school.test "));
    // Three submissions in a row, two by call and one by mouse, must still leave one request. A
    // second request would mean a second attempt to create the same account.
    dialog->submit();
    dialog->submit();
    QTest::mouseClick(dialog->primaryButton(), Qt::LeftButton);
    // Success closes the dialog. The wait looks it up again under the list instead of using the
    // dialog pointer, which may be dangling by then.
    ASSERT_TRUE(QTest::qWaitFor([list] { return !list->findChild<ui::FormDialog *>(); }, 3000));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return lastMessage() ==
                   QStringLiteral("Teacher creation request sent! The account will appear shortly.");
        },
        3000));

    const QList<cloud::DocumentSnapshot> tasks = all(model::collection::userCreationTasks);
    ASSERT_EQ(tasks.size(), 1);
    const cloud::ValueMap &task = tasks.first().data();
    EXPECT_EQ(task.value(model::field::fullName).toString(), QStringLiteral("Nasrin Kamal"));
    EXPECT_EQ(task.value(model::field::email).toString(), QStringLiteral("nasrin.k@school.test"));
    EXPECT_EQ(task.value(model::field::password).toString(), QStringLiteral("Temp-Pass-1"));
    EXPECT_EQ(task.value(model::field::role).toString(), model::role::teacher);
    EXPECT_EQ(task.value(model::field::schoolId).toString(), school);
    EXPECT_TRUE(task.value(model::field::createdAt).isTimestamp());

    // The backend creates the account; the live list shows it in name order.
    EXPECT_TRUE(
        waitForRows(list, {QStringLiteral("Aram"), QStringLiteral("Nasrin Kamal"), QStringLiteral("Zana")}));
    // Signing in with the password that the dialog displayed shows that a real account was made,
    // not just a user document. A failed sign-in would surface as an exception from await.
    EXPECT_NO_THROW(
        await(context().auth->signIn(QStringLiteral("nasrin.k@school.test"), QStringLiteral("Temp-Pass-1"))));
}

TEST_F(TeachersPageTest, ViewModeHidesAddressesAndDisablesEveryChange)
{
    // A null name still sorts (first); a missing one would leave the document out of the query.
    addTeacher(QStringLiteral("t1"), std::nullopt, std::nullopt, {{model::field::fullName, cloud::Value()}});
    addTeacher(QStringLiteral("t2"), QStringLiteral("Aram"), QStringLiteral("aram@school.test"));
    teachers::TeachersPage *page = openPage();
    teachers::TeacherListTab *list = page->listTab();
    ASSERT_TRUE(waitForRows(list, {QStringLiteral("Unnamed Teacher"), QStringLiteral("Aram")}));

    // Fetches the rows anew on each call, so it holds across a mode change that rebuilds them. In
    // view mode the address label must not exist at all; a label that is merely hidden would still
    // be found and fail the check.
    const auto check = [&](bool editMode) {
        for (teachers::TeacherRow *row : list->rows()) {
            EXPECT_EQ(row->findChild<QToolButton *>(QStringLiteral("editButton"))->isEnabled(), editMode);
            EXPECT_EQ(row->findChild<QToolButton *>(QStringLiteral("deleteButton"))->isEnabled(), editMode);
            EXPECT_EQ(row->findChild<QLabel *>(QStringLiteral("teacherEmail")) != nullptr, editMode);
        }
        EXPECT_EQ(list->addButton()->isEnabled(), editMode);
        EXPECT_EQ(static_cast<QPushButton *>(list->addButton())->text(),
                  editMode ? QStringLiteral("Add New Teacher") : QStringLiteral("Disabled in View Mode"));
    };
    check(false);
    // The page is already open and no wait follows, so the switch has to take effect on existing
    // rows at once.
    m_editMode.setEditMode(true);
    check(true);
    // The record without an email gets a placeholder instead of an empty label, and it comes first
    // because its null name sorts first.
    QStringList addresses;
    for (teachers::TeacherRow *row : list->rows())
        addresses.append(row->findChild<QLabel *>(QStringLiteral("teacherEmail"))->text());
    EXPECT_EQ(addresses, (QStringList{QStringLiteral("No Email"), QStringLiteral("aram@school.test")}));
}

TEST_F(TeachersPageTest, RenameWritesOnlyAChangedNameAndDeletionIsCarriedOutByTheBackend)
{
    m_editMode.setEditMode(true);
    // Created with an email and password rather than through addTeacher, which writes just the
    // user document. The returned uid is what the deletion request must name later.
    const QString uid = createUser(QStringLiteral("aram@school.test"), QStringLiteral("pw-123456"),
                                   {{model::field::role, cloud::Value(model::role::teacher)},
                                    {model::field::schoolId, cloud::Value(school)},
                                    {model::field::fullName, cloud::Value(QStringLiteral("Aram"))}});
    teachers::TeachersPage *page = openPage();
    teachers::TeacherListTab *list = page->listTab();
    ASSERT_TRUE(waitForRows(list, {QStringLiteral("Aram")}));
    // A copy, so it keeps the name "Aram" whatever happens to the row afterwards. Both renames
    // below open the dialog from it.
    const model::UserRecord teacher = list->rows().first()->teacher();

    // The ASSERT macros return from this lambda alone, not from the test, so the checks after each
    // call still run when a rename fails midway.
    const auto rename = [&](const QString &text) {
        list->openEditDialog(teacher);
        auto *dialog = waitForDialog<ui::FormDialog>(list, "editTeacherDialog");
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(dialog->findChild<QLabel *>(QStringLiteral("teacherEmailLine"))
                        ->text()
                        .contains(QStringLiteral("aram@school.test")));
        auto *field = dialog->findChild<QLineEdit *>(QStringLiteral("teacherNameField"));
        EXPECT_EQ(field->text(), QStringLiteral("Aram"));
        field->setText(text);
        dialog->submit();
        ASSERT_TRUE(QTest::qWaitFor([list] { return !list->findChild<ui::FormDialog *>(); }, 3000));
    };
    // After trimming, the text equals the stored name, so the dialog closes without a write. The
    // missing updatedAt field is the proof, since a real rename sets it.
    rename(QStringLiteral("  Aram "));
    EXPECT_FALSE(document(model::collection::users, uid).data().contains(model::field::updatedAt));
    rename(QStringLiteral("Aram Salih"));
    EXPECT_EQ(lastMessage(), QStringLiteral("Teacher details updated!"));
    const cloud::DocumentSnapshot renamed = document(model::collection::users, uid);
    EXPECT_EQ(renamed.value(model::field::fullName).toString(), QStringLiteral("Aram Salih"));
    EXPECT_EQ(renamed.value(model::field::updatedAt).toTimestamp(), m_clock->now());
    ASSERT_TRUE(waitForRows(list, {QStringLiteral("Aram Salih")}));

    // The answer has to be arranged before askDelete opens the question, as nobody is there to
    // click it.
    ui::ConfirmationDialog::answerNextWith(true);
    // The record is read from the row again because the copy above still says "Aram", while the
    // message must quote the new name.
    list->askDelete(list->rows().first()->teacher());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return lastMessage() == QStringLiteral("Teacher \"Aram Salih\" profile deleted."); }, 3000));
    // The page asks for the deletion by writing a request with the user's id; the row disappears
    // once the request has been carried out, which is why the empty list is waited for.
    const QList<cloud::DocumentSnapshot> tasks = all(model::collection::userDeletionTasks);
    ASSERT_EQ(tasks.size(), 1);
    EXPECT_EQ(tasks.first().value(model::field::userId).toString(), uid);
    EXPECT_TRUE(waitForRows(list, {}));
    EXPECT_EQ(list->content()->message(),
              QStringLiteral("No teacher profiles have been added to the school yet."));
}

TEST_F(TeachersPageTest, QueryFailuresShowTheIndexDetailsOrAGeneralText)
{
    // A missing index is reported with the service's own message after "Details:", because that
    // text helps to set the index up. Another failure gets the general text, and its message, here
    // "offline", stays out of view.
    const struct {
        cloud::CloudError error;
        QString shown;
    } cases[] = {
        {cloud::CloudError::failedPrecondition(QStringLiteral("The query requires an index.")),
         QStringLiteral("Error: Missing Firestore index for Teachers. Please check the VS Code Debug Console "
                        "for a link to create it.\nDetails: The query requires an index.")},
        {cloud::CloudError::unavailable(QStringLiteral("offline")),
         QStringLiteral("An error occurred fetching teachers. Check console.")},
    };
    for (const auto &failure : cases) {
        FailingListenStore failing(store(), failure.error);
        teachers::TeachersPage *page = openPage(&failing);
        ui::AsyncContent *content = page->listTab()->content();
        ASSERT_TRUE(
            QTest::qWaitFor([content] { return content->state() == ui::AsyncContent::State::Error; }, 3000));
        EXPECT_EQ(content->errorText(), failure.shown);
        // Destroys the page while the failing store of this round still exists. The store goes out
        // of scope at the end of the loop body, and the page must not outlive it.
        m_window.reset();
    }
}

TEST_F(TeachersPageTest, WithoutASchoolIdThePageIsUnavailable)
{
    // Done before the page opens, so that the page is built without a school id.
    context().schoolContext->reset();
    teachers::TeachersPage *page = openPage();
    EXPECT_FALSE(page->isAvailable());
    EXPECT_EQ(page->findChild<QLabel *>(QStringLiteral("teachersUnavailable"))->text(),
              QStringLiteral("Teacher management is unavailable due to a configuration error. Please contact "
                             "support."));
    // An unavailable page has no list tab, so callers must check the pointer before using it.
    EXPECT_EQ(page->listTab(), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !lastMessage().isEmpty(); }, 3000));
    EXPECT_EQ(lastMessage(),
              QStringLiteral("CRITICAL: School Identifier missing. Teacher features are disabled. "
                             "Contact support."));
}

TEST_F(TeachersPageTest, AssignmentsTickWhatIsStoredAndASaveReplacesTheArraysWhole)
{
    addNamed(model::collection::classes, QStringLiteral("c1"), QStringLiteral("Grade 1"));
    addNamed(model::collection::classes, QStringLiteral("c2"), QStringLiteral("Grade 2"));
    addNamed(model::collection::subjects, QStringLiteral("s1"), QStringLiteral("Maths"));
    // The teacher refers to a class that has no document, as happens when a class is deleted after
    // it was assigned.
    addTeacher(QStringLiteral("t1"), QStringLiteral("Aram"), std::nullopt,
               {{model::field::assignedClassIds, cloud::Value(ids({"c1", "deleted-class"}))},
                {model::field::assignedSubjectIds, cloud::Value(ids({"s1"}))}});
    teachers::TeachersPage *page = openPage();
    page->selectTab(teachers::TeachersPage::AssignIndex);
    teachers::TeacherAssignmentsTab *tab = page->assignmentsTab();
    ASSERT_NE(tab, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([tab] { return !tab->isLoading(); }, 3000));
    EXPECT_EQ(tab->teacherBox()->count(), 1);
    tab->selectTeacher(QStringLiteral("t1"));

    // Writes each tick as the id plus a sign, so ids, order and state are compared at once: a
    // ticked c1 reads "c1+" and an unticked c2 reads "c2-".
    const auto ticks = [](const QList<teachers::TeacherAssignmentsTab::Tick> &list) {
        QStringList shown;
        for (const auto &tick : list)
            shown.append(tick.id + (tick.ticked ? QStringLiteral("+") : QStringLiteral("-")));
        return shown;
    };
    // The deleted class gets no tick.
    EXPECT_EQ(ticks(tab->classTicks()), (QStringList{QStringLiteral("c1+"), QStringLiteral("c2-")}));
    EXPECT_EQ(ticks(tab->subjectTicks()), QStringList{QStringLiteral("s1+")});

    // View mode: the teacher can be chosen and the ticks seen, nothing changed.
    auto *chip = tab->findChild<ui::Chip *>(QStringLiteral("tick_c2"));
    ASSERT_NE(chip, nullptr);
    EXPECT_FALSE(chip->isEnabled());
    EXPECT_TRUE(tab->teacherBox()->isEnabled());
    EXPECT_FALSE(tab->updateButton()->isEnabled());

    m_editMode.setEditMode(true);
    // Looked up again because the mode switch may have replaced the chips, which would leave the
    // earlier pointer dangling.
    chip = tab->findChild<ui::Chip *>(QStringLiteral("tick_c2"));
    QTest::mouseClick(chip, Qt::LeftButton);
    // The click lands on the tick box inside the chip, while the other two land on the chip
    // itself. Both ways must toggle exactly once. Afterwards c1 and s1 are off and c2 is on.
    QTest::mouseClick(tab->findChild<ui::Chip *>(QStringLiteral("tick_c1"))->tickBox(), Qt::LeftButton);
    QTest::mouseClick(tab->findChild<ui::Chip *>(QStringLiteral("tick_s1")), Qt::LeftButton);
    ASSERT_TRUE(tab->updateButton()->isEnabled());
    QTest::mouseClick(tab->updateButton(), Qt::LeftButton);
    QTest::mouseClick(tab->updateButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return lastMessage() == QStringLiteral("Teacher class assignments updated successfully!"); },
        3000));
    ASSERT_TRUE(QTest::qWaitFor([tab] { return !tab->isSaving(); }, 3000));

    const cloud::DocumentSnapshot stored = document(model::collection::users, QStringLiteral("t1"));
    // The stored array goes from c1 and deleted-class to c2 alone: the save writes the ticked ids,
    // so an id without a tick drops out. With s1 unticked, the subjects field stays as an empty
    // array and is not removed.
    EXPECT_EQ(stored.value(model::field::assignedClassIds), cloud::Value(ids({"c2"})));
    EXPECT_EQ(stored.value(model::field::assignedSubjectIds), cloud::Value(cloud::ValueArray{}));
    EXPECT_EQ(stored.value(model::field::assignmentsUpdatedAt).toTimestamp(), m_clock->now());
    // The teacher stays selected with the ticks as left.
    EXPECT_EQ(tab->selectedTeacher(), QStringLiteral("t1"));
    EXPECT_EQ(ticks(tab->classTicks()), (QStringList{QStringLiteral("c1-"), QStringLiteral("c2+")}));
    EXPECT_EQ(tab->teacherBox()->currentText(), QStringLiteral("Aram"));
}

// Because a save replaces the arrays whole, saving while the class list is unread would wipe the
// teacher's classes. The tab must therefore refuse until a retry has read the lists.
TEST_F(TeachersPageTest, AListThatCouldNotBeReadKeepsAssignmentsFromBeingSaved)
{
    m_editMode.setEditMode(true);
    addNamed(model::collection::classes, QStringLiteral("c1"), QStringLiteral("Grade 1"));
    addTeacher(QStringLiteral("t1"), QStringLiteral("Aram"), std::nullopt,
               {{model::field::assignedClassIds, cloud::Value(ids({"c1"}))}});
    BrokenListStore broken(store());
    broken.broken = model::collection::classes;
    teachers::TeachersPage *page = openPage(&broken);
    page->selectTab(teachers::TeachersPage::AssignIndex);
    teachers::TeacherAssignmentsTab *tab = page->assignmentsTab();
    ASSERT_TRUE(QTest::qWaitFor([tab] { return !tab->isLoading(); }, 3000));
    tab->selectTeacher(QStringLiteral("t1"));
    EXPECT_TRUE(tab->loadFailure().has_value());
    EXPECT_TRUE(tab->findChild<QLabel *>(QStringLiteral("assignmentsFailure"))->isVisible());
    EXPECT_FALSE(tab->updateButton()->isEnabled());
    // Calls save directly, past the disabled button, to show that the method itself refuses.
    // Draining the pending work first makes sure that a wrongly started write would be visible in
    // the document.
    tab->save();
    ASSERT_TRUE(drain());
    EXPECT_EQ(document(model::collection::users, QStringLiteral("t1")).value(model::field::assignedClassIds),
              cloud::Value(ids({"c1"})));

    // The page still holds this same store, so the retry goes through it and now succeeds.
    broken.broken.clear();
    QTest::mouseClick(tab->findChild<QPushButton *>(QStringLiteral("retryButton")), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([tab] { return !tab->isLoading() && !tab->loadFailure(); }, 3000));
    // The teacher is chosen again after the reload, and the update button is then enabled.
    tab->selectTeacher(QStringLiteral("t1"));
    EXPECT_TRUE(tab->updateButton()->isEnabled());
    EXPECT_EQ(tab->classTicks().size(), 1);
}

TEST_F(TeachersPageTest, ModeratorsArePromotedAndRemovedAndNeverOfferedTwice)
{
    m_editMode.setEditMode(true);
    addTeacher(QStringLiteral("t1"), QStringLiteral("Aram"), QStringLiteral("aram@school.test"));
    addTeacher(QStringLiteral("t2"), QStringLiteral("Bahar"), std::nullopt,
               {{model::field::isModerator, cloud::Value(true)}});
    // Written directly because addTeacher puts its teachers in the test's own school. This one
    // must show up neither as a moderator nor as a candidate.
    setDocument(model::collection::users, QStringLiteral("other"),
                {{model::field::role, cloud::Value(model::role::teacher)},
                 {model::field::schoolId, cloud::Value(QStringLiteral("ABC"))},
                 {model::field::fullName, cloud::Value(QStringLiteral("Elsewhere"))}});
    teachers::TeachersPage *page = openPage();
    page->selectTab(teachers::TeachersPage::ModeratorsIndex);
    teachers::ModeratorsTab *tab = page->moderatorsTab();
    ASSERT_TRUE(QTest::qWaitFor([tab] { return !tab->isLoading(); }, 3000));
    // Dereferences the optional name without a check, so the moderators seeded here must have one.
    const auto moderators = [tab] {
        QStringList names;
        for (const model::UserRecord &moderator : tab->moderators())
            names.append(*moderator.fullName);
        return names;
    };
    EXPECT_EQ(moderators(), QStringList{QStringLiteral("Bahar")});
    ASSERT_EQ(tab->candidateBox()->count(), 1);
    EXPECT_EQ(tab->candidateBox()->itemText(0), QStringLiteral("Aram"));
    EXPECT_FALSE(tab->setButton()->isEnabled()); // nobody chosen yet

    tab->candidateBox()->setCurrentIndex(0);
    // Qt emits activated for a user's choice but not for setCurrentIndex, so the signal is sent by
    // hand to stand for the user picking the first entry.
    Q_EMIT tab->candidateBox()->activated(0);
    ASSERT_TRUE(tab->setButton()->isEnabled());
    QTest::mouseClick(static_cast<QPushButton *>(tab->setButton()), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return moderators() == QStringList{QStringLiteral("Aram"), QStringLiteral("Bahar")};
        },
        3000));
    EXPECT_EQ(lastMessage(), QStringLiteral("Teacher promoted to moderator."));
    // A promoted teacher leaves the candidates, which is what keeps the same person from being
    // offered again. After a removal the teacher returns to the box, as checked at the end.
    EXPECT_EQ(tab->candidateBox()->count(), 0);
    EXPECT_TRUE(
        document(model::collection::users, QStringLiteral("t1")).value(model::field::isModerator).toBool());

    // Removal needs no question and keeps the flag's field, set to false.
    tab->removeModerator(QStringLiteral("t2"));
    tab->removeModerator(QStringLiteral("t2"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return moderators() == QStringList{QStringLiteral("Aram")}; }, 3000));
    EXPECT_EQ(lastMessage(), QStringLiteral("Moderator status removed."));
    EXPECT_EQ(document(model::collection::users, QStringLiteral("t2")).value(model::field::isModerator),
              cloud::Value(false));
    EXPECT_EQ(tab->candidateBox()->itemText(0), QStringLiteral("Bahar"));
}

} // namespace

TEST_F(TeachersPageTest, StoredNamesThatLookLikeMarkupShowAsTextInTheAssignments)
{
    // The names are made to look like markup because a Qt label left to detect the format itself
    // may render such text as rich text, hiding the tags instead of showing the name as stored.
    const QString className = test::markupName(QStringLiteral("Grade 1"));
    const QString subjectName = test::markupName(QStringLiteral("Maths"));
    const QString teacherName = test::markupName(QStringLiteral("Aram"));
    addNamed(model::collection::classes, QStringLiteral("c1"), className);
    addNamed(model::collection::subjects, QStringLiteral("s1"), subjectName);
    addTeacher(QStringLiteral("t1"), teacherName, std::nullopt);
    teachers::TeachersPage *page = openPage();
    page->selectTab(teachers::TeachersPage::AssignIndex);
    teachers::TeacherAssignmentsTab *tab = page->assignmentsTab();
    ASSERT_TRUE(QTest::qWaitFor([tab] { return !tab->isLoading(); }, 3000));
    tab->selectTeacher(QStringLiteral("t1"));
    // The teacher's name heads both lists; each name is on its chip.
    EXPECT_EQ(test::placesShowingAsText(tab, teacherName), 2);
    EXPECT_EQ(test::placesShowingAsText(tab, className), 1);
    EXPECT_EQ(test::placesShowingAsText(tab, subjectName), 1);
}
