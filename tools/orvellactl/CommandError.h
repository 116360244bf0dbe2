#pragma once

#include <QString>
#include <exception>

namespace orvella::tools {

// A command that cannot go on: the message goes to stderr and the process ends with the exit code,
// 2 for input the tool cannot accept (nothing was touched), 1 for a failure while working.
class CommandError : public std::exception {
public:
    static constexpr int usageExitCode = 2;
    static constexpr int failureExitCode = 1;

    static CommandError usage(QString message) { return CommandError(std::move(message), usageExitCode); }
    static CommandError failure(QString message) { return CommandError(std::move(message), failureExitCode); }

    const QString &message() const { return m_message; }
    int exitCode() const { return m_exitCode; }
    const char *what() const noexcept override { return "orvellactl command error"; }

private:
    CommandError(QString message, int exitCode) : m_message(std::move(message)), m_exitCode(exitCode) {}

    QString m_message;
    int m_exitCode;
};

} // namespace orvella::tools
