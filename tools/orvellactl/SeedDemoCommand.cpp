/*
 * Creates the demo school through the abstract document store and account interfaces, so that one
 * seeding routine serves both the local folder and Firebase. run() picks the backend; each backend
 * path first makes its checks and gets the password, then refuses a school that already exists,
 * then seeds accounts and documents, and prints the sign-in details after that. On the Firebase
 * emulators a platform operator is created as well.
 */
#include "SeedDemoCommand.h"

#include "CommandError.h"
#include "CommandLine.h"
#include "Console.h"
#include "CredentialsFile.h"
#include "DemoSchool.h"
#include "FirebaseTarget.h"
#include "InitCommand.h"
#include "Session.h"
#include "cloud/Clock.h"
#include "cloud/local/LocalAccounts.h"
#include "cloud/local/LocalDocumentStore.h"
#include "core/model/DataModel.h"

#include <QDir>
#include <limits>

namespace orvella::tools {

namespace {

// Firestore's limit on the writes of one commit.
constexpr qsizetype firestoreBatchLimit = 500;

// arg() replaces every occurrence of the lowest marker, so each count is passed once though it
// appears twice: a teacher count of 6 gives "6 teachers (teacher1..6", and the parent count then
// fills both uses of %2.
QString people(const DemoSchool &demo)
{
    return QStringLiteral("%1 teachers (teacher1..%1@dem.orvella.local) and %2 parents "
                          "(parent01..%2@dem.orvella.local)")
        .arg(DemoSchool::teacherCount)
        .arg(demo.parentCount());
}

// The same on either backend: accounts first, since the documents are keyed by their uids; a second
// seeding reuses them and overwrites the documents (their ids are fixed).
QCoro::Task<> seed(cloud::DocumentStore &store, cloud::AccountAdministration &accounts,
                   const DemoSchool &demo, QString password, qsizetype batchLimit)
{
    QHash<QString, QString> uidByEmail;
    for (const DemoSchool::Account &account : demo.accounts()) {
        auto finding = accounts.findByEmail(account.email);
        const std::optional<cloud::AccountRecord> found = co_await std::move(finding);
        // An account left by an earlier seeding is brought back to a known state: it gets the
        // current password and is enabled again, while its uid stays the same.
        if (found) {
            co_await accounts.setPassword(found->uid, password);
            co_await accounts.setDisabled(found->uid, false);
            uidByEmail.insert(account.email, found->uid);
        } else {
            auto creating = accounts.createUser(account.email, password);
            uidByEmail.insert(account.email, co_await std::move(creating));
        }
    }
    // Needs the complete map: by now each demo account has its uid in it, whichever branch
    // supplied it.
    const QList<DemoSchool::Document> documents = demo.documents(uidByEmail);
    // Splits the documents into commits of at most batchLimit writes: 1200 documents with a limit
    // of 500 go as 0-499, 500-999 and 1000-1199. The commits are separate, so a failure in the
    // second leaves the first one stored. With the largest qsizetype as the limit, the first pass
    // takes everything, and start + batchLimit stays in range because start is 0.
    for (qsizetype start = 0; start < documents.size(); start += batchLimit) {
        cloud::WriteBatch batch;
        for (qsizetype i = start; i < std::min(documents.size(), start + batchLimit); ++i)
            batch.set(documents.at(i).path, documents.at(i).data);
        co_await store.commit(std::move(batch));
    }
}

// Looks only at the school document, and must run before seed() writes anything. Accounts left by
// a run that stopped before storing the school do not count as an existing school, so such a run
// can be repeated without force.
QCoro::Task<> refuseExisting(cloud::DocumentStore &store, bool force)
{
    const cloud::DocumentPath schoolPath =
        cloud::CollectionPath::fromSegments({model::collection::schools}).document(DemoSchool::schoolId());
    auto reading = store.getDocument(schoolPath);
    const cloud::DocumentSnapshot existing = co_await std::move(reading);
    if (existing.exists() && !force)
        throw CommandError::failure(
            QStringLiteral("The demo school %1 is already there; --force seeds it again.")
                .arg(DemoSchool::schoolId()));
}

cloud::DocumentPath operatorPath(const QString &uid)
{
    return cloud::CollectionPath::fromSegments({model::collection::users}).document(uid);
}

// Built outside the coroutine below: see the GCC 12 note in core/async/Attempt.h.
cloud::ValueMap operatorProfile(const QString &email)
{
    namespace field = model::field;
    // The store fills in the timestamp on writing, so seeding again renews createdAt along with
    // the rest.
    return {{field::email, email},
            {field::fullName, QStringLiteral("Platform Operator")},
            {field::role, model::role::superadmin},
            {field::createdAt, cloud::Value::serverTimestamp()}};
}

// On the emulators the console needs an operator as much as the school needs its administrator; a
// real project gets its operator by hand (see the README), never one with the demo password.
QCoro::Task<QString> seedOperator(cloud::DocumentStore &store, cloud::AccountAdministration &accounts,
                                  QString password)
{
    const QString email = InitCommand::defaultEmail();
    auto finding = accounts.findByEmail(email);
    const std::optional<cloud::AccountRecord> found = co_await std::move(finding);
    QString uid;
    // As in seed(), an existing operator keeps its uid. That uid is also the id of the profile
    // document, so a repeated run overwrites one profile instead of adding another.
    if (found) {
        uid = found->uid;
        co_await accounts.setPassword(uid, password);
        co_await accounts.setDisabled(uid, false);
    } else {
        auto creating = accounts.createUser(email, password);
        uid = co_await std::move(creating);
    }
    co_await store.set(operatorPath(uid), operatorProfile(email));
    co_return email;
}

void printSeeded(const DemoSchool &demo, const QString &where, const QString &password)
{
    // The two-argument arg() fills %1 and %2 together, and the later calls fill %3 to %6 in order.
    // The space belongs to the optional place, so an empty one leaves no gap before the colon.
    Console::out(QStringLiteral("Seeded the demo school %1%2: %3 classes, %4 subjects, %5 students, %6.")
                     .arg(DemoSchool::schoolId(), where.isEmpty() ? QString() : QLatin1Char(' ') + where)
                     .arg(DemoSchool::classCount)
                     .arg(DemoSchool::subjectCount)
                     .arg(DemoSchool::classCount * DemoSchool::studentsPerClass)
                     .arg(people(demo)));
    Console::out(QStringLiteral("Sign in as the school's admin: %1").arg(DemoSchool::adminEmail()));
    Console::out(QStringLiteral("Password (every demo account): %1").arg(password));
}

} // namespace

QString SeedDemoCommand::usage()
{
    return QStringLiteral("seed-demo [--force] [--backend local|firebase]");
}

QCoro::Task<int> SeedDemoCommand::run(QStringList words)
{
    const QString forceOption = QStringLiteral("force");
    const QString backendOption = QStringLiteral("backend");
    const CommandLine line =
        CommandLine::parse(words, {Session::dataOption(), {forceOption, 0}, {backendOption, 1}});
    line.expectPositional(0, 0, usage() + QStringLiteral(" [--data DIR]"));
    const QString backend = line.value(backendOption).value_or(QStringLiteral("local"));
    if (backend == QStringLiteral("firebase")) {
        auto seeding = runFirebase(line.has(forceOption), Session::dataFolderOf(line));
        co_return co_await std::move(seeding);
    }
    if (backend != QStringLiteral("local"))
        throw CommandError::usage(
            QStringLiteral("Unknown backend \"%1\": use local or firebase.").arg(backend));
    auto seeding = runLocal(line.has(forceOption), Session::dataFolderOf(line));
    co_return co_await std::move(seeding);
}

QCoro::Task<int> SeedDemoCommand::runLocal(bool force, QString dataFolder)
{
    Session session(dataFolder);
    // Folder and password are both checked before store() opens the local services, so a run that
    // lacks either stops before touching the documents.
    session.requireFolder();
    const QString password = session.defaultTemporaryPassword();
    cloud::local::LocalDocumentStore &store = session.store();
    co_await refuseExisting(store, force);

    const DemoSchool demo(store.clock()->now());
    // One batch: the local store takes any number of writes, all or nothing.
    auto seeding = seed(store, session.accounts(), demo, password, std::numeric_limits<qsizetype>::max());
    co_await std::move(seeding);

    // Reached only after the seeding has succeeded, so a failed run records no credentials for
    // accounts that may not exist.
    CredentialsFile::write(session.credentialsFile(),
                           {QStringLiteral("demo school %1 admin: %2 password: %3")
                                .arg(DemoSchool::schoolId(), DemoSchool::adminEmail(), password),
                            QStringLiteral("demo school %1: %2, password: %3")
                                .arg(DemoSchool::schoolId(), people(demo), password)},
                           CredentialsFile::Mode::Append);
    printSeeded(demo, QString(), password);
    Console::out(
        QStringLiteral("(Also kept in %1.)").arg(QDir::toNativeSeparators(session.credentialsFile())));
    co_return 0;
}

QCoro::Task<int> SeedDemoCommand::runFirebase(bool force, QString dataFolder)
{
    // The settings the application would read; the folder itself need not exist.
    const Session session(dataFolder);
    const core::DeploymentSettings settings = session.settings();
    const cloud::firebase::FirebaseAdminOptions options = FirebaseTarget::optionsFrom(settings);
    // Demo accounts with a known password have no place in a real project unless asked for by name.
    if (!FirebaseTarget::onEmulators(options) && !force)
        throw CommandError::usage(
            QStringLiteral("%1 is not on the emulators (authEmulatorHost, firestoreEmulatorHost and "
                           "storageEmulatorHost); --force seeds the demo school there all the same.")
                .arg(FirebaseTarget::describe(options)));
    // Checked before the services are opened; the dereference below relies on it.
    if (!settings.defaultTemporaryPassword)
        throw CommandError::usage(
            QStringLiteral("No defaultTemporaryPassword is set (%1 or ORVELLA_DEFAULT_TEMPORARY_PASSWORD): "
                           "it is the demo accounts' password.")
                .arg(QDir::toNativeSeparators(settings.settingsFile)));
    const QString password = *settings.defaultTemporaryPassword;
    cloud::firebase::FirebaseAdminServices services = FirebaseTarget::open(settings);
    // Outside the emulators force is already true at this point, so there an existing school is
    // not refused but overwritten.
    co_await refuseExisting(*services.documents, force);

    const DemoSchool demo(cloud::Clock::system()->now());
    auto seeding = seed(*services.documents, *services.accounts, demo, password, firestoreBatchLimit);
    co_await std::move(seeding);
    printSeeded(demo, QStringLiteral("in %1").arg(FirebaseTarget::describe(options)), password);
    // Tests for the emulators, not for force: a forced seeding of a real project gets the school
    // but no operator account.
    if (FirebaseTarget::onEmulators(options)) {
        auto seedingOperator = seedOperator(*services.documents, *services.accounts, password);
        const QString operatorEmail = co_await std::move(seedingOperator);
        Console::out(
            QStringLiteral("Platform operator (emulators only): %1, the same password.").arg(operatorEmail));
    }
    co_return 0;
}

} // namespace orvella::tools
