#pragma once

#include <QStringList>
#include <QtGlobal>

namespace orvella::core::log {

// Collects the lines written through log::line while it lives (for tests); other messages still go
// to the previous handler. Not thread-safe: capture on the thread that logs.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    // The captured lines, without the prefix.
    const QStringList &lines() const { return m_lines; }
    bool contains(const QString &fragment) const;

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message);

    QStringList m_lines;
    QtMessageHandler m_previous = nullptr;
    LogCapture *m_outer = nullptr;
};

} // namespace orvella::core::log
