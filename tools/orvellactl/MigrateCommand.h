#pragma once

#include <QCoro/QCoroTask>
#include <QStringList>

namespace orvella::tools {

// `migrate --to firebase [--dry-run] [--batch-size N] [--max-batches N]`: copies a local data folder
// (documents, files, accounts) into the configured Firebase project, reading the folder only. Its
// progress and its per-account report are kept in the folder (MigrationLedger, the report file).
class MigrateCommand {
public:
    static QCoro::Task<int> run(QStringList words);
    static QString usage();
    static QString reportFileName() { return QStringLiteral("firebase-migration-report.txt"); }
};

} // namespace orvella::tools
