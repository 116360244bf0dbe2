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

    // One student as a move found and left it, in the fields an undo puts back (a field that was
    // absent is deleteField()).
    struct Moved {
        cloud::DocumentPath path;
        cloud::ValueMap before;
        cloud::ValueMap after;
    };
    // The students of `move` (the batch written for `students`), for a later undo.
    static QList<Moved> moved(const QList<cloud::DocumentSnapshot> &students, const cloud::WriteBatch &move);

    struct UndoOutcome {
        int reverted = 0;
        int changedSince = 0; // edited, moved again or deleted after the move: left as they are
    };
    // Puts back, in one transaction, each student that is still as the move left it; a student
    // someone changed since keeps that change.
    static QCoro::Task<UndoOutcome> undo(cloud::DocumentStore &store, QList<Moved> students);
};

} // namespace orvella::features::admin::year_end
