#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QEventLoop>
#include <QThread>
#include <chrono>
#include <functional>

namespace orvella::test {

// Runs the event loop until `idle` has held across two whole turns of it, widgets closed meanwhile
// deleted; false when the timeout passes first. Two turns: an answer handed over at the end of one
// turn may start the next step (a listener run, a queued call) only in the following one.
inline bool drainUntil(const std::function<bool()> &idle,
                       std::chrono::milliseconds timeout = std::chrono::seconds(20))
{
    const QDeadlineTimer deadline(timeout);
    int quietTurns = 0;
    while (quietTurns < 2) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (idle()) {
            ++quietTurns;
        } else {
            quietTurns = 0;
            QThread::msleep(1);
        }
    }
    return true;
}

} // namespace orvella::test
