/*
 * Reads the active students of a class, builds the batch that promotes or archives them, and can
 * take such a move back. Before and after values are derived from the snapshots and the batch, so
 * moved needs the same students the batch was built from. Undo restores a student only if the
 * moved fields still hold the after values.
 */
#include "ClassMove.h"

#include "cloud/Transaction.h"
#include "core/model/DataModel.h"

#include <QHash>

namespace orvella::features::admin::year_end {

namespace field = model::field;

// The ids are taken by value so that they outlive a suspension; the store is a reference and must
// outlive the task.
QCoro::Task<QList<cloud::DocumentSnapshot>> ClassMove::readActiveStudents(cloud::DocumentStore &store,
                                                                          QString schoolId, QString classId)
{
    using cloud::FilterOp;
    auto reading = store.getQuery(
        cloud::Query(cloud::CollectionPath::parse(model::collection::students))
            .where(field::schoolId, FilterOp::Equal, cloud::Value(schoolId))
            .where(field::classId, FilterOp::Equal, cloud::Value(classId))
            .where(field::status, FilterOp::Equal, cloud::Value(model::studentStatus::active)));
    co_return co_await std::move(reading);
}

cloud::WriteBatch ClassMove::promotion(const QList<cloud::DocumentSnapshot> &students,
                                       const QString &targetClassId, const QString &targetClassName,
                                       const cloud::Timestamp &now)
{
    // The class name is stored beside the id on each student, so both change together.
    cloud::WriteBatch batch;
    for (const cloud::DocumentSnapshot &student : students)
        batch.update(student.path(), {{field::classId, cloud::Value(targetClassId)},
                                      {field::className, cloud::Value(targetClassName)},
                                      {field::lastPromotedAt, cloud::Value(now)}});
    return batch;
}

cloud::WriteBatch ClassMove::archiving(const QList<cloud::DocumentSnapshot> &students,
                                       const cloud::Timestamp &now)
{
    // The class id and name stay as they were; the new status alone takes students out of
    // readActiveStudents.
    cloud::WriteBatch batch;
    for (const cloud::DocumentSnapshot &student : students)
        batch.update(student.path(), {{field::status, cloud::Value(model::studentStatus::archived)},
                                      {field::archivedAt, cloud::Value(now)}});
    return batch;
}

namespace {

// lastPromotedAt too: otherwise a promotion and its undo would leave a trace on every student.
const QStringList &undoneFields()
{
    // Covers the fields both moves write. A field added to either batch must be added here, or
    // undo will neither compare nor restore it.
    static const QStringList fields{field::classId, field::className, field::status, field::archivedAt,
                                    field::lastPromotedAt};
    return fields;
}

cloud::Value storedOrAbsent(const cloud::ValueMap &data, const QString &name)
{
    // A missing field becomes a delete marker, so undo removes what the move added, such as
    // archivedAt.
    return data.contains(name) ? data.value(name) : cloud::Value::deleteField();
}

} // namespace

QList<ClassMove::Moved> ClassMove::moved(const QList<cloud::DocumentSnapshot> &students,
                                         const cloud::WriteBatch &move)
{
    QHash<QString, cloud::ValueMap> written;
    for (const cloud::Write &write : move.writes())
        written.insert(write.path.toString(), write.data);
    QList<Moved> result;
    for (const cloud::DocumentSnapshot &student : students) {
        const cloud::ValueMap changes = written.value(student.path().toString());
        Moved entry{student.path(), {}, {}};
        for (const QString &name : undoneFields()) {
            entry.before.insert(name, storedOrAbsent(student.data(), name));
            // A field the move did not write keeps its before value. For archiving, status goes
            // from active to archived while classId is equal on both sides.
            entry.after.insert(name, changes.contains(name) ? changes.value(name) : entry.before.value(name));
        }
        result.append(entry);
    }
    return result;
}

QCoro::Task<ClassMove::UndoOutcome> ClassMove::undo(cloud::DocumentStore &store, QList<Moved> students)
{
    UndoOutcome outcome;
    // The body may run again when a student changes meanwhile: it assigns, never adds up.
    auto running =
        store.runTransaction([&students, &outcome](cloud::Transaction &transaction) -> QCoro::Task<> {
            // Reads come before the first update, as Firestore transactions require.
            QList<cloud::DocumentSnapshot> current;
            for (const Moved &student : std::as_const(students)) {
                auto reading = transaction.get(student.path);
                current.append(co_await std::move(reading));
            }
            UndoOutcome counted;
            for (qsizetype i = 0; i < students.size(); ++i) {
                const Moved &student = students.at(i);
                // A deleted student, or one with any moved field altered, is skipped whole. Of 30
                // students with 2 changed, 28 are reverted and 2 counted as changed.
                bool asLeft = current.at(i).exists();
                for (const QString &name : undoneFields())
                    asLeft =
                        asLeft && storedOrAbsent(current.at(i).data(), name) == student.after.value(name);
                if (!asLeft) {
                    ++counted.changedSince;
                    continue;
                }
                transaction.update(student.path, student.before);
                ++counted.reverted;
            }
            outcome = counted;
        });
    // The body refers to locals of this coroutine, so it must finish before they go.
    co_await std::move(running);
    co_return outcome;
}

} // namespace orvella::features::admin::year_end
