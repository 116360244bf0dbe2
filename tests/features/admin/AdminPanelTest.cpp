/*
 * Checks an administrator's session in the panel window, from loading the school id and switching
 * sections to signing out. The tests plant accounts and documents through the base fixture, sign
 * in, then build either a bare panel or a whole AppRoot and drive it with mouse clicks. School id,
 * sign-in state and language sit in the context both share, so what one panel leaves there can
 * reach the next. Loading, sign-out and page deletion finish in the event loop, so those results
 * are polled with a timeout, while language changes are checked at once.
 */
#include "AppRoot.h"
#include "core/state/SchoolContext.h"
#include "features/admin/AdminPanelPage.h"
#include "features/admin/EditModeProvider.h"
#include "features/admin/dashboard/AdminDashboardView.h"
#include "features/auth/AuthGate.h"
#include "features/auth/LoginPage.h"
#include "support/AppFixture.h"
#include "ui/AsyncContent.h"
#include "ui/CountCard.h"
#include "ui/Icons.h"
#include "ui/MessageBar.h"
#include "ui/NavigationRail.h"

#include <QLabel>
#include <QPointer>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

using namespace orvella;
using namespace std::chrono_literals;

namespace {

// Looked up in the bar's history and compared with its current text, so a change of wording in the
// panel has to be repeated here.
const QString criticalMessage = QStringLiteral(
    "CRITICAL: School identifier missing. Please contact support. App may not work correctly.");

// Adds two ways to reach a loaded panel: openPanel() builds one alone in its own window, and
// waitForPanel() finds the one an AppRoot made by itself. Tests that follow the move between login
// page and panel need the second.
class AdminPanelTest : public test::AppFixture {
protected:
    // A window holding a panel for the signed-in administrator, shown and past its loading view.
    features::admin::AdminPanelPage *openPanel()
    {
        // Replacing the window deletes the previous one together with its panel, so a pointer
        // returned by an earlier call dangles after the next. The window is the panel's parent and
        // owns it; callers must not delete the panel.
        m_window = std::make_unique<QWidget>();
        m_window->resize(1280, 800);
        auto *panel = new features::admin::AdminPanelPage(context(), m_window.get());
        panel->resize(1280, 800);
        m_window->show();
        // EXPECT rather than ASSERT, because a fatal assertion can't be used in a function that
        // returns a value. After a timeout the test is marked failed but the panel is still
        // returned.
        EXPECT_TRUE(QTest::qWaitFor([panel] { return !panel->isLoading(); }, 5000));
        return panel;
    }

    // The label is looked up anew on each call and must exist, since its text is read directly.
    QString appBarTitle(QWidget *panel)
    {
        return panel->findChild<QLabel *>(QStringLiteral("appBarTitle"))->text();
    }

    // The panel the root shows once it has loaded.
    static features::admin::AdminPanelPage *waitForPanel(app::AppRoot &root)
    {
        // Searched again on every poll, because the root may create its panel only after the wait
        // has begun. On timeout the result is null if no panel appeared, or a panel that is still
        // loading.
        features::admin::AdminPanelPage *panel = nullptr;
        (void)QTest::qWaitFor(
            [&] {
                panel = root.findChild<features::admin::AdminPanelPage *>();
                return panel && !panel->isLoading();
            },
            5000);
        return panel;
    }

