/*
 * Checks the crash reporter's file under concurrent writers, and the set of services that
 * openLocalServices() builds over one data folder. The second test follows one user from
 * administration to sign-in and back, then writes through storage, crash reporter and documents
 * and looks for the files they leave. Both tests run in the fixture's temporary folder with its
 * hand-moved clock.
 */
#include "cloud/local/LocalServices.h"

#include "LocalServicesFixture.h"
#include "cloud/local/FileCrashReporter.h"
#include "cloud/local/SharedLocalAccounts.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <thread>
#include <vector>

using namespace orvella::cloud;
using namespace orvella::cloud::local;
using namespace orvella::cloud::local::test;

TEST_F(LocalServicesTest, CrashReportsAreOneJsonLineEachFromAnyThread)
{
    ASSERT_TRUE(QDir().mkpath(dataFolder()));
    FileCrashReporter reporter(dataFolder(), m_clock);
    // Written before the threads start, so it is the first line. The line break in the stack has
    // to be escaped in the JSON, or the split below would find one line too many.
    reporter.recordError(QStringLiteral("Unhandled CloudError: unavailable"),
                         QStringLiteral("frame 1\nframe 2"),
                         {QStringLiteral("page: StudentsPage"), QStringLiteral("school: ABC")}, true);

    constexpr int threads = 4;
    constexpr int perThread = 50;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        // The loop changes t, so it is captured by value; the reporter can be captured by
        // reference because the threads are joined before it goes out of scope.
        workers.emplace_back([&reporter, t] {
            for (int i = 0; i < perThread; ++i)
                reporter.recordError(QStringLiteral("error %1/%2").arg(t).arg(i), QString(), {}, false);
        });
    }
    for (std::thread &w : workers)
        w.join();

    const QList<QByteArray> lines = readAll(reporter.filePath()).split('\n');
    // That is 1 + 4 * 50 + 1 = 202 pieces: the fatal report, 200 errors and the empty piece after
    // the final newline.
    ASSERT_EQ(lines.size(), 1 + threads * perThread + 1); // the last line ends with its newline
    EXPECT_TRUE(lines.last().isEmpty());
    const QJsonObject first = QJsonDocument::fromJson(lines.at(0)).object();
    EXPECT_EQ(first.value(QStringLiteral("time")).toString(), QStringLiteral("2026-01-01T00:00:00Z"));
    EXPECT_TRUE(first.value(QStringLiteral("fatal")).toBool());
    EXPECT_EQ(first.value(QStringLiteral("text")).toString(),
              QStringLiteral("Unhandled CloudError: unavailable"));
    EXPECT_EQ(first.value(QStringLiteral("stack")).toString(), QStringLiteral("frame 1\nframe 2"));
    EXPECT_EQ(first.value(QStringLiteral("information")).toArray(),
              QJsonArray({QStringLiteral("page: StudentsPage"), QStringLiteral("school: ABC")}));
    // The order of lines from different threads is not fixed, so the texts are gathered in a set.
    // Each "t/i" text is unique, so 200 entries mean that no report was lost or overwritten.
    QSet<QString> texts;
    // Skips the fatal report at the front and the empty piece at the end.
    for (qsizetype i = 1; i + 1 < lines.size(); ++i) {
        QJsonParseError error{};
        const QJsonObject report = QJsonDocument::fromJson(lines.at(i), &error).object();
        ASSERT_EQ(error.error, QJsonParseError::NoError) << lines.at(i).toStdString();
        EXPECT_FALSE(report.value(QStringLiteral("fatal")).toBool());
        texts.insert(report.value(QStringLiteral("text")).toString());
    }
    EXPECT_EQ(texts.size(), threads * perThread);
}

TEST_F(LocalServicesTest, OpensTheWholeBackendInOneFolder)
{
    CloudServices services = openLocalServices({dataFolder(), {}, m_clock, cheapHashing()});
    ASSERT_TRUE(services.documents && services.auth && services.storage && services.remoteConfig &&
                services.crashReporter && services.accountAdministration);

    // Administration and sign-in act on the same accounts, and either may outlive the other.
    const QString uid = await(services.accountAdministration->createUser(
        QStringLiteral("admin@school.example"), QStringLiteral("Admin-pass-1")));
    int notifications = 0;
    QObject::connect(services.auth.get(), &AuthBackend::authStateChanged, [&] { ++notifications; });
    EXPECT_EQ(
        await(services.auth->signIn(QStringLiteral("admin@school.example"), QStringLiteral("Admin-pass-1")))
            .uid,
        uid);
    EXPECT_EQ(notifications, 1);
    // Disabling the account through administration also ends the session in the auth service,
    // which brings the second notification.
    await(services.accountAdministration->setDisabled(uid, true));
    EXPECT_FALSE(services.auth->currentUser().has_value());
    EXPECT_EQ(notifications, 2);
    // With the auth service gone, administration must still reach the accounts.
    services.auth.reset();
    EXPECT_EQ(await(services.accountAdministration->listUsers()).size(), 1);

    // Gives each of these services something to write, so that its file exists when the names are
    // checked.
    await(services.storage->putData(QStringLiteral("a/b.txt"), QByteArray("x"), QString(), {}));
    services.crashReporter->recordError(QStringLiteral("oops"), QString(), {}, false);
    await(services.documents->set(doc("schools/ABC"), {{str("name"), Value(str("Alpha"))}}));
    for (const char *name : {"store.sqlite", "accounts.sqlite", "storage/a/b.txt", "crash_reports.jsonl"})
        EXPECT_TRUE(QFileInfo::exists(dataFolder() + QLatin1Char('/') + QString::fromLatin1(name))) << name;

    // The folder belongs to one backend at a time.
    EXPECT_EQ(errorCodeOf([&] {
                  // The services opened above are still alive and hold the folder, so this second
                  // opening must throw.
                  openLocalServices({dataFolder(), {}, m_clock, cheapHashing()});
              }),
              QStringLiteral("failed-precondition"));
}
