#pragma once

#include <QCoro/QCoroTask>
#include <QStringList>

namespace orvella::tools {

// `check [--repair]` looks for what a deletion left behind: subcollection documents whose parent
// document does not exist (orphans, which a new document with the parent's id would inherit), and
// subcollection documents whose `schoolId` disagrees with their parent's. One JSON line per
// problem; `--repair` then deletes the orphans (the others need a person to decide). Exit 1 while
// problems remain. Local data folder, or `--backend firebase`.
class CheckCommand {
public:
    static QCoro::Task<int> run(QStringList words);
    static QString usage();
};

} // namespace orvella::tools
