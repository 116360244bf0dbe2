/*
 * Parses the command line, runs the benchmark to its end and returns the runner's result as the
 * exit code. Unusable arguments give 2 and an exception gives 1, with the message on standard
 * error.
 */
#include "BenchOptions.h"
#include "BenchRunner.h"

#include <QCoreApplication>
#include <QTextStream>
#include <exception>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    QString error;
    const auto options = orvella::bench::BenchOptions::parse(QCoreApplication::arguments(), &error);
    if (!options) {
        const QStringList arguments = QCoreApplication::arguments();
        // A help request also comes back without options; its text goes to standard output and
        // counts as success.
        if (arguments.contains(QStringLiteral("--help")) || arguments.contains(QStringLiteral("-h"))) {
            QTextStream(stdout) << error;
            return 0;
        }
        err << error << Qt::endl;
        return 2;
    }
    try {
        orvella::bench::BenchRunner runner(*options);
        return QCoro::waitFor(runner.run());
    } catch (const std::exception &e) {
        err << "orvella_bench: " << e.what() << Qt::endl;
        return 1;
    }
}
