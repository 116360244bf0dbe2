#pragma once

#include "TaskExecutor.h"
#include "cloud/Clock.h"

#include <QObject>
#include <QTimer>
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace orvella::core {

struct TaskWorkerOptions {
    // Names this worker in its claims; unique per running process (newWorkerId()).
    QString workerId;
    // A claim older than this is taken to be a dead worker's, and the task is carried out again.
    // Longer than any task takes, so that a live worker never loses its task this way.
    std::chrono::milliseconds lease = std::chrono::minutes(10);
    std::shared_ptr<cloud::Clock> clock = cloud::Clock::system();
};

// Carries out the task documents of a shared project, where several workers may run at once:
// each task is claimed in a transaction first (status "pending" or absent -> "processing", with
// `claimedBy`, `claimToken` and `claimedAt`), and its effects and final status are committed only
// while the claim is still this worker's (the commit re-reads the task in a transaction). A task
// is thus carried out by one worker, and marked by that one only. The services must outlive it.
class TaskWorker : public QObject {
    Q_OBJECT
public:
    TaskWorker(cloud::DocumentStore &documents, cloud::AccountAdministration &accounts,
               cloud::ObjectStorage &storage, std::optional<QString> defaultTemporaryPassword,
               TaskWorkerOptions options, QObject *parent = nullptr);
    ~TaskWorker() override;

    static QString newWorkerId(); // host name, process id and a random part

    // Starts listening; tasks run from the next turn of the event loop.
    void start();
    // Finishes when nothing is left to claim (starting a pass if none is under way).
    QCoro::Task<> waitUntilIdle();
    // Stops listening and claims nothing more; a task under way still finishes (then idle()).
    void finishUp();

    bool isBusy() const { return m_running; }
    // Why the tasks could not be read in the last pass; empty when they could.
    const QString &readFailure() const { return m_readFailure; }
    const QString &workerId() const { return m_options.workerId; }

Q_SIGNALS:
    // For the tasks this worker claimed: "done" or "failed".
    void taskFinished(const QString &taskPath, const QString &status);
    void idle();
    // A listener ended for good (an error other than a passing one); the worker then only runs
    // when asked. Its owner should stop and start again.
    void listeningFailed(const QString &reason);

private:
    struct Shared;
    void schedule();
    QCoro::Task<> runPass();
    QCoro::Task<std::vector<cloud::DocumentSnapshot>> candidates();
    QCoro::Task<std::optional<cloud::DocumentSnapshot>> claim(cloud::DocumentPath path, QString token);
    QCoro::Task<bool> process(cloud::DocumentPath path); // whether this worker claimed it

    TaskWorkerOptions m_options;
    std::shared_ptr<Shared> m_shared;
    std::vector<cloud::ListenerRegistration> m_listeners;
    QTimer m_leaseTimer; // a pass when the earliest claim seen runs out
    QString m_readFailure;
    bool m_running = false;
    bool m_dirty = false;
    bool m_finishing = false;
};

} // namespace orvella::core
