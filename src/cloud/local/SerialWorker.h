#pragma once

#include "cloud/CloudError.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTimer>
#include <QFuture>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <chrono>
#include <exception>
#include <type_traits>

namespace orvella::cloud::local {

// One thread of its own that runs jobs one after the other, for the local services' file and
// SQLite work; the UI thread only awaits the results.
class SerialWorker {
public:
    SerialWorker()
    {
        m_pool.setMaxThreadCount(1);
        m_pool.setExpiryTimeout(-1);
    }
    ~SerialWorker() { m_pool.waitForDone(); }
    SerialWorker(const SerialWorker &) = delete;
    SerialWorker &operator=(const SerialWorker &) = delete;

    template <typename Job> auto run(Job job) -> QFuture<std::invoke_result_t<Job>>
    {
        using Result = std::invoke_result_t<Job>;
        return QtConcurrent::run(&m_pool, [job = std::move(job)]() mutable -> Result {
            try {
                return job();
            } catch (const CloudError &) {
                throw;
            } catch (const std::exception &e) {
                // Anything else would reach the caller as an anonymous QUnhandledException.
                throw CloudError::internal(QString::fromUtf8(e.what()));
            }
        });
    }

    // The job's result on the awaiting thread, never inside the call, like a network answer.
    template <typename T> static QCoro::Task<T> deliver(QFuture<T> future)
    {
        if (future.isFinished())
            co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        if constexpr (std::is_void_v<T>)
            co_await future;
        else
            co_return co_await future;
    }

private:
    QThreadPool m_pool;
};

} // namespace orvella::cloud::local
