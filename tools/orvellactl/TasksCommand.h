#pragma once

#include <QCoro/QCoroTask>
#include <QStringList>

namespace orvella::tools {

// `process-tasks [--once]` runs the local task processor, or with `--backend firebase` the task
// worker on the configured Firebase project; `tasks list [--collection C]` shows the local task
// documents with their status and error (never the passwords a pending task carries).
class TasksCommand {
public:
    static QCoro::Task<int> runProcessor(QStringList words);
    static QCoro::Task<int> runList(QStringList words);
    static QString usage();

private:
    static QCoro::Task<int> runFirebaseWorker(bool once, QString dataFolder);
};

} // namespace orvella::tools
