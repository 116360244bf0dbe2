#include "AccountsCommand.h"

#include "CommandError.h"
#include "CommandLine.h"
#include "Console.h"
#include "Session.h"
#include "cloud/local/EmailAddress.h"
#include "cloud/local/LocalAccounts.h"
#include "cloud/local/LocalDocumentStore.h"
#include "core/model/DataModel.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace orvella::tools {

namespace {

QCoro::Task<> list(Session &session)
{
    const QList<cloud::AccountRecord> records = co_await session.accounts().listUsers();
    const cloud::CollectionPath users = cloud::CollectionPath::fromSegments({model::collection::users});
    for (const cloud::AccountRecord &record : records) {
        const cloud::DocumentPath path = users.document(record.uid);
        const cloud::DocumentSnapshot profile = co_await session.store().getDocument(path);
        const QJsonObject line{{QStringLiteral("uid"), record.uid},
                               {QStringLiteral("email"), record.email},
                               {QStringLiteral("disabled"), record.disabled},
                               {QStringLiteral("role"),
                                profile.exists() ? QJsonValue(profile.value(model::field::role).toString())
                                                 : QJsonValue(QJsonValue::Null)}};
        Console::out(QJsonDocument(line).toJson(QJsonDocument::Compact));
    }
}

QCoro::Task<> resetPassword(Session &session, QString email, std::optional<QString> password)
{
    const QString newPassword = password ? *password : session.defaultTemporaryPassword();
    const std::optional<cloud::AccountRecord> account = co_await session.accounts().findByEmail(email);
    if (!account)
        throw CommandError::failure(QStringLiteral("There is no account with the e-mail %1.").arg(email));
    co_await session.accounts().setPassword(account->uid, newPassword);
    Console::out(QStringLiteral("The password of %1 is now: %2").arg(account->email, newPassword));
}

} // namespace

QString AccountsCommand::usage()
{
    return QStringLiteral(
        "accounts list | reset-password EMAIL [--password P] | redeem-reset TOKEN NEWPASSWORD"
        "   [--data DIR]");
}

QCoro::Task<int> AccountsCommand::run(QStringList words)
{
    const QString passwordOption = QStringLiteral("password");
    const CommandLine line = CommandLine::parse(words, {Session::dataOption(), {passwordOption, 1}});
    const QStringList &args = line.positional();
    const QString sub = args.value(0);
    if (sub != QStringLiteral("reset-password") && line.has(passwordOption))
        throw CommandError::usage(QStringLiteral("--password belongs to accounts reset-password."));
    Session session(Session::dataFolderOf(line));

    if (sub == QStringLiteral("list")) {
        line.expectPositional(1, 1, QStringLiteral("accounts list"));
        session.requireFolder();
        co_await list(session);
        co_return 0;
    }
    if (sub == QStringLiteral("reset-password")) {
        line.expectPositional(2, 2, QStringLiteral("accounts reset-password EMAIL [--password P]"));
        const auto email = cloud::local::normalizedEmail(args.at(1));
        if (!email)
            throw CommandError::usage(QStringLiteral("\"%1\" is not an e-mail address.").arg(args.at(1)));
        if (line.has(passwordOption) && line.value(passwordOption)->isEmpty())
            throw CommandError::usage(QStringLiteral("--password needs a password."));
        // The sign-in page trims what is typed: such a password could never be entered there.
        if (line.has(passwordOption) && *line.value(passwordOption) != line.value(passwordOption)->trimmed())
            throw CommandError::usage(
                QStringLiteral("The password begins or ends with spaces, which the sign-in page removes; "
                               "choose one without."));
        session.requireFolder();
        const std::optional<QString> password = line.value(passwordOption);
        co_await resetPassword(session, *email, password);
        co_return 0;
    }
    if (sub == QStringLiteral("redeem-reset")) {
        line.expectPositional(3, 3, QStringLiteral("accounts redeem-reset TOKEN NEWPASSWORD"));
        session.requireFolder();
        co_await session.accounts().redeemPasswordReset(args.at(1), args.at(2));
        Console::out(QStringLiteral("The password was changed and the reset link is used up."));
        co_return 0;
    }
    throw CommandError::usage(QStringLiteral("Usage: orvellactl %1").arg(usage()));
}

} // namespace orvella::tools
