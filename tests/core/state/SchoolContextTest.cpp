/*
 * Checks how SchoolContext finds the signed-in user's school from the schoolPrefix field of the
 * profile, and when it forgets it again. A load moves the context from empty to initialized, even
 * when it finds no school, while reset(), a sign-out or a change of account takes it back. The
 * tests go through a counting store, which shows how often the profile is really read and can make
 * a read fail. Several of them let a reset or sign-out overtake a running load, whose late result
 * must then be dropped.
 */
#include "core/state/SchoolContext.h"

#include "StateFixture.h"
#include "core/log/LogCapture.h"

#include <memory>

namespace orvella::core::test {
namespace {

// Adds a shortcut to the shared fixture for tests that only care about the state after one load.
class SchoolContextTest : public StateTest {
public:
    // Signs in an administrator whose profile holds `prefix` (no field when none, no profile at all
    // when `withProfile` is false) and loads the context once.
    std::unique_ptr<SchoolContext> loadedFor(const std::optional<Value> &prefix, bool withProfile = true)
    {
        ValueMap profile{{m::field::role, m::role::admin}};
        if (prefix)
            profile.insert(m::field::schoolPrefix, *prefix);
        const QString email = QStringLiteral("admin%1@school.test").arg(++m_accounts);
        // An empty map is how addAccount is told to leave the profile out.
        addAccount(email, withProfile ? profile : ValueMap{});
        signIn(email);
        auto context = std::make_unique<SchoolContext>(*m_counting, auth());
        // Finished before returning, so callers see the settled state and never a load in
        // progress.
        await(context->loadSchoolId());
        return context;
    }

