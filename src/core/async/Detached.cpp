/*
 * Runs coroutines that nobody awaits and sends what they throw to one handler shared by the whole
 * process, or to the log while none is set. startDetached wraps the task in guarded, whose catch
 * passes the exception to reportFailure.
 */
#include "Detached.h"

#include "cloud/CloudError.h"
#include "core/log/Log.h"

#include <utility>

namespace orvella::core::async {

namespace {

FailureHandler &handler()
{
    // Empty until setFailureHandler fills it; setting an empty function brings the log line back.
    static FailureHandler current;
    return current;
}

QCoro::Task<> guarded(QCoro::Task<> task, QString context)
{
    try {
        co_await std::move(task);
    } catch (...) {
        reportFailure(std::current_exception(), context);
    }
}

} // namespace

void setFailureHandler(FailureHandler newHandler)
{
    handler() = std::move(newHandler);
}

void reportFailure(std::exception_ptr error, const QString &context)
{
    if (handler()) {
        handler()(error, context);
        return;
    }
    log::line(QStringLiteral("Uncaught error%1: %2")
                  .arg(context.isEmpty() ? QString() : QStringLiteral(" in ") + context, describe(error)));
}

void startDetached(QCoro::Task<> task, QString context)
{
    // The returned task is dropped: QCoro keeps a running coroutine alive until it finishes.
    auto running = guarded(std::move(task), std::move(context));
    Q_UNUSED(running);
}

QString describe(std::exception_ptr error)
{
    // An exception_ptr gives up its exception only by being rethrown, so `error` must not be null.
    try {
        std::rethrow_exception(std::move(error));
    } catch (const cloud::CloudError &cloudError) {
        return cloudError.message();
    } catch (const std::exception &exception) {
        return QString::fromUtf8(exception.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

} // namespace orvella::core::async
