#pragma once

#include "Detached.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

// The rule of every coroutine in pages, dialogs and services that may outlive their owner:
//
//     const async::Guard guard(this);
//     auto reading = async::attempt(store.getQuery(query));
//     const auto read = co_await std::move(reading);
//     if (!guard)
//         co_return;
//     if (!read) { ... read.errorText() ... }
//
// Await an attempt, never a bare task inside a `try`, and check the guard on the very next line,
// before anything else (a member, a log line naming one, the arguments of the next call). A `try`
// around several awaits puts its catch block and the code between the awaits after a wait but
// before any check: that is where a closed dialog or a left page was written to after it died.
// A step that goes on without its owner (a write the user confirmed, reported by the page) takes
// what it needs from the owner before its first wait and touches only the owner after a check.
//
// The task is made in a statement of its own and moved into co_await: GCC 12 destroys temporaries
// of a co_await expression twice when they have destructors (a Task, a QString argument).

namespace orvella::core::async {

// What an awaited step gave: its value, or the exception it ended with.
template <typename T> class Attempt {
public:
    static Attempt succeeded(T value)
    {
        Attempt result;
        result.m_value.emplace(std::move(value));
        return result;
    }
    static Attempt failed(std::exception_ptr error)
    {
        Attempt result;
        result.m_error = std::move(error);
        return result;
    }

    bool ok() const { return !m_error; }
    explicit operator bool() const { return ok(); }

    // Only when ok().
    T &value() & { return *m_value; }
    const T &value() const & { return *m_value; }
    T &&value() && { return std::move(*m_value); }
    T *operator->() { return &*m_value; }
    const T *operator->() const { return &*m_value; }
    T &operator*() & { return *m_value; }
    const T &operator*() const & { return *m_value; }

    // Only when !ok().
    std::exception_ptr error() const { return m_error; }
    QString errorText() const { return describe(m_error); }
    [[noreturn]] void rethrow() const { std::rethrow_exception(m_error); }

private:
    Attempt() = default;
    std::optional<T> m_value;
    std::exception_ptr m_error;
};

template <> class Attempt<void> {
public:
    static Attempt succeeded() { return Attempt(); }
    static Attempt failed(std::exception_ptr error)
    {
        Attempt result;
        result.m_error = std::move(error);
        return result;
    }

    bool ok() const { return !m_error; }
    explicit operator bool() const { return ok(); }
    std::exception_ptr error() const { return m_error; }
    QString errorText() const { return describe(m_error); }
    [[noreturn]] void rethrow() const { std::rethrow_exception(m_error); }

private:
    std::exception_ptr m_error;
};

// Runs the task to its end and answers what it gave, never throwing.
template <typename T> QCoro::Task<Attempt<T>> attempt(QCoro::Task<T> task)
{
    std::exception_ptr error;
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            co_return Attempt<void>::succeeded();
        } else {
            T value = co_await std::move(task);
            co_return Attempt<T>::succeeded(std::move(value));
        }
    } catch (...) {
        error = std::current_exception();
    }
    co_return Attempt<T>::failed(std::move(error));
}

} // namespace orvella::core::async
