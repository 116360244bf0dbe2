/*
 * Runs LocalRemoteConfig against a remote_config.json in a temporary folder, with the minimum
 * fetch interval measured on a clock that the tests move by hand. The usual path is to write the
 * file, move the clock, await fetchAndActivate() and read the values back through the getters. The
 * awaited result is true when new values became active and false when nothing changed; a failed
 * fetch throws a CloudError, whose code awaitedCode() returns.
 */
#include "cloud/local/LocalRemoteConfig.h"

#include "LocalServicesFixture.h"

using namespace orvella::cloud;
using namespace orvella::cloud::local;
using namespace orvella::cloud::local::test;

namespace {

class LocalRemoteConfigTest : public LocalServicesTest {
protected:
    void SetUp() override
    {
        LocalServicesTest::SetUp();
        // The fixture only names this subfolder of its temporary directory, so it has to be made
        // before writeConfig() can open a file in it.
        ASSERT_TRUE(QDir().mkpath(dataFolder()));
        m_config = std::make_unique<LocalRemoteConfig>(LocalRemoteConfigOptions{dataFolder(), m_clock});
        // The first number is the fetch time-out, the second the minimum interval between fetches:
        // 3,600,000 ms, the step that nextInterval() takes.
        m_config->setConfigSettings({std::chrono::milliseconds(5'000), std::chrono::milliseconds(3'600'000)});
        m_config->setDefaults({{QStringLiteral("latest_version"), QStringLiteral("1.0.0")},
                               {QStringLiteral("force_update"), false},
                               {QStringLiteral("max_upload_mb"), 10}});
    }
    void writeConfig(const QByteArray &json)
    {
        // WriteOnly truncates, so a call replaces the whole file. The QFile closes when the
        // function returns, which puts the bytes on disk before the next fetch.
        QFile file(dataFolder() + QStringLiteral("/remote_config.json"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(json);
    }
    void nextInterval() { m_clock->advanceMSecs(3'600'000); }

    std::unique_ptr<LocalRemoteConfig> m_config;
};

} // namespace

TEST_F(LocalRemoteConfigTest, DefaultsStandInUntilFetchedValuesAreActivated)
{
    RemoteConfig &c = *m_config;
    // No file: nothing to activate, and none is created.
    EXPECT_FALSE(await(c.fetchAndActivate()));
    EXPECT_FALSE(QFile::exists(dataFolder() + QStringLiteral("/remote_config.json")));
    EXPECT_EQ(c.getString(QStringLiteral("latest_version")), QStringLiteral("1.0.0"));
    EXPECT_FALSE(c.getBool(QStringLiteral("force_update")));
    EXPECT_EQ(c.getInt(QStringLiteral("max_upload_mb")), 10);
    // Keys with neither a fetched value nor a default read as the empty value of the type asked
    // for, without an error.
    EXPECT_EQ(c.getString(QStringLiteral("unknown")), QString());
    EXPECT_FALSE(c.getBool(QStringLiteral("unknown")));
    EXPECT_EQ(c.getInt(QStringLiteral("unknown")), 0);
    EXPECT_EQ(c.getDouble(QStringLiteral("unknown")), 0.0);

    writeConfig(
        R"({"latest_version": "2.1.0", "force_update": true, "ratio": 0.25, "store_url": "https://x"})");
    // Makes the next fetch due whether or not the one that found no file started the interval.
    nextInterval();
    EXPECT_TRUE(await(c.fetchAndActivate()));
    EXPECT_EQ(c.getString(QStringLiteral("latest_version")), QStringLiteral("2.1.0"));
    EXPECT_TRUE(c.getBool(QStringLiteral("force_update")));
    // The same JSON boolean also reads as text.
    EXPECT_EQ(c.getString(QStringLiteral("force_update")), QStringLiteral("true"));
    EXPECT_EQ(c.getDouble(QStringLiteral("ratio")), 0.25);
    EXPECT_EQ(c.getInt(QStringLiteral("max_upload_mb")), 10) << "keys the platform lacks keep their default";
    EXPECT_EQ(c.getInt(QStringLiteral("latest_version")), 0) << "text that is no number reads as 0";

    // The same values again: fetched, but nothing new to activate.
    nextInterval();
    EXPECT_FALSE(await(c.fetchAndActivate()));
}

TEST_F(LocalRemoteConfigTest, FetchesWaitForTheMinimumInterval)
{
    RemoteConfig &c = *m_config;
    writeConfig(R"({"latest_version": "2.0.0"})");
    EXPECT_TRUE(await(c.fetchAndActivate()));

    writeConfig(R"({"latest_version": "3.0.0"})");
    // One millisecond short of the interval: the fetch is not an error, but it yields false and
    // the 3.0.0 already on disk stays unseen.
    m_clock->advanceMSecs(3'600'000 - 1);
    EXPECT_FALSE(await(c.fetchAndActivate()));
    EXPECT_EQ(c.getString(QStringLiteral("latest_version")), QStringLiteral("2.0.0"));

    // Now exactly 3,600,000 ms have passed since the first fetch, and reaching the limit is
    // enough.
    m_clock->advanceMSecs(1);
    EXPECT_TRUE(await(c.fetchAndActivate()));
    EXPECT_EQ(c.getString(QStringLiteral("latest_version")), QStringLiteral("3.0.0"));

    // With no interval every fetch reads the file; a broken file fails and keeps the active values.
    c.setConfigSettings({std::chrono::milliseconds(5'000), std::chrono::milliseconds(0)});
    // This is valid JSON, but its top level is an array where an object of keys is needed.
    writeConfig(R"(["not", "an", "object"])");
    EXPECT_EQ(awaitedCode(c.fetchAndActivate()), QStringLiteral("failed-precondition"));
    EXPECT_EQ(c.getString(QStringLiteral("latest_version")), QStringLiteral("3.0.0"));
    writeConfig(R"({"latest_version": "4.0.0"})");
    EXPECT_TRUE(await(c.fetchAndActivate()));
    EXPECT_EQ(c.getString(QStringLiteral("latest_version")), QStringLiteral("4.0.0"));
}

TEST_F(LocalRemoteConfigTest, AFetchThatOutlastsItsTimeOutFailsAndActivatesNothing)
{
    writeConfig(R"({"latest_version": "2.0.0"})");
    // The third option makes a fetch last 300 ms, so the 50 ms time-out below expires first, while
    // the later one of 5,000 ms leaves room.
    LocalRemoteConfig slow({dataFolder(), m_clock, std::chrono::milliseconds(300)});
    slow.setConfigSettings({std::chrono::milliseconds(50), std::chrono::milliseconds(0)});
    EXPECT_EQ(awaitedCode(slow.fetchAndActivate()), QStringLiteral("deadline-exceeded"));
    // This instance was given no defaults, so an empty string proves that nothing was activated.
    EXPECT_EQ(slow.getString(QStringLiteral("latest_version")), QString());

    slow.setConfigSettings({std::chrono::milliseconds(5'000), std::chrono::milliseconds(0)});
    // True also shows that the timed-out fetch left nothing behind: had 2.0.0 been active already,
    // there would be nothing new to activate.
    EXPECT_TRUE(await(slow.fetchAndActivate()));
    EXPECT_EQ(slow.getString(QStringLiteral("latest_version")), QStringLiteral("2.0.0"));

    // Gone while a fetch is under way: the fetch ends without touching it.
    auto fetch = slow.fetchAndActivate();
    auto late = std::make_unique<LocalRemoteConfig>(
        LocalRemoteConfigOptions{dataFolder(), m_clock, std::chrono::milliseconds(100)});
    auto lateFetch = late->fetchAndActivate();
    late.reset();
    // A completed fetch would have activated 2.0.0 and given true, so false means it ended without
    // activating. The other fetch gives false because its values are already active.
    EXPECT_FALSE(await(std::move(lateFetch)));
    EXPECT_FALSE(await(std::move(fetch)));
}
