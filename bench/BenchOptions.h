#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace orvella::bench {

struct BenchOptions {
    int schools = 100;
    int runs = 200;
    int batchSize = 5000;   // writes per commit while generating the local store
    int emulatorRuns = 0;   // 0: the same as runs
    QString dataFolder;     // empty: a temporary folder, removed at exit
    QStringList operations; // keys ("a", "g", ...) to run; empty: all
    bool emulator = true;

    int warmUpRuns() const;
    int runsOnEmulator() const { return emulatorRuns > 0 ? emulatorRuns : runs; }

    // nullopt with `error` set when the arguments are not usable; `--help` sets error to the usage.
    static std::optional<BenchOptions> parse(const QStringList &arguments, QString *error);
};

} // namespace orvella::bench
