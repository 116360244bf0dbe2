/*
 * Sends failures that nobody caught to the log and, when one is installed, to the crash reporter.
 * Both entry points differ only in the kind they pass on to one shared function.
 */
#include "CrashHooks.h"

#include "cloud/CrashReporter.h"
#include "core/async/Detached.h"
#include "core/log/Log.h"

namespace orvella::app {

namespace {

// Not owned; while it is null, failures are only logged.
cloud::CrashReporter *g_reporter = nullptr;

// The context is added in brackets only when there is one, as in "Framework error: text
// (context)".
void report(const QString &kind, std::exception_ptr error, const QString &context)
{
    const QString text = core::async::describe(error);
    core::log::line(
        QStringLiteral("%1: %2%3")
            .arg(kind, text, context.isEmpty() ? QString() : QStringLiteral(" (") + context + u')'));
    if (g_reporter)
        g_reporter->recordError(text, context, {kind}, /*fatal=*/true);
}

} // namespace

void CrashHooks::install(cloud::CrashReporter *reporter)
{
    g_reporter = reporter;
    // Detached coroutines reach the reporter through this handler; an empty one removes it.
    if (reporter)
        core::async::setFailureHandler(&CrashHooks::reportAsyncError);
    else
        core::async::setFailureHandler({});
}

void CrashHooks::reportFrameworkError(std::exception_ptr error, const QString &context)
{
    report(QStringLiteral("Framework error"), std::move(error), context);
}

void CrashHooks::reportAsyncError(std::exception_ptr error, const QString &context)
{
    report(QStringLiteral("Uncaught asynchronous error"), std::move(error), context);
}

} // namespace orvella::app
