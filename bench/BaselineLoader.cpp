/*
 * Turns generated documents into rows by looking at the shape of each document's path, which
 * decides the table, and then binding its fields by position. A batch goes through the public
 * insert(), which opens the transaction and calls the private overload once per document; plans
 * and overrides branch off from there, because their nested arrays are spread over further tables.
 * The tables of BaselineSchema::create() must already exist, and the bind order here has to follow
 * their column order.
 */
#include "BaselineLoader.h"

#include "SqliteConnection.h"
#include "core/model/DataModel.h"

#include <stdexcept>

namespace orvella::bench {

namespace f = model::field;
namespace c = model::collection;
using cloud::Value;
using cloud::ValueMap;

namespace {

std::int64_t msecs(const ValueMap &data, const QString &field)
{
    return data.value(field).toTimestamp().toMSecsSinceEpoch();
}

// Keeps the list's order: the ids p1 and p2 become "p1,p2", and an empty list becomes an empty
// text. splitIds() in the store reverses this when it reads the column.
QString joined(const Value &list)
{
    QStringList parts;
    for (const Value &v : list.toArray())
        parts.append(v.toString());
    return parts.join(QLatin1Char(','));
}

} // namespace

// SQLite does not nest BEGIN, so this must not be called while a transaction is open on the same
// connection. If one document fails, the rows of the whole batch are rolled back and the same
// exception goes on to the caller.
void BaselineLoader::insert(const QList<GeneratedDocument> &documents)
{
    m_db.exec("BEGIN");
    try {
        for (const GeneratedDocument &d : documents)
            insert(d);
    } catch (...) {
        m_db.exec("ROLLBACK");
        throw;
    }
    m_db.exec("COMMIT");
}

// Path segments alternate between collection and id, so two segments mean a top-level document and
// four a document in a subcollection. For students, s1, transactions, t1 the parent id is s[1] =
// s1 and the document's own id is s[3] = t1. The INSERTs name no columns, so adding or moving a
// column in the schema means renumbering the binds here.
void BaselineLoader::insert(const GeneratedDocument &document)
{
    const QStringList &s = document.path.segments();
    const ValueMap &d = document.data;
    auto str = [&d](const QString &field) { return d.value(field).toString(); };
    if (s.size() == 2 && s[0] == c::students) {
        m_db.statement("INSERT INTO students VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13)")
            .use()
            .bind(1, s[1])
            .bind(2, str(f::schoolId))
            .bind(3, str(f::classId))
            .bind(4, str(f::className))
            .bind(5, str(f::studentName))
            .bind(6, str(f::studentNameLower))
            .bind(7, str(f::studentAccessCode))
            .bind(8, msecs(d, f::studentCodeGeneratedAt))
            .bind(9, joined(d.value(f::linkedParentUids)))
            .bind(10, str(f::status))
            .bind(11, msecs(d, f::createdAt))
            .bind(12, str(f::studentBio))
            .bind(13, str(f::studentProfilePictureUrl))
            .run();
    } else if (s.size() == 4 && s[0] == c::students && s[2] == c::transactions) {
        m_db.statement("INSERT INTO transactions VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)")
            .use()
            .bind(1, s[1])
            .bind(2, s[3])
            .bind(3, d.value(f::amountPaid).toInteger())
            .bind(4, str(f::currency))
            .bind(5, msecs(d, f::paymentDate))
            .bind(6, msecs(d, f::installmentDueDate))
            .bind(7, str(f::notes))
            .bind(8, str(f::recordedBy))
            .bind(9, str(f::schoolId))
            .run();
    } else if (s.size() == 4 && s[0] == c::students && s[2] == c::paymentOverrides) {
        // The override's own id, s[3], is not stored: the table holds one override per student,
        // and the store rebuilds the path with the fixed id from the data model.
        insertOverride(s[1], d);
    } else if (s.size() == 4 && s[0] == c::schools && s[2] == c::paymentPlans) {
        insertPlan(s[1], s[3], d);
    } else if (s.size() == 2 && s[0] == c::schools) {
        m_db.statement("INSERT INTO schools VALUES (?1, ?2, ?3, ?4, ?5)")
            .use()
            .bind(1, s[1])
            .bind(2, str(f::name))
            .bind(3, std::int64_t{d.value(f::isActive).toBool()})
            .bind(4, str(f::schoolPrefix))
            .bind(5, msecs(d, f::createdAt))
            .run();
    } else if (s.size() == 2 && s[0] == c::classes) {
        m_db.statement("INSERT INTO classes VALUES (?1, ?2, ?3, ?4)")
            .use()
            .bind(1, s[1])
            .bind(2, str(f::schoolId))
            .bind(3, str(f::name))
            .bind(4, msecs(d, f::createdAt))
            .run();
    } else if (s.size() == 2 && s[0] == c::subjects) {
        m_db.statement("INSERT INTO subjects VALUES (?1, ?2, ?3, ?4)")
            .use()
            .bind(1, s[1])
            .bind(2, str(f::schoolId))
            .bind(3, str(f::name))
            .bind(4, msecs(d, f::createdAt))
            .run();
    } else if (s.size() == 2 && s[0] == c::users) {
        m_db.statement("INSERT INTO users VALUES (?1, ?2, ?3, ?4, ?5, ?6)")
            .use()
            .bind(1, s[1])
            .bind(2, str(f::email))
            .bind(3, str(f::fullName))
            .bind(4, str(f::role))
            .bind(5, str(f::schoolId))
            .bind(6, str(f::schoolPrefix))
            .run();
    } else {
        // Throwing here makes the calling insert() roll back, so a document of an unknown kind
        // cannot be dropped silently from the comparison.
        throw std::runtime_error("baseline: no table for " + document.path.toString().toStdString());
    }
}

// Writes one plan to three tables: a plan applied to 2 classes with 3 installments becomes 1 + 2 +
// 3 = 6 rows.
void BaselineLoader::insertPlan(const QString &schoolId, const QString &planId, const ValueMap &d)
{
    m_db.statement("INSERT INTO payment_plans VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)")
        .use()
        .bind(1, schoolId)
        .bind(2, planId)
        .bind(3, d.value(f::planName).toString())
        .bind(4, d.value(f::totalAmount).toInteger())
        .bind(5, d.value(f::currency).toString())
        .bind(6, joined(d.value(f::appliedToClassIds)))
        .bind(7, msecs(d, f::createdAt))
        .run();
    // The class ids are stored a second time, one per row, because the joined text above serves
    // for giving the list back but cannot be searched by class through an index. A class may
    // appear just once in a plan, since the three columns together form the primary key.
    for (const Value &classId : d.value(f::appliedToClassIds).toArray())
        m_db.statement("INSERT INTO plan_classes VALUES (?1, ?2, ?3)")
            .use()
            .bind(1, schoolId)
            .bind(2, classId.toString())
            .bind(3, planId)
            .run();
    // Counts from 0 in array order. The rows have no other column that records this order, and the
    // store sorts by it to rebuild the array.
    std::int64_t position = 0;
    for (const Value &item : d.value(f::installments).toArray()) {
        const ValueMap installment = item.toMap();
        m_db.statement("INSERT INTO plan_installments VALUES (?1, ?2, ?3, ?4, ?5)")
            .use()
            .bind(1, schoolId)
            .bind(2, planId)
            .bind(3, position++)
            .bind(4, installment.value(f::amount).toInteger())
            .bind(5, msecs(installment, f::dueDate))
            .run();
    }
}

void BaselineLoader::insertOverride(const QString &studentId, const ValueMap &d)
{
    m_db.statement("INSERT INTO student_overrides VALUES (?1, ?2, ?3, ?4, ?5, ?6)")
        .use()
        .bind(1, studentId)
        .bind(2, d.value(f::planName).toString())
        .bind(3, d.value(f::schoolId).toString())
        .bind(4, d.value(f::totalAmount).toInteger())
        .bind(5, d.value(f::currency).toString())
        .bind(6, msecs(d, f::createdAt))
        .run();
    // Positions start again at 0 for each student, as the key of this table is the student id
    // together with the position.
    std::int64_t position = 0;
    for (const Value &item : d.value(f::installments).toArray()) {
        const ValueMap installment = item.toMap();
        m_db.statement("INSERT INTO override_installments VALUES (?1, ?2, ?3, ?4)")
            .use()
            .bind(1, studentId)
            .bind(2, position++)
            .bind(3, installment.value(f::amount).toInteger())
            .bind(4, msecs(installment, f::dueDate))
            .run();
    }
}

} // namespace orvella::bench
