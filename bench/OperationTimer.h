#pragma once

#include "BenchOperation.h"
#include "Measurement.h"

#include <QCoro/QCoroTask>
#include <QStringList>

namespace orvella::bench {

// Times operations on several backends and checks that the backends answer alike: the first
// (warm-up) run of every backend is compared with the first backend's, and an operation's
// `check` runs after its timed runs.
class OperationTimer {
public:
    OperationTimer(const QList<BenchOperation> &operations, int warmUpRuns)
        : m_operations(operations), m_warmUpRuns(warmUpRuns)
    {
    }

    // One Measurement per backend. The runs are interleaved run by run, each run starting with
    // another backend, so that a busy moment of the shared machine falls on all of them alike.
    QCoro::Task<QList<Measurement>> measure(int operation, QList<BenchBackend *> backends,
                                            const BenchContext &context, int runs);

    const QStringList &problems() const { return m_problems; }

private:
    void compare(const BenchOperation &op, const OpOutcome &reference, const QString &referenceName,
                 const OpOutcome &other, const QString &otherName);

    const QList<BenchOperation> &m_operations;
    int m_warmUpRuns;
    QStringList m_problems;
};

} // namespace orvella::bench
