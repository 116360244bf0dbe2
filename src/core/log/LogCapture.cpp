/*
 * Diverts prefixed log lines into a list by taking over Qt's message handler. That handler is a
 * plain static function, so it finds its object through `current`; destroy captures in the reverse
 * order of creation.
 */
#include "LogCapture.h"

#include "Log.h"

#include <cstdio>

namespace orvella::core::log {

namespace {
LogCapture *current = nullptr;
} // namespace

LogCapture::LogCapture() : m_outer(current)
{
    current = this;
    m_previous = qInstallMessageHandler(&LogCapture::handle);
}

LogCapture::~LogCapture()
{
    qInstallMessageHandler(m_previous);
    current = m_outer;
}

bool LogCapture::contains(const QString &fragment) const
{
    for (const QString &text : m_lines)
        if (text.contains(fragment))
            return true;
    return false;
}

void LogCapture::handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (current && message.startsWith(prefix())) {
        // The prefix is cut off so that lines compare equal to the text given to log::line.
        current->m_lines.append(message.mid(prefix().size()));
        return;
    }
    if (current && current->m_previous)
        current->m_previous(type, context, message);
    else
        std::fputs(qPrintable(qFormatLogMessage(type, context, message) + QLatin1Char('\n')), stderr);
}

} // namespace orvella::core::log