    int m_accounts = 0;
};

// A prefix that does not fit the pattern is treated like a missing one: no school, but the load
// still counts as done.
TEST_F(SchoolContextTest, AcceptsOnlyThreeUpperCaseLettersOrDigits)
{
    struct Case {
        const char *name;
        std::optional<Value> prefix;
        std::optional<QString> expected;
    };
    // The newline row catches a pattern whose end anchor also matches before a final line break.
    // The number 123 is refused although the text "123" is accepted, so the type matters as well
    // as the characters.
    const QList<Case> cases{
        {"upper case and digit", Value(QStringLiteral("AB1")), QStringLiteral("AB1")},
        {"digits only", Value(QStringLiteral("123")), QStringLiteral("123")},
        {"lower case", Value(QStringLiteral("ab1")), std::nullopt},
        {"two characters", Value(QStringLiteral("AB")), std::nullopt},
        {"four characters", Value(QStringLiteral("ABCD")), std::nullopt},
        {"trailing newline", Value(QStringLiteral("AB1\n")), std::nullopt},
        {"a number", Value(123), std::nullopt},
        {"null", Value(), std::nullopt},
        {"missing field", std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto context = loadedFor(c.prefix);
        EXPECT_EQ(context->schoolId(), c.expected);
        EXPECT_TRUE(context->isInitialized());
        EXPECT_FALSE(context->isLoading());
        // Ends this row's session before the next account signs in.
        signOut();
    }
}

// Both cases must end as initialized, or a caller waiting for that state would never get past it.
TEST_F(SchoolContextTest, MissingProfileOrFailedReadLeavesNoSchool)
{
    const auto withoutProfile = loadedFor(std::nullopt, false);
    EXPECT_EQ(withoutProfile->schoolId(), std::nullopt);
    EXPECT_TRUE(withoutProfile->isInitialized());
    signOut();

    addAccount(QStringLiteral("a@school.test"), {{m::field::schoolPrefix, QStringLiteral("AB1")}});
    signIn(QStringLiteral("a@school.test"));
    // This profile does hold a valid school, so finding none below can only come from the failed
    // read.
    SchoolContext context(*m_counting, auth());
    // Set after signing in, so that the failure is left for the read made by loadSchoolId().
    m_counting->failNextDocumentRead = true;
    log::LogCapture capture;
    await(context.loadSchoolId()); // does not throw
    EXPECT_EQ(context.schoolId(), std::nullopt);
    EXPECT_TRUE(context.isInitialized());
    EXPECT_FALSE(context.isLoading());
    // The error is not thrown, so the log is where its cause can be found.
    EXPECT_TRUE(capture.contains(QStringLiteral("The store is unavailable.")));
}

TEST_F(SchoolContextTest, NobodySignedInOnlyMarksInitialized)
{
    SchoolContext context(*m_counting, auth());
    await(context.loadSchoolId());
    EXPECT_TRUE(context.isInitialized());
    EXPECT_EQ(context.schoolId(), std::nullopt);
    // With no user there is no profile to look up, so the store must not be asked at all.
    EXPECT_EQ(m_counting->documentReads, 0);
}

// The read counter tells a repeated load from one answered by what is already known.
TEST_F(SchoolContextTest, LoadsOncePerSignInAndAgainAfterReset)
{
    addAccount(QStringLiteral("a@school.test"), {{m::field::schoolPrefix, QStringLiteral("AB1")}});
    signIn(QStringLiteral("a@school.test"));
    SchoolContext context(*m_counting, auth());

    // Two panels opening together: the second call finds the first one loading.
    auto first = context.loadSchoolId();
    // The task starts running when it is called, not when it is awaited, so the flag is already
    // set.
    EXPECT_TRUE(context.isLoading());
    auto second = context.loadSchoolId();
    // The second call is awaited first, to show that it finishes properly even though it did not
    // start the read itself.
    await(std::move(second));
    await(std::move(first));
    EXPECT_EQ(context.schoolId(), QStringLiteral("AB1"));
    // One read served both calls, and the later call below adds none.
    EXPECT_EQ(m_counting->documentReads, 1);
    await(context.loadSchoolId());
    EXPECT_EQ(m_counting->documentReads, 1);

    context.reset();
    EXPECT_EQ(context.schoolId(), std::nullopt);
    // Clearing this flag is what allows the next load to read again.
    EXPECT_FALSE(context.isInitialized());
    signOut();
    addAccount(QStringLiteral("b@school.test"), {{m::field::schoolPrefix, QStringLiteral("CD2")}});
    signIn(QStringLiteral("b@school.test"));
    await(context.loadSchoolId());
    EXPECT_EQ(context.schoolId(), QStringLiteral("CD2"));
    // The counter runs over the whole test: one read for the first account and one for the second.
    EXPECT_EQ(m_counting->documentReads, 2);
}

// Without this rule, the school of a user who has left could reappear once a slow read comes back.
TEST_F(SchoolContextTest, ResetDuringALoadDropsItsResult)
{
    addAccount(QStringLiteral("a@school.test"), {{m::field::schoolPrefix, QStringLiteral("AB1")}});
    signIn(QStringLiteral("a@school.test"));
    SchoolContext context(*m_counting, auth());

    auto stale = context.loadSchoolId();
    context.reset();
    signOut();
    // The dropped load still has to run to its end; only then has its result had the chance to be
    // stored wrongly.
    await(std::move(stale));
    EXPECT_EQ(context.schoolId(), std::nullopt);
    EXPECT_FALSE(context.isInitialized());
    EXPECT_FALSE(context.isLoading());
}

// Here the context must react to the account service by itself, since reset() is never called. The
// steps build on each other, so their order matters.
TEST_F(SchoolContextTest, AnySignOutOrOtherAccountForgetsTheSchool)
{
    addAccount(QStringLiteral("a@school.test"), {{m::field::schoolPrefix, QStringLiteral("AB1")}});
    addAccount(QStringLiteral("b@school.test"), {{m::field::schoolPrefix, QStringLiteral("CD2")}});
    SchoolContext context(*m_counting, auth());

    // Loaded while nobody was signed in: the next sign-in reads the profile.
    await(context.loadSchoolId());
    ASSERT_TRUE(context.isInitialized());
    signIn(QStringLiteral("a@school.test"));
    // "Initialized" was true only for having no user, so a sign-in has to clear it.
    EXPECT_FALSE(context.isInitialized());
    await(context.loadSchoolId());
    EXPECT_EQ(context.schoolId(), QStringLiteral("AB1"));

    // The same account signing in again keeps its school.
    signIn(QStringLiteral("a@school.test"));
    EXPECT_EQ(context.schoolId(), QStringLiteral("AB1"));

    // Signed out by the account service itself, not by the panel.
    signOut();
    EXPECT_EQ(context.schoolId(), std::nullopt);
    EXPECT_FALSE(context.isInitialized());

    // Another account replacing the first without a sign-out in between.
    signIn(QStringLiteral("a@school.test"));
    await(context.loadSchoolId());
    signIn(QStringLiteral("b@school.test"));
    // Checked before the new load: the first account's school must be gone at once, not merely
    // replaced later.
    EXPECT_EQ(context.schoolId(), std::nullopt);
    await(context.loadSchoolId());
    EXPECT_EQ(context.schoolId(), QStringLiteral("CD2"));

    // A sign-out while the profile is being read drops what the read finds.
    signOut();
    signIn(QStringLiteral("a@school.test"));
    // Slows the store so that the read is still pending when the sign-out happens.
    setStoreDelay(std::chrono::milliseconds(200));
    auto stale = context.loadSchoolId();
    EXPECT_TRUE(context.isLoading());
    signOut();
    // The flag drops with the sign-out itself, before the old read has come back.
    EXPECT_FALSE(context.isLoading());
    // Lets the late answer arrive; the checks after it show that it changed nothing.
    await(std::move(stale));
    EXPECT_EQ(context.schoolId(), std::nullopt);
    EXPECT_FALSE(context.isInitialized());
    EXPECT_FALSE(context.isLoading());
}

} // namespace
} // namespace orvella::core::test
