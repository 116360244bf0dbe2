/*
 * Opens the application environment with the Firebase backend, without a real service behind it.
 * firebaseSettings() builds the settings from a made-up process environment, and each test adds an
 * in-memory secure store before moving the options into AppEnvironment::open(). One test expects
 * the start to fail over a missing option, the other expects it to succeed and to stay signed out.
 */
#include "AppEnvironment.h"
#include "SecureRefreshTokenStore.h"
#include "cloud/CloudError.h"
#include "core/device/PreferenceStore.h"
#include "core/device/SecureCredentialStore.h"
#include "core/settings/SettingsLoader.h"
#include "support/Await.h"
#include "support/MemorySecureStore.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcessEnvironment>
#include <QTcpServer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace orvella;

namespace {

core::DeploymentSettings firebaseSettings(const QTemporaryDir &dir, const QString &hosts, bool withApiKey)
{
    // Starts empty rather than from the system's environment, so variables set on the machine are
    // not passed to the loader.
    QProcessEnvironment env;
    env.insert(QStringLiteral("ORVELLA_DATA_DIR"), dir.path());
    env.insert(QStringLiteral("ORVELLA_BACKEND"), QStringLiteral("firebase"));
    if (withApiKey)
        env.insert(QStringLiteral("ORVELLA_FIREBASE_API_KEY"), QStringLiteral("key"));
    env.insert(QStringLiteral("ORVELLA_FIREBASE_PROJECT_ID"), QStringLiteral("demo-orvella"));
    env.insert(QStringLiteral("ORVELLA_FIREBASE_STORAGE_BUCKET"), QStringLiteral("demo-orvella.appspot.com"));
    env.insert(QStringLiteral("ORVELLA_FIREBASE_APP_ID"), QStringLiteral("1:1:web:1"));
    env.insert(QStringLiteral("ORVELLA_FIREBASE_MESSAGING_SENDER_ID"), QStringLiteral("1"));
    env.insert(QStringLiteral("ORVELLA_FIREBASE_AUTH_DOMAIN"),
               QStringLiteral("demo-orvella.firebaseapp.com"));
    // Gives three variables, such as ORVELLA_FIREBASE_AUTH_EMULATOR_HOST, the same address, so
    // these services point at the local machine.
    for (const char *name : {"AUTH", "FIRESTORE", "STORAGE"})
        env.insert(QStringLiteral("ORVELLA_FIREBASE_%1_EMULATOR_HOST").arg(QLatin1StringView(name)), hosts);
    return core::SettingsLoader::load(env);
}

} // namespace

TEST(FirebaseEnvironment, MissingOptionStopsTheStartNamingIt)
{
    QTemporaryDir dir;
    app::EnvironmentOptions options;
    options.settings = firebaseSettings(dir, QStringLiteral("127.0.0.1:9"), false);
    options.secureStore = std::make_unique<test::MemorySecureStore>();
    // ADD_FAILURE() is reached only if open() returns. The message has to name both the option and
    // the variable that sets it, so that whoever starts the application knows what to supply.
    try {
        app::AppEnvironment::open(std::move(options));
        ADD_FAILURE() << "started without an API key";
    } catch (const cloud::CloudError &error) {
        EXPECT_TRUE(error.message().contains(QStringLiteral("apiKey"))) << error.message().toStdString();
        EXPECT_TRUE(error.message().contains(QStringLiteral("ORVELLA_FIREBASE_API_KEY")));
    }
}

// With its options the backend starts (nothing is asked of the network to start); a session kept
// from an earlier run that the service no longer knows leaves the application signed out.
TEST(FirebaseEnvironment, StartsWithItsServicesAndStaysSignedOutWithoutASession)
{
    // Declared before the environment and so destroyed after it: the data directory outlasts
    // whatever uses it.
    QTemporaryDir dir;
    quint16 closedPort = 0;
    {
        // Port 0 lets the system choose a free port. The server closes at the end of this block,
        // which leaves a port number where nothing listens.
        QTcpServer closed;
        ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
        closedPort = closed.serverPort();
    }
    auto secure = std::make_unique<test::MemorySecureStore>();
    // The stale token goes in before the store is moved into the options; after that, "secure" is
    // empty.
    secure->secrets.insert(app::SecureRefreshTokenStore::key(), QStringLiteral("stale-token"));
    app::EnvironmentOptions options;
    options.settings = firebaseSettings(dir, QStringLiteral("127.0.0.1:%1").arg(closedPort), true);
    options.secureStore = std::move(secure);
    const auto environment = app::AppEnvironment::open(std::move(options));
    cloud::CloudServices &services = environment->services();
    EXPECT_TRUE(services.documents && services.auth && services.storage && services.remoteConfig &&
                services.crashReporter);
    EXPECT_FALSE(services.accountAdministration); // the platform's backend functions' work
    EXPECT_EQ(environment->taskProcessor(), nullptr);

    // The restore attempt fails on the closed port: still signed out, the token kept for next time.
    QElapsedTimer waited;
    // The failed connection is reported through the event loop, so events are processed for half a
    // second before the state is checked.
    waited.start();
    while (waited.elapsed() < 500)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_FALSE(services.auth->currentUser().has_value());
    // Read back through the environment, which has held the store since the move.
    EXPECT_EQ(await(environment->context().secureStore->read(app::SecureRefreshTokenStore::key())),
              QStringLiteral("stale-token"));
}
