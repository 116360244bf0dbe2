#pragma once

#include <QCoro/QCoroTask>
#include <QStringList>

namespace orvella::tools {

// Picks the command named by the first word and runs it. Every failure ends here: the message goes
// to stderr and the result is the exit code (0, 1 for a failure, 2 for input it cannot accept).
class Commands {
public:
    static QCoro::Task<int> run(QStringList arguments);
    static QString usage();
};

} // namespace orvella::tools