    // Owns the panel opened by openPanel(). As a member of the derived class it is destroyed
    // before the members of AppFixture.
    std::unique_ptr<QWidget> m_window;
};

// Runs the same sign-in with six stored prefixes. Only the three-character upper case one yields a
// school id; the others must leave it empty, raise the message and put the dashboard in its error
// state.
TEST_F(AdminPanelTest, SchoolPrefixDecidesTheSchoolIdAndTheCriticalMessage)
{
    struct Case {
        const char *name;
        // A cloud::Value rather than a string, so that a number and a missing value can be stored
        // too.
        cloud::Value prefix;
        // Empty means the prefix must be rejected, which also decides whether the message is
        // expected.
        std::optional<QString> schoolId;
    };
    const Case cases[] = {
        {"upper case and digits", cloud::Value(QStringLiteral("AB1")), QStringLiteral("AB1")},
        {"lower case", cloud::Value(QStringLiteral("ab1")), std::nullopt},
        {"two characters", cloud::Value(QStringLiteral("AB")), std::nullopt},
        {"four characters", cloud::Value(QStringLiteral("ABCD")), std::nullopt},
        {"a number", cloud::Value(123), std::nullopt},
        {"missing", cloud::Value(), std::nullopt},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The counter gives each case its own account, admin0 to admin5, so no case meets a
        // document written for another.
        const QString email = QStringLiteral("admin%1@school.test").arg(n++);
        createAdmin(email, QStringLiteral("secret-1"), c.prefix);
        signIn(email, QStringLiteral("secret-1"));
        // The context outlives the panels of all the cases. Clearing it makes the panel load this
        // account's prefix instead of finding an earlier result.
        context().schoolContext->reset();
        auto *panel = openPanel();
        EXPECT_EQ(context().schoolContext->schoolId(), c.schoolId);
        // Holds for rejected prefixes as well: initialized means that loading has finished, not
        // that an id was found.
        EXPECT_TRUE(context().schoolContext->isInitialized());
        ui::MessageBar::setTimeScale(1.0);
        // A rejected prefix ends the wait as soon as the message appears, with up to 3000 ms
        // allowed. For the valid one the message must stay away, so the wait always runs its full
        // time and is kept to 300 ms.
        const bool warned = QTest::qWaitFor(
            [&] {
                auto *bar = ui::MessageBar::of(panel);
                return bar && bar->history().contains(criticalMessage);
            },
            c.schoolId ? 300 : 3000);
        // For "AB1" an id is expected, so warned must be false; for "ab1" none is, so it must be
        // true.
        EXPECT_EQ(warned, !c.schoolId.has_value());
        if (!c.schoolId) {
            auto *bar = ui::MessageBar::of(panel);
            EXPECT_EQ(bar->currentText(), criticalMessage);
            EXPECT_EQ(bar->currentKind(), ui::MessageKind::Failure);
            EXPECT_EQ(bar->currentDuration(), 15s);
            // The dashboard shows its own configuration error.
            auto *states = panel->findChild<ui::AsyncContent *>(QStringLiteral("dashboardStates"));
            ASSERT_NE(states, nullptr);
            EXPECT_TRUE(states->isVisible());
            EXPECT_EQ(states->state(), ui::AsyncContent::State::Error);
            EXPECT_EQ(states->message(),
                      QStringLiteral("Dashboard is unavailable due to a configuration error."));
        }
        // The panel goes before the sign-out, so it never sees its user disappear, and the next
        // case starts signed out.
        m_window.reset();
        await(context().auth->signOut());
    }
}

// The school id belongs to the sign-in, not to the panel: a second panel takes it from the context
// without reading the document again.
TEST_F(AdminPanelTest, SchoolIdIsLoadedOncePerSignIn)
{
    createAdmin(QStringLiteral("a@school.test"), QStringLiteral("secret-1"),
                cloud::Value(QStringLiteral("SCH")));
    signIn(QStringLiteral("a@school.test"), QStringLiteral("secret-1"));
    openPanel();
    EXPECT_EQ(context().schoolContext->schoolId(), QStringLiteral("SCH"));
    // A later change of the document does not reach a panel opened in the same sign-in.
    setDocument(model::collection::users, context().auth->currentUser()->uid,
                {{model::field::role, cloud::Value(model::role::admin)},
                 {model::field::schoolPrefix, cloud::Value(QStringLiteral("XYZ"))}});
    // Only the panel is dropped; the user stays signed in and the context is not reset.
    m_window.reset();
    openPanel();
    EXPECT_EQ(context().schoolContext->schoolId(), QStringLiteral("SCH"));
}

TEST_F(AdminPanelTest, EverySectionIsMadeAnewAndNamedInTheAppBar)
{
    createAdmin(QStringLiteral("a@school.test"), QStringLiteral("secret-1"),
                cloud::Value(QStringLiteral("SCH")));
    signIn(QStringLiteral("a@school.test"), QStringLiteral("secret-1"));
    auto *panel = openPanel();
    // Indexed by section number, in the same order as the rail labels below, though the wording
    // differs: section 5 is "School Settings" here and "Settings" in the rail.
    const QStringList titles{QStringLiteral("Admin Dashboard"),     QStringLiteral("Manage Classes"),
                             QStringLiteral("Manage Students"),     QStringLiteral("Manage Teachers"),
                             QStringLiteral("Payment Management"),  QStringLiteral("School Settings"),
                             QStringLiteral("Year End Management"), QStringLiteral("Print Reports")};
    auto *rail = panel->findChild<ui::NavigationRail *>(QStringLiteral("navigationRail"));
    ASSERT_NE(rail, nullptr);
    EXPECT_EQ(rail->labels(),
              (QStringList{QStringLiteral("Dashboard"), QStringLiteral("Classes"), QStringLiteral("Students"),
                           QStringLiteral("Teachers"), QStringLiteral("Payments"), QStringLiteral("Settings"),
                           QStringLiteral("Year End"), QStringLiteral("Print Reports")}));
    EXPECT_EQ(appBarTitle(panel), titles[0]);
    // A QPointer turns null when its object is deleted, which is how the test later sees that the
    // first page is gone.
    QPointer<QWidget> firstDashboard = panel->sectionPage();
    // Starts at 1 because the dashboard is already shown. The same number picks the rail button,
    // the expected section and the title.
    for (int i = 1; i < features::admin::AdminPanelPage::sectionCount; ++i) {
        auto *button = rail->findChild<QWidget *>(QStringLiteral("railDestination%1").arg(i));
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(panel->selectedSection(), i);
        EXPECT_EQ(appBarTitle(panel), titles[i]);
    }
    // Returning to section 0 must build a new dashboard instead of bringing back the first one.
    QTest::mouseClick(rail->findChild<QWidget *>(QStringLiteral("railDestination0")), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return firstDashboard.isNull(); }, 1000)); // the old page is gone
    EXPECT_NE(qobject_cast<features::admin::dashboard::AdminDashboardView *>(panel->sectionPage()), nullptr);

    // The language reaches the app bar and the rail at once.
    context().localeProvider->setLocale(QStringLiteral("ar"));
    // No events are processed between setLocale() and these checks, so the texts have to change
    // within the call itself.
    EXPECT_EQ(appBarTitle(panel), QStringLiteral("لوحة تحكم المسؤول"));
    EXPECT_EQ(rail->labels().first(), QStringLiteral("لوحة التحكم"));
}

