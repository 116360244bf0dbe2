/*
 * Drives the provider of the signed-in user's data through sign-in, sign-out and the school's chat
 * schedule. A sign-in sets off a profile read; the school id found there leads to the school's
 * settings document, which the provider follows and from which it works out the lock by the
 * hand-moved clock. These steps end asynchronously, so the tests wait for a condition before they
 * check the rest. The tests about late answers delay the store and change the user in the
 * meantime.
 */
#include "core/state/UserProvider.h"

#include "StateFixture.h"
#include "core/device/InMemoryPreferenceStore.h"
#include "core/l10n/LocaleProvider.h"
#include "core/log/LogCapture.h"
#include "core/state/CoreTexts.h"

#include <QSignalSpy>
#include <QTest>

namespace orvella::core::test {
namespace {

// Runs the event loop while waiting, so answers and listener deliveries can arrive. False means
// that 5 seconds passed without the condition holding.
bool eventually(const std::function<bool()> &condition)
{
    return QTest::qWaitFor(condition, 5000);
}

class UserProviderTest : public StateTest {
public:
    void SetUp() override
    {
        StateTest::SetUp();
        m_locale.setLocale(QStringLiteral("en"));
        // Half past eleven at night lies inside the default lock from 22:00 to 07:00, so an
        // enabled schedule locks as soon as it is loaded.
        m_clock->set(QDateTime(QDate(2026, 1, 15), QTime(23, 30))); // local time
    }
    void TearDown() override
    {
        // The provider was built over the counting store and the auth backend, so it goes before
        // the base class takes them away.
        m_provider.reset();
        StateTest::TearDown();
    }

    // The first call creates the provider, so where a test places it decides whether loading
    // starts from the constructor or from a later sign-in.
    UserProvider &provider()
    {
        if (!m_provider)
            m_provider = std::make_unique<UserProvider>(*m_counting, auth(), m_clock, m_locale);
        return *m_provider;
    }

    QString addAdmin(const QString &email, const QString &fullName, ValueMap extra = {})
    {
        extra.insert(m::field::role, m::role::admin);
        extra.insert(m::field::fullName, fullName);
        // Differs from the account's address, so a provider that took the email from the document
        // would be caught.
        extra.insert(m::field::email, QStringLiteral("stale-copy@school.test"));
        return addAccount(email, extra);
    }
    // Writes the settings of school AB1 only, so the user's profile has to carry that school id.
    // The default times wrap around midnight: off at 22:00, on again at 07:00 the next day.
    void putSchedule(bool enabled, const QString &disable = QStringLiteral("22:00"),
                     const QString &enable = QStringLiteral("07:00"))
    {
        put(m::collection::schoolSettings, QStringLiteral("AB1"),
            {{m::field::isScheduledChatLockEnabled, enabled},
             {m::field::chatDisableTime, disable},
             {m::field::chatEnableTime, enable}});
    }

