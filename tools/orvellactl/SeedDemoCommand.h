#pragma once

#include <QCoro/QCoroTask>
#include <QStringList>

namespace orvella::tools {

// `seed-demo [--force]`: the demo school, its accounts and documents, in an initialised folder.
class SeedDemoCommand {
public:
    static QCoro::Task<int> run(QStringList words);
};

} // namespace orvella::tools
