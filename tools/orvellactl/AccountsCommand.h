#pragma once

#include <QCoro/QCoroTask>
#include <QStringList>

namespace orvella::tools {

// `accounts list | reset-password EMAIL [--password P] | redeem-reset TOKEN NEWPASSWORD`.
class AccountsCommand {
public:
    static QCoro::Task<int> run(QStringList words);
    static QString usage();
};

} // namespace orvella::tools
