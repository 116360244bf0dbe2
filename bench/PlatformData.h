#pragma once

#include "PlatformModel.h"
#include "cloud/IndexDefinitions.h"

#include <QCoro/QCoroTask>
#include <QString>

namespace orvella::bench {

struct GenerationReport {
    bool reused = false;
    qint64 documents = 0;
    double generatorSecs = 0; // building the documents in memory
    double localSecs = 0;     // committing them to the local store
    double baselineSecs = 0;  // inserting them into the SQLite baseline
};

// The data folder of a benchmark: the local store in `local/` and the baseline next to it. A
// manifest names the generated shape, so a later run with the same shape reuses both.
class PlatformData {
public:
    PlatformData(QString folder, const PlatformModel &model, QList<cloud::CompositeIndex> indexes,
                 int batchSize);

    QString localFolder() const;
    QString baselineFile() const;
    const QList<cloud::CompositeIndex> &indexes() const { return m_indexes; }

    // Reuses or generates; throws std::runtime_error or CloudError.
    QCoro::Task<GenerationReport> prepare();

private:
    QString manifestFile() const;
    QByteArray manifest() const;
    void clearEarlierGeneration() const;
    QCoro::Task<GenerationReport> generate();

    QString m_folder;
    const PlatformModel &m_model;
    QList<cloud::CompositeIndex> m_indexes;
    int m_batchSize;
};

} // namespace orvella::bench
