#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <exception>
#include <functional>

namespace orvella::core::async {

// Where failures that no page caught end up: the application installs the crash hooks here; the
// default writes a log line.
using FailureHandler = std::function<void(std::exception_ptr error, const QString &context)>;
void setFailureHandler(FailureHandler handler);
void reportFailure(std::exception_ptr error, const QString &context);

// Starts a coroutine that nobody awaits. Whatever escapes it goes to the failure handler, so a
// forgotten catch never terminates the program.
void startDetached(QCoro::Task<> task, QString context = {});

// A readable text for a caught exception (CloudError's message, std::exception's what()).
QString describe(std::exception_ptr error);

} // namespace orvella::core::async
