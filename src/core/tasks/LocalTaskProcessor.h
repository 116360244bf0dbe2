#pragma once

#include "TaskExecutor.h"

#include <QObject>
#include <QSet>
#include <memory>
#include <optional>
#include <vector>

namespace orvella::core {

// Stands in for the platform's backend functions on the local backend: watches the task
// collections and carries out every task whose status is absent or "pending", one at a time in
// creation order, then marks it "done" or "failed" (with an `error` text) and `processedAt`.
// Pending work left by an earlier run is picked up on start. The services must outlive it.
class LocalTaskProcessor : public QObject {
    Q_OBJECT
public:
    LocalTaskProcessor(cloud::DocumentStore &documents, cloud::AccountAdministration &accounts,
                       cloud::ObjectStorage &storage, std::optional<QString> defaultTemporaryPassword,
                       QObject *parent = nullptr);
    ~LocalTaskProcessor() override;

    // Starts listening; tasks run from the next turn of the event loop.
    void start();

    // Finishes when no task is pending any more (starting a pass if none is under way).
    QCoro::Task<> waitUntilIdle();

    bool isBusy() const { return m_running; }
    // Why the pending tasks could not be read in the last pass; empty when they could.
    const QString &readFailure() const { return m_readFailure; }

    static QStringList taskCollections();

Q_SIGNALS:
    void taskFinished(const QString &taskPath, const QString &status);
    void idle();

private:
    void schedule();
    QCoro::Task<> runPass();
    QCoro::Task<std::optional<cloud::DocumentSnapshot>> nextPendingTask();
    QCoro::Task<> process(cloud::DocumentSnapshot task);

    std::shared_ptr<TaskExecutor::Services> m_services;
    std::vector<cloud::ListenerRegistration> m_listeners;
    QSet<QString> m_unmarkable; // tasks whose status could not be written; not retried in this run
    QString m_readFailure;
    bool m_running = false;
    bool m_dirty = false;
};

} // namespace orvella::core
