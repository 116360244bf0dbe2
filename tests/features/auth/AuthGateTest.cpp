/*
 * Checks which page the gate shows as the sign-in state and the stored role change: the login page
 * when signed out, a progress page while the profile is being read, and then the page for the
 * role. A test creates an account, usually writes its profile, opens the gate with makeGate and
 * signs in through the service or the login page. The gate reacts on its own, so waitForPage polls
 * for the result. Captured log lines show how often the profile was read again and why a user was
 * signed out.
 */
#include "features/auth/AuthGate.h"

#include "AuthTestSupport.h"
#include "core/async/Detached.h"
#include "core/log/LogCapture.h"
#include "features/auth/AuthTexts.h"
#include "features/auth/LoginPage.h"
#include "ui/MessageBar.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace orvella::features::auth::test {
namespace {

// Shared by all accounts of these tests, which is why the signIn helper takes just an e-mail.
const QString password = QStringLiteral("Horse-Battery-9");

class AuthGateTest : public AuthTest {
protected:
    // Replaces the real role pages by labels whose object name identifies them. The order matters:
    // the super admin page comes first, the admin page second. The factories copy the name,
    // because the gate calls them after this function has returned.
    static RolePages rolePages()
    {
        const auto page = [](const QString &name) {
            return [name](QWidget *parent) -> QWidget * {
                auto *label = new QLabel(name, parent);
                label->setObjectName(name);
                return label;
            };
        };
        return {page(QStringLiteral("superAdminPage")), page(QStringLiteral("adminPage"))};
    }
    // The gate is owned by the test body, so it is destroyed before the fixture's context that it
    // was built from.
    std::unique_ptr<AuthGate> makeGate()
    {
        auto gate = std::make_unique<AuthGate>(m_context, rolePages());
        gate->resize(900, 700);
        gate->show();
        return gate;
    }
    // With no current page the result is an empty string, so a comparison with a page name fails
    // instead of reading through a null pointer.
    static QString shown(const AuthGate &gate)
    {
        return gate.currentPage() ? gate.currentPage()->objectName() : QString();
    }
    bool waitForPage(const AuthGate &gate, const QString &name, int timeout = 5000)
    {
        return QTest::qWaitFor([&] { return shown(gate) == name; }, timeout);
    }
    // Returns the error text, which is empty on success. It does not wait for the gate, which may
    // still be reading the profile afterwards.
    QString signIn(const QString &email) { return await(m_service->signIn(email, password, false)); }
    // Counts repeated reads; the first read of a profile is not logged with this text.
    static int retryLines(const core::log::LogCapture &capture)
    {
        return int(
            capture.lines().filter(QStringLiteral("Retrying user document fetch... Attempt: ")).size());
    }
};

TEST_F(AuthGateTest, ProfileWrittenAfterTheSignInIsFoundByTheRetries)
{
    const QString uid = createAccount(QStringLiteral("new@example.org"), password);
    const auto gate = makeGate();
    EXPECT_EQ(shown(*gate), QStringLiteral("loginPage"));
    core::log::LogCapture capture;

    // The backend writes the new account's profile 1.2 s after the sign-in (timed from the state
    // change, where the gate's first read starts, so that a slow sign-in cannot shift the count).
    const auto writeLate = [this, uid]() -> QCoro::Task<> {
        QTimer timer;
        // Qt's default coarse timer may be off by five percent, here up to 60 ms, which would eat
        // into the margin between two retries.
        timer.setTimerType(Qt::PreciseTimer);
        timer.setSingleShot(true);
        timer.start(1200);
        co_await timer;
        auto writing =
            m_services.documents->set(profilePath(uid), {{model::field::role, QStringLiteral("admin")}});
        co_await std::move(writing);
    };
    // Context object of the connection: when it goes out of scope the connection goes too, so the
    // slot cannot run with dangling references.
    QObject scope;
    QObject::connect(m_auth, &cloud::AuthBackend::authStateChanged, &scope, [&] {
        // Disconnects itself first, so that a later state change does not start a second write.
        QObject::disconnect(m_auth, nullptr, &scope, nullptr);
        // A lambda coroutine keeps its captures in the lambda object and not in its frame, so
        // writeLate must stay a named local until the write is done.
        core::async::startDetached(writeLate());
    });
    auto signingIn = m_service->signIn(QStringLiteral("new@example.org"), password, false);
    EXPECT_EQ(await(std::move(signingIn)), QString());
    // The profile does not exist yet, so the gate has to hold the progress page instead of
    // deciding.
    EXPECT_EQ(shown(*gate), QStringLiteral("gateProgress"));

    ASSERT_TRUE(waitForPage(*gate, QStringLiteral("adminPage"))) << qPrintable(capture.lines().join(u'\n'));
    // The retries are about half a second apart. Those near 0.5 s and 1.0 s come before the write
    // at 1.2 s and find nothing; the third, near 1.5 s, finds the profile.
    EXPECT_EQ(capture.lines().filter(QStringLiteral("Retrying")),
              (QStringList{QStringLiteral("Retrying user document fetch... Attempt: 1"),
                           QStringLiteral("Retrying user document fetch... Attempt: 2"),
                           QStringLiteral("Retrying user document fetch... Attempt: 3")}));
    EXPECT_TRUE(signedIn());
}

TEST_F(AuthGateTest, OtherRolesAreSignedOutWithoutAMessage)
{
    struct Case {
        QString email;
        // No value means a profile without a usable role, which the log shows as 'null'.
        std::optional<QString> role;
        QString logged;
    };
    const Case cases[] = {
        {QStringLiteral("teacher@example.org"), QStringLiteral("teacher"), QStringLiteral("'teacher'")},
        {QStringLiteral("parent@example.org"), QStringLiteral("parent"), QStringLiteral("'parent'")},
        {QStringLiteral("norole@example.org"), std::nullopt, QStringLiteral("'null'")},
    };
    // One gate serves all the cases, so each also shows that the gate is ready for the next
    // sign-in after turning a user away.
    const auto gate = makeGate();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.email.toStdString());
        writeProfile(createAccount(c.email, password), c.role);
        core::log::LogCapture capture;
        EXPECT_EQ(signIn(c.email), QString());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !signedIn(); }, 5000));
        ASSERT_TRUE(waitForPage(*gate, QStringLiteral("loginPage")));
        EXPECT_TRUE(capture.lines().contains(QStringLiteral("Unauthorized access attempt. Role: ") +
                                             c.logged + QStringLiteral(" on Windows: true. Signing out.")))
            << qPrintable(capture.lines().join(u'\n'));
        EXPECT_TRUE(capture.lines().contains(QStringLiteral("AuthService: User signed out successfully.")));
        // The profile exists in these cases, so an unsuitable role must be decided on the first
        // read and not be retried.
        EXPECT_EQ(retryLines(capture), 0);
        // Looked up after the return to the login page, because the gate replaces its pages and an
        // earlier pointer would be stale.
        const auto *error = gate->currentPage()->findChild<QLabel *>(QStringLiteral("errorLabel"));
        ASSERT_NE(error, nullptr);
        // isHidden reflects the label's own state, whereas isVisible would also be false if a
        // parent were not shown.
        EXPECT_TRUE(error->isHidden());
        EXPECT_TRUE(error->text().isEmpty());
    }
}

