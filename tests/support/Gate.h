#pragma once

#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>
#include <chrono>
#include <memory>

namespace orvella::test {

// Where a test's store decorator keeps chosen answers waiting until the test opens it: the
// answer for an earlier choice then lands after the later one, however slow the machine is.
class Gate {
public:
    void close() { m_state->closed = true; }
    void open() { m_state->closed = false; }
    bool isClosed() const { return m_state->closed; }
    // Answers waiting at the gate.
    int waiting() const { return m_state->waiting; }

    // Waits while the gate is closed. Shared with the waiters, so that the gate may go first.
    QCoro::Task<> pass()
    {
        const std::shared_ptr<State> state = m_state;
        ++state->waiting;
        while (state->closed)
            co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        --state->waiting;
    }

    ~Gate() { m_state->closed = false; }

private:
    struct State {
        bool closed = false;
        int waiting = 0;
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

} // namespace orvella::test
