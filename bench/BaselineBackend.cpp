/*
 * Answers the benchmark's reads and writes by passing each one to a BaselineStore method through
 * the call() template, which runs it at once on the caller's thread or as a job on a one-thread
 * pool. The public methods just adapt their arguments, so both deliveries run the same SQL and
 * differ only in how the result reaches the awaiting caller. With the pool, jobs run one after
 * another, so two of them never use the store's single connection at the same time.
 */
#include "BaselineBackend.h"

#include "core/model/DataModel.h"

#include <QCoro/QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

namespace orvella::bench {

using cloud::DocumentSnapshot;
using cloud::QuerySnapshot;

BaselineBackend::BaselineBackend(const QString &file, Delivery delivery)
    : m_delivery(delivery), m_store(std::make_unique<BaselineStore>(file))
{
    if (delivery == Delivery::WorkerThread) {
        m_pool = std::make_unique<QThreadPool>();
        m_pool->setMaxThreadCount(1);
        m_pool->setExpiryTimeout(-1); // a thread that is started again on the next call would be timed too
    }
}

BaselineBackend::~BaselineBackend()
{
    // Queued jobs hold a raw pointer to the store, so they must all finish before the members are
    // destroyed.
    if (m_pool)
        m_pool->waitForDone();
}

QString BaselineBackend::name() const
{
    return m_delivery == Delivery::Direct ? QStringLiteral("sqlite (sync)")
                                          : QStringLiteral("sqlite (async)");
}

// Params and Args are deduced separately, so a QString this coroutine holds by value can be passed
// to a const QString & parameter. Result may be void, as for updateStudentBios, since co_return
// accepts a void expression.
template <typename Result, typename... Params, typename... Args>
QCoro::Task<Result> BaselineBackend::call(Result (BaselineStore::*method)(Params...), Args... args)
{
    BaselineStore *store = m_store.get();
    if (!m_pool)
        co_return (store->*method)(args...);
    // The job owns copies of the arguments, so it refers to nothing in the coroutine while it
    // waits in the pool.
    auto job = [store, method, args...] { return (store->*method)(args...); };
    QFuture<Result> future = QtConcurrent::run(m_pool.get(), std::move(job));
    co_return co_await future;
}

QCoro::Task<DocumentSnapshot> BaselineBackend::student(QString studentId)
{
    co_return co_await call(&BaselineStore::student, studentId);
}

QCoro::Task<QuerySnapshot> BaselineBackend::classStudents(QString schoolId, QString classId, int limit,
                                                          std::optional<DocumentSnapshot> after)
{
    // The store needs just the sort key of the last row seen, its name and id. Without a previous
    // snapshot the cursor stays empty and the first page is read.
    std::optional<BaselineStore::NameCursor> cursor;
    if (after)
        cursor = BaselineStore::NameCursor{after->value(model::field::studentName).toString(), after->id()};
    co_return co_await call(&BaselineStore::classStudents, schoolId, classId, limit, cursor);
}

QCoro::Task<std::int64_t> BaselineBackend::countActive(QString schoolId)
{
    co_return co_await call(&BaselineStore::countActive, schoolId);
}

QCoro::Task<std::int64_t> BaselineBackend::countUnlinked(QString schoolId)
{
    co_return co_await call(&BaselineStore::countUnlinked, schoolId);
}

QCoro::Task<QuerySnapshot> BaselineBackend::searchByName(QString schoolId, QString prefix, int limit)
{
    co_return co_await call(&BaselineStore::searchByName, schoolId, prefix, limit);
}

QCoro::Task<DocumentSnapshot> BaselineBackend::studentOverride(QString studentId)
{
    co_return co_await call(&BaselineStore::studentOverride, studentId);
}

QCoro::Task<QuerySnapshot> BaselineBackend::classPlan(QString schoolId, QString classId)
{
    co_return co_await call(&BaselineStore::classPlan, schoolId, classId);
}

QCoro::Task<QuerySnapshot> BaselineBackend::transactions(QString studentId)
{
    co_return co_await call(&BaselineStore::transactions, studentId);
}

QCoro::Task<> BaselineBackend::updateStudentBios(QStringList studentIds, QString bio)
{
    co_await call(&BaselineStore::updateStudentBios, studentIds, bio);
}

} // namespace orvella::bench
