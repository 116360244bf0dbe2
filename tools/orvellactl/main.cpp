#include "Commands.h"

#include <QCoreApplication>
#include <QTimer>
#include <optional>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("orvellactl"));

    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();

    int exitCode = 0;
    std::optional<QCoro::Task<>> command;
    // Started from inside the event loop, so that exit() always finds a loop to end.
    QTimer::singleShot(0, &app, [&] {
        command.emplace([](QStringList words, int *code) -> QCoro::Task<> {
            *code = co_await orvella::tools::Commands::run(std::move(words));
            QCoreApplication::exit(*code);
        }(arguments, &exitCode));
    });
    QCoreApplication::exec();
    return exitCode;
}
