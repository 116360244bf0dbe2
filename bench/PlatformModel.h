#pragma once

#include "cloud/Timestamp.h"

#include <QString>
#include <cstdint>

namespace orvella::bench {

struct PlatformShape {
    int schools = 100;
    int classesPerSchool = 50;
    int studentsPerClass = 40;
    int subjectsPerSchool = 10;
    int teachersPerSchool = 60;
    int adminsPerSchool = 3;
    int plansPerSchool = 4;
    int transactionsPerStudent = 2;

    int studentsPerSchool() const { return classesPerSchool * studentsPerClass; }
};

// The generated platform as pure functions of (seed, school, index): ids, names and the per-student
// facts that the benchmark's targets need, without replaying the generator or reading a store.
// Students are numbered within their school; student i sits in class i / studentsPerClass.
class PlatformModel {
public:
    enum class Kind : std::uint64_t {
        Class = 1,
        Subject,
        Student,
        StudentName,
        StudentFacts,
        Transaction,
        Plan,
        Teacher,
        Admin,
        Parent,
        Linking,
    };

    explicit PlatformModel(PlatformShape shape, std::uint64_t seed = 20'260'101);

    const PlatformShape &shape() const { return m_shape; }
    std::uint64_t seed() const { return m_seed; }
    std::uint64_t hash(Kind kind, int school, int index, int sub = 0) const;

    QString schoolId(int school) const; // three characters of A-Z0-9, distinct per school
    QString classId(int school, int classIndex) const;
    QString className(int classIndex) const;
    QString subjectId(int school, int subject) const;
    QString studentId(int school, int student) const;
    QString studentName(int school, int student) const;
    int classOfStudent(int student) const { return student / m_shape.studentsPerClass; }
    bool isArchived(int school, int student) const;
    bool hasOverride(int school, int student) const;
    QString transactionId(int school, int student, int transaction) const;
    QString planId(int school, int plan) const;
    int planOfClass(int classIndex) const { return classIndex % m_shape.plansPerSchool; }
    QString userId(Kind kind, int school, int index) const; // Teacher, Admin or Parent

    // The generated data's calendar starts here (2025-09-01T00:00:00Z, a school year's start).
    static cloud::Timestamp epoch() { return cloud::Timestamp{1'756'684'800, 0}; }

private:
    QString documentId(std::uint64_t hash, int length = 20) const;

    PlatformShape m_shape;
    std::uint64_t m_seed;
};

} // namespace orvella::bench
