#pragma once

#include <QCoro/QCoroTask>
#include <QStringList>

namespace orvella::tools {

// `seed-demo [--force] [--backend local|firebase]`: the demo school, its accounts and documents, in an
// initialised folder or in the configured Firebase project (the emulators; a real project only with
// --force).
class SeedDemoCommand {
public:
    static QCoro::Task<int> run(QStringList words);
    static QString usage();

private:
    static QCoro::Task<int> runLocal(bool force, QString dataFolder);
    static QCoro::Task<int> runFirebase(bool force, QString dataFolder);
};

} // namespace orvella::tools
