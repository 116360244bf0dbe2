/*
 * Defines the timed operations of the benchmark and the means to compare what two backends return
 * for them. BenchContext::target() picks the school, class and student for a run, an operation
 * awaits one or more backend calls for that target, and the result carries the elapsed nanoseconds
 * together with the documents or count. differenceFrom() then compares two outcomes. The batch
 * update returns no documents, so a separate check reads the students back after the last run.
 */
#include "BenchOperation.h"

#include "SeededHash.h"
#include "core/model/DataModel.h"

#include <QElapsedTimer>

namespace orvella::bench {

using cloud::DocumentSnapshot;
using cloud::QuerySnapshot;
using cloud::ValueMap;

namespace {

// The labels in BenchOperation::all() spell this number out as text and have to be changed with
// it.
constexpr int pageSize = 20;

// Leaves the bio out of comparisons, because updateStudents rewrites it and its value depends on
// the runs a backend has been through. checkUpdatedStudents looks at that field instead.
ValueMap comparable(const ValueMap &data)
{
    ValueMap copy = data;
    copy.remove(model::field::studentBio);
    return copy;
}

QString schoolOf(const BenchContext &context, const OpTarget &target)
{
    return context.model.schoolId(target.school);
}

QString classOf(const BenchContext &context, const OpTarget &target)
{
    return context.model.classId(target.school, target.classIndex);
}

// Like the other operations here, this coroutine keeps references to its arguments, so the
// backend, context and target must outlive the returned task.
QCoro::Task<OpRun> getStudent(BenchBackend &backend, const BenchContext &context, const OpTarget &target)
{
    QElapsedTimer timer;
    timer.start();
    const DocumentSnapshot student =
        co_await backend.student(context.model.studentId(target.school, target.student));
    // Braced initializers are evaluated from left to right, so the clock is read before the
    // outcome is built and that copy is not timed.
    co_return OpRun{timer.nsecsElapsed(), OpOutcome{{student}}};
}

QCoro::Task<OpRun> classPage(BenchBackend &backend, const BenchContext &context, const OpTarget &target)
{
    QElapsedTimer timer;
    timer.start();
    QuerySnapshot page =
        co_await backend.classStudents(schoolOf(context, target), classOf(context, target), pageSize, {});
    co_return OpRun{timer.nsecsElapsed(), OpOutcome{std::move(page)}};
}

QCoro::Task<OpRun> nextClassPage(BenchBackend &backend, const BenchContext &context, const OpTarget &target)
{
    const QString schoolId = schoolOf(context, target);
    const QString classId = classOf(context, target);
    // The first page is read before the clock starts, since it merely supplies the cursor and the
    // operation measures the second page alone. If the class is empty, the cursor stays unset and
    // the timed call asks for the first page again.
    const QuerySnapshot first = co_await backend.classStudents(schoolId, classId, pageSize, {});
    std::optional<DocumentSnapshot> last;
    if (!first.isEmpty())
        last = first.last();
    QElapsedTimer timer;
    timer.start();
    QuerySnapshot page = co_await backend.classStudents(schoolId, classId, pageSize, last);
    co_return OpRun{timer.nsecsElapsed(), OpOutcome{std::move(page)}};
}

QCoro::Task<OpRun> countActive(BenchBackend &backend, const BenchContext &context, const OpTarget &target)
{
    QElapsedTimer timer;
    timer.start();
    const std::int64_t count = co_await backend.countActive(schoolOf(context, target));
    co_return OpRun{timer.nsecsElapsed(), OpOutcome{{}, count}};
}

QCoro::Task<OpRun> countUnlinked(BenchBackend &backend, const BenchContext &context, const OpTarget &target)
{
    QElapsedTimer timer;
    timer.start();
    const std::int64_t count = co_await backend.countUnlinked(schoolOf(context, target));
    co_return OpRun{timer.nsecsElapsed(), OpOutcome{{}, count}};
}

QCoro::Task<OpRun> searchByName(BenchBackend &backend, const BenchContext &context, const OpTarget &target)
{
    QElapsedTimer timer;
    timer.start();
    QuerySnapshot found =
        co_await backend.searchByName(schoolOf(context, target), target.namePrefix, pageSize);
    co_return OpRun{timer.nsecsElapsed(), OpOutcome{std::move(found)}};
}

// The reads behind one class's payment report: its active students, then for each student the
// private plan, the class plan and the payments, one awaited read after another as the page does.
QCoro::Task<OpRun> paymentReport(BenchBackend &backend, const BenchContext &context, const OpTarget &target)
{
    const QString schoolId = schoolOf(context, target);
    const QString classId = classOf(context, target);
    QElapsedTimer timer;
    timer.start();
    OpOutcome outcome;
    outcome.documents = co_await backend.classStudents(schoolId, classId, 0, {});
    // The loop appends to outcome.documents, so it has to walk over a separate copy of the
    // students. A class with 40 active students costs 1 + 3 * 40 = 121 awaited reads.
    const QuerySnapshot students = outcome.documents;
    for (const DocumentSnapshot &student : students) {
        // A student without an override still adds a snapshot marked as missing, so the comparison
        // also notices when one backend finds an override and the other does not.
        outcome.documents.append(co_await backend.studentOverride(student.id()));
        outcome.documents.append(co_await backend.classPlan(schoolId, classId));
        outcome.documents.append(co_await backend.transactions(student.id()));
    }
    co_return OpRun{timer.nsecsElapsed(), std::move(outcome)};
}

// Students are numbered through the whole school, class after class: with 40 per class, class 2
// covers the indexes 80 to 119. Archived students are included, as nothing here looks at the
// status.
QStringList classStudentIds(const BenchContext &context, const OpTarget &target)
{
    QStringList ids;
    const int perClass = context.model.shape().studentsPerClass;
    for (int i = 0; i < perClass; ++i)
        ids.append(context.model.studentId(target.school, target.classIndex * perClass + i));
    return ids;
}

// The run number makes each run's text different, so a bio left over from an earlier run cannot
// pass for the last one.
QString bioOfRun(int run)
{
    return QStringLiteral("Checked in run %1").arg(run);
}

QCoro::Task<OpRun> updateStudents(BenchBackend &backend, const BenchContext &context, const OpTarget &target)
{
    const QStringList ids = classStudentIds(context, target);
    QElapsedTimer timer;
    timer.start();
    co_await backend.updateStudentBios(ids, bioOfRun(target.run));
    co_return OpRun{timer.nsecsElapsed(), {}};
}

// Has to be given the target of the last update, as both the class and the expected text come from
// it. Stops at the first student whose bio differs and describes it; an empty string means that
// all of them match.
QCoro::Task<QString> checkUpdatedStudents(BenchBackend &backend, const BenchContext &context,
                                          const OpTarget &last)
{
    const QString expected = bioOfRun(last.run);
    for (const QString &id : classStudentIds(context, last)) {
        const DocumentSnapshot student = co_await backend.student(id);
        const QString bio = student.value(model::field::studentBio).toString();
        if (bio != expected)
            co_return QStringLiteral("student %1 has studentBio \"%2\" after the last update, not \"%3\"")
                .arg(id, bio, expected);
    }
    co_return QString();
}

} // namespace

// Returns a description of the first difference, or an empty string if there is none. The sizes
// are compared first, so the loop can index both lists. Documents are matched by position, which
// means the same documents in another order count as a difference.
QString OpOutcome::differenceFrom(const OpOutcome &other) const
{
    if (count != other.count)
        return QStringLiteral("count %1 against %2").arg(count).arg(other.count);
    if (documents.size() != other.documents.size())
        return QStringLiteral("%1 documents against %2").arg(documents.size()).arg(other.documents.size());
    for (qsizetype i = 0; i < documents.size(); ++i) {
        const DocumentSnapshot &a = documents[i];
        const DocumentSnapshot &b = other.documents[i];
        if (!(a.path() == b.path()) || a.exists() != b.exists())
            return QStringLiteral("document %1 is %2 (%3) against %4 (%5)")
                .arg(i)
                .arg(a.path().toString(), a.exists() ? QStringLiteral("present") : QStringLiteral("missing"),
                     b.path().toString(), b.exists() ? QStringLiteral("present") : QStringLiteral("missing"));
        if (!(comparable(a.data()) == comparable(b.data())))
            return QStringLiteral("%1 differs: %2 against %3")
                .arg(a.path().toString(), cloud::Value(a.data()).debugString(),
                     cloud::Value(b.data()).debugString());
    }
    return {};
}

OpTarget BenchContext::target(const QString &operationKey, int run) const
{
    const PlatformShape &shape = model.shape();
    // The seed depends only on the model's seed, the first character of the key and the run, so
    // each backend is given the same targets. The draws below share this one generator, and
    // changing their order changes the targets.
    SeededHash rng(
        SeededHash::of(model.seed(), {0xBE7C4, operationKey.isEmpty() ? 0U : operationKey.at(0).unicode(),
                                      static_cast<std::uint64_t>(run)}));
    OpTarget t;
    t.run = run;
    t.school = rng.below(schools);
    t.classIndex = rng.below(shape.classesPerSchool);
    // Draws again until the student is not archived, so the school needs at least one such student
    // for the loop to end. The student is drawn from the whole school and need not belong to
    // classIndex.
    do {
        t.student = rng.below(shape.studentsPerSchool());
    } while (model.isArchived(t.school, t.student));
    // Taken from an existing active student, so the search has something to find: "Anna" gives
    // "an". It is lower case because the store compares it with the lower-case name.
    t.namePrefix = model.studentName(t.school, t.student).toLower().left(2);
    return t;
}

// The first letter of a key feeds the random targets, so two operations whose keys start alike
// would get the same ones. The last member is the optional check after the runs, set just for the
// batch update. The 40 in its label is plain text; the real number is studentsPerClass of the
// model's shape.
QList<BenchOperation> BenchOperation::all()
{
    return {
        {QStringLiteral("a"), QStringLiteral("get one student"), getStudent, {}},
        {QStringLiteral("b"), QStringLiteral("class page (20 by name)"), classPage, {}},
        {QStringLiteral("c"), QStringLiteral("next class page (cursor)"), nextClassPage, {}},
        {QStringLiteral("d"), QStringLiteral("count active students"), countActive, {}},
        {QStringLiteral("e"), QStringLiteral("count unlinked students"), countUnlinked, {}},
        {QStringLiteral("f"), QStringLiteral("name-prefix search (20)"), searchByName, {}},
        {QStringLiteral("g"), QStringLiteral("class payment report"), paymentReport, {}},
        {QStringLiteral("h"), QStringLiteral("batch update 40 students"), updateStudents,
         checkUpdatedStudents},
    };
}

} // namespace orvella::bench
