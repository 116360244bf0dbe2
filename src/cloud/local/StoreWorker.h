#pragma once

#include "StoreEngine.h"

#include "cloud/CloudError.h"

#include <QFuture>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <memory>
#include <type_traits>

namespace orvella::cloud::local {

// Runs the engine's work on one thread of its own, one job after the other.
class StoreWorker {
public:
    explicit StoreWorker(std::unique_ptr<StoreEngine> engine) : m_engine(std::move(engine))
    {
        m_pool.setMaxThreadCount(1);
        m_pool.setExpiryTimeout(-1);
    }
    ~StoreWorker() { m_pool.waitForDone(); }
    StoreWorker(const StoreWorker &) = delete;
    StoreWorker &operator=(const StoreWorker &) = delete;

    template <typename Job> auto run(Job job) -> QFuture<std::invoke_result_t<Job, StoreEngine &>>
    {
        using Result = std::invoke_result_t<Job, StoreEngine &>;
        return QtConcurrent::run(&m_pool, [engine = m_engine.get(), job = std::move(job)]() -> Result {
            try {
                return job(*engine);
            } catch (const CloudError &) {
                throw;
            } catch (const std::exception &e) {
                // Anything else would reach the caller as an anonymous QUnhandledException.
                throw CloudError::internal(QString::fromUtf8(e.what()));
            }
        });
    }

private:
    std::unique_ptr<StoreEngine> m_engine;
    QThreadPool m_pool;
};

} // namespace orvella::cloud::local
