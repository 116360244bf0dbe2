/*
 * Drives the admin dashboard through its real widgets, against the fixture's document store: count
 * cards, clock, chat lock and the password-guarded edit mode. A dashboard test creates
 * m_schoolData first, since openDashboard() dereferences it for the AdminScope, then seeds data,
 * opens the view and polls with a timeout because results arrive asynchronously. To make the store
 * fail or stall, a test wraps it in a forwarding store and passes openDashboard() a copied
 * AppContext that points to the wrapper. Edit mode is shared state in m_editMode, so tests read
 * the mode there and use the view only to change it. The CountCard tests at the end build the card
 * alone and need no fixture.
 */
#include "SectionFixture.h"
#include "cloud/CloudError.h"
#include "core/log/LogCapture.h"
#include "core/state/SchoolContext.h"
#include "core/state/SchoolDataService.h"
#include "core/state/UserProvider.h"
#include "features/admin/AdminScope.h"
#include "features/admin/EditModeProvider.h"
#include "features/admin/dashboard/AdminDashboardView.h"
#include "features/admin/dashboard/ClockCard.h"
#include "features/admin/dashboard/DashboardTexts.h"
#include "features/admin/dashboard/EditModePassword.h"
#include "support/ForwardingDocumentStore.h"
#include "ui/AsyncContent.h"
#include "ui/CountCard.h"
#include "ui/MessageBar.h"
#include "ui/SegmentedToggle.h"

#include <QApplication>
#include <QCoro/QCoroTimer>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace orvella;
using namespace orvella::features::admin;
using namespace std::chrono_literals;

namespace {

// Counts fail like a store that cannot be reached; everything else goes to the real store.
class UnreachableCounts final : public test::ForwardingDocumentStore {
public:
    using ForwardingDocumentStore::ForwardingDocumentStore;
    // The error reaches the caller when it awaits the task, as a real failed request would, not at
    // the call itself.
    QCoro::Task<std::int64_t> count(cloud::Query) override
    {
        throw cloud::CloudError::unavailable(QStringLiteral("The service is currently unavailable."));
        // Never reached, but this keyword is what makes the function a coroutine. Without it the
        // throw would leave count() directly instead of being stored in the returned task.
        co_return 0;
    }
};

// Keeps document reads waiting while `hold` is set, counting them; the rest goes to the real store.
class HeldDocumentReads final : public test::ForwardingDocumentStore {
public:
    using ForwardingDocumentStore::ForwardingDocumentStore;
    // Polled rather than signalled: clearing it lets waiting reads go on at their next check,
    // about 5 ms later.
    bool hold = false;
    // Good for one read only; getDocument() clears it as it uses it.
    bool failNext = false;
    // Raised on entry, so reads that are still held or that later fail are counted too.
    int reads = 0;

    // The path is taken by value because the coroutine may be suspended for long before using it;
    // a reference could outlive the caller's argument.
    QCoro::Task<cloud::DocumentSnapshot> getDocument(cloud::DocumentPath path) override
    {
        ++reads;
        // Checked again after each short sleep. The sleep suspends only this coroutine, so the
        // event loop keeps running and the test can click while the read hangs.
        while (hold) {
            auto pause = QCoro::sleepFor(5ms);
            co_await std::move(pause);
        }
        // The exchange reads and resets the flag in one step, so a single read fails and the
        // following one reaches the real store. It comes after the hold loop, so a held read can
        // also be made to fail on release.
        if (std::exchange(failNext, false))
            throw cloud::CloudError::unavailable(QStringLiteral("The service is currently unavailable."));
        auto read = inner().getDocument(std::move(path));
        co_return co_await std::move(read);
    }
};

// Adds seeding, clicking and dialog helpers to the section fixture. Helpers that return a value
// use EXPECT, because a fatal ASSERT can only be used in a function returning void.
class DashboardTest : public test::SectionFixture {
protected:
    // Message order and kinds are read while a message is still shown.
    double messageTimeScale() const override { return 1; }

