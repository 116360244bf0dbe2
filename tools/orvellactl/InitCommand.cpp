/*
 * Sets up a data folder with its platform operator. It looks for an existing operator first and
 * refuses without --force, then completes the settings, writes a newly generated password to the
 * credentials file, and only after that puts the password on the account and stores the operator's
 * users document. The order matters: a failure in an early step leaves the account as it was, and
 * a failure in the last one is noted in the credentials file before it is passed on. The password
 * is printed only when everything has succeeded.
 */
#include "InitCommand.h"

#include "CommandError.h"
#include "CommandLine.h"
#include "Console.h"
#include "CredentialsFile.h"
#include "Session.h"
#include "cloud/local/EmailAddress.h"
#include "cloud/local/LocalAccounts.h"
#include "cloud/local/LocalDocumentStore.h"
#include "core/model/DataModel.h"
#include "core/settings/SettingsWriter.h"

#include <QDir>
#include <exception>
#include <stdexcept>

namespace orvella::tools {

namespace field = model::field;

// The words are taken by value because a coroutine keeps its own copy of such a parameter across
// its suspensions, where a reference could outlive its source.
QCoro::Task<int> InitCommand::run(QStringList words)
{
    const QString emailOption = QStringLiteral("email");
    const QString forceOption = QStringLiteral("force");
    const CommandLine line =
        CommandLine::parse(words, {Session::dataOption(), {emailOption, 1}, {forceOption, 0}});
    line.expectPositional(0, 0, QStringLiteral("init [--email E] [--force] [--data DIR]"));
    const auto email = cloud::local::normalizedEmail(line.value(emailOption).value_or(defaultEmail()));
    // The dereference in the message relies on defaultEmail() being an address that normalises;
    // only a given --email may end up here, since without one the optional is empty.
    if (!email)
        throw CommandError::usage(
            QStringLiteral("\"%1\" is not an e-mail address.").arg(*line.value(emailOption)));

    Session session(Session::dataFolderOf(line));
    // Asked before anything below writes to the folder, because the closing message tells a folder
    // that was there from a new one.
    const bool existed = session.folderExists();
    cloud::local::LocalDocumentStore &store = session.store();

    // The search goes by role and not by e-mail, so an operator under another address also stops a
    // run without --force. One match is enough to decide.
    const cloud::Query operators =
        cloud::Query(cloud::CollectionPath::fromSegments({model::collection::users}))
            .where(field::role, cloud::FilterOp::Equal, model::role::superadmin)
            .limit(1);
    const cloud::QuerySnapshot found = co_await store.getQuery(operators);
    if (!found.isEmpty() && !line.has(forceOption))
        throw CommandError::failure(
            QStringLiteral(
                "The data folder \"%1\" is already initialised (operator %2); --force sets a new operator "
                "password.")
                .arg(session.dataFolder(), found.first().value(field::email).toString()));

    core::SettingsWriter::Result settingsResult = core::SettingsWriter::Result::KeptExisting;
    try {
        // An existing temporary password stays: accounts already handed out may still use it.
        settingsResult = core::SettingsWriter::initialize(session.settingsFile());
    } catch (const std::runtime_error &error) {
        // The settings are written before any account is touched, so a failure here ends the run
        // with the operator's account unchanged.
        throw CommandError::failure(QString::fromUtf8(error.what()));
    }

    const QString password = core::SettingsWriter::generatePassword();
    cloud::local::LocalAccounts &accounts = session.accounts();
    const std::optional<cloud::AccountRecord> existing = co_await accounts.findByEmail(*email);

    // Recorded before it is set: if the file cannot be written, the old password still works.
    const QString temporary = session.defaultTemporaryPassword();
    // Appending keeps the entries of earlier runs, and with them the previous password, which the
    // failure note below refers to.
    CredentialsFile::write(
        session.credentialsFile(),
        {QStringLiteral("# Orvella data folder %1 (keep this file private)").arg(session.dataFolder()),
         QStringLiteral("operator: %1 password: %2").arg(*email, password),
         QStringLiteral("defaultTemporaryPassword: %1").arg(temporary)},
        CredentialsFile::Mode::Append);

    // Holds the first exception so that the note can be written before the same exception is
    // rethrown unchanged.
    std::exception_ptr failure;
    try {
        QString uid;
        // An account with this e-mail keeps its uid and gets the new password. It is also enabled
        // again, so that a disabled operator can sign in after --force.
        if (existing) {
            uid = existing->uid;
            co_await accounts.setPassword(uid, password);
            co_await accounts.setDisabled(uid, false);
        } else {
            uid = co_await accounts.createUser(*email, password);
        }
        // The document is stored under the account's uid, which is how an account and its users
        // document belong together.
        const cloud::DocumentPath profile =
            cloud::CollectionPath::fromSegments({model::collection::users}).document(uid);
        const cloud::ValueMap operatorProfile{{field::email, *email},
                                              {field::fullName, QStringLiteral("Platform Operator")},
                                              {field::role, model::role::superadmin},
                                              {field::createdAt, cloud::Value::serverTimestamp()}};
        co_await store.set(profile, operatorProfile);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        try {
            // The wording is conditional because the new password may already be in force: it is
            // set before the profile document is written, and either step can fail.
            CredentialsFile::write(
                session.credentialsFile(),
                {QStringLiteral("# Setting the password above failed part way: if it does not work, the "
                                "one before it still does.")},
                CredentialsFile::Mode::Append);
        } catch (const CommandError &) {
            // The first failure is the one to report.
        }
        std::rethrow_exception(failure);
    }

    Console::out(QStringLiteral("%1 the data folder %2.")
                     .arg(existed ? QStringLiteral("Initialised") : QStringLiteral("Created"),
                          QDir::toNativeSeparators(session.dataFolder())));
    if (settingsResult == core::SettingsWriter::Result::Generated)
        Console::out(QStringLiteral("Generated a defaultTemporaryPassword in %1.")
                         .arg(QDir::toNativeSeparators(session.settingsFile())));
    Console::out(QStringLiteral("Platform operator: %1").arg(*email));
    Console::out(QStringLiteral("Password:          %1").arg(password));
    Console::out(QStringLiteral("(Shown only here; also kept in %1, readable by you only.)")
                     .arg(QDir::toNativeSeparators(session.credentialsFile())));
    co_return 0;
}

} // namespace orvella::tools
