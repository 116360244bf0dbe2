#pragma once

#include <QCoro/QCoroTask>

// Runs an event loop until the task finishes and returns its result (rethrowing its exception).
template <typename T> T await(QCoro::Task<T> &&task)
{
    return QCoro::waitFor(std::move(task));
}
