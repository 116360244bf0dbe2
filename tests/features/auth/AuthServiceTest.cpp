/*
 * Checks the texts that sign-in and password reset return, what "remember me" keeps, and that
 * errors around the credential store do not undo the account change itself. Tests of error texts
 * switch to a fake backend with useFakeAuth and set nextFailure before each call; the others
 * create a real account in the test backend. The flag and the e-mail live in m_preferences, the
 * password in m_secure, and both outlast a sign-out. Log lines serve as evidence of the steps
 * taken. Two plain tests cover the background message handler and the text table.
 */
#include "AuthTestSupport.h"
#include "core/log/LogCapture.h"
#include "features/auth/AuthTexts.h"
#include "features/chat/BackgroundMessageHandler.h"

#include <stdexcept>

namespace orvella::features::auth::test {
namespace {

// Logged once for each successful sign-in, so its absence shows that a sign-in stopped early, and
// its count how many succeeded.
const QString pushSkipLine = QStringLiteral("Skipping Push Notification setup: Unsupported platform.");

// An empty result means success, so each failure has to produce a text.
TEST_F(AuthTest, SignInFailuresBecomeTheirMessages)
{
    useFakeAuth();
    struct Case {
        // Raises the error when the fake backend is asked to sign in.
        std::function<void()> failure;
        QString message;
        // Left empty where the log line is not checked.
        QString logLine;
    };
    // The last two cases return the same general text: a cloud error with a code that has no text
    // of its own and an empty message, and an exception that is no cloud error. Only their log
    // lines differ, one with a code, the other marked as a general error.
    const Case cases[] = {
        {FakeAuthBackend::cloudFailure(QStringLiteral("user-not-found"), QStringLiteral("gone")),
         QStringLiteral("No user found for that email."),
         QStringLiteral("AuthService: Login Failed. Code: user-not-found, Message: gone")},
        {FakeAuthBackend::cloudFailure(QStringLiteral("wrong-password"), QStringLiteral("no")),
         QStringLiteral("Wrong password provided for that user."),
         {}},
        {FakeAuthBackend::cloudFailure(QStringLiteral("invalid-email"), QStringLiteral("bad")),
         QStringLiteral("The email address is badly formatted."),
         {}},
        {FakeAuthBackend::cloudFailure(QStringLiteral("invalid-credential"), QStringLiteral("bad")),
         QStringLiteral("Invalid credentials. Please check your email and password."),
         {}},
        {FakeAuthBackend::cloudFailure(QStringLiteral("user-disabled"),
                                       QStringLiteral("This account is disabled.")),
         QStringLiteral("This account is disabled."),
         {}},
        {FakeAuthBackend::cloudFailure(QStringLiteral("too-many-requests"), QString()),
         QStringLiteral("An unexpected error occurred. Please try again."),
         QStringLiteral("AuthService: Login Failed. Code: too-many-requests, Message: ")},
        {[] { throw std::runtime_error("socket closed"); },
         QStringLiteral("An unexpected error occurred. Please try again."),
         QStringLiteral("AuthService: Login Failed. General Error: socket closed")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        m_fake.nextFailure = c.failure;
        core::log::LogCapture capture;
        // "Remember me" is ticked on purpose; otherwise the check that nothing was remembered
        // would prove little.
        EXPECT_EQ(await(m_service->signIn(QStringLiteral("ann@example.org"), QStringLiteral("pw"), true)),
                  c.message);
        // The attempt is logged before the backend answers, so it comes first even when the
        // sign-in fails.
        EXPECT_EQ(capture.lines().first(),
                  QStringLiteral("AuthService: Attempting signIn for email: ann@example.org"));
        if (!c.logLine.isEmpty()) {
            EXPECT_TRUE(capture.lines().contains(c.logLine)) << qPrintable(capture.lines().join(u'\n'));
        }
        EXPECT_FALSE(capture.contains(pushSkipLine));
        EXPECT_FALSE(m_preferences.contains(core::preferenceKey::rememberMe)); // nothing remembered
    }
}

TEST_F(AuthTest, MessagesFollowTheCurrentLanguage)
{
    useFakeAuth();
    m_locale->setLocale(QStringLiteral("ar"));
    // The backend's message is empty, so the Arabic text can come from the code alone.
    m_fake.nextFailure = FakeAuthBackend::cloudFailure(QStringLiteral("user-not-found"), {});
    EXPECT_EQ(await(m_service->signIn(QStringLiteral("a@b.co"), QStringLiteral("pw"), false)),
              QString::fromUtf8(texts::userNotFound.ar));
}

TEST_F(AuthTest, PasswordResetFailuresBecomeTheirMessages)
{
    useFakeAuth();
    struct Case {
        std::function<void()> failure;
        QString message;
    };
    // The first case has no failure and expects an empty text. The code too-many-requests appears
    // twice: with a message, that message is passed on; without one, the general reset text takes
    // its place.
    const Case cases[] = {
        {{}, QString()},
        {FakeAuthBackend::cloudFailure(QStringLiteral("user-not-found"), QStringLiteral("gone")),
         QStringLiteral("No user found for that email. Cannot send reset link.")},
        {FakeAuthBackend::cloudFailure(QStringLiteral("invalid-email"), QStringLiteral("bad")),
         QStringLiteral("The email address is badly formatted.")},
        {FakeAuthBackend::cloudFailure(QStringLiteral("too-many-requests"), QStringLiteral("Slow down.")),
         QStringLiteral("Slow down.")},
        {FakeAuthBackend::cloudFailure(QStringLiteral("too-many-requests"), QString()),
         QStringLiteral("Failed to send password reset email.")},
        {[] { throw std::runtime_error("socket closed"); }, QStringLiteral("An unexpected error occurred.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        m_fake.nextFailure = c.failure;
        EXPECT_EQ(await(m_service->sendPasswordReset(QStringLiteral("ann@example.org"))), c.message);
    }
    // One call per case, whether it failed or not: a failure must neither skip the backend nor be
    // repeated.
    EXPECT_EQ(m_fake.resetCalls, 6);
}

TEST_F(AuthTest, RememberMeSurvivesSignOutOnlyWhenTicked)
{
    const QString password = QStringLiteral("Horse-Battery-9");
    // Differs from the right password, so that the log can be searched for each of them at the
    // end.
    const QString wrongPassword = QStringLiteral("Zebra-Wrong-3");
    createAccount(QStringLiteral("ann@example.org"), password);
    // A single capture spans the whole test, since the count of push lines near the end covers all
    // the sign-ins.
    core::log::LogCapture capture;

    // This attempt fails before the push set-up, which leaves the two later sign-ins for the count
    // of 2.
    EXPECT_EQ(await(m_service->signIn(QStringLiteral("ann@example.org"), wrongPassword, true)),
              QStringLiteral("Wrong password provided for that user."));
    EXPECT_EQ(await(m_service->signIn(QStringLiteral("ann@example.org"), password, true)), QString());
    EXPECT_TRUE(signedIn());
    EXPECT_TRUE(
        capture.lines().contains(QStringLiteral("AuthService: Login Successful for: ann@example.org")));
    EXPECT_TRUE(capture.lines().contains(QStringLiteral("AuthService: Credentials SAVED.")));

    await(m_service->signOut());
    EXPECT_FALSE(signedIn());
    EXPECT_TRUE(capture.lines().contains(QStringLiteral("AuthService: Remember Me status on logout: true")));
    EXPECT_TRUE(capture.lines().contains(QStringLiteral("AuthService: User signed out successfully.")));
    // Read after the sign-out: with the box ticked, flag, e-mail and password all have to survive
    // it.
    RememberedCredentials kept = await(m_service->readRememberedCredentials());
    EXPECT_TRUE(kept.rememberMe);
    EXPECT_EQ(kept.email, QStringLiteral("ann@example.org"));
    EXPECT_EQ(kept.password, password);

    // A sign-in without the box clears what an earlier one kept.
    EXPECT_EQ(await(m_service->signIn(QStringLiteral("ann@example.org"), password, false)), QString());
    EXPECT_TRUE(capture.lines().contains(QStringLiteral("AuthService: Credentials CLEARED.")));
    EXPECT_FALSE(await(m_service->readRememberedCredentials()).rememberMe);
    EXPECT_FALSE(m_preferences.contains(core::preferenceKey::rememberedEmail));
    EXPECT_TRUE(m_secure.secrets.isEmpty());

    // The push set-up ran once per successful sign-in.
    EXPECT_EQ(capture.lines().count(pushSkipLine), 2);
    // The store accepted the password, so there is nothing to tell the user.
    EXPECT_FALSE(m_service->takePasswordNotRememberedNotice());
    // Neither password may appear in the log, not even the one that was rejected.
    for (const QString &line : capture.lines()) {
        EXPECT_FALSE(line.contains(password)) << qPrintable(line);
        EXPECT_FALSE(line.contains(wrongPassword)) << qPrintable(line);
    }
}

TEST_F(AuthTest, RememberMeWithoutASecureStoreKeepsTheEmailOnlyAndSaysSoOncePerRun)
{
    const QString password = QStringLiteral("Horse-Battery-9");
    createAccount(QStringLiteral("ann@example.org"), password);
    m_secure.setAvailable(false);
    core::log::LogCapture capture;
    // A store that is unavailable is not an error: the result is empty and the sign-in counts as a
    // success. Compare the test with failing writes, where the general message comes back.
    EXPECT_EQ(await(m_service->signIn(QStringLiteral("ann@example.org"), password, true)), QString());
    EXPECT_TRUE(signedIn());
    EXPECT_FALSE(capture.lines().contains(QStringLiteral("AuthService: Credentials SAVED.")));
    EXPECT_TRUE(capture.lines().contains(QStringLiteral(
        "AuthService: Email SAVED; password NOT saved (no secure credential store took it).")));
    for (const QString &line : capture.lines())
        EXPECT_FALSE(line.contains(password)) << qPrintable(line);
    const RememberedCredentials kept = await(m_service->readRememberedCredentials());
    EXPECT_TRUE(kept.rememberMe);
    EXPECT_EQ(kept.email, QStringLiteral("ann@example.org"));
    EXPECT_TRUE(kept.password.isEmpty());

    // Taking the notice also consumes it, so the second call returns false.
    EXPECT_TRUE(m_service->takePasswordNotRememberedNotice());
    EXPECT_FALSE(m_service->takePasswordNotRememberedNotice());
    await(m_service->signOut());
    EXPECT_EQ(await(m_service->signIn(QStringLiteral("ann@example.org"), password, true)), QString());
    // The same situation has occurred again, but the notice was already given in this run and is
    // not raised a second time.
    EXPECT_FALSE(m_service->takePasswordNotRememberedNotice());
}

// No one signs in here; the sign-out alone has to notice that the flag is false and remove the
// e-mail and the password.
TEST_F(AuthTest, SignOutWithRememberMeOffClearsLeftoverCredentials)
{
    // Left by an earlier run whose sign-out never happened.
    m_preferences.setValue(core::preferenceKey::rememberMe, false);
    m_preferences.setValue(core::preferenceKey::rememberedEmail, QStringLiteral("old@example.org"));
    m_secure.secrets.insert(core::secureKey::rememberedPassword, QStringLiteral("old-password"));
    core::log::LogCapture capture;
    await(m_service->signOut());
    EXPECT_TRUE(capture.lines().contains(QStringLiteral("AuthService: Remember Me status on logout: false")));
    EXPECT_FALSE(m_preferences.contains(core::preferenceKey::rememberedEmail));
    EXPECT_TRUE(m_secure.secrets.isEmpty());
}

// The account sign-in succeeds and storing the password then throws. A non-empty result therefore
// does not mean that the user is signed out, and callers have to look at the sign-in state for
// that.
TEST_F(AuthTest, FailureAfterSignInIsTheGeneralMessageButTheUserStaysSignedIn)
{
    const QString password = QStringLiteral("Horse-Battery-9");
    createAccount(QStringLiteral("ann@example.org"), password);
    m_secure.failWrites = true;
    core::log::LogCapture capture;
    EXPECT_EQ(await(m_service->signIn(QStringLiteral("ann@example.org"), password, true)),
              QStringLiteral("An unexpected error occurred. Please try again."));
    EXPECT_TRUE(signedIn());
    // Matches the beginning of the line, as the rest is the credential store's own text.
    EXPECT_TRUE(capture.contains(QStringLiteral("AuthService: Login Failed. General Error: ")));
    for (const QString &line : capture.lines())
        EXPECT_FALSE(line.contains(password)) << qPrintable(line);
}

TEST_F(AuthTest, SignOutStillSignsOutWhenClearingFails)
{
    const QString password = QStringLiteral("Horse-Battery-9");
    createAccount(QStringLiteral("ann@example.org"), password);
    ASSERT_EQ(await(m_service->signIn(QStringLiteral("ann@example.org"), password, false)), QString());
    // Set after the sign-in, because a sign-in without "remember me" clears stored credentials as
    // well and would already meet this failure.
    m_secure.failRemoves = true;
    core::log::LogCapture capture;
    await(m_service->signOut());
    // The clearing error is logged and not passed on, and the sign-out goes ahead regardless.
    EXPECT_FALSE(signedIn());
    EXPECT_TRUE(capture.contains(
        QStringLiteral("AuthService: Error during signOut: The credential store is locked.")));
}

TEST_F(AuthTest, SignInChangesNoDocument)
{
    const QString password = QStringLiteral("Horse-Battery-9");
    const QString uid = createAccount(QStringLiteral("ann@example.org"), password);
    writeProfile(uid, QStringLiteral("admin"));
    const auto before = await(m_services.documents->getDocument(profilePath(uid)));
    EXPECT_EQ(await(m_service->signIn(QStringLiteral("ann@example.org"), password, false)), QString());
    const auto after = await(m_services.documents->getDocument(profilePath(uid)));
    // An unchanged update time shows that the profile was not rewritten, even with the same
    // contents.
    EXPECT_EQ(before.updateTime(), after.updateTime());
    const auto users = await(m_services.documents->getQuery(
        cloud::Query(cloud::CollectionPath::fromSegments(QStringList{model::collection::users}))));
    // The single document is the profile written above, so the sign-in did not add another user.
    EXPECT_EQ(users.size(), 1);
}

TEST(BackgroundMessages, RegisteredHandlerLogsTheMessageId)
{
    chat::registerBackgroundMessageHandler();
    const chat::BackgroundMessageHandler handler = chat::registeredBackgroundMessageHandler();
    ASSERT_NE(handler, nullptr);
    // Started after the registration, so that the comparison of the complete log covers the
    // handler's output alone.
    core::log::LogCapture capture;
    handler(QStringLiteral("0:1712345678%abc"));
    EXPECT_EQ(capture.lines(),
              QStringList{QStringLiteral("Handling a background message: 0:1712345678%abc")});
}

TEST(AuthTexts, EveryTextHasAllThreeLanguagesAndAUniqueKey)
{
    QSet<QString> keys;
    for (const core::LocalizedText *text : texts::all) {
        SCOPED_TRACE(text->key);
        // Trimmed first, so that a text made of spaces counts as missing.
        EXPECT_FALSE(QString::fromUtf8(text->ku).trimmed().isEmpty());
        EXPECT_FALSE(QString::fromUtf8(text->en).trimmed().isEmpty());
        EXPECT_FALSE(QString::fromUtf8(text->ar).trimmed().isEmpty());
        // Catches an English text copied into another language's place and left untranslated.
        EXPECT_NE(QString::fromUtf8(text->ku), QString::fromUtf8(text->en));
        EXPECT_NE(QString::fromUtf8(text->ar), QString::fromUtf8(text->en));
        EXPECT_TRUE(QString::fromUtf8(text->key).startsWith(QStringLiteral("auth.")));
        keys.insert(QString::fromUtf8(text->key));
    }
    // The set drops duplicates, so the sizes match only if no two texts share a key.
    EXPECT_EQ(keys.size(), qsizetype(texts::all.size()));
}

} // namespace
} // namespace orvella::features::auth::test
