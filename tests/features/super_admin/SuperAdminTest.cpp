/*
 * Runs the super admin's pages against the fixture's store, sign-in service and task processor. A
 * test seeds schools and accounts, puts a page in a real window, and drives it through its widgets
 * or its public methods. Actions that change a school or account are written as task documents;
 * the processor carries them out and the pages then pick up the result. The tests therefore check
 * in stages: the message that a request was sent, the stored task, and, once the processor is
 * idle, the changed list or a successful sign-in. Confirmation answers and the message bar's time
 * scale are static state, so they are reset around each test.
 */
#include "cloud/CloudError.h"
#include "cloud/ForwardingDocumentStore.h"
#include "core/model/DataModel.h"
#include "core/tasks/LocalTaskProcessor.h"
#include "features/super_admin/SchoolAccountsPage.h"
#include "features/super_admin/SchoolCard.h"
#include "features/super_admin/SchoolListView.h"
#include "features/super_admin/SchoolOverviewPage.h"
#include "features/super_admin/SuperAdminDashboardPage.h"
#include "support/AppFixture.h"
#include "ui/AsyncContent.h"
#include "ui/ConfirmationDialog.h"
#include "ui/CountCard.h"
#include "ui/FormDialog.h"
#include "ui/MessageBar.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

using namespace orvella;
using namespace orvella::features::super_admin;

namespace {

namespace f = model::field;

// Counts of one collection fail; everything else goes to the real store.
class FailingCountStore final : public cloud::ForwardingDocumentStore {
public:
    using ForwardingDocumentStore::ForwardingDocumentStore;
    // Id of the collection whose counts fail. It is set after construction, because the inherited
    // constructors know nothing of it.
    QString failing;
    // The body is a coroutine, so the throw does not leave the call itself: it is kept in the
    // returned task and reaches whoever awaits it, as an error from a real count would.
    QCoro::Task<std::int64_t> count(cloud::Query query) override
    {
        if (query.collection().id() == failing)
            throw cloud::CloudError::unavailable(QStringLiteral("counting is down"));
        // The query is moved away here, so its collection has to be read before this line.
        auto counting = inner().count(std::move(query));
        co_return co_await std::move(counting);
    }
};

class SuperAdminTest : public test::AppFixture {
protected:
    // The tests wait for the effects of the tasks they write, such as a switched-off school or a
    // new administrator's sign-in, so processing has to be on for this fixture.
    bool processTasks() const override { return true; }

    void SetUp() override
    {
        // The base goes first, since creating the operator and signing in both use what it sets
        // up.
        AppFixture::SetUp();
        createUser(QStringLiteral("operator@platform.test"), QStringLiteral("operator-1"),
                   {{f::role, cloud::Value(model::role::superadmin)},
                    {f::fullName, cloud::Value(QStringLiteral("Operator"))}});
        signIn(QStringLiteral("operator@platform.test"), QStringLiteral("operator-1"));
        // Tests read messages from the bar's history, not from what is on screen, so a message
        // that is shown very briefly is still found.
        ui::MessageBar::setTimeScale(0.01);
        // An answer left over from an earlier test would otherwise be given to the first
        // confirmation of this one.
        ui::ConfirmationDialog::clearPreparedAnswers();
    }

    void TearDown() override
    {
        // The window goes before the fixture is torn down, because its page works with the
        // fixture's context. Left to the member's destructor, the page would outlive that
        // teardown.
        m_window.reset();
        ui::ConfirmationDialog::clearPreparedAnswers();
        ui::MessageBar::setTimeScale(1);
        AppFixture::TearDown();
    }

    // Writes a school under its prefix as document id. With std::nullopt for active, or a negative
    // minute, the field is left out entirely rather than stored as null. All schools share one day
    // and hour, so the minute alone sets their order: 10 gives 08:10 UTC, 30 gives 08:30. Keep it
    // below 60, or the time is invalid.
    void addSchool(const QString &prefix, const QString &name, std::optional<bool> active, int minute)
    {
        cloud::ValueMap data{{f::name, cloud::Value(name)}};
        if (active)
            data.insert(f::isActive, cloud::Value(*active));
        if (minute >= 0)
            data.insert(f::createdAt, cloud::Value(cloud::Timestamp::fromDateTime(
                                          QDateTime(QDate(2026, 9, 1), QTime(8, minute), Qt::UTC))));
        setDocument(model::collection::schools, prefix, std::move(data));
    }

