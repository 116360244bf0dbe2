#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <chrono>

namespace orvella::test {

// Runs the event loop for a moment so that answers already on their way land before a backend
// closes: a coroutine still waiting for one when the store goes would never resume, and
// LeakSanitizer would report its frame.
inline void letAnswersLand(std::chrono::milliseconds time = std::chrono::milliseconds(50))
{
    const QDeadlineTimer deadline(time);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
}

} // namespace orvella::test
