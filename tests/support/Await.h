#pragma once

#include "core/async/BlockingWait.h"

// Runs an event loop until the task finishes and returns its result, rethrowing its exception.
template <typename T> T await(QCoro::Task<T> &&task)
{
    return orvella::core::async::blockingWait(std::move(task));
}
