#pragma once

#include <QCoro/QCoroTask>
#include <QStringList>

namespace orvella::tools {

// `docs get|set|add|update|delete|query|count`: documents in and out as JSON.
class DocsCommand {
public:
    static QCoro::Task<int> run(QStringList words);
    static QString usage();
};

} // namespace orvella::tools