// The account gets no profile, so the first read and the five retries all come back without one.
TEST_F(AuthGateTest, MissingProfileSignsOutAfterFiveRetries)
{
    const QString uid = createAccount(QStringLiteral("ghost@example.org"), password);
    const auto gate = makeGate();
    core::log::LogCapture capture;
    QElapsedTimer elapsed;
    elapsed.start();
    EXPECT_EQ(signIn(QStringLiteral("ghost@example.org")), QString());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !signedIn(); }, 8000));
    // Five pauses of half a second make 2500 ms. There is just a lower bound, since a slow machine
    // may take longer.
    EXPECT_GE(elapsed.elapsed(), 2500);
    EXPECT_EQ(retryLines(capture), 5);
    EXPECT_TRUE(capture.lines().contains(
        QStringLiteral("Error fetching user document or document not found for UID: %1. Signing out.")
            .arg(uid)));
    EXPECT_TRUE(waitForPage(*gate, QStringLiteral("loginPage")));
}

TEST_F(AuthGateTest, RolesReachTheirPagesAndSignOutReturnsToLogin)
{
    writeProfile(createAccount(QStringLiteral("root@example.org"), password), QStringLiteral("superadmin"));
    writeProfile(createAccount(QStringLiteral("head@example.org"), password), QStringLiteral("admin"));

    // Already signed in when the gate opens: it routes the current state at once.
    EXPECT_EQ(signIn(QStringLiteral("root@example.org")), QString());
    const auto gate = makeGate();
    EXPECT_EQ(shown(*gate), QStringLiteral("gateProgress"));
    EXPECT_TRUE(waitForPage(*gate, QStringLiteral("superAdminPage")));

    await(m_service->signOut());
    EXPECT_TRUE(waitForPage(*gate, QStringLiteral("loginPage")));
    // A different account through the same gate: the role of the previous user must not linger.
    EXPECT_EQ(signIn(QStringLiteral("head@example.org")), QString());
    EXPECT_TRUE(waitForPage(*gate, QStringLiteral("adminPage")));
    EXPECT_TRUE(signedIn());
}

