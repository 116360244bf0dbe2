/*
 * Runs an operation on several backends in turn and gathers both timings and disagreements.
 * Warm-up and timed runs share one loop and one run counter, which chooses the target and the
 * starting backend. Mismatches and failed checks are appended to m_problems rather than thrown, so
 * they pile up over successive calls to measure().
 */
#include "OperationTimer.h"

namespace orvella::bench {

void OperationTimer::compare(const BenchOperation &op, const OpOutcome &reference,
                             const QString &referenceName, const OpOutcome &other, const QString &otherName)
{
    const QString difference = other.differenceFrom(reference);
    if (!difference.isEmpty())
        m_problems.append(QStringLiteral("%1 %2: %3 and %4 disagree: %5")
                              .arg(op.key, op.title, otherName, referenceName, difference));
}

QCoro::Task<QList<Measurement>> OperationTimer::measure(int operation, QList<BenchBackend *> backends,
                                                        const BenchContext &context, int runs)
{
    const BenchOperation &op = m_operations[operation];
    QList<Measurement> measurements(backends.size());
    QList<OpOutcome> firstOutcomes(backends.size());
    for (int run = 0; run < m_warmUpRuns + runs; ++run) {
        // Chosen once per run, so that the backends answer the same question.
        const OpTarget target = context.target(op.key, run);
        for (qsizetype k = 0; k < backends.size(); ++k) {
            // With three backends, run 0 goes 0, 1, 2 and run 1 goes 1, 2, 0; results are still
            // filed under b.
            const qsizetype b = (k + run) % backends.size();
            OpRun result = co_await op.run(*backends[b], context, target);
            if (run == 0)
                firstOutcomes[b] = std::move(result.outcome);
            if (run >= m_warmUpRuns)
                measurements[b].add(result.nanos);
        }
    }
    for (qsizetype b = 1; b < backends.size(); ++b)
        compare(op, firstOutcomes[0], backends[0]->name(), firstOutcomes[b], backends[b]->name());
    if (op.check) {
        // The check gets the target of the final run.
        const OpTarget last = context.target(op.key, m_warmUpRuns + runs - 1);
        for (BenchBackend *backend : backends) {
            const QString problem = co_await op.check(*backend, context, last);
            if (!problem.isEmpty())
                m_problems.append(
                    QStringLiteral("%1 %2 on %3: %4").arg(op.key, op.title, backend->name(), problem));
        }
    }
    co_return measurements;
}

} // namespace orvella::bench
