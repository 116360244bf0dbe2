/*
 * Implements the benchmark interface on top of any DocumentStore, so the same operations can be
 * timed against different stores. It keeps only a label and a reference to the store, and each
 * call goes to that store anew.
 */
#pragma once

#include "BenchBackend.h"
#include "cloud/DocumentStore.h"

namespace orvella::bench {

// The benchmark's operations as an application page issues them through a DocumentStore
// (the local store or the emulator's REST store).
class StoreBackend final : public BenchBackend {
public:
    StoreBackend(QString name, cloud::DocumentStore &store) : m_name(std::move(name)), m_store(store) {}

    QString name() const override { return m_name; }

    QCoro::Task<cloud::DocumentSnapshot> student(QString studentId) override;
    // A limit of zero or less asks for the whole class, and an empty after starts at the first
    // student.
    QCoro::Task<cloud::QuerySnapshot> classStudents(QString schoolId, QString classId, int limit,
                                                    std::optional<cloud::DocumentSnapshot> after) override;
    QCoro::Task<std::int64_t> countActive(QString schoolId) override;
    QCoro::Task<std::int64_t> countUnlinked(QString schoolId) override;
    QCoro::Task<cloud::QuerySnapshot> searchByName(QString schoolId, QString prefix, int limit) override;
    QCoro::Task<cloud::DocumentSnapshot> studentOverride(QString studentId) override;
    QCoro::Task<cloud::QuerySnapshot> classPlan(QString schoolId, QString classId) override;
    QCoro::Task<cloud::QuerySnapshot> transactions(QString studentId) override;
    QCoro::Task<> updateStudentBios(QStringList studentIds, QString bio) override;

private:
    QString m_name;
    // Borrowed, not owned: the store must outlive this object and each task started from it.
    cloud::DocumentStore &m_store;
};

} // namespace orvella::bench
