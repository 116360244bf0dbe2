#pragma once

#include <QCoro/QCoroTask>
#include <QStringList>

namespace orvella::tools {

// `init [--email E] [--force]`: a new data folder with the platform operator's account, and a
// generated defaultTemporaryPassword in the settings.
class InitCommand {
public:
    static QCoro::Task<int> run(QStringList words);
    static QString defaultEmail() { return QStringLiteral("operator@orvella.local"); }
};

} // namespace orvella::tools
