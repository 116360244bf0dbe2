/*
 * Runs the benchmark's queries with hand-written SQL and rebuilds from the rows the document paths
 * and field maps the callers expect. Each method takes a statement from the connection, binds its
 * parameters, steps through the rows and decodes them; student queries share one column list and
 * one decoder. Nested arrays such as installments come from a second query and are added to the
 * map afterwards. All methods share the one connection, and the constructor creates no tables, so
 * the schema has to be in place before the first query.
 */
#include "BaselineStore.h"

#include "BaselineSchema.h"
#include "cloud/CloudError.h"
#include "core/model/DataModel.h"

#include <string>

namespace orvella::bench {

namespace f = model::field;
namespace c = model::collection;
using cloud::DocumentPath;
using cloud::DocumentSnapshot;
using cloud::QuerySnapshot;
using cloud::Timestamp;
using cloud::ValueArray;
using cloud::ValueMap;

namespace {

// Every student read selects these columns in this order (readStudents decodes them).
std::string selectStudents(const char *rest)
{
    return std::string(
               "SELECT id, school_id, class_id, class_name, student_name, student_name_lower, access_code,"
               " code_generated_at, linked_parent_uids, status, created_at, bio, picture_url FROM "
               "students ") +
           rest;
}

// Reverses the loader's conversion, which stores timestamps as milliseconds since the epoch.
Timestamp timestamp(std::int64_t msecs)
{
    return Timestamp::fromMSecsSinceEpoch(msecs);
}

// Turns "p1,p2" back into a list of two ids. The check for an empty text is needed because split()
// would return one empty string for it, and a student without parents would seem to have one.
ValueArray splitIds(const QString &joined)
{
    ValueArray list;
    if (joined.isEmpty())
        return list;
    const QStringList parts = joined.split(QLatin1Char(','));
    list.reserve(parts.size());
    for (const QString &id : parts)
        list.append(id);
    return list;
}

DocumentPath studentPath(const QString &id)
{
    return DocumentPath::fromSegments({c::students, id});
}

} // namespace

BaselineStore::BaselineStore(const QString &file) : m_db(file)
{
    BaselineSchema::configure(m_db);
}

// Expects a statement made with selectStudents() whose parameters are already bound, and steps it
// to the end. The column numbers below follow that SELECT list, so both have to change together.
// Rows keep the order of the query.
QuerySnapshot BaselineStore::readStudents(SqliteStatement::Use &rows)
{
    QuerySnapshot result;
    while (rows.step()) {
        const QString id = rows.text(0);
        ValueMap data{
            {f::schoolId, rows.text(1)},
            {f::classId, rows.text(2)},
            {f::className, rows.text(3)},
            {f::studentName, rows.text(4)},
            {f::studentNameLower, rows.text(5)},
            {f::studentAccessCode, rows.text(6)},
            {f::studentCodeGeneratedAt, timestamp(rows.integer(7))},
            {f::linkedParentUids, splitIds(rows.text(8))},
            {f::status, rows.text(9)},
            {f::createdAt, timestamp(rows.integer(10))},
            {f::studentBio, rows.text(11)},
            {f::studentProfilePictureUrl, rows.text(12)},
        };
        result.append(DocumentSnapshot(studentPath(id), true, std::move(data)));
    }
    return result;
}

DocumentSnapshot BaselineStore::student(const QString &studentId)
{
    // Static, so the text is put together on the first call only and the pointer from c_str()
    // stays valid afterwards.
    static const std::string sql = selectStudents("WHERE id = ?1");
    auto rows = m_db.statement(sql.c_str()).use();
    rows.bind(1, studentId);
    QuerySnapshot found = readStudents(rows);
    // The id is the primary key, so there is at most one row. An unknown id is no error: the
    // caller gets a snapshot with the requested path that is marked as not existing.
    return found.isEmpty() ? DocumentSnapshot(studentPath(studentId), false) : found.takeFirst();
}

QuerySnapshot BaselineStore::classStudents(const QString &schoolId, const QString &classId, int limit,
                                           const std::optional<NameCursor> &after)
{
    // SQLite reads a negative LIMIT as no limit, so 0 becomes -1 and returns the whole class,
    // while 20 stays 20.
    const std::int64_t rowLimit = limit > 0 ? limit : -1;
    if (after) {
        // Compares name and id as a pair, in the same order as the sort. After the cursor (Ann,
        // s2), the rows (Ann, s3) and (Bea, s1) follow but (Ann, s1) does not. Comparing the name
        // alone would skip the remaining students called Ann when a page ends among them.
        static const std::string sql = selectStudents("WHERE school_id = ?1 AND class_id = ?2 AND status = ?3"
                                                      " AND (student_name, id) > (?4, ?5)"
                                                      " ORDER BY student_name, id LIMIT ?6");
        auto rows = m_db.statement(sql.c_str()).use();
        rows.bind(1, schoolId)
            .bind(2, classId)
            .bind(3, model::studentStatus::active)
            .bind(4, after->studentName)
            .bind(5, after->studentId)
            .bind(6, rowLimit);
        return readStudents(rows);
    }
    static const std::string sql = selectStudents("WHERE school_id = ?1 AND class_id = ?2 AND status = ?3"
                                                  " ORDER BY student_name, id LIMIT ?4");
    auto rows = m_db.statement(sql.c_str()).use();
    rows.bind(1, schoolId).bind(2, classId).bind(3, model::studentStatus::active).bind(4, rowLimit);
    return readStudents(rows);
}

std::int64_t BaselineStore::countActive(const QString &schoolId)
{
    auto rows = m_db.statement("SELECT count(*) FROM students WHERE school_id = ?1 AND status = ?2").use();
    rows.bind(1, schoolId).bind(2, model::studentStatus::active);
    // A count without GROUP BY yields exactly one row, even for a school with no students, so the
    // result of step() needs no check.
    rows.step();
    return rows.integer(0);
}

// Counts active students whose joined parent list is empty, which is how the loader stores a
// student with no linked parents. The comparison with a constant lets students_by_parents answer
// it without splitting any list.
std::int64_t BaselineStore::countUnlinked(const QString &schoolId)
{
    auto rows = m_db.statement("SELECT count(*) FROM students"
                               " WHERE school_id = ?1 AND status = ?2 AND linked_parent_uids = ''")
                    .use();
    rows.bind(1, schoolId).bind(2, model::studentStatus::active);
    rows.step();
    return rows.integer(0);
}

// Finds the prefix as a range, which the index on the lower-case name can serve. For "an" the
// range runs from "an" up to "an" followed by U+F8FF, so "anna" is inside and "ao" is not. The
// prefix must already be lower case, as it is compared unchanged. Unlike in classStudents, a limit
// of 0 returns no rows here.
QuerySnapshot BaselineStore::searchByName(const QString &schoolId, const QString &prefix, int limit)
{
    static const std::string sql = selectStudents("WHERE school_id = ?1 AND status = ?2"
                                                  " AND student_name_lower >= ?3 AND student_name_lower < ?4"
                                                  " ORDER BY student_name_lower, id LIMIT ?5");
    auto rows = m_db.statement(sql.c_str()).use();
    rows.bind(1, schoolId)
        .bind(2, model::studentStatus::active)
        .bind(3, prefix)
        .bind(4, prefix + QChar(0xF8FF))
        .bind(5, std::int64_t{limit});
    return readStudents(rows);
}

// Sorting by position restores the array order the plan was loaded with. A plan without
// installments gives an empty list.
ValueArray BaselineStore::planInstallments(const QString &schoolId, const QString &planId)
{
    auto rows = m_db.statement("SELECT amount, due_date FROM plan_installments"
                               " WHERE school_id = ?1 AND plan_id = ?2 ORDER BY position")
                    .use();
    rows.bind(1, schoolId).bind(2, planId);
    ValueArray list;
    while (rows.step())
        list.append(ValueMap{{f::amount, rows.integer(0)}, {f::dueDate, timestamp(rows.integer(1))}});
    return list;
}

DocumentSnapshot BaselineStore::studentOverride(const QString &studentId)
{
    const DocumentPath path = DocumentPath::fromSegments(
        {c::students, studentId, c::paymentOverrides, model::studentOverrideDocumentId});
    ValueMap data;
    {
        auto rows = m_db.statement("SELECT plan_name, school_id, total_amount, currency, created_at"
                                   " FROM student_overrides WHERE student_id = ?1")
                        .use();
        rows.bind(1, studentId);
        // Without an override the caller still gets a snapshot with the full path, marked as not
        // existing, and the second query is not run.
        if (!rows.step())
            return DocumentSnapshot(path, false);
        data = ValueMap{{f::planName, rows.text(0)},
                        {f::schoolId, rows.text(1)},
                        {f::totalAmount, rows.integer(2)},
                        {f::currency, rows.text(3)},
                        {f::createdAt, timestamp(rows.integer(4))}};
    }
    // The first statement's use has ended with the block above, so just one query is in progress
    // on the connection at a time.
    auto rows = m_db.statement("SELECT amount, due_date FROM override_installments"
                               " WHERE student_id = ?1 ORDER BY position")
                    .use();
    rows.bind(1, studentId);
    ValueArray list;
    while (rows.step())
        list.append(ValueMap{{f::amount, rows.integer(0)}, {f::dueDate, timestamp(rows.integer(1))}});
    data.insert(f::installments, list);
    return DocumentSnapshot(path, true, std::move(data));
}

// Returns a list of at most one plan. If several plans apply to the class, the one with the lowest
// id is taken, so repeated calls agree; if none does, the list is empty.
QuerySnapshot BaselineStore::classPlan(const QString &schoolId, const QString &classId)
{
    QString planId;
    ValueMap data;
    {
        auto rows =
            m_db.statement("SELECT p.id, p.plan_name, p.total_amount, p.currency, p.applied_to_class_ids,"
                           " p.created_at FROM plan_classes AS pc JOIN payment_plans AS p"
                           " ON p.school_id = pc.school_id AND p.id = pc.plan_id"
                           " WHERE pc.school_id = ?1 AND pc.class_id = ?2 ORDER BY pc.plan_id LIMIT 1")
                .use();
        rows.bind(1, schoolId).bind(2, classId);
        if (!rows.step())
            return {};
        planId = rows.text(0);
        data = ValueMap{{f::planName, rows.text(1)},
                        {f::schoolId, schoolId},
                        {f::totalAmount, rows.integer(2)},
                        {f::currency, rows.text(3)},
                        {f::appliedToClassIds, splitIds(rows.text(4))},
                        {f::createdAt, timestamp(rows.integer(5))}};
    }
    data.insert(f::installments, planInstallments(schoolId, planId));
    const DocumentPath path = DocumentPath::fromSegments({c::schools, schoolId, c::paymentPlans, planId});
    return {DocumentSnapshot(path, true, std::move(data))};
}

// Sorts by transaction id rather than by payment date, which is the order the primary key already
// has within one student. A student without payments, or an unknown one, gives an empty list.
QuerySnapshot BaselineStore::transactions(const QString &studentId)
{
    auto rows = m_db.statement("SELECT id, amount_paid, currency, payment_date, installment_due_date, notes,"
                               " recorded_by, school_id FROM transactions WHERE student_id = ?1 ORDER BY id")
                    .use();
    rows.bind(1, studentId);
    QuerySnapshot result;
    while (rows.step()) {
        const DocumentPath path =
            DocumentPath::fromSegments({c::students, studentId, c::transactions, rows.text(0)});
        result.append(DocumentSnapshot(path, true,
                                       ValueMap{{f::amountPaid, rows.integer(1)},
                                                {f::currency, rows.text(2)},
                                                {f::paymentDate, timestamp(rows.integer(3))},
                                                {f::installmentDueDate, timestamp(rows.integer(4))},
                                                {f::notes, rows.text(5)},
                                                {f::recordedBy, rows.text(6)},
                                                {f::schoolId, rows.text(7)}}));
    }
    return result;
}

void BaselineStore::updateStudentBios(const QStringList &studentIds, const QString &bio)
{
    // IMMEDIATE takes the write lock at the start, so a competing writer is met here and not after
    // some rows have been updated.
    m_db.exec("BEGIN IMMEDIATE");
    try {
        for (const QString &id : studentIds) {
            m_db.statement("UPDATE students SET bio = ?2 WHERE id = ?1").use().bind(1, id).bind(2, bio).run();
            // An UPDATE that matches no row is not an error in SQLite, so the row count is what
            // reveals a missing student. Writing the bio a student already has still counts as one
            // change. The exception undoes the updates made earlier in the loop.
            if (m_db.changes() != 1)
                throw cloud::CloudError::notFound(QStringLiteral("No student %1.").arg(id));
        }
    } catch (...) {
        m_db.exec("ROLLBACK");
        throw;
    }
    m_db.exec("COMMIT");
}

} // namespace orvella::bench
