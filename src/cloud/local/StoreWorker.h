#pragma once

#include "SerialWorker.h"
#include "StoreEngine.h"

#include <memory>
#include <type_traits>

namespace orvella::cloud::local {

// The document store's engine on a serial worker of its own: jobs get the engine.
class StoreWorker {
public:
    explicit StoreWorker(std::unique_ptr<StoreEngine> engine) : m_engine(std::move(engine)) {}

    template <typename Job> auto run(Job job) -> QFuture<std::invoke_result_t<Job, StoreEngine &>>
    {
        return m_worker->run([engine = m_engine.get(), job = std::move(job)]() { return job(*engine); });
    }

private:
    std::unique_ptr<StoreEngine> m_engine;
    // Declared after the engine, so destroyed first: it finishes the jobs under way.
    std::unique_ptr<SerialWorker> m_worker = std::make_unique<SerialWorker>();
};

} // namespace orvella::cloud::local