TEST_F(AdminPanelTest, ChoosingTheSectionShownKeepsItsPage)
{
    createAdmin(QStringLiteral("a@school.test"), QStringLiteral("secret-1"),
                cloud::Value(QStringLiteral("SCH")));
    signIn(QStringLiteral("a@school.test"), QStringLiteral("secret-1"));
    auto *panel = openPanel();
    auto *rail = panel->findChild<ui::NavigationRail *>(QStringLiteral("navigationRail"));
    // Section 0 is already open, so even its first click is a repeat; section 1 is first switched
    // to and then chosen again.
    for (const int section : {0, 1}) {
        SCOPED_TRACE(section);
        QTest::mouseClick(rail->findChild<QWidget *>(QStringLiteral("railDestination%1").arg(section)),
                          Qt::LeftButton);
        // Taken after the first click, so that only the repeated choices are measured.
        const QPointer<QWidget> shownPage = panel->sectionPage();
        ASSERT_FALSE(shownPage.isNull());
        QTest::mouseClick(rail->findChild<QWidget *>(QStringLiteral("railDestination%1").arg(section)),
                          Qt::LeftButton);
        // The same choice made in code, which must keep the page just as the click does.
        panel->selectSection(section);
        ASSERT_TRUE(drain());
        // The first check shows the page was not deleted, the second that it is still the one on
        // display.
        EXPECT_FALSE(shownPage.isNull());
        EXPECT_EQ(panel->sectionPage(), shownPage.data());
        EXPECT_EQ(panel->selectedSection(), section);
    }
}

