/*
 * Polls a process-wide flag every 100 ms and emits interrupted() when SIGINT or SIGTERM has set
 * it.
 */
#include "InterruptWatcher.h"

#include <csignal>

namespace orvella::tools {

namespace {

volatile std::sig_atomic_t interruptRequested = 0;

extern "C" void onInterrupt(int)
{
    interruptRequested = 1;
}

} // namespace

InterruptWatcher::InterruptWatcher(QObject *parent) : QObject(parent)
{
    // A flag left over from an earlier watcher would end this wait at once.
    interruptRequested = 0;
    std::signal(SIGINT, onInterrupt);
    std::signal(SIGTERM, onInterrupt);
    m_poll.setInterval(100);
    connect(&m_poll, &QTimer::timeout, this, [this] {
        if (interruptRequested) {
            // Stopped first, so polling emits the signal only once.
            m_poll.stop();
            Q_EMIT interrupted();
        }
    });
    m_poll.start();
}

InterruptWatcher::~InterruptWatcher()
{
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
}

} // namespace orvella::tools
