// Crash trials, run by hand (not part of the test command): a writer committing large batches is
// killed with SIGKILL at random moments, then the store is reopened and checked.
//
//   orvella_crash_trials [TRIALS] [SEED]      (100 trials by default)
//
// After every kill: the store opens; every document decodes; every batch is whole or absent (the
// 400 items share one generation, which the progress marker names); the single-field indexes
// agree with the documents; SQLite's integrity check passes. Prints one line per failed check and
// a summary; exits 1 when any trial failed.
#include "cloud/local/LocalDocumentStore.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <map>
#include <sqlite3.h>

using namespace orvella::cloud;
using namespace orvella::cloud::local;

namespace {

QString s(const char *text)
{
    return QString::fromUtf8(text);
}

// What went wrong in one trial, or nothing.
QStringList check(const QString &folder)
{
    QStringList problems;
    std::unique_ptr<LocalDocumentStore> store;
    try {
        store = LocalDocumentStore::open({folder, {}, Clock::system()});
    } catch (const CloudError &error) {
        return {s("the store does not open: ") + error.message()};
    }
    try {
        const LocalDocumentStore::Contents contents = QCoro::waitFor(store->allDocuments());
        if (!contents.damaged.isEmpty())
            problems << QString::number(contents.damaged.size()) + s(" documents cannot be decoded");
        std::map<std::int64_t, int> perGeneration;
        for (const DocumentSnapshot &d : contents.documents)
            if (d.path().parent().toString() == s("items"))
                ++perGeneration[d.value(s("generation")).toInteger()];
        if (perGeneration.size() > 1)
            problems << QString::number(perGeneration.size()) +
                            s(" generations side by side: a partial batch");
        for (const auto &[generation, count] : perGeneration)
            if (count != 400)
                problems << s("generation %1 has %2 of 400 items").arg(generation).arg(count);
        const std::int64_t latest = perGeneration.empty() ? 0 : perGeneration.rbegin()->first;
        const DocumentSnapshot marker =
            QCoro::waitFor(store->getDocument(DocumentPath::parse(s("meta/progress"))));
        if (marker.exists() != !perGeneration.empty() ||
            (marker.exists() && marker.value(s("generation")).toInteger() != latest))
            problems << s("the progress marker disagrees with the items");
        if (latest > 0) {
            const CollectionPath items = CollectionPath::parse(s("items"));
            const auto byValue =
                QCoro::waitFor(store->getQuery(Query(items).where(s("generation"), FilterOp::Equal, latest)));
            const auto byElement = QCoro::waitFor(
                store->getQuery(Query(items).where(s("tags"), FilterOp::ArrayContains, latest)));
            const auto ordered = QCoro::waitFor(store->getQuery(Query(items).orderBy(s("generation"))));
            const auto older =
                QCoro::waitFor(store->count(Query(items).where(s("generation"), FilterOp::Less, latest)));
            if (byValue.size() != 400 || byElement.size() != 400 || ordered.size() != 400 || older != 0)
                problems << s("the indexes disagree with the documents (%1, %2, %3, %4)")
                                .arg(byValue.size())
                                .arg(byElement.size())
                                .arg(ordered.size())
                                .arg(older);
        }
    } catch (const CloudError &error) {
        problems << s("reading fails: ") + error.message();
    }
    store.reset();

    sqlite3 *db = nullptr;
    if (sqlite3_open_v2((folder + s("/store.sqlite")).toUtf8().constData(), &db, SQLITE_OPEN_READONLY,
                        nullptr) == SQLITE_OK) {
        sqlite3_stmt *statement = nullptr;
        sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &statement, nullptr);
        if (sqlite3_step(statement) != SQLITE_ROW ||
            qstrcmp(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)), "ok") != 0)
            problems << s("SQLite's integrity check fails");
        sqlite3_finalize(statement);
    } else {
        problems << s("the store file does not open in SQLite");
    }
    sqlite3_close(db);
    return problems;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    const int trials = args.size() > 1 ? args.at(1).toInt() : 100;
    const quint32 seed = args.size() > 2 ? args.at(2).toUInt() : QRandomGenerator::system()->generate();
    QRandomGenerator random(seed);
    std::printf("%d crash trials, seed %u\n", trials, seed);

    QTemporaryDir dir;
    int failed = 0;
    qsizetype committed = 0;
    for (int trial = 1; trial <= trials; ++trial) {
        // A fresh folder every tenth trial; the others pile kills onto the same file.
        const QString folder = dir.filePath(QString::number((trial - 1) / 10));
        QProcess child;
        child.start(s(STORE_CHILD_PATH), {s("write-batches"), folder});
        // Wait for the writer, and for up to two of its commits, then kill it a random moment later:
        // it spends nearly all its time inside a batch, so the kill most often lands in one.
        QByteArray output;
        const int commitsFirst = int(random.bounded(3));
        while ((!output.contains("ready") || output.count("committed") < commitsFirst) &&
               child.waitForReadyRead(60000))
            output += child.readAllStandardOutput();
        if (!output.contains("ready")) {
            std::printf("trial %d: the writer did not start\n", trial);
            ++failed;
            continue;
        }
        QThread::msleep(random.bounded(250));
        child.kill(); // SIGKILL
        child.waitForFinished(30000);
        output += child.readAllStandardOutput();
        committed += output.count("committed");

        const QStringList problems = check(folder);
        if (!problems.isEmpty()) {
            ++failed;
            for (const QString &problem : problems)
                std::printf("trial %d: %s\n", trial, qUtf8Printable(problem));
        }
        std::fflush(stdout);
    }
    std::printf("%d of %d trials passed every check (%d failed); %lld batches committed between the kills\n",
                trials - failed, trials, failed, static_cast<long long>(committed));
    return failed == 0 ? 0 : 1;
}
