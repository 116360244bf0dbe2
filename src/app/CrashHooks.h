#pragma once

#include <QString>
#include <exception>

namespace orvella::cloud {
class CrashReporter;
}

namespace orvella::app {

// Failures that no page caught: an exception escaping an event handler, or one escaping a
// coroutine that nobody awaits. Each is printed to the debug console and reported as fatal; the
// application keeps running.
class CrashHooks {
public:
    // `reporter` must outlive the hooks; nullptr uninstalls them.
    static void install(cloud::CrashReporter *reporter);
    // An exception that escaped the event handler of `context` (the receiver and event).
    static void reportFrameworkError(std::exception_ptr error, const QString &context);
    // An exception that escaped a detached coroutine.
    static void reportAsyncError(std::exception_ptr error, const QString &context);
};

} // namespace orvella::app
