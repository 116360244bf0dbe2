#include "LocalStoreFixture.h"

#include <QFile>
#include <QProcess>
#include <QThread>
#include <sqlite3.h>

using namespace orvella::cloud;
using namespace orvella::cloud::local;
using namespace orvella::cloud::local::test;

namespace {

QByteArray readAll(const QString &fileName)
{
    QFile f(fileName);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST_F(LocalStoreTest, ReopenedStoreKeepsItsDocuments)
{
    await(store().set(doc("schools/ABC"), {{str("name"), Value(str("Alpha"))}}));
    closeStore();
    const auto snapshot = await(store().getDocument(doc("schools/ABC")));
    ASSERT_TRUE(snapshot.exists());
    EXPECT_EQ(snapshot.value(str("name")).toString(), str("Alpha"));
}

TEST_F(LocalStoreTest, RefusesFilesThatAreNotItsOwnWithoutTouchingThem)
{
    const QString file = folder() + QLatin1Char('/') + LocalDocumentStore::databaseFileName();
    struct Case {
        const char *name;
        std::function<void()> make;
    };
    const QList<Case> cases = {
        {"text file",
         [&] {
             QFile f(file);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write(QByteArray(8192, 'x'));
         }},
        {"another application's database",
         [&] {
             sqlite3 *db = nullptr;
             ASSERT_EQ(sqlite3_open(file.toUtf8().constData(), &db), SQLITE_OK);
             sqlite3_exec(db, "CREATE TABLE t(x); INSERT INTO t VALUES(1);", nullptr, nullptr, nullptr);
             sqlite3_close(db);
         }},
        {"a store of a newer schema",
         [&] {
             closeStore();
             store();
             closeStore();
             sqlite3 *db = nullptr;
             ASSERT_EQ(sqlite3_open(file.toUtf8().constData(), &db), SQLITE_OK);
             sqlite3_exec(db, "PRAGMA user_version=99", nullptr, nullptr, nullptr);
             sqlite3_close(db);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        closeStore();
        QFile::remove(file);
        QFile::remove(file + QStringLiteral("-wal"));
        QFile::remove(file + QStringLiteral("-shm"));
        c.make();
        const QByteArray before = readAll(file);
        QString message;
        try {
            store();
            ADD_FAILURE() << "opened";
        } catch (const CloudError &e) {
            EXPECT_EQ(e.code(), QStringLiteral("failed-precondition"));
            message = e.message();
        }
        EXPECT_FALSE(message.isEmpty());
        EXPECT_EQ(readAll(file), before) << "the file was changed";
    }
}

TEST_F(LocalStoreTest, SecondProcessIsRefusedWhileTheFolderIsOpen)
{
    store();
    QProcess child;
    child.start(QStringLiteral(STORE_CHILD_PATH), {QStringLiteral("open"), folder()});
    ASSERT_TRUE(child.waitForFinished(30000));
    const QString output = QString::fromUtf8(child.readAllStandardError());
    EXPECT_EQ(child.exitCode(), 3) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("in use by another process"))) << output.toStdString();

    closeStore();
    child.start(QStringLiteral(STORE_CHILD_PATH), {QStringLiteral("open"), folder()});
    ASSERT_TRUE(child.waitForFinished(30000));
    EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();
}

// A writer killed at random points in the middle of large batches: after reopening, every batch
// is there whole or not at all.
TEST_F(LocalStoreTest, KilledWriterLeavesEachBatchWholeOrAbsent)
{
    for (int round = 0; round < 4; ++round) {
        QProcess child;
        child.start(QStringLiteral(STORE_CHILD_PATH), {QStringLiteral("write-batches"), folder()});
        // Wait until it has committed a batch or two, then kill it without warning, most likely in
        // the middle of the next one.
        QByteArray output;
        while (output.count("committed") < 1 + round % 2 && child.waitForReadyRead(60000))
            output += child.readAllStandardOutput();
        ASSERT_TRUE(output.contains("committed")) << child.readAllStandardError().toStdString();
        QThread::msleep(5 + 13 * round);
        child.kill();
        child.waitForFinished(30000);

        const auto all = await(store().getQuery(Query(coll("items"))));
        std::map<std::int64_t, int> perGeneration;
        for (const auto &d : all)
            ++perGeneration[d.value(str("generation")).toInteger()];
        std::int64_t latest = -1;
        for (const auto &[generation, count] : perGeneration) {
            EXPECT_EQ(count, 400) << "generation " << generation << " is partial";
            latest = std::max(latest, generation);
        }
        // Each batch overwrites the 400 documents, so one generation stands; the writer got that far.
        EXPECT_EQ(perGeneration.size(), 1u);
        EXPECT_GE(latest, 1);
        const auto marker = await(store().getDocument(doc("meta/progress")));
        if (marker.exists()) {
            EXPECT_EQ(marker.value(str("generation")).toInteger(), latest);
        }
        closeStore();
    }
}
