#pragma once

#include "cloud/Snapshot.h"

#include <QCoro/QCoroTask>
#include <QStringList>
#include <optional>

namespace orvella::bench {

// The reads and writes the benchmark times, as one backend answers them. Composite operations
// (a class's payment report) are built from these, so every backend makes the same round trips.
class BenchBackend {
public:
    virtual ~BenchBackend() = default;

    virtual QString name() const = 0;

    virtual QCoro::Task<cloud::DocumentSnapshot> student(QString studentId) = 0;
    // A class's active students by name, after `after` when given; limit 0 reads them all.
    virtual QCoro::Task<cloud::QuerySnapshot> classStudents(QString schoolId, QString classId, int limit,
                                                            std::optional<cloud::DocumentSnapshot> after) = 0;
    virtual QCoro::Task<std::int64_t> countActive(QString schoolId) = 0;
    virtual QCoro::Task<std::int64_t> countUnlinked(QString schoolId) = 0;
    virtual QCoro::Task<cloud::QuerySnapshot> searchByName(QString schoolId, QString prefix, int limit) = 0;
    virtual QCoro::Task<cloud::DocumentSnapshot> studentOverride(QString studentId) = 0;
    virtual QCoro::Task<cloud::QuerySnapshot> classPlan(QString schoolId, QString classId) = 0;
    virtual QCoro::Task<cloud::QuerySnapshot> transactions(QString studentId) = 0;
    virtual QCoro::Task<> updateStudentBios(QStringList studentIds, QString bio) = 0;
};

} // namespace orvella::bench