TEST_F(AdminPanelTest, SignOutArrowFollowsTheLanguagesDirection)
{
    createAdmin(QStringLiteral("a@school.test"), QStringLiteral("secret-1"),
                cloud::Value(QStringLiteral("SCH")));
    signIn(QStringLiteral("a@school.test"), QStringLiteral("secret-1"));
    app::AppRoot root(context(), /*startWithSplash=*/false);
    root.resize(1280, 800);
    root.show();
    auto *panel = waitForPanel(root);
    ASSERT_NE(panel, nullptr);
    auto *button = panel->findChild<QToolButton *>(QStringLiteral("signOutButton"));
    // QIcon has no equality operator, so both icons are rendered at 24 by 24 and their pixels
    // compared.
    const auto shows = [button](Qt::LayoutDirection direction) {
        return button->icon().pixmap(24, 24).toImage() ==
               ui::Icons::icon(ui::IconName::SignOut, ui::Theme::onSurface, direction)
                   .pixmap(24, 24)
                   .toImage();
    };
    EXPECT_TRUE(shows(Qt::LeftToRight));
    for (const QString &language : {QStringLiteral("ar"), QStringLiteral("ku")}) {
        context().localeProvider->setLocale(language);
        EXPECT_TRUE(shows(Qt::RightToLeft)) << language.toStdString();
        // Rules out an arrow drawn alike in both directions, which would satisfy the check above
        // without ever being mirrored.
        EXPECT_FALSE(shows(Qt::LeftToRight)) << language.toStdString();
        // Back to English each time, so "ku" has to turn the arrow itself and can't inherit the
        // state left by "ar".
        context().localeProvider->setLocale(QStringLiteral("en"));
        EXPECT_TRUE(shows(Qt::LeftToRight)) << language.toStdString();
    }
}

// The root stays open across both sign-ins, so a school id left in the context would show up as
// "AAA" for the second administrator.
TEST_F(AdminPanelTest, NextAdministratorGetsTheirOwnSchoolAfterASignOutFromElsewhere)
{
    createAdmin(QStringLiteral("a@school.test"), QStringLiteral("secret-1"),
                cloud::Value(QStringLiteral("AAA")));
    createAdmin(QStringLiteral("b@school.test"), QStringLiteral("secret-1"),
                cloud::Value(QStringLiteral("BBB")));
    signIn(QStringLiteral("a@school.test"), QStringLiteral("secret-1"));
    app::AppRoot root(context(), /*startWithSplash=*/false);
    root.resize(1280, 800);
    root.show();
    const QPointer<features::admin::AdminPanelPage> first(waitForPanel(root));
    ASSERT_FALSE(first.isNull());
    ASSERT_EQ(context().schoolContext->schoolId(), QStringLiteral("AAA"));

    // Signed out by the account service (expired session, another window), not by the panel.
    await(context().auth->signOut());
    // The old panel must be gone before the next sign-in; otherwise waitForPanel() could return
    // it, already loaded, as the new one.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return first.isNull() && root.findChild<features::auth::LoginPage *>() != nullptr; }, 5000));
    signIn(QStringLiteral("b@school.test"), QStringLiteral("secret-1"));
    auto *panel = waitForPanel(root);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(context().schoolContext->schoolId(), QStringLiteral("BBB"));
    auto *dashboard = qobject_cast<features::admin::dashboard::AdminDashboardView *>(panel->sectionPage());
    ASSERT_NE(dashboard, nullptr);
    EXPECT_TRUE(dashboard->isSchoolIdValid());
    // Goes past the valid id: a count card has to receive a value as well.
    EXPECT_TRUE(QTest::qWaitFor([&] { return dashboard->countCard(6)->shownValue().has_value(); }, 5000));
}

