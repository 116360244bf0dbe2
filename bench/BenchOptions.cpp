/*
 * Turns the command line into a BenchOptions value and derives the warm-up count from it. parse()
 * describes the options to QCommandLineParser, deals with syntax errors, the help request and
 * stray arguments, and only then converts and range-checks the numbers. Each rejection leaves
 * through the same door, nullopt with the text in `error`, so the caller decides how to print it
 * and exit.
 */
#include "BenchOptions.h"

#include <QCommandLineParser>
#include <algorithm>

namespace orvella::bench {

int BenchOptions::warmUpRuns() const
{
    // A tenth of the timed runs, held between 1 and 20: 5 runs give 1, 150 give 15, and from 200
    // runs on it stays at 20.
    return std::clamp(runs / 10, 1, 20);
}

std::optional<BenchOptions> BenchOptions::parse(const QStringList &arguments, QString *error)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Measures the local document store against hand-written SQLite and the Firestore emulator."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help."));
    const QCommandLineOption schools(QStringLiteral("schools"),
                                     QStringLiteral("Schools of 2,000 students to generate (default 100)."),
                                     QStringLiteral("N"), QStringLiteral("100"));
    const QCommandLineOption runs(QStringLiteral("runs"),
                                  QStringLiteral("Timed runs per operation (default 200)."),
                                  QStringLiteral("N"), QStringLiteral("200"));
    const QCommandLineOption data(
        QStringLiteral("data"),
        QStringLiteral("Keep the generated local store and SQLite baseline in DIR and "
                       "reuse them when the shape matches."),
        QStringLiteral("DIR"));
    const QCommandLineOption noEmulator(QStringLiteral("no-emulator"),
                                        QStringLiteral("Skip the Firestore emulator part."));
    const QCommandLineOption batch(
        QStringLiteral("batch"),
        QStringLiteral("Writes per commit while generating the local store (default 5000)."),
        QStringLiteral("N"), QStringLiteral("5000"));
    const QCommandLineOption emulatorRuns(
        QStringLiteral("emulator-runs"),
        QStringLiteral("Timed runs per operation on the emulator (default: --runs)."), QStringLiteral("N"),
        QStringLiteral("0"));
    const QCommandLineOption operations(
        QStringLiteral("ops"), QStringLiteral("Only these operations, by letter: \"a,g\" (default: all)."),
        QStringLiteral("LIST"));
    parser.addOptions({help, schools, runs, data, noEmulator, batch, emulatorRuns, operations});

    // Unlike process(), parse() neither prints nor exits on a bad argument, so the message can be
    // handed back. It skips the first entry of `arguments` as the program name.
    if (!parser.parse(arguments)) {
        *error = parser.errorText();
        return std::nullopt;
    }
    if (parser.isSet(help)) {
        *error = parser.helpText();
        return std::nullopt;
    }
    if (!parser.positionalArguments().isEmpty()) {
        *error = QStringLiteral("Unexpected argument: %1").arg(parser.positionalArguments().first());
        return std::nullopt;
    }

    // Writes `out` only on success. toInt() also refuses fractions and values too large for an
    // int, so "1.5" ends in the same message as a value out of range.
    auto number = [&](const QCommandLineOption &option, int minimum, int *out, int maximum = 1'000'000'000) {
        bool ok = false;
        const int value = parser.value(option).toInt(&ok);
        if (!ok || value < minimum || value > maximum) {
            *error = QStringLiteral("--%1 needs a whole number from %2 to %3.")
                         .arg(option.names().first())
                         .arg(minimum)
                         .arg(maximum);
            return false;
        }
        *out = value;
        return true;
    };
    BenchOptions options;
    // 46,656, the upper limit for --schools alone; the other numbers may go up to the lambda's
    // default maximum.
    constexpr int distinctSchoolIds = 36 * 36 * 36;
    // The || chain stops at the first bad number, so `error` keeps that option's message.
    // --emulator-runs accepts 0 because runsOnEmulator() reads it as "same as runs".
    if (!number(schools, 1, &options.schools, distinctSchoolIds) || !number(runs, 1, &options.runs) ||
        !number(batch, 1, &options.batchSize) || !number(emulatorRuns, 0, &options.emulatorRuns))
        return std::nullopt;
    options.dataFolder = parser.value(data);
    // "a,,g" gives a and g, since empty parts are dropped. Unknown keys pass here and are rejected
    // by selectOperations() when the runner is built.
    if (parser.isSet(operations))
        options.operations = parser.value(operations).split(QLatin1Char(','), Qt::SkipEmptyParts);
    options.emulator = !parser.isSet(noEmulator);
    return options;
}

} // namespace orvella::bench