    // Stores the school's prefix as both schoolId and schoolPrefix and returns the new user's id.
    // Every account starts with the same password, which lets a test tell a later reset from the
    // original state.
    QString addAccount(const QString &email, const QString &role, const QString &school, const QString &name)
    {
        return createUser(email, QStringLiteral("old-pass-1"),
                          {{f::role, cloud::Value(role)},
                           {f::schoolId, cloud::Value(school)},
                           {f::schoolPrefix, cloud::Value(school)},
                           {f::fullName, cloud::Value(name)}});
    }

    // Puts the page in a fresh window and returns it with its own type. The window becomes the
    // page's parent and so its owner: tests pass a bare new and must not delete it. A second call
    // destroys the earlier window along with its page.
    template <typename Page> Page *show(Page *page)
    {
        m_window = std::make_unique<QWidget>();
        m_window->resize(1280, 800);
        auto *layout = new QVBoxLayout(m_window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        page->setParent(m_window.get());
        layout->addWidget(page);
        m_window->show();
        // EXPECT and not ASSERT, because the ASSERT macros need a function that returns void.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
        return page;
    }

    // Gives an empty string when there is no window, no bar or no message yet, so it can be polled
    // at any time.
    QString lastMessage() const
    {
        ui::MessageBar *bar = m_window ? ui::MessageBar::of(m_window.get()) : nullptr;
        return bar && !bar->history().isEmpty() ? bar->history().constLast() : QString();
    }

    // Looks at the newest message alone. If the wanted text is already the newest, this returns at
    // once, so it cannot tell a repeated message from the first one.
    bool waitForMessage(const QString &text)
    {
        return QTest::qWaitFor([&] { return lastMessage() == text; }, 5000);
    }

    // Reads the whole collection without a filter. Tasks stay in it after they are carried out, so
    // sizes count everything a test has requested so far.
    QList<cloud::DocumentSnapshot> tasks()
    {
        return await(
            store().getQuery(cloud::Query(cloud::CollectionPath::parse(model::collection::superAdminTasks))));
    }

    // Waits for the processor, not for the pages. A page may pick up the change a little later, so
    // tests follow this with a polled wait on the list.
    void idle() { await(m_environment->taskProcessor()->waitUntilIdle()); }

    // Puts order and state into one comparable list: an active ABC gives "ABC", an inactive DEF
    // gives "DEF(off)".
    static QStringList shownSchools(SchoolListView *list)
    {
        QStringList shown;
        for (SchoolCard *card : list->cards())
            shown.append(card->school().prefix +
                         (card->school().active ? QString() : QStringLiteral("(off)")));
        return shown;
    }

    static QStringList menuEntries(SchoolCard *card)
    {
        QStringList entries;
        for (QAction *action : card->menuButton()->menu()->actions())
            entries.append(action->text());
        return entries;
    }

    // Owns the page on show; page pointers held by a test stay valid until the next show() or
    // TearDown().
    std::unique_ptr<QWidget> m_window;
};

TEST_F(SuperAdminTest, SchoolsAreListedInCreationOrderWithTheirStateAndActions)
{
    // Written as GHI, ABC, DEF with minutes 30, 10 and 20, so the expected ABC, DEF, GHI cannot
    // come from the order of writing.
    addSchool(QStringLiteral("GHI"), QStringLiteral("Gamma"), std::nullopt, 30);
    addSchool(QStringLiteral("ABC"), QStringLiteral("Alpha"), true, 10);
    addSchool(QStringLiteral("DEF"), QStringLiteral("Delta"), false, 20);
    addSchool(QStringLiteral("NOD"), QStringLiteral("Undated"), true, -1);
    auto *page = show(new SuperAdminDashboardPage(context()));
    SchoolListView *list = page->schoolList();
    ASSERT_TRUE(QTest::qWaitFor([list] { return list->cards().size() == 3; }, 3000));
    // Without createdAt a school is left out of the ordered list; without isActive it counts as active.
    EXPECT_EQ(shownSchools(list),
              (QStringList{QStringLiteral("ABC"), QStringLiteral("DEF(off)"), QStringLiteral("GHI")}));
    EXPECT_EQ(list->cards().at(0)->findChild<QLabel *>(QStringLiteral("schoolPrefix"))->text(),
              QStringLiteral("Prefix: ABC"));
    // The first entry follows the state: DEF is off and offers activation, while GHI, which has no
    // isActive field, offers deactivation.
    EXPECT_EQ(menuEntries(list->cards().at(1)),
              (QStringList{QStringLiteral("Activate School"), QStringLiteral("Delete School")}));
    EXPECT_EQ(menuEntries(list->cards().at(2)),
              (QStringList{QStringLiteral("Deactivate School"), QStringLiteral("Delete School")}));

    // Deactivation is a request: the card changes when the backend has switched the school.
    ui::ConfirmationDialog::answerNextWith(true);
    // The answer must be prepared before this call, because the call is what asks for
    // confirmation.
    list->askAction(list->cards().at(0)->school(), SchoolListView::Action::Deactivate);
    ASSERT_TRUE(waitForMessage(QStringLiteral("Request sent to deactivateSchool school: Alpha.")));
    idle();
    ASSERT_TRUE(
        QTest::qWaitFor([list] { return shownSchools(list).value(0) == QStringLiteral("ABC(off)"); }, 3000));
    ui::ConfirmationDialog::answerNextWith(false);
    list->askAction(list->cards().at(0)->school(), SchoolListView::Action::Delete);
    // That nothing happens cannot be polled for, so a fixed wait gives an unwanted task time to
    // appear. The one task found is the earlier deactivation.
    QTest::qWait(100);
    EXPECT_EQ(tasks().size(), 1); // cancelled: nothing written

    // Opening a school shows its overview under its name, and Back returns.
    QTest::mouseClick(list->cards().at(2), Qt::LeftButton);
    ASSERT_NE(qobject_cast<SchoolOverviewPage *>(page->currentPage()), nullptr);
    EXPECT_EQ(page->findChild<QLabel *>(QStringLiteral("appBarTitle"))->text(), QStringLiteral("Gamma"));
    page->back();
    // A null current page means that the school list itself is showing.
    EXPECT_EQ(page->currentPage(), nullptr);
    EXPECT_EQ(page->findChild<QLabel *>(QStringLiteral("appBarTitle"))->text(),
              QStringLiteral("Superadmin Console"));
}

TEST_F(SuperAdminTest, CreationValidatesAsTypedRefusesATakenPrefixAndIsCarriedOut)
{
    addSchool(QStringLiteral("ABC"), QStringLiteral("Alpha"), true, 10);
    auto *page = show(new SuperAdminDashboardPage(context()));
    SchoolListView *list = page->schoolList();
    ASSERT_TRUE(QTest::qWaitFor([list] { return list->cards().size() == 1; }, 3000));
    list->openCreateDialog();
    auto *dialog = list->findChild<ui::FormDialog *>(QStringLiteral("createSchoolDialog"));
    ASSERT_NE(dialog, nullptr);
    // The backend gives the new administrator this same password, as the sign-in at the end of the
    // test shows, so the note and the backend have to change together.
    EXPECT_TRUE(dialog->findChild<QLabel *>(QStringLiteral("temporaryPasswordNote"))
                    ->text()
                    .contains(QStringLiteral("\"Temp-Pass-1\"")));
    // Captures the dialog variable by reference, so after the variable is assigned the second
    // dialog, the same helper finds that one's fields.
    auto field = [&dialog](const char *name) {
        return dialog->findChild<QLineEdit *>(QString::fromLatin1(name));
    };
    // Captures the first dialog by value, so it must not be called once that dialog has closed.
    auto shownErrors = [dialog] {
        QStringList errors;
        for (QLabel *label : dialog->findChildren<QLabel *>()) {
            if (label->isVisible() && label->property("textRole").toString() == QStringLiteral("error"))
                errors.append(label->text());
        }
        return errors;
    };
    // The prefix is checked on every keystroke, before any submit.
    const std::pair<const char *, const char *> prefixes[] = {
        {"", "Prefix is required"},
        {"abc", "Must be exactly 3 capital letters"},
        {"AB1", "Must be exactly 3 capital letters"},
        {"AB", "Must be exactly 3 capital letters"},
        {"ABCD", "Must be exactly 3 capital letters"},
        {"XYZ", nullptr},
    };
    for (const auto &[typed, error] : prefixes) {
        // QLineEdit signals a change only when the text differs. The field starts empty, so
        // setting "" directly would trigger no check; going through "?" makes every row a real
        // change.
        field("schoolPrefixField")->setText(QStringLiteral("?"));
        field("schoolPrefixField")->setText(QString::fromLatin1(typed));
        // Comparing the whole list also shows that the other fields, still empty, report nothing
        // before a submit.
        EXPECT_EQ(shownErrors(), error ? QStringList{QString::fromLatin1(error)} : QStringList{}) << typed;
    }
    field("schoolNameField")->setText(QStringLiteral("  Beta School "));
    field("adminNameField")->setText(QStringLiteral("Bana Admin"));
    field("adminEmailField")->setText(QStringLiteral("bana.school.test"));
    // The loop left the valid XYZ in the prefix field, so the address without an @ is the one
    // error to expect.
    dialog->submit();
    EXPECT_EQ(shownErrors(), QStringList{QStringLiteral("A valid email is required")});

    // A prefix that is already a school's id: the message, no task, and the dialog closes.
    field("schoolPrefixField")->setText(QStringLiteral("ABC"));
    field("adminEmailField")->setText(QStringLiteral("bana@beta.test"));
    dialog->submit();
    ASSERT_TRUE(waitForMessage(QStringLiteral("Error: A school with this prefix already exists.")));
    // The old dialog must be gone before another is opened, or the search by name below could find
    // the closing one.
    ASSERT_TRUE(QTest::qWaitFor([list] { return !list->findChild<ui::FormDialog *>(); }, 3000));
    EXPECT_TRUE(tasks().isEmpty());

    list->openCreateDialog();
    dialog = list->findChild<ui::FormDialog *>(QStringLiteral("createSchoolDialog"));
    field("schoolNameField")->setText(QStringLiteral("  Beta School "));
    field("schoolPrefixField")->setText(QStringLiteral("BET"));
    field("adminNameField")->setText(QStringLiteral(" Bana Admin"));
    field("adminEmailField")->setText(QStringLiteral("bana@beta.test "));
    // Submitted twice and then clicked with no wait in between; the size check below demands that
    // this still makes one task. The stray spaces typed above must also be gone from the stored
    // values.
    dialog->submit();
    dialog->submit();
    QTest::mouseClick(dialog->primaryButton(), Qt::LeftButton);
    ASSERT_TRUE(waitForMessage(QStringLiteral("School creation request sent. It will appear shortly.")));
    const QList<cloud::DocumentSnapshot> written = tasks();
    ASSERT_EQ(written.size(), 1);
    const cloud::DocumentSnapshot &task = written.first();
    EXPECT_EQ(task.value(f::taskType).toString(), model::taskType::createSchoolWithAdmin);
    EXPECT_EQ(task.value(f::schoolId).toString(), QStringLiteral("BET"));
    EXPECT_EQ(task.value(f::schoolName).toString(), QStringLiteral("Beta School"));
    EXPECT_EQ(task.value(f::adminFullName).toString(), QStringLiteral("Bana Admin"));
    EXPECT_EQ(task.value(f::adminEmail).toString(), QStringLiteral("bana@beta.test"));

    // The backend creates the school, which appears in the list, and its administrator signs in.
    idle();
    ASSERT_TRUE(QTest::qWaitFor([list] { return list->cards().size() == 2; }, 3000));
    EXPECT_EQ(list->cards().at(1)->school().name, QStringLiteral("Beta School"));
    // Comes last because it signs in a different user on the service the operator is using.
    EXPECT_NO_THROW(
        await(context().auth->signIn(QStringLiteral("bana@beta.test"), QStringLiteral("Temp-Pass-1"))));
}

TEST_F(SuperAdminTest, OverviewCountsOnTheServerAndMarksAFailedCount)
{
    addSchool(QStringLiteral("ABC"), QStringLiteral("Alpha"), true, 10);
    addAccount(QStringLiteral("t1@abc.test"), model::role::teacher, QStringLiteral("ABC"),
               QStringLiteral("T1"));
    addAccount(QStringLiteral("t2@abc.test"), model::role::teacher, QStringLiteral("ABC"),
               QStringLiteral("T2"));
    addAccount(QStringLiteral("a1@abc.test"), model::role::admin, QStringLiteral("ABC"),
               QStringLiteral("A1"));
    // Belongs to another school: if it were counted, the teachers card would show 3 instead of 2.
    addAccount(QStringLiteral("t3@xyz.test"), model::role::teacher, QStringLiteral("XYZ"),
               QStringLiteral("T3"));
    for (const auto &[id, status, links] :
         {std::tuple{"s1", "active", true}, {"s2", "active", false}, {"s3", "archived", true}}) {
        cloud::ValueMap data{{f::schoolId, cloud::Value(QStringLiteral("ABC"))},
                             {f::status, cloud::Value(QString::fromLatin1(status))}};
        // Gives s1 and s3 an empty list of linked parents, while s2 has no such field at all, so
        // both forms of having no parents are present.
        if (links)
            data.insert(f::linkedParentUids, cloud::Value(cloud::ValueArray{}));
        setDocument(model::collection::students, QString::fromLatin1(id), data);
    }
    FailingCountStore failing(store());
    failing.failing = model::collection::classes;
    // Works on a copy of the context, so the failing store is seen by this page while seeding and
    // the other helpers keep using the real one.
    features::AppContext app = context();
    app.store = &failing;
    auto *overview = show(new SchoolOverviewPage(app, QStringLiteral("ABC"), QStringLiteral("Alpha")));
    ASSERT_TRUE(QTest::qWaitFor(
        [overview] {
            // A card is finished when it shows a value or an error. Waiting for values alone would
            // run into the timeout, since the classes card never gets one.
            for (int i = 0; i < 7; ++i) {
                if (!overview->countCard(i)->shownValue() && !overview->countCard(i)->showsError())
                    return false;
            }
            return true;
        },
        3000));
    // An empty optional means no number is shown, which differs from a count of 0: card 1 failed,
    // whereas card 3 counted and found nothing.
    const std::optional<qint64> expected[] = {2, std::nullopt, 2, 0, 1, 1, 1};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(overview->countCard(i)->shownValue(), expected[i]) << i;
    EXPECT_EQ(overview->countCard(1)->errorHint(),
              QStringLiteral("Cannot reach the server. Check your connection and try again."));

    int teachersOpened = 0;
    QObject::connect(overview, &SchoolOverviewPage::teachersOpened, [&] { ++teachersOpened; });
    QTest::mouseClick(overview->countCard(2), Qt::LeftButton);
    QTest::mouseClick(overview->countCard(0), Qt::LeftButton); // not a way anywhere
    EXPECT_EQ(teachersOpened, 1);
}

TEST_F(SuperAdminTest, AnAdministratorWhoseDeletionWasRequestedNoLongerCountsForTheLastAdminRule)
{
    addSchool(QStringLiteral("ABC"), QStringLiteral("Alpha"), true, 10);
    const QString first = addAccount(QStringLiteral("a1@abc.test"), model::role::admin, QStringLiteral("ABC"),
                                     QStringLiteral("Aso"));
    auto *page = show(new SchoolAdminsPage(context(), QStringLiteral("ABC"), QStringLiteral("Alpha")));
    EXPECT_EQ(page->title(), QStringLiteral("Admins - Alpha"));
    ASSERT_TRUE(QTest::qWaitFor([page] { return page->accounts().size() == 1; }, 3000));
    // Searches anew on every call, because rows come and go during the test. A row that does not
    // exist gives a null pointer, so wait for the accounts first.
    auto deleteButton = [page](int row) {
        return page->findChildren<QToolButton *>(QStringLiteral("deleteAccountButton")).value(row);
    };
    EXPECT_FALSE(deleteButton(0)->isEnabled());
    EXPECT_EQ(deleteButton(0)->toolTip(), QStringLiteral("Cannot delete the last admin"));

    const QString second = addAccount(QStringLiteral("a2@abc.test"), model::role::admin,
                                      QStringLiteral("ABC"), QStringLiteral("Bahar"));
    ASSERT_TRUE(QTest::qWaitFor([page] { return page->accounts().size() == 2; }, 3000));
    EXPECT_TRUE(deleteButton(0)->isEnabled());
    EXPECT_TRUE(deleteButton(1)->isEnabled());

    // The first deletion is sent; from then on the other administrator is the last one.
    ui::ConfirmationDialog::answerNextWith(true);
    page->ask(page->accounts().at(0), SchoolAccountsPage::Request::DeleteAccount);
    ASSERT_TRUE(waitForMessage(QStringLiteral("Admin account deletion request sent.")));
    // Checked before idle(), so the rule has to take the sent request into account without waiting
    // for the backend to remove the account.
    EXPECT_FALSE(page->canDelete(second));
    page->ask(page->accounts().at(1), SchoolAccountsPage::Request::DeleteAccount);
    // Leaves time for a second task to turn up; the single one expected is the deletion of the
    // first administrator.
    QTest::qWait(100);
    EXPECT_EQ(tasks().size(), 1);

    idle();
    ASSERT_TRUE(QTest::qWaitFor([page] { return page->accounts().size() == 1; }, 3000));
    EXPECT_EQ(page->accounts().first().id, second);
    EXPECT_FALSE(document(model::collection::users, first).exists());
    // With one account left, the button is disabled again, now because of the real list and not a
    // pending request.
    EXPECT_FALSE(deleteButton(0)->isEnabled());
}

TEST_F(SuperAdminTest, TeachersOfferOnlyAPasswordResetWhichTheBackendCarriesOut)
{
    addSchool(QStringLiteral("ABC"), QStringLiteral("Alpha"), true, 10);
    addAccount(QStringLiteral("t1@abc.test"), model::role::teacher, QStringLiteral("ABC"),
               QStringLiteral("Tara"));
    // Created directly, not through addAccount, to get a null name and no schoolPrefix. The
    // account is still expected in the list, so schoolId must be enough to find it.
    createUser(QStringLiteral("t2@abc.test"), QStringLiteral("old-pass-1"),
               {{f::role, cloud::Value(model::role::teacher)},
                {f::schoolId, cloud::Value(QStringLiteral("ABC"))},
                {f::fullName, cloud::Value()}});
    auto *page = show(new SchoolTeachersPage(context(), QStringLiteral("ABC"), QStringLiteral("Alpha")));
    ASSERT_TRUE(QTest::qWaitFor([page] { return page->accounts().size() == 2; }, 3000));
    EXPECT_EQ(page->findChildren<QToolButton *>(QStringLiteral("resetPasswordButton")).size(), 2);
    EXPECT_TRUE(page->findChildren<QToolButton *>(QStringLiteral("deleteAccountButton")).isEmpty());
    EXPECT_TRUE(page->findChildren<QToolButton *>(QStringLiteral("removeEditModeButton")).isEmpty());
    EXPECT_EQ(page->findChildren<QLabel *>(QStringLiteral("accountName")).first()->text(),
              QStringLiteral("Unnamed"));

    ui::ConfirmationDialog::answerNextWith(true);
    // The unnamed teacher stands first, as the label check above shows, so index 1 is Tara, whose
    // account signs in below.
    page->ask(page->accounts().at(1), SchoolAccountsPage::Request::ResetPassword);
    ASSERT_TRUE(waitForMessage(QStringLiteral("Password reset request sent successfully.")));
    idle();
    // The account was created with a different password, so this sign-in succeeds only if the
    // reset was really carried out.
    EXPECT_NO_THROW(
        await(context().auth->signIn(QStringLiteral("t1@abc.test"), QStringLiteral("Temp-Pass-1"))));
}

} // namespace
