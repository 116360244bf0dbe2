#pragma once

#include "cloud/DocumentStore.h"
#include "cloud/Timestamp.h"
#include "cloud/WriteBatch.h"

#include <QCoro/QCoroTask>
#include <QList>

namespace orvella::features::admin::year_end {

// The writes of a class-wide move: every active student of one class, read whole just before the
// administrator confirms, changed in one batch, so that the class moves together or not at all.
class ClassMove {
public:
    // The class's active students, unordered and unlimited: a student without a name is moved too.
    static QCoro::Task<QList<cloud::DocumentSnapshot>> readActiveStudents(cloud::DocumentStore &store,
                                                                          QString schoolId, QString classId);

    static cloud::WriteBatch promotion(const QList<cloud::DocumentSnapshot> &students,
                                       const QString &targetClassId, const QString &targetClassName,
                                       const cloud::Timestamp &now);
    static cloud::WriteBatch archiving(const QList<cloud::DocumentSnapshot> &students,
                                       const cloud::Timestamp &now);
    // Puts back every field a move writes as it was read: a field that was absent is deleted again.
    static cloud::WriteBatch undo(const QList<cloud::DocumentSnapshot> &students);
};

} // namespace orvella::features::admin::year_end
