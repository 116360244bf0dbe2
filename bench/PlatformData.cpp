/*
 * Prepares the two stores a benchmark reads, or reuses those of an earlier run. prepare() compares
 * the manifest on disk with the one this model would produce; if they differ or a store is absent,
 * it clears the folder, generates school by school into both stores and writes the manifest last.
 * That order makes the manifest the mark of a finished generation, so it must stay the final step.
 */
#include "PlatformData.h"

#include "BaselineLoader.h"
#include "BaselineSchema.h"
#include "DataGenerator.h"
#include "SqliteConnection.h"
#include "cloud/local/LocalDocumentStore.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>
#include <stdexcept>

namespace orvella::bench {

using cloud::local::LocalDocumentStore;

PlatformData::PlatformData(QString folder, const PlatformModel &model, QList<cloud::CompositeIndex> indexes,
                           int batchSize)
    : m_folder(std::move(folder)), m_model(model), m_indexes(std::move(indexes)), m_batchSize(batchSize)
{
}

QString PlatformData::localFolder() const
{
    return QDir(m_folder).filePath(QStringLiteral("local"));
}

QString PlatformData::baselineFile() const
{
    return QDir(m_folder).filePath(QLatin1StringView(BaselineSchema::fileName));
}

QString PlatformData::manifestFile() const
{
    return QDir(m_folder).filePath(QStringLiteral("bench-data.json"));
}

QByteArray PlatformData::manifest() const
{
    // Bump `format` whenever the generator's output changes.
    const PlatformShape &s = m_model.shape();
    // Compared byte for byte by prepare(), so a change here makes existing data stale. The seed is
    // text because a JSON number read as a double cannot hold every 64-bit value exactly.
    return QJsonDocument(QJsonObject{{QStringLiteral("format"), 1},
                                     {QStringLiteral("seed"), QString::number(m_model.seed())},
                                     {QStringLiteral("schools"), s.schools},
                                     {QStringLiteral("classesPerSchool"), s.classesPerSchool},
                                     {QStringLiteral("studentsPerClass"), s.studentsPerClass},
                                     {QStringLiteral("localSchema"), LocalDocumentStore::schemaVersion}})
        .toJson();
}

void PlatformData::clearEarlierGeneration() const
{
    // The manifest also marks ownership: a folder with a store but no manifest is refused, so that
    // foreign data is not deleted.
    const bool ours = QFile::exists(manifestFile());
    const QDir folder(m_folder);
    // SQLite's write-ahead log and shared-memory files belong to the database and must not be left
    // beside a new one.
    const QStringList baselineFiles{baselineFile(), baselineFile() + QStringLiteral("-wal"),
                                    baselineFile() + QStringLiteral("-shm")};
    const bool occupied = QFileInfo::exists(localFolder()) || QFileInfo::exists(baselineFile());
    if (occupied && !ours)
        throw std::runtime_error("the data folder " + m_folder.toStdString() +
                                 " holds a store that this benchmark did not generate; choose another");
    // Removing the manifest first keeps a partly cleared or half-generated folder from being
    // reused.
    QFile::remove(manifestFile());
    for (const QString &file : baselineFiles)
        QFile::remove(file);
    if (QFileInfo::exists(localFolder()) && !QDir(localFolder()).removeRecursively())
        throw std::runtime_error("cannot clear " + localFolder().toStdString());
    // SQLite creates a file but not its directory, so the folder has to exist before generate()
    // opens the baseline.
    if (!folder.mkpath(QStringLiteral(".")))
        throw std::runtime_error("cannot create " + m_folder.toStdString());
}

QCoro::Task<GenerationReport> PlatformData::prepare()
{
    QFile file(manifestFile());
    // A reused folder yields a report with only `reused` set; its counts and times stay 0.
    if (file.open(QIODevice::ReadOnly) && file.readAll() == manifest() && QFileInfo::exists(baselineFile()) &&
        QFileInfo::exists(localFolder()))
        co_return GenerationReport{true};
    // Closed before the clearing, since Windows refuses to delete an open file.
    file.close();
    clearEarlierGeneration();
    GenerationReport report = co_await generate();
    QFile out(manifestFile());
    if (!out.open(QIODevice::WriteOnly) || out.write(manifest()) < 0)
        throw std::runtime_error("cannot write " + manifestFile().toStdString());
    co_return report;
}

QCoro::Task<GenerationReport> PlatformData::generate()
{
    QTextStream err(stderr);
    GenerationReport report;
    const DataGenerator generator(m_model);
    auto store = LocalDocumentStore::open(cloud::local::LocalStoreOptions{localFolder(), m_indexes});
    SqliteConnection baseline(baselineFile());
    BaselineSchema::configure(baseline);
    BaselineSchema::create(baseline);
    BaselineLoader loader(baseline);

    QElapsedTimer timer;
    const int schools = m_model.shape().schools;
    for (int school = 0; school < schools; ++school) {
        timer.start();
        const QList<GeneratedDocument> documents = generator.school(school);
        report.generatorSecs += static_cast<double>(timer.nsecsElapsed()) / 1e9;
        report.documents += documents.size();

        timer.start();
        // Only the local store is fed in batches here; the loader below takes the whole school at
        // once.
        for (qsizetype first = 0; first < documents.size(); first += m_batchSize) {
            cloud::WriteBatch batch;
            const qsizetype end = std::min<qsizetype>(documents.size(), first + m_batchSize);
            for (qsizetype i = first; i < end; ++i)
                batch.set(documents[i].path, documents[i].data);
            co_await store->commit(std::move(batch));
        }
        report.localSecs += static_cast<double>(timer.nsecsElapsed()) / 1e9;

        timer.start();
        loader.insert(documents);
        report.baselineSecs += static_cast<double>(timer.nsecsElapsed()) / 1e9;

        // With 25 schools this reports after 10, 20 and 25.
        if ((school + 1) % 10 == 0 || school + 1 == schools)
            err << "generated " << school + 1 << " of " << schools << " schools (" << report.documents
                << " documents; local " << qRound(report.localSecs) << " s, sqlite "
                << qRound(report.baselineSecs) << " s)" << Qt::endl;
    }
    // ANALYZE gathers the statistics that SQLite's query planner uses, so it runs once the tables
    // are full; its time counts towards the baseline.
    timer.start();
    baseline.exec("ANALYZE");
    report.baselineSecs += static_cast<double>(timer.nsecsElapsed()) / 1e9;
    co_return report;
}

} // namespace orvella::bench