    // Builds the dashboard in a shown window and returns the view, which that window owns, so the
    // pointer is good only until the next call or the end of the fixture. A null appContext means
    // the fixture's own context.
    dashboard::AdminDashboardView *openDashboard(features::AppContext *appContext = nullptr)
    {
        // The window is replaced before the scope: this destroys a previous view while the scope
        // it was built on still exists.
        m_window = std::make_unique<QWidget>();
        m_window->resize(1280, 800);
        // Only the AppContext can be swapped. The school context comes from the fixture's context
        // either way, and m_schoolData must already be set here.
        m_scope = std::make_unique<AdminScope>(appContext ? *appContext : context(), m_editMode,
                                               *context().schoolContext, *m_schoolData);
        auto *view = new dashboard::AdminDashboardView(*m_scope, m_window.get());
        view->resize(1280, 800);
        m_window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
        QTest::qWait(20); // the first layout pass
        return view;
    }

    // The parents argument has three meanings: nullopt leaves the field out, an empty array stores
    // an empty list, and a filled array stores linked parents. The unlinked count tells the first
    // two apart. The id doubles as the student's name.
    void addStudent(const QString &id, const QString &school, const QString &status,
                    std::optional<cloud::ValueArray> parents)
    {
        cloud::ValueMap data{{model::field::schoolId, cloud::Value(school)},
                             {model::field::status, cloud::Value(status)},
                             {model::field::studentName, cloud::Value(id)}};
        if (parents)
            data.insert(model::field::linkedParentUids, cloud::Value(*parents));
        setDocument(model::collection::students, id, data);
    }

    void addUser(const QString &id, const QString &school, const QString &role)
    {
        setDocument(
            model::collection::users, id,
            {{model::field::schoolId, cloud::Value(school)}, {model::field::role, cloud::Value(role)}});
    }

    // Empty as long as the card has no number, so callers wait for has_value() before they
    // dereference it. This also keeps a real zero apart from a count that has not arrived.
    static std::optional<qint64> shown(dashboard::AdminDashboardView *view, int index)
    {
        return view->countCard(index)->shownValue();
    }

    // Index 0 is view and 1 is edit. The click goes to the segment's own widget, found by its
    // object name "segment0" or "segment1", so the toggle's real mouse handling is part of the
    // test.
    void chooseSegment(dashboard::AdminDashboardView *view, int index)
    {
        auto *toggle = view->findChild<ui::SegmentedToggle *>(QStringLiteral("modeToggle"));
        QTest::mouseClick(toggle->findChild<QWidget *>(QStringLiteral("segment%1").arg(index)),
                          Qt::LeftButton);
    }

    // Looks the dialog up afresh on each poll, because it is created only after asynchronous work
    // such as reading the profile. Gives null when no dialog of that name has turned up within 3
    // seconds, so callers check before using it.
    template <typename Dialog> Dialog *waitForDialog(dashboard::AdminDashboardView *view, const char *name)
    {
        Dialog *dialog = nullptr;
        (void)QTest::qWaitFor(
            [&] {
                dialog = view->findChild<Dialog *>(QString::fromLatin1(name));
                return dialog && dialog->isVisible();
            },
            3000);
        return dialog;
    }

    // Replaces the whole text, so a field can be filled again without clearing it. A missing field
    // ends only this helper with a recorded failure; the calling test goes on.
    static void type(QDialog *dialog, const char *field, const QString &text)
    {
        auto *edit = dialog->findChild<QLineEdit *>(QString::fromLatin1(field));
        ASSERT_NE(edit, nullptr) << field;
        edit->setText(text);
    }

    // Clicks with the mouse rather than calling a slot, so the button must be enabled and able to
    // take the click. As in type(), a missing button fails the test but returns to the caller.
    static void press(QDialog *dialog, const char *button)
    {
        auto *target = dialog->findChild<QPushButton *>(QString::fromLatin1(button));
        ASSERT_NE(target, nullptr) << button;
        QTest::mouseClick(target, Qt::LeftButton);
    }

    // Holds the messages that have been shown, not those still queued. A view that has no bar yet
    // gives an empty list, so this can be polled from the start.
    QStringList messages(QWidget *view)
    {
        auto *bar = ui::MessageBar::of(view);
        return bar ? bar->history() : QStringList();
    }