    // Has to stay above m_locale, which is built from it; members are constructed in the order of
    // their declaration.
    InMemoryPreferenceStore m_preferences;
    LocaleProvider m_locale{m_preferences};
    std::unique_ptr<UserProvider> m_provider;
};

TEST_F(UserProviderTest, LoadsTheProfileAtSignInAndFollowsTheChatSchedule)
{
    addAdmin(QStringLiteral("dana@school.test"), QStringLiteral("Dana"),
             {{m::field::schoolId, QStringLiteral("AB1")},
              {m::field::isModerator, true},
              {m::field::profilePictureUrl, QStringLiteral("https://pictures.test/dana.jpg")},
              {m::field::profilePictureThumbUrl, QStringLiteral("https://pictures.test/dana_200.jpg")},
              {m::field::profileImageUpdatedAt, std::int64_t{1'767'225'600'000}}});
    putSchedule(true);
    // Created before the sign-in, so it is the change of user that sets off the load.
    provider();
    signIn(QStringLiteral("dana@school.test"));

    // The lock comes last, after the profile and then the settings. Once it holds, the values
    // below can be checked without waiting.
    ASSERT_TRUE(eventually([&] { return provider().isChatLocked(); }));
    EXPECT_EQ(provider().currentUser()->email, QStringLiteral("dana@school.test"));
    EXPECT_EQ(provider().role(), m::role::admin);
    EXPECT_EQ(provider().fullName(), QStringLiteral("Dana"));
    EXPECT_EQ(provider().email(), QStringLiteral("dana@school.test")); // the account's, not the document's
    EXPECT_EQ(provider().profilePictureUrl(), QStringLiteral("https://pictures.test/dana.jpg"));
    EXPECT_EQ(provider().profilePictureThumbUrl(), QStringLiteral("https://pictures.test/dana_200.jpg"));
    EXPECT_EQ(provider().schoolId(), QStringLiteral("AB1"));
    EXPECT_TRUE(provider().isModerator());
    EXPECT_EQ(provider().profileImageUpdatedAt(), 1'767'225'600'000);
    EXPECT_EQ(provider().chatLockMessage(), QStringLiteral("School has disabled this feature until 7:00 AM"));

    // Attached when loading is over, so only the later changes are counted.
    QSignalSpy changed(&provider(), &UserProvider::changed);
    // Switching the schedule off unlocks with that delivery, not at the next tick.
    putSchedule(false);
    ASSERT_TRUE(eventually([&] { return !provider().isChatLocked(); }));
    EXPECT_EQ(provider().chatLockMessage(), QString());
    EXPECT_EQ(provider().chatSettings()->value(m::field::isScheduledChatLockEnabled), Value(false));
    // New settings and the lifted lock arrive together and are announced once, not once each.
    EXPECT_EQ(changed.count(), 1);

    putSchedule(true);
    ASSERT_TRUE(eventually([&] { return provider().isChatLocked(); }));
    // The lock has not changed, yet the message has to follow the language.
    m_locale.setLocale(QStringLiteral("ar"));
    EXPECT_EQ(provider().chatLockMessage(),
              QString::fromUtf8(texts::chatLockedUntil.ar)
                  .arg(QLocale(QStringLiteral("ar")).toString(QTime(7, 0), QLocale::ShortFormat)));
    m_locale.setLocale(QStringLiteral("en"));

    // The tick: unlocked once the clock reaches the enable time, and quiet when nothing changes.
    changed.clear();
    provider().evaluateChatLock();
    EXPECT_EQ(changed.count(), 0);
    // The lock that began on the evening of the 15th ends on the morning of the 16th, so this also
    // covers the step over midnight.
    m_clock->set(QDateTime(QDate(2026, 1, 16), QTime(7, 0)));
    provider().evaluateChatLock();
    EXPECT_FALSE(provider().isChatLocked());
    EXPECT_EQ(changed.count(), 1);
    provider().evaluateChatLock();
    EXPECT_EQ(changed.count(), 1);

    // A settings document that goes away takes the lock with it.
    m_clock->set(QDateTime(QDate(2026, 1, 16), QTime(23, 0)));
    // 23:00 is past 22:00, so the lock comes back. It must be on here, or the removal below would
    // have nothing to lift.
    provider().evaluateChatLock();
    ASSERT_TRUE(provider().isChatLocked());
    remove(m::collection::schoolSettings, QStringLiteral("AB1"));
    // Waits for the settings alone. Lock and message must be gone by the same moment, so they are
    // checked without another wait.
    ASSERT_TRUE(eventually([&] { return !provider().chatSettings(); }));
    EXPECT_FALSE(provider().isChatLocked());
    EXPECT_EQ(provider().chatLockMessage(), QString());
}

TEST_F(UserProviderTest, SignOutClearsEverythingAndStopsFollowingTheSchool)
{
    addAdmin(QStringLiteral("dana@school.test"), QStringLiteral("Dana"),
             {{m::field::schoolId, QStringLiteral("AB1")}});
    putSchedule(true);
    signIn(QStringLiteral("dana@school.test"));
    provider(); // created while signed in: loads at once
    ASSERT_TRUE(eventually([&] { return provider().isChatLocked(); }));

    QSignalSpy changed(&provider(), &UserProvider::changed);
    signOut();
    // One signal for the whole reset, not one for each field, and it has been sent by the time
    // signOut returns.
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(provider().currentUser(), std::nullopt);
    EXPECT_EQ(provider().role(), std::nullopt);
    EXPECT_EQ(provider().fullName(), std::nullopt);
    EXPECT_EQ(provider().email(), std::nullopt);
    EXPECT_EQ(provider().schoolId(), std::nullopt);
    EXPECT_EQ(provider().chatSettings(), std::nullopt);
    EXPECT_FALSE(provider().isChatLocked());
    EXPECT_EQ(provider().chatLockMessage(), QString());

    // A listener of our own sees the next change; the provider's must not any more.
    std::optional<DocumentSnapshot> seen;
    const ListenerRegistration watcher = store().listenDocument(
        doc(m::collection::schoolSettings, QStringLiteral("AB1")),
        [&](const DocumentSnapshot &s) { seen = s; }, [](const CloudError &) {});
    putSchedule(true, QStringLiteral("20:00"));
    // Waits for 20:00 and not just for a first snapshot, since the listener may begin with the
    // document as it was, at 22:00.
    ASSERT_TRUE(eventually(
        [&] { return seen && seen->value(m::field::chatDisableTime) == Value(QStringLiteral("20:00")); }));
    EXPECT_EQ(provider().chatSettings(), std::nullopt);
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(UserProviderTest, AMalformedFieldKeepsTheFieldsBeforeIt)
{
    // The thumbnail url is the number 42 where text is expected. The fields are taken in a fixed
    // order, so the picture url before it stays, while the school id after it is never reached.
    addAdmin(QStringLiteral("dana@school.test"), QStringLiteral("Dana"),
             {{m::field::profilePictureUrl, QStringLiteral("https://pictures.test/dana.jpg")},
              {m::field::profilePictureThumbUrl, 42},
              {m::field::schoolId, QStringLiteral("AB1")}});
    signIn(QStringLiteral("dana@school.test"));
    // In place before the provider is created, because the user is signed in already and the load
    // begins at once.
    log::LogCapture capture;
    provider();
    ASSERT_TRUE(eventually(
        [&] { return capture.contains(QStringLiteral("Error fetching user data in provider: ")); }));
    EXPECT_EQ(provider().role(), m::role::admin);
    EXPECT_EQ(provider().fullName(), QStringLiteral("Dana"));
    EXPECT_EQ(provider().email(), QStringLiteral("dana@school.test"));
    EXPECT_EQ(provider().profilePictureUrl(), QStringLiteral("https://pictures.test/dana.jpg"));
    EXPECT_EQ(provider().profilePictureThumbUrl(), std::nullopt);
    EXPECT_EQ(provider().schoolId(), std::nullopt);
}

TEST_F(UserProviderTest, AMissingProfileChangesNothingAndSaysNothing)
{
    addAccount(QStringLiteral("new@school.test"), {});
    signIn(QStringLiteral("new@school.test"));
    provider();
    // Without a profile no signal comes, so the number of answered reads is what the test can wait
    // for.
    ASSERT_TRUE(eventually([&] { return m_counting->documentReadsAnswered == 1; }));

    QSignalSpy changed(&provider(), &UserProvider::changed);
    // Loads a second time, now under the spy, since the first load was over before the spy was
    // attached.
    await(provider().loadProfile());
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(provider().currentUser()->email, QStringLiteral("new@school.test"));
    // The user is known from the account, but role and email are filled in only along with a
    // profile, so both stay empty.
    EXPECT_EQ(provider().role(), std::nullopt);
    EXPECT_EQ(provider().email(), std::nullopt);
}

TEST_F(UserProviderTest, AProfileReadThatEndsAfterSignOutLeavesNothing)
{
    addAdmin(QStringLiteral("dana@school.test"), QStringLiteral("Dana"),
             {{m::field::schoolId, QStringLiteral("AB1")}});
    putSchedule(true);
    provider();
    // Set after the seeding, which would otherwise be slowed down too.
    setStoreDelay(std::chrono::milliseconds(150));
    signIn(QStringLiteral("dana@school.test"));
    // The read must be out before the sign-out, or there would be no late answer to test.
    ASSERT_EQ(m_counting->documentReads, 1);
    signOut();
    // The answer arrives with nobody signed in and must be dropped. A school id taken from it
    // would bring in the settings as well.
    ASSERT_TRUE(eventually([&] { return m_counting->documentReadsAnswered == 1; }));
    EXPECT_EQ(provider().fullName(), std::nullopt);
    EXPECT_EQ(provider().schoolId(), std::nullopt);
    EXPECT_EQ(provider().chatSettings(), std::nullopt);
}

TEST_F(UserProviderTest, TheNextUsersProfileIsNeverMixedWithTheLastOne)
{
    addAdmin(QStringLiteral("dana@school.test"), QStringLiteral("Dana"));
    addAdmin(QStringLiteral("lana@school.test"), QStringLiteral("Lana"));
    provider();
    QStringList namesSeen;
    // Notes the name at each signal, because a wrong name that shows only for a moment would be
    // gone by the final check.
    QObject::connect(&provider(), &UserProvider::changed,
                     [&] { namesSeen << provider().fullName().value_or(QString()); });
    setStoreDelay(std::chrono::milliseconds(150));
    signIn(QStringLiteral("dana@school.test"));
    signOut();
    signIn(QStringLiteral("lana@school.test"));
    // With both reads answered, Dana's late answer has come through as well; checking earlier
    // could miss it.
    ASSERT_TRUE(eventually([&] { return m_counting->documentReadsAnswered == 2; }));
    EXPECT_EQ(provider().fullName(), QStringLiteral("Lana"));
    EXPECT_FALSE(namesSeen.contains(QStringLiteral("Dana"))) << namesSeen.join(u',').toStdString();
}

} // namespace
} // namespace orvella::core::test
