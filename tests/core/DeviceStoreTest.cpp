/*
 * Checks what is kept on the device for a remembered login and for preferences. With no secret
 * service to reach, remembering must report that the password was not kept, log that once and
 * still hold on to the e-mail and the flag. The settings store is checked by writing with one
 * instance and reading the same file with another.
 */
#include "core/device/InMemoryPreferenceStore.h"
#include "core/device/KeychainCredentialStore.h"
#include "core/device/RememberedLogin.h"
#include "core/device/SettingsPreferenceStore.h"
#include "core/log/LogCapture.h"
#include "support/Await.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace orvella::core::test {
namespace {

// No secret service can be reached: the session bus points nowhere.
class NoSecretServiceTest : public ::testing::Test {
protected:
    // Set once before the first test of the suite and not restored, so whatever runs later in the
    // same process sees this address too.
    static void SetUpTestSuite()
    {
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/orvella-test-bus");
    }
};

TEST_F(NoSecretServiceTest, RememberedPasswordIsNotStoredAnywhereAndTheLogSaysWhy)
{
    const QString password = QStringLiteral("S3cret-Horse-Battery");
    InMemoryPreferenceStore preferences;
    KeychainCredentialStore secure(QStringLiteral("OrvellaTest"));
    const RememberedLogin login(preferences, secure);

    log::LogCapture capture;
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(await(login.remember(QStringLiteral("ann@example.org"), password)));
    // In milliseconds: an unreachable service has to end in an answer within ten seconds, not in a
    // hang.
    EXPECT_LT(timer.elapsed(), 10'000);

    EXPECT_EQ(capture.lines().size(), 1) << qPrintable(capture.lines().join(QLatin1Char('\n')));
    EXPECT_TRUE(capture.contains(QStringLiteral("not stored")));
    for (const QString &line : capture.lines())
        EXPECT_FALSE(line.contains(password));
    // The e-mail and the flag are remembered; the password is nowhere in the preferences.
    EXPECT_EQ(preferences.string(preferenceKey::rememberedEmail), QStringLiteral("ann@example.org"));
    EXPECT_TRUE(preferences.flag(preferenceKey::rememberMe));
    for (auto it = preferences.all().cbegin(); it != preferences.all().cend(); ++it) {
        EXPECT_NE(it.key(), secureKey::rememberedPassword);
        EXPECT_FALSE(it.value().toString().contains(password));
    }

    // The e-mail and the flag are enough for a result; the missing password shows as an empty
    // optional, not as a failed load.
    const auto loaded = await(login.load());
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->email, QStringLiteral("ann@example.org"));
    EXPECT_FALSE(loaded->password.has_value());

    await(login.forget());
    EXPECT_FALSE(await(login.load()).has_value());
    EXPECT_FALSE(preferences.contains(preferenceKey::rememberedEmail));
}

TEST(PreferenceStoreTest, SettingsStoreKeepsValuesAcrossInstances)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("prefs.ini"));
    {
        // The inner scope destroys this instance before the file is opened again, so the values
        // read below come from the file and not from memory.
        SettingsPreferenceStore store(file);
        store.setValue(preferenceKey::languageCode, QStringLiteral("ar"));
        store.setValue(preferenceKey::rememberMe, true);
        store.setValue(preferenceKey::rememberedEmail, QStringLiteral("a@b.org"));
        // Set and then removed, so the reopened store must not bring the key back.
        store.remove(preferenceKey::rememberedEmail);
    }
    const SettingsPreferenceStore reopened(file);
    EXPECT_EQ(reopened.string(preferenceKey::languageCode), QStringLiteral("ar"));
    EXPECT_TRUE(reopened.flag(preferenceKey::rememberMe));
    EXPECT_FALSE(reopened.contains(preferenceKey::rememberedEmail));
}

} // namespace
} // namespace orvella::core::test