    // Reads the signed-in user's document straight from the store, so it proves what was saved
    // rather than what the view believes. Empty while no password has been set.
    QString storedHash()
    {
        return document(model::collection::users, m_uid).value(model::field::editModePasswordHash).toString();
    }
};

// The seed gives each filter something to leave out: another school, an archived student, a
// missing parent list and a linked parent. A query that forgets one of its conditions would give a
// higher number.
TEST_F(DashboardTest, CountsTheSchoolsRecords)
{
    m_schoolData = std::make_unique<core::SchoolDataService>(store());
    const cloud::ValueArray none;
    const cloud::ValueArray oneParent{cloud::Value(QStringLiteral("p1"))};
    addStudent(QStringLiteral("s1"), QStringLiteral("SCH"), QStringLiteral("active"), none); // unlinked
    addStudent(QStringLiteral("s2"), QStringLiteral("SCH"), QStringLiteral("active"),
               std::nullopt); // no list: not unlinked
    addStudent(QStringLiteral("s3"), QStringLiteral("SCH"), QStringLiteral("active"), oneParent);
    // Has an empty parent list like s1, but must not count as unlinked, since that card takes
    // active students only.
    addStudent(QStringLiteral("s4"), QStringLiteral("SCH"), QStringLiteral("archived"), none);
    addStudent(QStringLiteral("o1"), QStringLiteral("OTH"), QStringLiteral("active"), none); // another school
    addUser(QStringLiteral("t1"), QStringLiteral("SCH"), model::role::teacher);
    addUser(QStringLiteral("t2"), QStringLiteral("SCH"), model::role::teacher);
    addUser(QStringLiteral("p1"), QStringLiteral("SCH"), model::role::parent);
    addUser(QStringLiteral("t3"), QStringLiteral("OTH"), model::role::teacher);
    setDocument(model::collection::classes, QStringLiteral("c1"),
                {{model::field::schoolId, cloud::Value(QStringLiteral("SCH"))}});

    auto *view = openDashboard();
    EXPECT_FALSE(view->isLoading());
    EXPECT_TRUE(view->isSchoolIdValid());
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return shown(view, 6).has_value() && shown(view, 5).has_value(); }, 5000));
    // Active, classes, teachers, parents, archived, unlinked, admins (the signed-in administrator).
    const qint64 expected[] = {3, 1, 2, 1, 1, 1, 1};
    // Cards fill independently, so each is waited for by itself. Active is 3 from s1, s2 and s3;
    // s4 goes to archived; o1 and t3 belong to OTH. Unlinked is 1, because s2 has no list, s3 has
    // a parent and s4 is archived.
    for (int i = 0; i < dashboard::AdminDashboardView::countCardCount; ++i) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return shown(view, i).has_value(); }, 3000)) << i;
        EXPECT_EQ(*shown(view, i), expected[i]) << i;
    }
}

// A count of nothing must be shown as 0 and not leave the card without a value.
TEST_F(DashboardTest, AnEmptySchoolShowsZeros)
{
    m_schoolData = std::make_unique<core::SchoolDataService>(store());
    auto *view = openDashboard();
    // The active, archived and unlinked student cards: no student was added. The admin card would
    // not be zero, as the signed-in administrator belongs to the school.
    for (int i : {0, 4, 5}) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return shown(view, i).has_value(); }, 5000)) << i;
        EXPECT_EQ(*shown(view, i), 0) << i;
    }
}

TEST_F(DashboardTest, FailedCountsShowTheErrorIconEach)
{
    m_schoolData = std::make_unique<core::SchoolDataService>(store());
    UnreachableCounts unreachable(store());
    // A copy, so that the fixture's own context keeps the working store. The school data service
    // was built on the real store as well, and only what goes through this context meets the
    // failing counts.
    features::AppContext offline = context();
    offline.store = &unreachable;
    // Must exist before the dashboard opens, since opening it is what starts the counts whose
    // failures are logged.
    core::log::LogCapture log;
    auto *view = openDashboard(&offline);
    for (int i = 0; i < dashboard::AdminDashboardView::countCardCount; ++i) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return view->countCard(i)->showsError(); }, 3000)) << i;
        EXPECT_EQ(view->countCard(i)->errorHint(),
                  QStringLiteral("Cannot reach the server. Check your connection and try again."));
    }
    // The log line has to name the collection, the school and the filters, so that the failing
    // query can be told from the other counts. This one is the unlinked count with its three
    // conditions.
    EXPECT_TRUE(log.contains(QStringLiteral("students (school SCH, filter schoolId == SCH, status == active, "
                                            "linkedParentUids == [])")));
}

