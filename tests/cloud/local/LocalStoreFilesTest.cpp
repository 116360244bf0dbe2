/*
 * Tests what the document store leaves on disk and how it treats files it finds there: reopening,
 * foreign or newer databases, a second process, a writer killed in mid-batch, damaged documents,
 * deep nesting and file permissions. Most tests prepare the folder while the store is closed, by
 * raw SQLite calls, file operations or a child process at STORE_CHILD_PATH, and then call store()
 * to open it again. The order matters, since an open store keeps other processes out and would not
 * notice a changed setup.
 */
#include "LocalStoreFixture.h"
#include "cloud/local/DocumentCodec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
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
    // Destroys the store, so the next store() call opens the folder afresh and can only find what
    // reached the disk.
    closeStore();
    const auto snapshot = await(store().getDocument(doc("schools/ABC")));
    ASSERT_TRUE(snapshot.exists());
    EXPECT_EQ(snapshot.value(str("name")).toString(), str("Alpha"));
}

TEST_F(LocalStoreTest, RefusesFilesThatAreNotItsOwnWithoutTouchingThem)
{
    const QString file = folder() + QLatin1Char('/') + LocalDocumentStore::databaseFileName();
    // One way to put an unsuitable file in the store's place; the name appears in the trace of a
    // failing case.
    struct Case {
        const char *name;
        std::function<void()> make;
    };
    const QList<Case> cases = {
        {"text file",
         [&] {
             // The file is closed when the lambda returns, so its bytes are complete before the
             // test reads them for comparison.
             QFile f(file);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write(QByteArray(8192, 'x'));
         }},
        {"another application's database",
         [&] {
             // A sound SQLite file, but with a table that the store did not create, so being
             // readable by SQLite is not enough to be accepted.
             sqlite3 *db = nullptr;
             ASSERT_EQ(sqlite3_open(file.toUtf8().constData(), &db), SQLITE_OK);
             sqlite3_exec(db, "CREATE TABLE t(x); INSERT INTO t VALUES(1);", nullptr, nullptr, nullptr);
             sqlite3_close(db);
         }},
        {"a store of a newer schema",
         [&] {
             // Opening and closing creates a genuine store first; only its version number is then
             // raised, so nothing else can be the reason for refusal.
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
        // SQLite pairs the -wal and -shm files with a database by name, so leftovers of the
        // previous case must go along with the main file.
        QFile::remove(file);
        QFile::remove(file + QStringLiteral("-wal"));
        QFile::remove(file + QStringLiteral("-shm"));
        c.make();
        const QByteArray before = readAll(file);
        QString message;
        try {
            // When opening throws, the fixture's pointer stays empty. If it succeeds instead, the
            // failure is recorded and the remaining cases still run.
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
    // Holds the folder open in this process while the child tries to open it too.
    store();
    QProcess child;
    child.start(QStringLiteral(STORE_CHILD_PATH), {QStringLiteral("open"), folder()});
    ASSERT_TRUE(child.waitForFinished(30000));
    const QString output = QString::fromUtf8(child.readAllStandardError());
    // The child reports a refused opening with exit code 3 and a message on its standard error.
    EXPECT_EQ(child.exitCode(), 3) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("in use by another process"))) << output.toStdString();

    // The same command now has to succeed, which shows that the refusal came from the open store
    // and not from the child's arguments.
    closeStore();
    child.start(QStringLiteral(STORE_CHILD_PATH), {QStringLiteral("open"), folder()});
    ASSERT_TRUE(child.waitForFinished(30000));
    EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();
}

// A writer killed at random points in the middle of large batches: after reopening, every batch
// is there whole or not at all.
TEST_F(LocalStoreTest, KilledWriterLeavesEachBatchWholeOrAbsent)
{
    // The rounds share one folder, so a later child starts from whatever the killed one before it
    // left there.
    for (int round = 0; round < 4; ++round) {
        QProcess child;
        child.start(QStringLiteral(STORE_CHILD_PATH), {QStringLiteral("write-batches"), folder()});
        // Wait until it has committed a batch or two, then kill it without warning, most likely in
        // the middle of the next one.
        QByteArray output;
        // Even rounds wait for one "committed", odd rounds for two. The wait also ends when the
        // child exits or stays silent for 60 seconds, and the assertion below catches a child that
        // never committed.
        while (output.count("committed") < 1 + round % 2 && child.waitForReadyRead(60000))
            output += child.readAllStandardOutput();
        ASSERT_TRUE(output.contains("committed")) << child.readAllStandardError().toStdString();
        // Delays of 5, 18, 31 and 44 ms spread the kill over different points of the writing.
        QThread::msleep(5 + 13 * round);
        child.kill();
        // The process must be gone before this one opens the folder, or the store would be refused
        // as still in use.
        child.waitForFinished(30000);

        const auto all = await(store().getQuery(Query(coll("items"))));
        // Counts the documents by the generation they carry. A torn batch would show up as two
        // entries, such as 150 documents of generation 5 and 250 of generation 4, neither reaching
        // 400.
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
        // The marker may be absent, but if it is there it must name the generation of the items,
        // neither ahead of them nor behind.
        if (marker.exists()) {
            EXPECT_EQ(marker.value(str("generation")).toInteger(), latest);
        }
        // Releases the folder for the child of the next round.
        closeStore();
    }
}

namespace {

// Overwrites the stored bytes of documents, as a damaged disk or an older program's bug would.
void damage(const QString &folder, const QStringList &ids)
{
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open((folder + str("/store.sqlite")).toUtf8().constData(), &db), SQLITE_OK);
    for (const QString &id : ids) {
        // Ids go into the statement as they are, so they must not contain a quote. The store has
        // to be closed before the rows are changed behind its back.
        const QByteArray sql =
            "UPDATE documents SET data = x'09ffffff7f' WHERE doc_id = '" + id.toUtf8() + "'";
        ASSERT_EQ(sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
        // Exactly one row must match, so a mistyped id, or one used in two collections, stops the
        // helper.
        ASSERT_EQ(sqlite3_changes(db), 1);
    }
    sqlite3_close(db);
}

// Keeps the order of the snapshot, so comparing with a list checks the sorting as well as the
// membership.
QStringList idsOf(const QuerySnapshot &snapshot)
{
    QStringList out;
    for (const auto &d : snapshot)
        out << d.id();
    return out;
}

} // namespace

// A document whose bytes cannot be decoded is reported by its path where it is read alone, left
// out where many are read, and can still be deleted or replaced whole; the others stay readable.
TEST_F(LocalStoreTest, DamagedDocumentIsNamedSkippedAndCanBeDeletedOrReplaced)
{
    // Fits the query used below, which fixes classId and sorts by name.
    const CompositeIndex byClassAndName{str("notes"),
                                        {{FieldPath::parse(str("classId")), IndexField::Mode::Ascending},
                                         {FieldPath::parse(str("name")), IndexField::Mode::Ascending}}};
    store({byClassAndName});
    // By id and by name the damaged two sort between "a" and "z", so a query has to step over them
    // and go on, not merely stop early.
    for (const char *id : {"a", "bad1", "bad2", "z"})
        await(store().set(coll("notes").document(str(id)),
                          {{str("classId"), Value(str("c1"))}, {str("name"), Value(str(id))}}));
    closeStore();
    damage(folder(), {str("bad1"), str("bad2")});

    const auto byClass = Query(coll("notes")).where(str("classId"), FilterOp::Equal, str("c1"));
    try {
        // Reopens the store with the same index; the plain store() calls after this one return
        // that open store.
        await(store({byClassAndName}).getDocument(doc("notes/bad1")));
        ADD_FAILURE() << "a damaged document was read";
    } catch (const CloudError &error) {
        EXPECT_EQ(error.code(), ErrorCode::DataLoss);
        EXPECT_TRUE(error.message().contains(str("notes/bad1"))) << error.message().toStdString();
    }
    EXPECT_EQ(idsOf(await(store().getQuery(Query(coll("notes"))))), (QStringList{str("a"), str("z")}));
    EXPECT_EQ(idsOf(await(store().getQuery(byClass.orderBy(str("name"))))),
              (QStringList{str("a"), str("z")}));
    // The full listing returns readable documents and the paths of damaged ones apart, so the four
    // documents split into two and two.
    const LocalDocumentStore::Contents contents = await(store().allDocuments());
    EXPECT_EQ(contents.documents.size(), 2);
    EXPECT_EQ(contents.damaged, (QList<DocumentPath>{doc("notes/bad1"), doc("notes/bad2")}));
    // Nothing can be merged into it.
    EXPECT_EQ(errorCodeOf([&] {
                  await(store().update(doc("notes/bad1"), {{str("x"), Value(1)}}));
              }),
              ErrorCode::DataLoss);

    await(store().remove(doc("notes/bad1")));
    // A whole replacement needs nothing from the old bytes. It also moves bad2 from class c1 to
    // c2, so a leftover index entry would bring it back in the c1 queries below.
    await(store().set(doc("notes/bad2"),
                      {{str("classId"), Value(str("c2"))}, {str("name"), Value(str("new"))}}));
    EXPECT_FALSE(await(store().getDocument(doc("notes/bad1"))).exists());
    EXPECT_EQ(await(store().getDocument(doc("notes/bad2"))).value(str("name")).toString(), str("new"));
    // Their old index entries went with them.
    EXPECT_EQ(idsOf(await(store().getQuery(byClass.orderBy(str("name"))))),
              (QStringList{str("a"), str("z")}));
    EXPECT_EQ(idsOf(await(store().getQuery(byClass))), (QStringList{str("a"), str("z")}));
    EXPECT_EQ(await(store().count(byClass)), 2);
    EXPECT_TRUE(await(store().allDocuments()).damaged.isEmpty());
}

// Documents nested deeper than writes may now go, stored before that limit, still read back.
TEST_F(LocalStoreTest, DeepDocumentsStoredBeforeTheLimitReadBack)
{
    for (const int levels : {21, 51, 1000}) {
        SCOPED_TRACE(levels);
        Value deep(1);
        // Even steps wrap the value in an array and odd ones in a map, so both kinds are nested
        // and no array sits directly in another.
        for (int i = 0; i < levels; ++i)
            deep = i % 2 ? Value(ValueMap{{str("m"), deep}}) : Value(ValueArray{deep});
        const ValueMap fields{{str("deep"), deep}};
        // Goes straight through the codec, because a write through the store would meet the
        // nesting limit.
        EXPECT_EQ(DocumentCodec::decode(DocumentCodec::encode(fields)), fields);
    }
}

// Whoever made the folder and its files, the store makes them its owner's alone when it opens them.
TEST_F(LocalStoreTest, OpeningMakesTheFolderAndItsFilesPrivate)
{
    // Serves as a mask: permissions() also reports flags for the current user, which would spoil a
    // direct comparison with the expected modes.
    constexpr auto all = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                         QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                         QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    constexpr auto folderMode = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    constexpr auto fileMode = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    await(store().set(doc("schools/ABC"), {{str("name"), Value(str("Alpha"))}}));
    closeStore();
    // The store did not make this folder or the settings file, so they show that opening also
    // restricts other entries it finds.
    const QString sub = QString(folder() + str("/storage"));
    ASSERT_TRUE(QDir().mkpath(sub));
    QFile other(folder() + str("/settings.ini"));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.close();
    // Loosens folders to 0755 and files to 0644; opening must bring them back to 0700 and 0600.
    const QFileDevice::Permissions open = folderMode | QFileDevice::ReadGroup | QFileDevice::ExeGroup |
                                          QFileDevice::ReadOther | QFileDevice::ExeOther;
    for (const QString &path : {folder(), sub})
        ASSERT_TRUE(QFile::setPermissions(path, open));
    for (const QString &path : {QString(folder() + str("/store.sqlite")), other.fileName()})
        ASSERT_TRUE(QFile::setPermissions(path, fileMode | QFileDevice::ReadGroup | QFileDevice::ReadOther));

    store();
    EXPECT_EQ(QFileInfo(folder()).permissions() & all, folderMode);
    EXPECT_EQ(QFileInfo(sub).permissions() & all, folderMode);
    EXPECT_EQ(QFileInfo(folder() + str("/store.sqlite")).permissions() & all, fileMode);
    EXPECT_EQ(QFileInfo(other.fileName()).permissions() & all, fileMode);
}
