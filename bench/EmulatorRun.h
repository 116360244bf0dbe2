#pragma once

#include "Measurement.h"
#include "PlatformModel.h"

#include <QCoro/QCoroTask>

namespace orvella::bench {

class BenchBackend;
class OperationTimer;

struct EmulatorResult {
    QList<Measurement> emulator; // one per operation
    QList<Measurement> local;    // the same targets on the local store, timed alongside
    double startSecs = 0;
    double loadSecs = 0;
    qint64 documents = 0;
};

// The operations on the official Firestore emulator, through the REST document store, with the
// first school of the platform loaded into it. The emulator is started here and stopped after.
class EmulatorRun {
public:
    EmulatorRun(const PlatformModel &model, OperationTimer &timer, int operations)
        : m_model(model), m_timer(timer), m_operations(operations)
    {
    }

    QCoro::Task<EmulatorResult> run(BenchBackend &local, int runs);

    static constexpr int batchLimit = 500; // Firestore's limit of writes per commit

private:
    const PlatformModel &m_model;
    OperationTimer &m_timer;
    int m_operations;
};

} // namespace orvella::bench
