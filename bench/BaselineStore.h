#pragma once

#include "SqliteConnection.h"
#include "cloud/Snapshot.h"

#include <QStringList>
#include <optional>

namespace orvella::bench {

// The benchmark's reads and writes on the hand-written tables, answered in the document shape
// (paths and ValueMaps) the document store gives, so both sides do the same decoding work.
class BaselineStore {
public:
    explicit BaselineStore(const QString &file);

    struct NameCursor {
        QString studentName;
        QString studentId;
    };

    cloud::DocumentSnapshot student(const QString &studentId);
    // A class's active students by name; limit 0 reads them all.
    cloud::QuerySnapshot classStudents(const QString &schoolId, const QString &classId, int limit,
                                       const std::optional<NameCursor> &after);
    std::int64_t countActive(const QString &schoolId);
    std::int64_t countUnlinked(const QString &schoolId);
    cloud::QuerySnapshot searchByName(const QString &schoolId, const QString &prefix, int limit);
    cloud::DocumentSnapshot studentOverride(const QString &studentId);
    cloud::QuerySnapshot classPlan(const QString &schoolId, const QString &classId);
    cloud::QuerySnapshot transactions(const QString &studentId);
    // One transaction; fails like the store's update when a student is missing.
    void updateStudentBios(const QStringList &studentIds, const QString &bio);

private:
    cloud::QuerySnapshot readStudents(SqliteStatement::Use &rows);
    cloud::ValueArray planInstallments(const QString &schoolId, const QString &planId);

    SqliteConnection m_db;
};

} // namespace orvella::bench