// The fixture's clock stands at 10:30:00 on December 16, 2026 and moves only when a test advances
// it, which makes exact texts possible.
TEST_F(DashboardTest, ClockFollowsTheLanguage)
{
    m_schoolData = std::make_unique<core::SchoolDataService>(store());
    auto *view = openDashboard();
    EXPECT_EQ(view->clockCard()->dateText(), QStringLiteral("Wednesday, December 16, 2026"));
    EXPECT_EQ(view->clockCard()->timeText(), QStringLiteral("10:30:00 AM"));
    // Kurdish shows the same English date text, while Arabic below has its own.
    context().localeProvider->setLocale(QStringLiteral("ku"));
    EXPECT_EQ(view->clockCard()->dateText(), QStringLiteral("Wednesday, December 16, 2026"));
    context().localeProvider->setLocale(QStringLiteral("ar"));
    EXPECT_EQ(
        view->clockCard()->dateText(),
        QLocale(QStringLiteral("ar")).toString(QDate(2026, 12, 16), QStringLiteral("dddd, MMMM d, yyyy")));
    // Guards the check above: if Qt gave English names for the Arabic locale, both sides would
    // agree and the comparison would prove nothing.
    EXPECT_NE(view->clockCard()->dateText(), QStringLiteral("Wednesday, December 16, 2026"));
    // 61,000 ms is one minute and one second, so 10:30:00 becomes 10:31:01. The card's timer runs
    // in real time, hence the wait of a little over a second for it to read the advanced clock.
    m_clock->advanceMSecs(61'000);
    context().localeProvider->setLocale(QStringLiteral("en"));
    QTest::qWait(1100); // one tick
    EXPECT_EQ(view->clockCard()->timeText(), QStringLiteral("10:31:01 AM"));
}

// The settings change while the dashboard is open, so the label must follow the store without the
// view being opened again.
TEST_F(DashboardTest, TheSchoolsChatLockShowsWhileItIsOn)
{
    m_schoolData = std::make_unique<core::SchoolDataService>(store());
    auto *view = openDashboard();
    auto *state = view->findChild<QLabel *>(QStringLiteral("chatState"));
    EXPECT_FALSE(state->isVisible());
    const auto lock = [this](bool on) {
        setDocument(model::collection::schoolSettings, QStringLiteral("SCH"),
                    {{model::field::isScheduledChatLockEnabled, cloud::Value(on)},
                     {model::field::chatDisableTime, cloud::Value(QStringLiteral("10:00"))},
                     {model::field::chatEnableTime, cloud::Value(QStringLiteral("11:00"))}});
    };
    // The lock runs from 10:00 to 11:00 and so covers the current time. Both the flag and the time
    // window matter for the label to show.
    lock(true); // the clock reads 10:30
    ASSERT_TRUE(QTest::qWaitFor([state] { return state->isVisible(); }, 3000));
    // The stored "11:00" is the end of the lock and appears in 12-hour form.
    EXPECT_EQ(state->text(),
              QStringLiteral("Chat is locked: School has disabled this feature until 11:00 AM"));
    // The times stay as they were; the flag alone must end the lock.
    lock(false);
    EXPECT_TRUE(QTest::qWaitFor([state] { return !state->isVisible(); }, 3000));
}

TEST_F(DashboardTest, NoSchoolIdDisablesTheDashboard)
{
    m_schoolData = std::make_unique<core::SchoolDataService>(store());
    // Has to come before the view is built, as the checks right after opening expect it to have
    // found the id missing already.
    context().schoolContext->reset();
    core::log::LogCapture log;
    auto *view = openDashboard();
    EXPECT_FALSE(view->isSchoolIdValid());
    auto *states = view->findChild<ui::AsyncContent *>(QStringLiteral("dashboardStates"));
    // The whole dashboard gives way to an error state with a general message, while the exact
    // cause goes to the log.
    EXPECT_EQ(states->state(), ui::AsyncContent::State::Error);
    EXPECT_EQ(states->message(), QStringLiteral("Dashboard is unavailable due to a configuration error."));
    EXPECT_TRUE(log.contains(QStringLiteral(
        "CRITICAL ERROR in AdminDashboardView: School ID is null. Dashboard features will be disabled.")));
}

// No hash is stored for the user yet, so Edit leads to setPasswordDialog instead of unlockDialog.
// The same dialog stays open through the rejected attempts, and edit mode starts only once a
// password has been accepted.
TEST_F(DashboardTest, FirstEditAsksForANewPasswordOfAtLeastSixCharacters)
{
    m_schoolData = std::make_unique<core::SchoolDataService>(store());
    auto *view = openDashboard();
    chooseSegment(view, 0); // view while in view mode: nothing happens
    EXPECT_FALSE(m_editMode.isEditMode());
    EXPECT_EQ(view->findChild<QDialog *>(), nullptr);

    chooseSegment(view, 1);
    auto *dialog = waitForDialog<QDialog>(view, "setPasswordDialog");
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(m_editMode.isEditMode());
    // Five characters, one short of the limit. Both fields match, so the length rule is the only
    // one broken.
    type(dialog, "newPasswordField", QStringLiteral("12345"));
    type(dialog, "confirmPasswordField", QStringLiteral("12345"));
    press(dialog, "setPasswordButton");
    auto *error = dialog->findChild<QLabel *>(QStringLiteral("newPasswordFieldError"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return error->isVisible(); }, 1000));
    EXPECT_EQ(error->text(), QStringLiteral("New password must be at least 6 characters."));
    // The number is the UI locale's: Arabic-Indic digits in Arabic.
    context().localeProvider->setLocale(QStringLiteral("ar"));
    // The error is already on screen when the language changes, so this also proves that it is
    // translated again in place. 0x0666 is the Arabic-Indic digit six.
    EXPECT_EQ(error->text(), QString::fromUtf8(dashboard::texts::tooShort.ar).arg(QChar(0x0666)));
    context().localeProvider->setLocale(QStringLiteral("en"));

    // Six characters meet the length rule, and the confirmation differs in its last digit, so only
    // the mismatch is left to report.
    type(dialog, "newPasswordField", QStringLiteral("123456"));
    type(dialog, "confirmPasswordField", QStringLiteral("123457"));
    press(dialog, "setPasswordButton");
    auto *confirmError = dialog->findChild<QLabel *>(QStringLiteral("confirmPasswordFieldError"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return confirmError->isVisible(); }, 1000));
    EXPECT_EQ(confirmError->text(), QStringLiteral("Passwords do not match."));
    // Neither rejected attempt may have written anything.
    EXPECT_TRUE(storedHash().isEmpty());

    // Hashed exactly as typed, untrimmed.
    type(dialog, "newPasswordField", QStringLiteral(" 12345 "));
    // Seven characters with the spaces but five without: trimming before the length check would
    // refuse it, and trimming before hashing would give another hash than the one expected below.
    type(dialog, "confirmPasswordField", QStringLiteral(" 12345 "));
    press(dialog, "setPasswordButton");
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_editMode.isEditMode(); }, 3000));
    EXPECT_EQ(storedHash(), dashboard::hashEditModePassword(QStringLiteral(" 12345 ")));
    EXPECT_EQ(storedHash().size(), 64);
    EXPECT_TRUE(messages(view).contains(QStringLiteral("Edit Mode enabled.")));
    // The toggle must follow the mode, not just the click.
    EXPECT_EQ(view->findChild<ui::SegmentedToggle *>(QStringLiteral("modeToggle"))->selectedIndex(), 1);
}

