#pragma once

#include <QCoro/QCoroTask>
#include <QStringList>

namespace orvella::tools {

// `export FILE` and `import FILE [--force]`: the whole store as one JSON file with Firestore's typed
// values, so that an export imported elsewhere exports to the same bytes.
class TransferCommand {
public:
    static QCoro::Task<int> runExport(QStringList words);
    static QCoro::Task<int> runImport(QStringList words);
    static QString usage();
};

} // namespace orvella::tools
