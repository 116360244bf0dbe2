#include "Commands.h"

#include "AccountsCommand.h"
#include "CheckCommand.h"
#include "CommandError.h"
#include "Console.h"
#include "DocsCommand.h"
#include "InitCommand.h"
#include "MigrateCommand.h"
#include "SeedDemoCommand.h"
#include "TasksCommand.h"
#include "TransferCommand.h"
#include "VideoJobCommand.h"
#include "cloud/CloudError.h"

namespace orvella::tools {

QString Commands::usage()
{
    return QStringLiteral(
               "Usage: orvellactl COMMAND ... [--data DIR]\n"
               "Commands (DIR defaults to $ORVELLA_DATA_DIR, else the application's data folder):\n"
               "  init [--email E] [--force]\n"
               "  %1\n"
               "  %2\n"
               "  %3\n"
               "  %4\n"
               "  %5\n"
               "  %6\n"
               "  %7\n"
               "  %8\n")
        .arg(SeedDemoCommand::usage(), DocsCommand::usage(), TransferCommand::usage(),
             AccountsCommand::usage(), TasksCommand::usage(), VideoJobCommand::usage(),
             MigrateCommand::usage(), CheckCommand::usage());
}

QCoro::Task<int> Commands::run(QStringList arguments)
{
    try {
        if (arguments.isEmpty())
            throw CommandError::usage(usage());
        const QString command = arguments.takeFirst();
        if (command == QStringLiteral("--help") || command == QStringLiteral("help")) {
            Console::out(usage());
            co_return 0;
        }
        if (command == QStringLiteral("init"))
            co_return co_await InitCommand::run(arguments);
        if (command == QStringLiteral("seed-demo"))
            co_return co_await SeedDemoCommand::run(arguments);
        if (command == QStringLiteral("docs"))
            co_return co_await DocsCommand::run(arguments);
        if (command == QStringLiteral("export"))
            co_return co_await TransferCommand::runExport(arguments);
        if (command == QStringLiteral("import"))
            co_return co_await TransferCommand::runImport(arguments);
        if (command == QStringLiteral("accounts"))
            co_return co_await AccountsCommand::run(arguments);
        if (command == QStringLiteral("process-tasks"))
            co_return co_await TasksCommand::runProcessor(arguments);
        if (command == QStringLiteral("video-job"))
            co_return co_await VideoJobCommand::run(arguments);
        if (command == QStringLiteral("migrate"))
            co_return co_await MigrateCommand::run(arguments);
        if (command == QStringLiteral("check"))
            co_return co_await CheckCommand::run(arguments);
        if (command == QStringLiteral("tasks"))
            co_return co_await TasksCommand::runList(arguments);
        throw CommandError::usage(QStringLiteral("Unknown command \"%1\".\n%2").arg(command, usage()));
    } catch (const CommandError &error) {
        Console::error(error.message());
        co_return error.exitCode();
    } catch (const cloud::CloudError &error) {
        Console::error(QStringLiteral("%1 (%2)").arg(error.message(), error.code()));
        co_return CommandError::failureExitCode;
    } catch (const std::exception &error) {
        Console::error(QString::fromUtf8(error.what()));
        co_return CommandError::failureExitCode;
    }
}

} // namespace orvella::tools