TEST_F(DashboardTest, UnlockAcceptsOnlyTheStoredPassword)
{
    m_schoolData = std::make_unique<core::SchoolDataService>(store());
    // Stored before Edit is chosen, because an existing hash is what makes the dashboard ask for
    // the password instead of a new one. Awaited, so the write is complete before the view opens.
    await(store().update(cloud::CollectionPath::parse(model::collection::users).document(m_uid),
                         {{model::field::editModePasswordHash,
                           cloud::Value(dashboard::hashEditModePassword(QStringLiteral("open-sesame")))}}));
    auto *view = openDashboard();
    chooseSegment(view, 1);
    auto *dialog = waitForDialog<QDialog>(view, "unlockDialog");
    ASSERT_NE(dialog, nullptr);
    press(dialog, "unlockButton"); // empty
    // A trailing space makes it a different password, in line with hashing the text exactly as
    // typed.
    type(dialog, "unlockPasswordField", QStringLiteral("open-sesame "));
    press(dialog, "unlockButton");
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(m_editMode.isEditMode());
    // One shown, the second waiting its turn.
    EXPECT_EQ(messages(view).count(QStringLiteral("Incorrect password.")), 1);
    EXPECT_EQ(ui::MessageBar::of(view)->currentKind(), ui::MessageKind::Failure);
    // The empty attempt and the wrong one each raise a message, so one is in the history and one
    // in the queue. This depends on messageTimeScale() being 1: with shortened times the first
    // could be gone already.
    EXPECT_EQ(ui::MessageBar::of(view)->pending(), 1);

    type(dialog, "unlockPasswordField", QStringLiteral("open-sesame"));
    press(dialog, "unlockButton");
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_editMode.isEditMode(); }, 1000));

    // Edit while in edit mode asks again; cancelling keeps edit mode; view leaves it.
    chooseSegment(view, 1);
    dialog = waitForDialog<QDialog>(view, "unlockDialog");
    ASSERT_NE(dialog, nullptr);
    press(dialog, "cancelButton");
    // The mode was on before the dialog opened; cancelling must not count as leaving it.
    EXPECT_TRUE(m_editMode.isEditMode());
    chooseSegment(view, 0);
    EXPECT_FALSE(m_editMode.isEditMode());
}

