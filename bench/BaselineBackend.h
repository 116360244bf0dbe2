#pragma once

#include "BaselineStore.h"
#include "BenchBackend.h"

#include <QThreadPool>
#include <memory>

namespace orvella::bench {

// The hand-written SQLite baseline, either called directly on the caller's thread or, like the
// local store, on a one-thread pool whose QFuture the caller awaits.
class BaselineBackend final : public BenchBackend {
public:
    enum class Delivery { Direct, WorkerThread };

    BaselineBackend(const QString &file, Delivery delivery);
    ~BaselineBackend() override;

    QString name() const override;

    QCoro::Task<cloud::DocumentSnapshot> student(QString studentId) override;
    QCoro::Task<cloud::QuerySnapshot> classStudents(QString schoolId, QString classId, int limit,
                                                    std::optional<cloud::DocumentSnapshot> after) override;
    QCoro::Task<std::int64_t> countActive(QString schoolId) override;
    QCoro::Task<std::int64_t> countUnlinked(QString schoolId) override;
    QCoro::Task<cloud::QuerySnapshot> searchByName(QString schoolId, QString prefix, int limit) override;
    QCoro::Task<cloud::DocumentSnapshot> studentOverride(QString studentId) override;
    QCoro::Task<cloud::QuerySnapshot> classPlan(QString schoolId, QString classId) override;
    QCoro::Task<cloud::QuerySnapshot> transactions(QString studentId) override;
    QCoro::Task<> updateStudentBios(QStringList studentIds, QString bio) override;

private:
    // Runs store->method(args...) where the delivery says. No lambda is built at the call sites:
    // GCC 12 destroys a capturing lambda twice when it is a temporary beside a co_await.
    template <typename Result, typename... Params, typename... Args>
    QCoro::Task<Result> call(Result (BaselineStore::*method)(Params...), Args... args);

    Delivery m_delivery;
    std::unique_ptr<BaselineStore> m_store;
    // Declared after the store: it is destroyed (and its thread joined) first.
    std::unique_ptr<QThreadPool> m_pool;
};

} // namespace orvella::bench
