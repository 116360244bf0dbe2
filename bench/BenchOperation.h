#pragma once

#include "BenchBackend.h"
#include "PlatformModel.h"

#include <QList>
#include <functional>

namespace orvella::bench {

// What one run of an operation returned, to compare backends with each other.
struct OpOutcome {
    cloud::QuerySnapshot documents;
    std::int64_t count = -1;

    // Empty when both agree. studentBio is left out: the batch-update operation rewrites it, and
    // a run stopped half-way leaves the stores of a kept data folder apart in that one field.
    QString differenceFrom(const OpOutcome &other) const;
};

struct OpRun {
    qint64 nanos = 0;
    OpOutcome outcome;
};

// The documents one run works on; the same run number picks the same targets on every backend.
struct OpTarget {
    int run = 0;
    int school = 0;
    int classIndex = 0;
    int student = 0;    // an active student of that school
    QString namePrefix; // the first two letters of that student's lowercase name
};

struct BenchContext {
    const PlatformModel &model;
    int schools; // targets are drawn from the first `schools` schools

    OpTarget target(const QString &operationKey, int run) const;
};

// One timed operation. `check`, when set, runs after the timed runs and returns a problem or "".
struct BenchOperation {
    QString key;
    QString title;
    std::function<QCoro::Task<OpRun>(BenchBackend &, const BenchContext &, const OpTarget &)> run;
    std::function<QCoro::Task<QString>(BenchBackend &, const BenchContext &, const OpTarget &lastRun)> check;

    static QList<BenchOperation> all();
};

} // namespace orvella::bench
