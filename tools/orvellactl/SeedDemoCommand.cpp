#include "SeedDemoCommand.h"

#include "CommandError.h"
#include "CommandLine.h"
#include "Console.h"
#include "CredentialsFile.h"
#include "DemoSchool.h"
#include "Session.h"
#include "cloud/local/LocalAccounts.h"
#include "cloud/local/LocalDocumentStore.h"
#include "core/model/DataModel.h"

#include <QDir>

namespace orvella::tools {

QCoro::Task<int> SeedDemoCommand::run(QStringList words)
{
    const QString forceOption = QStringLiteral("force");
    const CommandLine line = CommandLine::parse(words, {Session::dataOption(), {forceOption, 0}});
    line.expectPositional(0, 0, QStringLiteral("seed-demo [--force] [--data DIR]"));
    Session session(Session::dataFolderOf(line));
    session.requireFolder();
    const QString password = session.defaultTemporaryPassword();

    cloud::local::LocalDocumentStore &store = session.store();
    const cloud::DocumentPath schoolPath =
        cloud::CollectionPath::fromSegments({model::collection::schools}).document(DemoSchool::schoolId());
    const cloud::DocumentSnapshot existing = co_await store.getDocument(schoolPath);
    if (existing.exists() && !line.has(forceOption))
        throw CommandError::failure(
            QStringLiteral("The demo school %1 is already there; --force seeds it again.")
                .arg(DemoSchool::schoolId()));

    const DemoSchool demo(store.clock()->now());
    cloud::local::LocalAccounts &accounts = session.accounts();
    QHash<QString, QString> uidByEmail;
    // Accounts first: the documents are keyed by their uids. A second seeding reuses them.
    for (const DemoSchool::Account &account : demo.accounts()) {
        const std::optional<cloud::AccountRecord> found = co_await accounts.findByEmail(account.email);
        if (found) {
            co_await accounts.setPassword(found->uid, password);
            co_await accounts.setDisabled(found->uid, false);
            uidByEmail.insert(account.email, found->uid);
        } else {
            const QString uid = co_await accounts.createUser(account.email, password);
            uidByEmail.insert(account.email, uid);
        }
    }

    cloud::WriteBatch batch;
    for (const DemoSchool::Document &document : demo.documents(uidByEmail))
        batch.set(document.path, document.data);
    co_await store.commit(std::move(batch));

    const QString people = QStringLiteral("%1 teachers (teacher1..%1@dem.orvella.local) and %2 parents "
                                          "(parent01..%2@dem.orvella.local)")
                               .arg(DemoSchool::teacherCount)
                               .arg(demo.parentCount());
    CredentialsFile::write(
        session.credentialsFile(),
        {QStringLiteral("demo school %1 admin: %2 password: %3")
             .arg(DemoSchool::schoolId(), DemoSchool::adminEmail(), password),
         QStringLiteral("demo school %1: %2, password: %3").arg(DemoSchool::schoolId(), people, password)},
        CredentialsFile::Mode::Append);

    Console::out(QStringLiteral("Seeded the demo school %1: %2 classes, %3 subjects, %4 students, %5.")
                     .arg(DemoSchool::schoolId())
                     .arg(DemoSchool::classCount)
                     .arg(DemoSchool::subjectCount)
                     .arg(DemoSchool::classCount * DemoSchool::studentsPerClass)
                     .arg(people));
    Console::out(QStringLiteral("Sign in as the school's admin: %1").arg(DemoSchool::adminEmail()));
    Console::out(QStringLiteral("Password (every demo account): %1").arg(password));
    Console::out(
        QStringLiteral("(Also kept in %1.)").arg(QDir::toNativeSeparators(session.credentialsFile())));
    co_return 0;
}

} // namespace orvella::tools
