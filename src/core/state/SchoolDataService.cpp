/*
 * Answers requests for a school's classes, subjects and teachers from memory, and queries the
 * store when the wanted list is not held. The getters go through get() to read(), which alone
 * chooses between cache and query and turns a failed query into a flagged empty answer. One school
 * id covers the whole cache, so storing a list for another school drops what was held. clear()
 * raises a generation number that a query under way compares after its await, before it stores
 * anything.
 */
#include "SchoolDataService.h"

#include "core/async/Detached.h"
#include "core/log/Log.h"
#include "core/model/DataModel.h"

#include <QPointer>

namespace orvella::core {

namespace {

namespace m = model;

// The names stand in the order of ListKind, whose value is the index; at() throws for ListCount or
// anything else outside the array.
QString listName(int kind)
{
    static const std::array names{QStringLiteral("classes"), QStringLiteral("subjects"),
                                  QStringLiteral("teachers")};
    return names.at(kind);
}

} // namespace

SchoolDataService::SchoolDataService(cloud::DocumentStore &store, QObject *parent)
    : QObject(parent), m_store(store)
{
}

QCoro::Task<QList<cloud::DocumentSnapshot>> SchoolDataService::getClasses(QString schoolId)
{
    return get(Classes, std::move(schoolId));
}

QCoro::Task<QList<cloud::DocumentSnapshot>> SchoolDataService::getSubjects(QString schoolId)
{
    return get(Subjects, std::move(schoolId));
}

QCoro::Task<QList<cloud::DocumentSnapshot>> SchoolDataService::getTeachers(QString schoolId)
{
    return get(Teachers, std::move(schoolId));
}

void SchoolDataService::clear()
{
    log::line(QStringLiteral("Clearing SchoolDataService cache."));
    ++m_generation;
    m_cachedSchoolId.reset();
    for (auto &list : m_lists)
        list.reset();
    // Emitted last, so a slot that reads again at once finds the cache already empty.
    Q_EMIT cleared();
}

QCoro::Task<QList<cloud::DocumentSnapshot>> SchoolDataService::get(ListKind kind, QString schoolId)
{
    auto reading = read(kind, std::move(schoolId));
    ListRead answer = co_await std::move(reading);
    // Only the documents go on, so callers of the getters cannot tell a failed read from an empty
    // list; read() can.
    co_return std::move(answer.documents);
}

QCoro::Task<SchoolDataService::ListRead> SchoolDataService::read(ListKind kind, QString schoolId)
{
    const QString name = listName(kind);
    // An empty list that was read successfully is a hit too: the test asks whether the optional
    // holds a list, not whether the list has entries.
    if (m_cachedSchoolId == schoolId && m_lists.at(kind)) {
        log::line(QStringLiteral("CACHE HIT: Returning cached ") + name + QStringLiteral(" for school: ") +
                  schoolId);
        co_return ListRead{*m_lists.at(kind), false, {}};
    }
    log::line(QStringLiteral("CACHE MISS: Fetching ") + name +
              QStringLiteral(" from Firestore for school: ") + schoolId);

    // Both are taken before the await. The service may be destroyed while the query runs, so self
    // has to be tested before a member is touched again.
    const QPointer<SchoolDataService> self(this);
    const quint64 generation = m_generation;
    QList<cloud::DocumentSnapshot> result;
    try {
        auto query = m_store.getQuery(queryFor(kind, schoolId));
        result = co_await std::move(query);
    } catch (...) {
        const QString error = async::describe(std::current_exception());
        log::line(QStringLiteral("Error fetching ") + name + QStringLiteral(" for cache: ") + error);
        co_return ListRead{{}, true, error, std::current_exception()};
    }
    // A clear() during the query means the lists changed meanwhile: answer, but keep nothing.
    if (!self || generation != m_generation)
        co_return ListRead{result, false, {}};
    // One school at a time: lists of the school held before must not be answered for this one.
    if (m_cachedSchoolId != schoolId) {
        for (auto &list : m_lists)
            list.reset();
        m_cachedSchoolId = schoolId;
    }
    // Two reads that both missed each run their own query; the one that finishes last is the one
    // kept.
    m_lists.at(kind) = result;
    co_return ListRead{result, false, {}};
}

cloud::Query SchoolDataService::queryFor(ListKind kind, const QString &schoolId)
{
    const auto collection = [](const QString &id) { return cloud::CollectionPath::fromSegments({id}); };
    switch (kind) {
    case Classes:
        return cloud::Query(collection(m::collection::classes))
            .where(m::field::schoolId, cloud::FilterOp::Equal, schoolId)
            .orderBy(m::field::name);
    case Subjects:
        return cloud::Query(collection(m::collection::subjects))
            .where(m::field::schoolId, cloud::FilterOp::Equal, schoolId)
            .orderBy(m::field::name);
    // Teachers leaves the switch for the query on users below, which needs a role filter besides
    // the school.
    case Teachers:
    case ListCount:
        break;
    }
    return cloud::Query(collection(m::collection::users))
        .where(m::field::role, cloud::FilterOp::Equal, m::role::teacher)
        .where(m::field::schoolId, cloud::FilterOp::Equal, schoolId)
        .orderBy(m::field::fullName);
}

} // namespace orvella::core
