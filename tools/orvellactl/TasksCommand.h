#pragma once

#include <QCoro/QCoroTask>
#include <QStringList>

namespace orvella::tools {

// `process-tasks [--once]` runs the local task processor; `tasks list [--collection C]` shows the
// task documents with their status and error (never the passwords a pending task carries).
class TasksCommand {
public:
    static QCoro::Task<int> runProcessor(QStringList words);
    static QCoro::Task<int> runList(QStringList words);
    static QString usage();
};

} // namespace orvella::tools
