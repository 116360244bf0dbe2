#pragma once

#include <QByteArray>
#include <QString>

namespace orvella::tools {

// stdout for results, stderr for messages; every line is flushed at once so that a caller that
// reads line by line (or a process that is interrupted) sees it.
class Console {
public:
    static void out(const QByteArray &line);
    static void out(const QString &line);
    static void error(const QString &line);
};

} // namespace orvella::tools