// Goes from the unlock dialog to the change dialog, fails once on the old password, succeeds, and
// then shows through the unlock dialog that only the new password opens edit mode.
TEST_F(DashboardTest, ChangingThePasswordKeepsTheModeAndReplacesTheOldOne)
{
    m_schoolData = std::make_unique<core::SchoolDataService>(store());
    await(store().update(cloud::CollectionPath::parse(model::collection::users).document(m_uid),
                         {{model::field::editModePasswordHash,
                           cloud::Value(dashboard::hashEditModePassword(QStringLiteral("old-secret")))}}));
    auto *view = openDashboard();
    chooseSegment(view, 1);
    auto *unlock = waitForDialog<QDialog>(view, "unlockDialog");
    ASSERT_NE(unlock, nullptr);
    press(unlock, "changePasswordButton");
    auto *change = waitForDialog<QDialog>(view, "changePasswordDialog");
    ASSERT_NE(change, nullptr);
    EXPECT_FALSE(m_editMode.isEditMode());

    // The new password is long enough and confirmed correctly, so the old one is the only possible
    // reason for refusal.
    type(change, "oldPasswordField", QStringLiteral("wrong"));
    type(change, "newPasswordField", QStringLiteral("new-secret"));
    type(change, "confirmNewPasswordField", QStringLiteral("new-secret"));
    press(change, "saveChangesButton");
    auto *oldError = change->findChild<QLabel *>(QStringLiteral("oldPasswordFieldError"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return oldError->isVisible(); }, 1000));
    EXPECT_EQ(oldError->text(), QStringLiteral("Incorrect old password."));

    // The other two fields keep what was typed, so correcting the old password is enough to save.
    type(change, "oldPasswordField", QStringLiteral("old-secret"));
    press(change, "saveChangesButton");
    // The success message marks the end of the asynchronous save; the stored hash is compared only
    // after it.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return messages(view).contains(QStringLiteral("Password changed successfully.")); }, 3000));
    // Knowing the old password changes it but does not unlock: view mode stays view mode.
    EXPECT_FALSE(m_editMode.isEditMode());
    EXPECT_EQ(storedHash(), dashboard::hashEditModePassword(QStringLiteral("new-secret")));

    chooseSegment(view, 1);
    unlock = waitForDialog<QDialog>(view, "unlockDialog");
    ASSERT_NE(unlock, nullptr);
    type(unlock, "unlockPasswordField", QStringLiteral("old-secret"));
    press(unlock, "unlockButton");
    EXPECT_FALSE(m_editMode.isEditMode());
    type(unlock, "unlockPasswordField", QStringLiteral("new-secret"));
    press(unlock, "unlockButton");
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_editMode.isEditMode(); }, 1000));
}