TEST_F(AuthGateTest, PasswordThisMachineCannotKeepIsReportedOncePerRunInTheUsersLanguage)
{
    writeProfile(createAccount(QStringLiteral("head@example.org"), password), QStringLiteral("admin"));
    // Set before the gate opens, so that both sign-ins find no place for the password.
    m_secure.setAvailable(false);
    m_locale->setLocale(QStringLiteral("ar"));
    const auto gate = makeGate();
    // Through the page, which the gate replaces as soon as the sign-in lands.
    const auto signInWithRememberMe = [&] {
        // A fatal assertion in a lambda leaves the lambda and not the test, so the checks after
        // the call still run.
        ASSERT_TRUE(waitForPage(*gate, QStringLiteral("loginPage")));
        QTest::qWait(50); // the remembered e-mail is filled in first
        // Fetched on each call, as the second sign-in happens on a new login page.
        QWidget *page = gate->currentPage();
        page->findChild<QLineEdit *>(QStringLiteral("emailField"))
            ->setText(QStringLiteral("head@example.org"));
        page->findChild<QLineEdit *>(QStringLiteral("passwordField"))->setText(password);
        page->findChild<QCheckBox *>(QStringLiteral("rememberMeBox"))->setChecked(true);
        QTest::mouseClick(page->findChild<QPushButton *>(QStringLiteral("loginButton")), Qt::LeftButton);
        ASSERT_TRUE(waitForPage(*gate, QStringLiteral("adminPage")));
    };
    const QString notice = QString::fromUtf8(texts::passwordNotRemembered.ar);
    // The gate has no bar before its first message, which counts as zero.
    const auto timesShown = [&] {
        const ui::MessageBar *bar = ui::MessageBar::of(gate.get());
        return bar ? bar->history().count(notice) : 0;
    };

    signInWithRememberMe();
    EXPECT_TRUE(QTest::qWaitFor([&] { return timesShown() == 1; }, 2000));
    EXPECT_EQ(ui::MessageBar::of(gate.get())->currentKind(), ui::MessageKind::Information);

    await(m_service->signOut());
    signInWithRememberMe();
    // Leaves a second notice time to appear; without the pause the count could be read too early
    // and pass by chance.
    QTest::qWait(100);
    EXPECT_EQ(timesShown(), 1);
    const RememberedCredentials kept = await(m_service->readRememberedCredentials());
    EXPECT_EQ(kept.email, QStringLiteral("head@example.org"));
    EXPECT_TRUE(kept.password.isEmpty());
}

// A slow store, so that a profile read is still under way when the next sign-in state arrives.
class SlowStoreGateTest : public AuthGateTest {
protected:
    // Longer than the gap between the sign-in and the sign-out in the test below, so the profile
    // read is still open when the user is gone.
    std::chrono::milliseconds storeDelay() const override { return 300ms; }
};

TEST_F(SlowStoreGateTest, ProfileReadOvertakenBySignOutRoutesNothing)
{
    writeProfile(createAccount(QStringLiteral("head@example.org"), password), QStringLiteral("admin"));
    const auto gate = makeGate();
    QStringList pagesSeen;
    QTimer watcher;
    // Samples the page every 5 ms and notes changes, so that a brief appearance of the admin page
    // is recorded and not just the final state. The timer is declared after the list and the gate
    // and is therefore destroyed before them.
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        if (pagesSeen.isEmpty() || pagesSeen.last() != shown(*gate))
            pagesSeen << shown(*gate);
    });
    watcher.start(5);
    core::log::LogCapture capture;

    EXPECT_EQ(signIn(QStringLiteral("head@example.org")), QString());
    await(m_auth->signOut()); // before the 300 ms read is back
    EXPECT_EQ(shown(*gate), QStringLiteral("loginPage"));
    ASSERT_TRUE(drain()); // the read lands now, and is dropped
    EXPECT_EQ(shown(*gate), QStringLiteral("loginPage"));
    EXPECT_FALSE(pagesSeen.contains(QStringLiteral("adminPage"))) << qPrintable(pagesSeen.join(u','));
    // The overtaken read must not lead to the gate's own sign-out either.
    EXPECT_FALSE(capture.contains(QStringLiteral("Signing out.")));
}

} // namespace
} // namespace orvella::features::auth::test
