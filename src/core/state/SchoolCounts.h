#pragma once

#include "cloud/Query.h"

#include <QList>
#include <QString>
#include <array>
#include <utility>

namespace orvella::core {

// The seven figures of a school that the administrator's dashboard and the operator's overview
// both show, each a server-side count of one query.
enum class SchoolCount {
    ActiveStudents,
    TotalClasses,
    TotalTeachers,
    RegisteredParents,
    ArchivedStudents,
    UnlinkedStudents,
    AdminAccounts,
};

inline constexpr std::array allSchoolCounts{SchoolCount::ActiveStudents,   SchoolCount::TotalClasses,
                                            SchoolCount::TotalTeachers,    SchoolCount::RegisteredParents,
                                            SchoolCount::ArchivedStudents, SchoolCount::UnlinkedStudents,
                                            SchoolCount::AdminAccounts};

struct SchoolCountQuery {
    QString collection;
    // Equality filters besides the school id.
    QList<std::pair<QString, cloud::Value>> filters;

    cloud::Query forSchool(const QString &schoolId) const;
    // "schoolId == ABC, role == teacher", for log lines.
    QString describe(const QString &schoolId) const;
};

const SchoolCountQuery &schoolCountQuery(SchoolCount count);

} // namespace orvella::core
