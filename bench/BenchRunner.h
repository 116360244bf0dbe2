#pragma once

#include "BenchOperation.h"
#include "BenchOptions.h"
#include "Measurement.h"
#include "PlatformModel.h"

#include <QCoro/QCoroTask>

namespace orvella::bench {

class PlatformData;
struct EmulatorResult;
struct GenerationReport;

// Generates (or reuses) the data, times every operation on the local store and the SQLite
// baseline side by side, then on the emulator, and prints the tables. A backend that answers
// differently from the others is reported and makes the run fail.
class BenchRunner {
public:
    explicit BenchRunner(BenchOptions options);

    QCoro::Task<int> run();

private:
    struct OpenTimes {
        Measurement localOpen;
        Measurement localOpenAndRead;
        Measurement baselineOpenAndRead;
    };

    QCoro::Task<OpenTimes> measureOpen(const PlatformData &data);
    void printLocalTable(const GenerationReport &generation, const PlatformData &data,
                         const QList<QList<Measurement>> &results, const OpenTimes &open) const;
    void printEmulatorTable(const EmulatorResult &result) const;

    BenchOptions m_options;
    PlatformModel m_model;
    QList<BenchOperation> m_operations;
    QStringList m_problems;
};

} // namespace orvella::bench
