/*
 * Turns each benchmark operation into a document path or a query and awaits it on the store the
 * object was given. The helpers build the paths and queries, and the coroutine methods pass them
 * to the store and return its answer unchanged. The student queries narrow in steps: the bare
 * collection, then one school's active students, then the unlinked ones or a name range. The
 * methods take their arguments by value, so the strings live in the coroutine frame while it is
 * suspended.
 */
#include "StoreBackend.h"

#include "core/model/DataModel.h"

namespace orvella::bench {

namespace f = model::field;
namespace c = model::collection;
using cloud::CollectionPath;
using cloud::DocumentPath;
using cloud::DocumentSnapshot;
using cloud::FilterOp;
using cloud::Query;
using cloud::QuerySnapshot;
using cloud::ValueArray;

namespace {

// Paths and queries are built outside the coroutines: GCC 12 miscompiles an initializer list in
// a full-expression that also holds a co_await.
Query students()
{
    return Query(CollectionPath::fromSegments({c::students}));
}

DocumentPath studentPath(const QString &studentId)
{
    return DocumentPath::fromSegments({c::students, studentId});
}

// Collection and document segments alternate and end on a fixed document id, so a student has one
// override at most, read directly without a query.
DocumentPath overridePath(const QString &studentId)
{
    return DocumentPath::fromSegments(
        {c::students, studentId, c::paymentOverrides, model::studentOverrideDocumentId});
}

// One plan is enough for the caller. If two plans list the class, the limit returns just one, and
// the query sets no order between them.
Query classPlanQuery(const QString &schoolId, const QString &classId)
{
    return Query(CollectionPath::fromSegments({c::schools, schoolId, c::paymentPlans}))
        .where(f::appliedToClassIds, FilterOp::ArrayContains, classId)
        .limit(1);
}

Query transactionsQuery(const QString &studentId)
{
    return Query(CollectionPath::fromSegments({c::students, studentId, c::transactions}));
}

Query activeStudentsOf(const QString &schoolId)
{
    return students()
        .where(f::schoolId, FilterOp::Equal, schoolId)
        .where(f::status, FilterOp::Equal, model::studentStatus::active);
}

// In Firestore, equality with an empty array matches only documents that hold the field as an
// empty array. A student written without the field is not counted, which is why seedStudents
// stores the empty array explicitly.
Query unlinkedQuery(const QString &schoolId)
{
    return activeStudentsOf(schoolId).where(f::linkedParentUids, FilterOp::Equal, ValueArray{});
}

// Firestore's prefix search: U+F8FF sorts after every character a name holds.
Query nameSearchQuery(const QString &schoolId, const QString &prefix, int limit)
{
    // The prefix "as" becomes the range from "as" up to "as" followed by U+F8FF: "aso 2" falls
    // inside, "azad" outside. The prefix must arrive in lower case, because it is compared with
    // the lower-case name field as it stands.
    return activeStudentsOf(schoolId)
        .where(f::studentNameLower, FilterOp::GreaterOrEqual, prefix)
        .where(f::studentNameLower, FilterOp::Less, QString(prefix + QChar(0xF8FF)))
        .orderBy(f::studentNameLower)
        .limit(limit);
}

cloud::ValueMap bioUpdate(const QString &bio)
{
    return cloud::ValueMap{{f::studentBio, bio}};
}

} // namespace

QCoro::Task<DocumentSnapshot> StoreBackend::student(QString studentId)
{
    co_return co_await m_store.getDocument(studentPath(studentId));
}

QCoro::Task<QuerySnapshot> StoreBackend::classStudents(QString schoolId, QString classId, int limit,
                                                       std::optional<DocumentSnapshot> after)
{
    Query query = students()
                      .where(f::schoolId, FilterOp::Equal, schoolId)
                      .where(f::classId, FilterOp::Equal, classId)
                      .where(f::status, FilterOp::Equal, model::studentStatus::active)
                      .orderBy(f::studentName);
    if (limit > 0)
        query = query.limit(limit);
    // The cursor is a place in the studentName order set above, so pass the last snapshot of the
    // previous page and keep the other arguments the same from page to page.
    if (after)
        query = query.startAfter(*after);
    co_return co_await m_store.getQuery(std::move(query));
}

QCoro::Task<std::int64_t> StoreBackend::countActive(QString schoolId)
{
    co_return co_await m_store.count(activeStudentsOf(schoolId));
}

QCoro::Task<std::int64_t> StoreBackend::countUnlinked(QString schoolId)
{
    co_return co_await m_store.count(unlinkedQuery(schoolId));
}

QCoro::Task<QuerySnapshot> StoreBackend::searchByName(QString schoolId, QString prefix, int limit)
{
    co_return co_await m_store.getQuery(nameSearchQuery(schoolId, prefix, limit));
}

QCoro::Task<DocumentSnapshot> StoreBackend::studentOverride(QString studentId)
{
    co_return co_await m_store.getDocument(overridePath(studentId));
}

QCoro::Task<QuerySnapshot> StoreBackend::classPlan(QString schoolId, QString classId)
{
    co_return co_await m_store.getQuery(classPlanQuery(schoolId, classId));
}

QCoro::Task<QuerySnapshot> StoreBackend::transactions(QString studentId)
{
    co_return co_await m_store.getQuery(transactionsQuery(studentId));
}

QCoro::Task<> StoreBackend::updateStudentBios(QStringList studentIds, QString bio)
{
    // The updates go out in one commit, whatever the length of the list. It is not split here, so
    // the caller chooses how many ids one commit carries.
    cloud::WriteBatch batch;
    for (const QString &id : studentIds)
        batch.update(studentPath(id), bioUpdate(bio));
    co_await m_store.commit(std::move(batch));
}

} // namespace orvella::bench
