/*
 * Works through the queued tasks of a local folder or a Firebase project, and lists those of a
 * local folder. runProcessor() parses the options and either does the local work itself or hands
 * over to runFirebaseWorker(). Both have a one-pass mode that ends when the queue is idle, and a
 * lasting mode that waits for a stop and lets the current task finish. Results go out as one JSON
 * object per line through Console::out, with notices kept apart from them through Console::error.
 */
#include "TasksCommand.h"

#include "CommandError.h"
#include "CommandLine.h"
#include "Console.h"
#include "FirebaseTarget.h"
#include "InterruptWatcher.h"
#include "JsonValues.h"
#include "Session.h"
#include "cloud/firebase/FirebaseAdminServices.h"
#include "cloud/local/LocalDocumentStore.h"
#include "core/model/DataModel.h"
#include "core/tasks/LocalTaskProcessor.h"
#include "core/tasks/TaskWorker.h"

#include <QCoro/QCoroSignal>
#include <QJsonDocument>
#include <QJsonObject>

namespace orvella::tools {

namespace field = model::field;

namespace {

void printFinished(const QString &taskPath, const QString &status)
{
    const QJsonObject line{{QStringLiteral("path"), taskPath}, {QStringLiteral("status"), status}};
    Console::out(QJsonDocument(line).toJson(QJsonDocument::Compact));
}

// Keeps the key with a null when the task lacks the field, so each listed line has the same keys.
QJsonValue plainOrNull(const cloud::DocumentSnapshot &task, const QString &name)
{
    return task.data().contains(name) ? JsonValues::toPlain(task.value(name)) : QJsonValue(QJsonValue::Null);
}

} // namespace

QString TasksCommand::usage()
{
    return QStringLiteral("process-tasks [--once] [--backend local|firebase] | tasks list [--collection C]   "
                          "[--data DIR]");
}

QCoro::Task<int> TasksCommand::runProcessor(QStringList words)
{
    const QString onceOption = QStringLiteral("once");
    const QString backendOption = QStringLiteral("backend");
    const CommandLine line =
        CommandLine::parse(words, {Session::dataOption(), {onceOption, 0}, {backendOption, 1}});
    line.expectPositional(0, 0,
                          QStringLiteral("process-tasks [--once] [--backend local|firebase] [--data DIR]"));
    const QString backend = line.value(backendOption).value_or(QStringLiteral("local"));
    // Branches off before the folder is required, since the Firebase worker does not need it to
    // exist.
    if (backend == QStringLiteral("firebase")) {
        auto working = runFirebaseWorker(line.has(onceOption), Session::dataFolderOf(line));
        co_return co_await std::move(working);
    }
    if (backend != QStringLiteral("local"))
        throw CommandError::usage(
            QStringLiteral("Unknown backend \"%1\": use local or firebase.").arg(backend));
    Session session(Session::dataFolderOf(line));
    session.requireFolder();

    cloud::CloudServices &services = session.services();
    // Without the setting, the tasks that need a temporary password fail and say so.
    core::LocalTaskProcessor processor(*services.documents, *services.accountAdministration,
                                       *services.storage, session.settings().defaultTemporaryPassword);
    // Connected before any work begins, so that no finished task goes unprinted.
    QObject::connect(&processor, &core::LocalTaskProcessor::taskFinished, &processor, printFinished);
    if (line.has(onceOption)) {
        co_await processor.waitUntilIdle();
        // Without this test an unreadable queue would pass for an empty one and exit with 0. A
        // task that itself fails shows in its printed status, not in the exit code.
        if (!processor.readFailure().isEmpty())
            throw CommandError::failure(
                QStringLiteral("Could not read the pending tasks (%1); they were not processed. Try again.")
                    .arg(processor.readFailure()));
        co_return 0;
    }
    InterruptWatcher watcher;
    processor.start();
    Console::error(QStringLiteral("Processing tasks in %1; stop with Ctrl+C.").arg(session.dataFolder()));
    co_await qCoro(&watcher, &InterruptWatcher::interrupted);
    // A task under way finishes first, so that none is left half done by the tool's own exit.
    if (processor.isBusy())
        co_await qCoro(&processor, &core::LocalTaskProcessor::idle);
    co_return 0;
}

QCoro::Task<int> TasksCommand::runFirebaseWorker(bool once, QString dataFolder)
{
    // The settings the application would read (the data folder's settings.ini, or $ORVELLA_SETTINGS,
    // under the environment); the folder itself is not needed.
    const core::DeploymentSettings settings = Session(dataFolder).settings();
    cloud::firebase::FirebaseAdminServices services = FirebaseTarget::open(settings);

    core::TaskWorkerOptions workerOptions;
    workerOptions.workerId = core::TaskWorker::newWorkerId();
    core::TaskWorker worker(*services.documents, *services.accounts, *services.storage,
                            settings.defaultTemporaryPassword, workerOptions);
    QObject::connect(&worker, &core::TaskWorker::taskFinished, &worker, printFinished);
    if (once) {
        co_await worker.waitUntilIdle();
        // As in the local mode, being idle alone does not prove that the queue was read.
        if (!worker.readFailure().isEmpty())
            throw CommandError::failure(
                QStringLiteral("Could not read the open tasks (%1); they were not processed. Try again.")
                    .arg(worker.readFailure()));
        co_return 0;
    }

    // Ctrl+C, SIGTERM (systemd's stop) or a listener that ended for good: the last ends with a
    // failure, so that the service manager starts the worker again.
    InterruptWatcher watcher;
    // Tells the ways of stopping apart: empty after an interrupt, set to the reason when listening
    // failed.
    std::optional<QString> lost;
    // Both ways end in the same wait below: the handler records the reason first and then asks the
    // watcher to stop, so one shutdown path serves either. With the watcher as context object, the
    // connection ends when the watcher is destroyed.
    QObject::connect(&worker, &core::TaskWorker::listeningFailed, &watcher,
                     [&watcher, &lost](const QString &reason) {
                         lost = reason;
                         watcher.requestStop();
                     });
    worker.start();
    Console::error(QStringLiteral("Processing the tasks of Firebase project %1 as %2; stop with Ctrl+C.")
                       .arg(services.projectId, worker.workerId()));
    co_await qCoro(&watcher, &InterruptWatcher::interrupted);
    // A task under way finishes first: one cut off would wait for its claim to run out.
    worker.finishUp();
    // The test is needed because idle is a signal: waiting for it with no task under way could
    // last forever.
    if (worker.isBusy())
        co_await qCoro(&worker, &core::TaskWorker::idle);
    // Thrown only now, after the running task has finished, so that losing the listener does not
    // cut that task off.
    if (lost)
        throw CommandError::failure(*lost);
    co_return 0;
}

QCoro::Task<int> TasksCommand::runList(QStringList words)
{
    const QString collectionOption = QStringLiteral("collection");
    const CommandLine line = CommandLine::parse(words, {Session::dataOption(), {collectionOption, 1}});
    // The one positional word is the subcommand itself, which arrives here along with the options.
    line.expectPositional(1, 1, QStringLiteral("tasks list [--collection C] [--data DIR]"));
    if (line.positional().first() != QStringLiteral("list"))
        throw CommandError::usage(QStringLiteral("Usage: orvellactl %1").arg(usage()));
    QStringList collections = core::LocalTaskProcessor::taskCollections();
    // Checked before the session is made, so a mistyped name gets the list of valid ones instead
    // of an empty result.
    if (const auto only = line.value(collectionOption)) {
        if (!collections.contains(*only))
            throw CommandError::usage(QStringLiteral("\"%1\" is not a task collection; those are: %2.")
                                          .arg(*only, collections.join(QStringLiteral(", "))));
        collections = {*only};
    }
    Session session(Session::dataFolderOf(line));
    session.requireFolder();

    for (const QString &name : collections) {
        const cloud::Query query(cloud::CollectionPath::fromSegments({name}));
        // No filter or limit is set, so finished tasks are listed as well as open ones.
        const cloud::QuerySnapshot tasks = co_await session.store().getQuery(query);
        for (const cloud::DocumentSnapshot &task : tasks) {
            // A missing or null status is shown as pending, unlike the other fields, which show
            // null when absent.
            const cloud::Value status = task.value(field::status);
            // QJsonObject keeps its keys sorted, so the printed order is alphabetical and not the
            // order written here.
            const QJsonObject out{
                {QStringLiteral("path"), task.path().toString()},
                {field::taskType, plainOrNull(task, field::taskType)},
                {field::status, status.isNull() ? model::taskStatus::pending : status.toString()},
                {field::error, plainOrNull(task, field::error)},
                {field::createdAt, plainOrNull(task, field::createdAt)},
                {field::processedAt, plainOrNull(task, field::processedAt)},
            };
            Console::out(QJsonDocument(out).toJson(QJsonDocument::Compact));
        }
    }
    co_return 0;
}

} // namespace orvella::tools