TEST_F(AdminPanelTest, SignOutClearsEverythingAndCannotBeUndone)
{
    createAdmin(QStringLiteral("a@school.test"), QStringLiteral("secret-1"),
                cloud::Value(QStringLiteral("SCH")));
    // Remember me was ticked at the last sign-in: the credentials stay for the login page.
    m_preferences->setValue(core::preferenceKey::rememberMe, true);
    m_preferences->setValue(core::preferenceKey::rememberedEmail, QStringLiteral("a@school.test"));
    m_secure->secrets.insert(core::secureKey::rememberedPassword, QStringLiteral("secret-1"));
    signIn(QStringLiteral("a@school.test"), QStringLiteral("secret-1"));

    app::AppRoot root(context(), /*startWithSplash=*/false);
    root.resize(1280, 800);
    root.show();
    features::admin::AdminPanelPage *panel = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            panel = root.findChild<features::admin::AdminPanelPage *>();
            return panel && !panel->isLoading();
        },
        5000));
    // Switched on so that finding it off after the next sign-in proves something.
    panel->editMode().setEditMode(true);
    // The click leads to the panel's deletion, after which the raw pointer can't be tested; the
    // QPointer can.
    QPointer<features::admin::AdminPanelPage> watched(panel);
    QTest::mouseClick(panel->findChild<QToolButton *>(QStringLiteral("signOutButton")), Qt::LeftButton);

    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return watched.isNull() && root.findChild<features::auth::LoginPage *>(); }, 5000));
    EXPECT_FALSE(context().auth->currentUser().has_value());
    EXPECT_FALSE(context().schoolContext->isInitialized());
    EXPECT_FALSE(context().schoolContext->schoolId().has_value());
    // Only the new gate is left in the window: nothing leads back to the panel.
    auto *pages = root.findChild<QStackedWidget *>();
    // Fatal, because the page at index 0 is read next.
    ASSERT_EQ(pages->count(), 1);
    EXPECT_NE(qobject_cast<features::auth::AuthGate *>(pages->widget(0)), nullptr);
    EXPECT_TRUE(m_preferences->flag(core::preferenceKey::rememberMe));
    EXPECT_EQ(m_secure->secrets.value(core::secureKey::rememberedPassword), QStringLiteral("secret-1"));

    // The next sign-in starts in view mode again.
    signIn(QStringLiteral("a@school.test"), QStringLiteral("secret-1"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            panel = root.findChild<features::admin::AdminPanelPage *>();
            return panel && !panel->isLoading();
        },
        5000));
    EXPECT_FALSE(panel->editMode().isEditMode());
    EXPECT_EQ(context().schoolContext->schoolId(), QStringLiteral("SCH"));
    // The new dashboard's counts land before the backend closes.
    auto *dashboard = qobject_cast<features::admin::dashboard::AdminDashboardView *>(panel->sectionPage());
    ASSERT_NE(dashboard, nullptr);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            for (int i = 0; i < features::admin::dashboard::AdminDashboardView::countCardCount; ++i) {
                if (!dashboard->countCard(i)->shownValue())
                    return false;
            }
            return true;
        },
        5000));
}

// The opposite of the remembered case: signing out with the flag off removes both the stored
// password and the email.
TEST_F(AdminPanelTest, SignOutWithoutRememberMeForgetsTheCredentials)
{
    createAdmin(QStringLiteral("a@school.test"), QStringLiteral("secret-1"),
                cloud::Value(QStringLiteral("SCH")));
    m_preferences->setValue(core::preferenceKey::rememberMe, false);
    // Both credentials are planted although the flag is off, so that there is something to remove.
    m_preferences->setValue(core::preferenceKey::rememberedEmail, QStringLiteral("a@school.test"));
    m_secure->secrets.insert(core::secureKey::rememberedPassword, QStringLiteral("secret-1"));
    signIn(QStringLiteral("a@school.test"), QStringLiteral("secret-1"));
    // No AppRoot here, so the sign-out and the clearing must work without one.
    auto *panel = openPanel();
    QTest::mouseClick(panel->findChild<QToolButton *>(QStringLiteral("signOutButton")), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !context().auth->currentUser().has_value(); }, 5000));
    // The password may go after the user does, so its removal gets its own wait. The email is
    // checked once, right after it, and must be gone by then.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return !m_secure->secrets.contains(core::secureKey::rememberedPassword); }, 2000));
    EXPECT_FALSE(m_preferences->contains(core::preferenceKey::rememberedEmail));
}

} // namespace