// Follows one request through its stages: reading the profile, dialog open, dialog closed, read
// failed. The number of document reads shows whether a choice of Edit was ignored or started a new
// request.
TEST_F(DashboardTest, EditChosenAgainWhileOneIsUnderWayOpensNoSecondDialog)
{
    m_schoolData = std::make_unique<core::SchoolDataService>(store());
    HeldDocumentReads held(store());
    features::AppContext slow = context();
    slow.store = &held;
    auto *view = openDashboard(&slow);
    auto *toggle = view->findChild<ui::SegmentedToggle *>(QStringLiteral("modeToggle"));
    // Counts visible dialogs only, since a closed one may still be a child of the view.
    const auto shownDialogs = [view] {
        int shown = 0;
        for (QDialog *dialog : view->findChildren<QDialog *>())
            shown += dialog->isVisible() ? 1 : 0;
        return shown;
    };

    // Twice while the profile is being read.
    held.hold = true;
    // The first click starts a read that hangs on the hold flag; the second arrives while that
    // request is still under way and must be dropped.
    chooseSegment(view, 1);
    chooseSegment(view, 1);
    held.hold = false;
    auto *dialog = waitForDialog<QDialog>(view, "setPasswordDialog");
    ASSERT_NE(dialog, nullptr);
    // Nothing signals that a second dialog will not come, so it is given time to appear before the
    // counts are checked.
    QTest::qWait(50);
    EXPECT_EQ(held.reads, 1);
    EXPECT_EQ(shownDialogs(), 1);

    // Again while the dialog is open (the modal dialog keeps mouse clicks away, not other choices).
    Q_EMIT toggle->segmentChosen(1);
    QTest::qWait(50);
    EXPECT_EQ(held.reads, 1);
    EXPECT_EQ(shownDialogs(), 1);

    // Closed: Edit asks again.
    press(dialog, "cancelButton");
    EXPECT_EQ(shownDialogs(), 0);
    chooseSegment(view, 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return shownDialogs() == 1; }, 3000));
    EXPECT_EQ(held.reads, 2);

    // A failed read opens nothing and does not block the next request.
    press(waitForDialog<QDialog>(view, "setPasswordDialog"), "cancelButton");
    // Set only after the open dialog has been cancelled, so that the next profile read is the one
    // to fail.
    held.failNext = true;
    core::log::LogCapture log;
    chooseSegment(view, 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return log.contains(QStringLiteral("currently unavailable")); }, 3000));
    EXPECT_EQ(shownDialogs(), 0);
    chooseSegment(view, 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return shownDialogs() == 1; }, 3000));
    // Four requests got through: the first, the one after cancelling, the failed one and the
    // retry. The ignored choices added none.
    EXPECT_EQ(held.reads, 4);
}

TEST_F(DashboardTest, EditWithoutASignedInUserSaysSo)
{
    m_schoolData = std::make_unique<core::SchoolDataService>(store());
    auto *view = openDashboard();
    // Signing out after opening leaves the dashboard on screen with no user, so the check must
    // happen when Edit is chosen.
    await(context().auth->signOut());
    chooseSegment(view, 1);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return messages(view).contains(QStringLiteral("Error: Could not identify current user.")); },
        1000));
    // Asks for a dialog of any name, shown or not: none may even have been created.
    EXPECT_EQ(view->findChild<QDialog *>(), nullptr);
    EXPECT_FALSE(m_editMode.isEditMode());
}

} // namespace

// Shortening affects only the visible text. The full label must survive in the card, since it is
// needed for the tooltip and for a later resize.
TEST(CountCard, LongLabelsKeepTwoLinesEndingInAnEllipsis)
{
    ui::CountCard card(ui::IconName::Student);
    card.resize(160, 200);
    const QString label =
        QStringLiteral("Students whose parents have not yet linked their accounts to the school");
    card.setLabel(label);
    card.show();
    auto *shown = card.findChild<QLabel *>(QStringLiteral("countLabel"));
    ASSERT_NE(shown, nullptr);
    // The card puts the line break into the text itself, so at most one newline means at most two
    // lines.
    EXPECT_LE(shown->text().count(u'\n'), 1);
    EXPECT_TRUE(shown->text().endsWith(QChar(0x2026)));
    EXPECT_EQ(shown->toolTip(), label);
    card.resize(2000, 200);
    EXPECT_EQ(shown->text(), label); // room again: the whole label
}

TEST(CountCard, CompactNumbersKeepOneDecimalRoundedDown)
{
    // 999950 is 999.95K, which rounding up would turn into 1000K, so the extra digits are cut off.
    // 2050000 is 2.05M, cut to 2.0 and shown without the empty decimal as 2M. 3400000000 does not
    // fit in 32 bits, hence qint64.
    const std::pair<qint64, const char *> cases[] = {
        {0, "0"},           {999, "999"},    {1000, "1K"},    {1234, "1.2K"},       {1500, "1.5K"},
        {999950, "999.9K"}, {2000000, "2M"}, {2050000, "2M"}, {3400000000, "3.4B"},
    };
    for (const auto &[value, shown] : cases)
        EXPECT_EQ(ui::compactNumber(value), QString::fromLatin1(shown)) << value;
}
