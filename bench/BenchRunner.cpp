/*
 * Drives a whole benchmark and turns its outcome into an exit code. The constructor settles the
 * data shape and the chosen operations; run() then prepares the data, times every operation on
 * three local backends, optionally repeats them on the emulator, and closes the store before
 * measureOpen() times reopening it. Measurements travel as lists whose positions match
 * m_operations and the backend list, and the two print methods rely on those positions. Problems
 * gather in m_problems, and a single one makes the result 1.
 */
#include "BenchRunner.h"

#include "BaselineBackend.h"
#include "EmulatorRun.h"
#include "OperationTimer.h"
#include "PlatformData.h"
#include "ResultTable.h"
#include "StoreBackend.h"
#include "cloud/local/LocalDocumentStore.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>
#include <optional>
#include <stdexcept>

namespace orvella::bench {

using cloud::local::LocalDocumentStore;
using cloud::local::LocalStoreOptions;

namespace {

// Reads the index definitions from the Qt resources built into the program. A failed open throws,
// because run() needs the definitions before it can prepare any data.
QList<cloud::CompositeIndex> loadIndexes()
{
    QFile file(QStringLiteral(":/cloud/firestore.indexes.json"));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("the built-in firestore.indexes.json is missing");
    return cloud::parseIndexDefinitions(file.readAll());
}

PlatformShape shapeFor(const BenchOptions &options)
{
    PlatformShape shape;
    shape.schools = options.schools;
    return shape;
}

// Counts 1024 * 1024 bytes as a megabyte and prints no decimals: 10,000,000 bytes are 9.54 and
// show as "10".
QString megabytes(qint64 bytes)
{
    return QString::number(static_cast<double>(bytes) / (1024.0 * 1024.0), 'f', 0);
}

// Adds up the files directly inside the folder; subfolders are not entered, and a folder without
// files gives 0.
qint64 folderSize(const QString &path)
{
    qint64 total = 0;
    for (const QFileInfo &entry : QDir(path).entryInfoList(QDir::Files))
        total += entry.size();
    return total;
}

QString seconds(double value)
{
    return QString::number(value, 'f', 1);
}

// Keeps the order and the repeats of `keys`, so "g,a,a" runs g once and then a twice. An empty
// list selects everything, and an unknown key throws.
QList<BenchOperation> selectOperations(const QStringList &keys)
{
    QList<BenchOperation> all = BenchOperation::all();
    if (keys.isEmpty())
        return all;
    QList<BenchOperation> selected;
    for (const QString &key : keys) {
        const auto it =
            std::find_if(all.cbegin(), all.cend(), [&](const BenchOperation &op) { return op.key == key; });
        if (it == all.cend())
            throw std::runtime_error("no operation \"" + key.toStdString() + "\"; they are a to h");
        selected.append(*it);
    }
    return selected;
}

} // namespace

// The later initialisers read m_options, not the moved-from parameter, so m_options must stay
// declared before m_model and m_operations. An unknown operation key throws here, before any data
// is generated.
BenchRunner::BenchRunner(BenchOptions options)
    : m_options(std::move(options)), m_model(shapeFor(m_options)),
      m_operations(selectOperations(m_options.operations))
{
}

// Times opening each store followed by one read of a student. The local store in
// data.localFolder() must already be closed, or this would not measure a fresh open.
QCoro::Task<BenchRunner::OpenTimes> BenchRunner::measureOpen(const PlatformData &data)
{
    OpenTimes times;
    // Opening is repeated less often than the operations: 200 runs give 10 opens, 100 give 5, and
    // 60 or fewer give 3.
    const int opens = std::clamp(m_options.runs / 20, 3, 10);
    // A student of the last school: its pages are the least likely to be warm.
    const QString studentId = m_model.studentId(m_model.shape().schools - 1, 0);
    for (int i = 0; i < opens; ++i) {
        QElapsedTimer timer;
        timer.start();
        // Store and backend live for one pass of the loop, so the next pass opens the files again.
        // The backend is declared second and therefore destroyed before the store it was built on.
        auto store = LocalDocumentStore::open(LocalStoreOptions{data.localFolder(), data.indexes()});
        times.localOpen.add(timer.nsecsElapsed());
        StoreBackend backend(QStringLiteral("local"), *store);
        const cloud::DocumentSnapshot first = co_await backend.student(studentId);
        // The timer is not restarted after the open, so this figure contains the localOpen figure
        // as well.
        times.localOpenAndRead.add(timer.nsecsElapsed());
        // Checked after the clock is read, so the test costs no measured time. A missing student
        // means the read timed nothing useful, and the run is made to fail.
        if (!first.exists())
            m_problems.append(QStringLiteral("i: the reopened local store has no student %1").arg(studentId));
    }
    for (int i = 0; i < opens; ++i) {
        QElapsedTimer timer;
        timer.start();
        // Construction and first read are timed together here; there is no separate open figure
        // for the baseline.
        BaselineBackend baseline(data.baselineFile(), BaselineBackend::Delivery::Direct);
        const cloud::DocumentSnapshot first = co_await baseline.student(studentId);
        times.baselineOpenAndRead.add(timer.nsecsElapsed());
        if (!first.exists())
            m_problems.append(QStringLiteral("i: the reopened baseline has no student %1").arg(studentId));
    }
    co_return times;
}

QCoro::Task<int> BenchRunner::run()
{
    QTextStream err(stderr);
    // Declared before everything that uses the folder, so it is destroyed last, after the store
    // and the baselines have let go of their files. It stays null when the user named a data
    // folder, which is then kept.
    std::unique_ptr<QTemporaryDir> temporary;
    QString folder = m_options.dataFolder;
    if (folder.isEmpty()) {
        temporary = std::make_unique<QTemporaryDir>();
        if (!temporary->isValid())
            throw std::runtime_error("cannot create a temporary folder");
        folder = temporary->path();
    }

    PlatformData data(folder, m_model, loadIndexes(), m_options.batchSize);
    err << "data: " << m_model.shape().schools << " schools in " << folder << Qt::endl;
    // Must finish before the backends below open the same local folder and baseline file.
    const GenerationReport generation = co_await data.prepare();

    auto store = LocalDocumentStore::open(LocalStoreOptions{data.localFolder(), data.indexes()});
    StoreBackend local(QStringLiteral("local"), *store);
    BaselineBackend baselineAsync(data.baselineFile(), BaselineBackend::Delivery::WorkerThread);
    BaselineBackend baselineSync(data.baselineFile(), BaselineBackend::Delivery::Direct);
    // The order is a contract with printLocalTable(): index 0 is the local store, 1 the baseline
    // on a worker thread, 2 the direct baseline.
    const QList<BenchBackend *> backends{&local, &baselineAsync, &baselineSync};
    const BenchContext context{m_model, m_model.shape().schools};
    // One timer serves both the local loop and EmulatorRun, so its problem list covers both.
    OperationTimer timer(m_operations, m_options.warmUpRuns());

    QList<QList<Measurement>> results;
    // One entry is appended per operation, in the order of m_operations, so results[op] belongs to
    // m_operations[op].
    for (int op = 0; op < m_operations.size(); ++op) {
        err << "measuring " << m_operations[op].key << ' ' << m_operations[op].title << Qt::endl;
        results.append(co_await timer.measure(op, backends, context, m_options.runs));
    }

    // Stays empty when the emulator is switched off or fails, and then its table is left out.
    std::optional<EmulatorResult> emulator;
    if (m_options.emulator) {
        EmulatorRun run(m_model, timer, static_cast<int>(m_operations.size()));
        try {
            emulator = co_await run.run(local, m_options.runsOnEmulator());
        } catch (const std::exception &e) {
            // An emulator failure is recorded instead of passed on, so the local results already
            // measured are still printed. The run nevertheless returns 1.
            m_problems.append(QStringLiteral("emulator: %1").arg(QString::fromUtf8(e.what())));
        }
    }

    // Closes the store so that measureOpen() can open the same folder anew. `local` was built on
    // this store and must not be used from here on.
    store.reset();
    const OpenTimes open = co_await measureOpen(data);

    printLocalTable(generation, data, results, open);
    if (emulator)
        printEmulatorTable(*emulator);

    // Collected only now, after the emulator part, because that part also reports through the
    // timer.
    m_problems += timer.problems();
    QTextStream out(stdout);
    if (m_problems.isEmpty()) {
        out << "\nchecked: every backend returned the same documents and counts for the same targets\n";
        co_return 0;
    }
    out << "\nPROBLEMS:\n";
    for (const QString &problem : m_problems)
        out << "  " << problem << '\n';
    co_return 1;
}

// Expects one entry in `results` for each operation, each with the three measurements in backend
// order.
void BenchRunner::printLocalTable(const GenerationReport &generation, const PlatformData &data,
                                  const QList<QList<Measurement>> &results, const OpenTimes &open) const
{
    QTextStream out(stdout);
    const PlatformShape &shape = m_model.shape();
    out << "\nDocument-store benchmark: " << shape.schools << " schools, "
        << shape.schools * shape.studentsPerSchool() << " students; median and p90 of " << m_options.runs
        << " timed runs after " << m_options.warmUpRuns() << " warm-up runs; times in ms\n";
    if (generation.reused)
        out << "data: reused\n";
    else
        out << "data: generated " << generation.documents << " documents in "
            << seconds(generation.generatorSecs + generation.localSecs + generation.baselineSecs)
            << " s: documents built in " << seconds(generation.generatorSecs) << " s, local store written in "
            << seconds(generation.localSecs) << " s (" << m_options.batchSize
            << " writes per commit), sqlite baseline in " << seconds(generation.baselineSecs) << " s\n";
    // The local store is the sum of the files in its folder, the baseline the size of its one
    // database file.
    out << "files: local store " << megabytes(folderSize(data.localFolder())) << " MB, sqlite baseline "
        << megabytes(QFileInfo(data.baselineFile()).size()) << " MB\n\n";

    ResultTable table({QStringLiteral("op"), QStringLiteral("local median"), QStringLiteral("local p90"),
                       QStringLiteral("sqlite median (async)"), QStringLiteral("sqlite median (sync)"),
                       QStringLiteral("ratio local/sqlite(async)")});
    int missed = 0;
    for (qsizetype op = 0; op < m_operations.size(); ++op) {
        const QList<Measurement> &m = results[op];
        // Compares medians with the worker-thread baseline, and exactly three times still passes:
        // against 2 ms, 6 ms is fine and 6.1 ms counts as missed.
        missed += m[0].medianMSecs() > 3 * m[1].medianMSecs() ? 1 : 0;
        table.addRow({m_operations[op].key + QLatin1Char(' ') + m_operations[op].title,
                      ResultTable::msecs(m[0].medianMSecs()), ResultTable::msecs(m[0].p90MSecs()),
                      ResultTable::msecs(m[1].medianMSecs()), ResultTable::msecs(m[2].medianMSecs()),
                      ResultTable::ratio(m[0].medianMSecs(), m[1].medianMSecs())});
    }
    // measureOpen() opens the baseline with direct delivery only, so its time goes in the sync
    // column, while the async and ratio columns hold a dash.
    table.addRow({QStringLiteral("i open store + first get"),
                  ResultTable::msecs(open.localOpenAndRead.medianMSecs()),
                  ResultTable::msecs(open.localOpenAndRead.p90MSecs()), QStringLiteral("-"),
                  ResultTable::msecs(open.baselineOpenAndRead.medianMSecs()), QStringLiteral("-")});
    table.print(out);
    // Both goals are only printed; missing one adds no problem and leaves the exit code alone.
    out << "\ni: LocalDocumentStore::open alone took " << ResultTable::msecs(open.localOpen.medianMSecs())
        << " ms (median of " << open.localOpen.count() << " opens, p90 "
        << ResultTable::msecs(open.localOpen.p90MSecs()) << "); goal under 2000 ms for open + first get: "
        << (open.localOpenAndRead.medianMSecs() < 2000 ? "met" : "NOT met") << '\n';
    out << "ratio goal, local within 3x of sqlite (async): "
        << (missed == 0 ? QStringLiteral("met by every operation")
                        : QStringLiteral("missed by %1 operation(s)").arg(missed))
        << '\n';
}

// Called only when the emulator run gave a result. result.emulator and result.local must both
// follow the order of m_operations.
void BenchRunner::printEmulatorTable(const EmulatorResult &result) const
{
    QTextStream out(stdout);
    // The 500 writes per commit are fixed text, not a value from `result`, so a change to the
    // loading batch must be repeated here.
    out << "\nFirestore emulator (REST), first school only (" << result.documents << " documents loaded in "
        << seconds(result.loadSecs) << " s, 500 writes per commit; emulator started in "
        << seconds(result.startSecs) << " s); median and p90 of " << m_options.runsOnEmulator()
        << " timed runs; local measured alongside on the same targets; times in ms\n\n";
    ResultTable table({QStringLiteral("op"), QStringLiteral("emulator median"),
                       QStringLiteral("emulator p90"), QStringLiteral("local median"),
                       QStringLiteral("ratio emulator/local")});
    for (qsizetype op = 0; op < m_operations.size(); ++op)
        table.addRow({m_operations[op].key + QLatin1Char(' ') + m_operations[op].title,
                      ResultTable::msecs(result.emulator[op].medianMSecs()),
                      ResultTable::msecs(result.emulator[op].p90MSecs()),
                      ResultTable::msecs(result.local[op].medianMSecs()),
                      ResultTable::ratio(result.emulator[op].medianMSecs(), result.local[op].medianMSecs())});
    table.print(out);
}

} // namespace orvella::bench
