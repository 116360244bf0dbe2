#include "AuthEmulator.h"
#include "LoopbackServer.h"
#include "MemoryRefreshTokens.h"
#include "StorageStandIn.h"
#include "cloud/CloudError.h"
#include "cloud/IndexDefinitions.h"
#include "cloud/JsonValueCodec.h"
#include "cloud/firebase/FirebaseAccountAdministration.h"
#include "cloud/firebase/FirebaseAuthBackend.h"
#include "cloud/firebase/RestDocumentStore.h"
#include "cloud/firebase/ServiceAccountCredentials.h"
#include "cloud/local/LocalDocumentStore.h"
#include "cloud/local/LocalServices.h"
#include "core/state/SchoolCounts.h"
#include "support/Await.h"
#include "support/FirestoreEmulator.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMap>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrlQuery>
#include <functional>
#include <gtest/gtest.h>
#include <signal.h>

using namespace Qt::Literals::StringLiterals;
using namespace orvella::cloud;
using namespace orvella::cloud::firebase;
using orvella::test::AuthEmulator;
using orvella::test::FirestoreEmulator;
using orvella::test::HttpReply;
using orvella::test::HttpRequest;
using orvella::test::LoopbackServer;
using orvella::test::StorageStandIn;

namespace {

const QString school = u"DEM"_s;
const QString adminEmail = u"admin@dem.orvella.local"_s;
const QString taken = u"teacher3@dem.orvella.local"_s;   // already used in the target by another account
const QString retired = u"teacher4@dem.orvella.local"_s; // disabled locally
const QByteArray logo = QByteArrayLiteral("\x89PNG\r\n\x1a\n-a-small-logo-");

struct CtlRun {
    // Stays -1 for a process that crashed or had to be killed, which keeps those apart from the
    // tool's own exit codes.
    int exitCode = -1;
    QString out;
    QString err;
};

// dataFolder() and settings() describe the two sides of a migration to the tool, while target and
// targetAccounts look at the Firebase side directly, without going through the tool under test.
class MigrationOnEmulators : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Skipping or failing in SetUp keeps the test body from running, so the bodies can use the
        // emulator pointers without checking them.
        if (const QString missing = AuthEmulator::bothMissing(); !missing.isEmpty())
            GTEST_SKIP() << missing.toStdString();
        try {
            const AuthEmulator::Both both = AuthEmulator::sharedAndEmpty();
            auth = both.auth;
            firestore = both.firestore;
            // Clearing the accounts keeps the codes sent before; only the ones sent from here on count.
            for (const QJsonObject &code : auth->oobCodes())
                earlierCodes.insert(code.value(u"oobCode"_s).toString());
        } catch (const std::exception &error) {
            FAIL() << error.what();
        }
        RestStoreOptions documents;
        documents.baseUrl = firestore->baseUrl();
        documents.projectId = AuthEmulator::projectId();
        // The emulators take the bearer token "owner" as an administrator that the security rules
        // do not bind.
        documents.accessToken = [] { return u"owner"_s; };
        target = std::make_unique<RestDocumentStore>(std::move(documents));
        AccountAdministrationOptions accounts;
        // The Auth emulator serves Google's API hosts as the first part of the path, hence the
        // host name after its own address.
        accounts.identityToolkitUrl = u"http://%1/identitytoolkit.googleapis.com"_s.arg(auth->host());
        accounts.projectId = AuthEmulator::projectId();
        accounts.accessTokens = &owner;
        targetAccounts = std::make_unique<FirebaseAccountAdministration>(std::move(accounts));
    }

    // Only names the folder inside the temporary directory. It does not exist until something
    // creates it, which the docs test relies on.
    QString dataFolder() const { return m_dir.filePath(u"data"_s); }

    QMap<QString, QString> settings() const
    {
        return {{u"ORVELLA_FIREBASE_PROJECT_ID"_s, AuthEmulator::projectId()},
                {u"ORVELLA_FIREBASE_STORAGE_BUCKET"_s, u"demo-orvella.appspot.com"_s},
                {u"ORVELLA_FIREBASE_AUTH_EMULATOR_HOST"_s, auth->host()},
                {u"ORVELLA_FIREBASE_FIRESTORE_EMULATOR_HOST"_s, firestore->baseUrl().mid(7)},
                {u"ORVELLA_FIREBASE_STORAGE_EMULATOR_HOST"_s, storage.host()}};
    }

    // The real tool as a child process; the event loop runs meanwhile, so that the storage stand-in
    // in this process answers it. `onOutput` sees the process and its output so far as it comes.
    CtlRun orvellactl(const QStringList &arguments, const QMap<QString, QString> &variables,
                      const std::function<void(QProcess &, const QString &)> &onOutput = {})
    {
        // Variables of the tool that happen to be set in the shell running the tests are dropped,
        // so a run sees just the settings the test gives it.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const QString &name : environment.keys())
            if (name.startsWith(u"ORVELLA_"_s))
                environment.remove(name);
        environment.insert(u"ORVELLA_DATA_DIR"_s, dataFolder());
        // Keeps the tool away from the real home directory of whoever runs the tests.
        environment.insert(u"HOME"_s, m_dir.path());
        // Inserted last, so a test's variables win over the defaults above.
        for (auto it = variables.constBegin(); it != variables.constEnd(); ++it)
            environment.insert(it.key(), it.value());
        QProcess process;
        process.setProcessEnvironment(environment);
        QEventLoop loop;
        QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
        QString out;
        // Connected with the loop as context, so the connection ends with it. The handler gets all
        // the output so far and not just the new part, because a line may arrive in pieces.
        QObject::connect(&process, &QProcess::readyReadStandardOutput, &loop, [&] {
            out += QString::fromUtf8(process.readAllStandardOutput());
            if (onOutput)
                onOutput(process, out);
        });
        // Five minutes. The timer quits the same loop as the end of the process does, so the state
        // check below tells the two apart.
        QTimer::singleShot(300'000, &loop, &QEventLoop::quit);
        process.start(QStringLiteral(ORVELLACTL_PATH), arguments);
        loop.exec();
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished();
            // A non-fatal failure, since this method returns a value and the output gathered so
            // far still helps to explain the hang.
            ADD_FAILURE() << "orvellactl did not finish: " << arguments.join(u' ').toStdString();
        }
        // QProcess gives a meaningful exit code only after a normal exit. What is still buffered
        // on standard output is added here, while standard error is read in one go at the end.
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                out + QString::fromUtf8(process.readAllStandardOutput()),
                QString::fromUtf8(process.readAllStandardError())};
    }
    CtlRun migrate(const QStringList &extra = {})
    {
        return orvellactl(QStringList{u"migrate"_s, u"--to"_s, u"firebase"_s} + extra, settings());
    }

    // The local folder's services, opened while no tool runs on it.
    static CloudServices openLocal(const QString &folder)
    {
        // The definitions come from the source tree's own index file, so the local store works
        // with the indexes the project declares.
        QFile indexes(QStringLiteral(ORVELLA_SOURCE_DIR "/firestore.indexes.json"));
        EXPECT_TRUE(indexes.open(QIODevice::ReadOnly));
        local::LocalServicesOptions options;
        options.dataFolder = folder;
        options.indexes = parseIndexDefinitions(indexes.readAll());
        return local::openLocalServices(std::move(options));
    }

    // A demo school in the local folder, with a file, a disabled account, and an address that the
    // target already gives to an account of its own.
    void seedLocalSchool()
    {
        ASSERT_EQ(orvellactl({u"init"_s}, {}).exitCode, 0);
        const CtlRun seeded = orvellactl({u"seed-demo"_s}, {});
        ASSERT_EQ(seeded.exitCode, 0) << seeded.err.toStdString();
        // Opened only after both tool runs have ended, and released when this method returns, so
        // that the migration can open the folder.
        CloudServices services = openLocal(dataFolder());
        await(services.storage->putData(u"school_uploads/DEM/logo.png"_s, logo, u"image/png"_s, {}));
        // The document has to refer to the file by its local address, because the migration is
        // expected to rewrite that address to the copy's.
        localLogoUrl = await(services.storage->downloadUrl(u"school_uploads/DEM/logo.png"_s));
        await(
            services.documents->update(aboutSchool, {{u"aboutSchoolImageUrls"_s, ValueArray{localLogoUrl}}}));
        const auto account = await(services.accountAdministration->findByEmail(retired));
        ASSERT_TRUE(account);
        await(services.accountAdministration->setDisabled(account->uid, true));
        // Created straight in the target, so this address belongs there to an account whose uid
        // the local school does not know.
        takenUid = auth->createUser(taken, u"their-own-pass"_s);
    }

    // Plain values that stay valid after the folder's services are closed, so the tool can run
    // while the test still holds them.
    struct LocalView {
        QList<DocumentSnapshot> documents;
        QList<AccountRecord> accounts;
    };
    LocalView readLocal() const
    {
        CloudServices services = openLocal(dataFolder());
        // allDocuments() is called on the concrete local type, so this cast relies on
        // openLocalServices() having made a LocalDocumentStore.
        auto &store = static_cast<local::LocalDocumentStore &>(*services.documents);
        const auto contents = await(store.allDocuments());
        return {QList<DocumentSnapshot>(contents.documents.begin(), contents.documents.end()),
                await(services.accountAdministration->listUsers())};
    }

    // Each document of the local folder is in the target with the same fields of the same types (the
    // logo's address now the copy's), and its collection holds no other.
    void expectSameDocuments(const QList<DocumentSnapshot> &documents) const
    {
        // Keyed by the full path of the parent, so the transactions of two students count as two
        // collections.
        QMap<QString, qint64> perCollection;
        for (const DocumentSnapshot &document : documents) {
            ++perCollection[document.path().parent().toString()];
            const DocumentSnapshot copied = await(target->getDocument(document.path()));
            ASSERT_TRUE(copied.exists()) << document.path().toString().toStdString();
            // Compares the encoded form, so that a value whose type changed on the way differs
            // too. QJsonObject keeps its keys sorted, so the order of the fields does not matter.
            const auto json = [](const DocumentSnapshot &d) {
                return QString::fromUtf8(
                    QJsonDocument(JsonValueCodec::encodeFields(d.data())).toJson(QJsonDocument::Compact));
            };
            // The expected text is the local document with the logo's local address replaced by
            // the copy's. Documents that do not mention the logo are compared as they are.
            EXPECT_EQ(json(copied).toStdString(),
                      json(document).replace(localLogoUrl, targetLogoUrl()).toStdString())
                << document.path().toString().toStdString();
        }
        // The loop above shows that nothing is missing; equal counts show that nothing was added.
        for (auto it = perCollection.constBegin(); it != perCollection.constEnd(); ++it)
            EXPECT_EQ(await(target->count(Query(CollectionPath::parse(it.key())))), it.value())
                << it.key().toStdString();
    }

    // Counts the whole of each collection that the given documents live in, once per collection.
    // Documents of the target in other collections are not seen.
    qint64 targetDocumentCount(const QList<DocumentSnapshot> &documents) const
    {
        QSet<QString> collections;
        for (const DocumentSnapshot &document : documents)
            collections.insert(document.path().parent().toString());
        qint64 total = 0;
        for (const QString &collection : collections)
            total += await(target->count(Query(CollectionPath::parse(collection))));
        return total;
    }

    // E-mail -> how many password-reset codes the Auth emulator has sent it.
    QMap<QString, int> resetsSent() const
    {
        // Codes from before this test are left out by their value, because the shared emulator
        // still lists them.
        QMap<QString, int> sent;
        for (const QJsonObject &code : auth->oobCodes())
            if (code.value(u"requestType"_s).toString() == u"PASSWORD_RESET"_s &&
                !earlierCodes.contains(code.value(u"oobCode"_s).toString()))
                ++sent[code.value(u"email"_s).toString()];
        return sent;
    }

    QMap<QString, QString> reportedOutcomes() const
    {
        QFile file(QDir(dataFolder()).filePath(u"firebase-migration-report.txt"_s));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        QMap<QString, QString> outcomes;
        for (const QString &line : QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts))
            if (!line.startsWith(u'#'))
                outcomes.insert(line.section(u'\t', 1, 1), line.section(u'\t', 0, 0));
        return outcomes;
    }

    // Not owned: both point at the shared emulators, which go on running for other tests.
    AuthEmulator *auth = nullptr;
    FirestoreEmulator *firestore = nullptr;
    // Declared before targetAccounts, which keeps a pointer to it, so that it is destroyed later.
    FixedTokenSource owner{u"owner"_s};
    std::unique_ptr<RestDocumentStore> target;
    std::unique_ptr<FirebaseAccountAdministration> targetAccounts;
    QString targetLogoUrl() const
    {
        return storage.baseUrl() +
               u"/v0/b/demo-orvella.appspot.com/o/school_uploads%2FDEM%2Flogo.png?alt=media&token="_s +
               storageService.objects.value(u"school_uploads/DEM/logo.png"_s).token;
    }

    const DocumentPath aboutSchool = DocumentPath::parse(u"school_settings/DEM"_s);
    QString localLogoUrl;
    StorageStandIn storageService{u"demo-orvella.appspot.com"_s, [](const QByteArray &) { return true; }};
    // The handler uses storageService, which is therefore declared first and destroyed last. It
    // runs on this thread's event loop, so the tool gets an answer only while that loop is
    // turning.
    LoopbackServer storage{[this](const HttpRequest &request) { return storageService.handle(request); }};
    // The objects written, one per upload request that reached the stand-in.
    qsizetype uploadCount() const
    {
        // Counts requests and not stored objects: a file uploaded twice would still be one object,
        // but two POSTs.
        return std::count_if(storage.requests().cbegin(), storage.requests().cend(),
                             [](const HttpRequest &request) { return request.method == "POST"; });
    }
    QString takenUid;
    QSet<QString> earlierCodes;

private:
    QTemporaryDir m_dir;
};

} // namespace

// Runs the same migration twice. The first run must copy everything but the account whose address
// is taken; the second must change nothing, though it still reports that account.
TEST_F(MigrationOnEmulators, CopiesTheSchoolOnceAndAccountsForEveryAccount)
{
    seedLocalSchool();
    // Read once, before the tool runs, and used as the reference for both runs.
    const LocalView local = readLocal();

    const CtlRun first = migrate();
    EXPECT_EQ(first.exitCode, 1) << "one account has no way in yet: " << first.err.toStdString();
    EXPECT_TRUE(first.err.contains(u"1 accounts were not migrated"_s)) << first.err.toStdString();
    expectSameDocuments(local.documents);
    {
        // Scoped so that the folder is free again before the second migration.
        CloudServices localServices = openLocal(dataFolder());
        // Asks both stores the application's own counting queries, which filter by school, so a
        // field copied with another type would show as a different count.
        for (const orvella::core::SchoolCount count : orvella::core::allSchoolCounts) {
            const Query query = orvella::core::schoolCountQuery(count).forSchool(school);
            EXPECT_EQ(await(target->count(query)), await(localServices.documents->count(query)))
                << orvella::core::schoolCountQuery(count).describe(school).toStdString();
        }
        const Query classes = Query(CollectionPath::parse(u"classes"_s))
                                  .where(u"schoolId"_s, FilterOp::Equal, school)
                                  .orderBy(u"name"_s);
        QStringList copied, original;
        for (const DocumentSnapshot &c : await(target->getQuery(classes)))
            copied << c.value(u"name"_s).toString();
        for (const DocumentSnapshot &c : await(localServices.documents->getQuery(classes)))
            original << c.value(u"name"_s).toString();
        // Equal lists also prove equal order. The fixed size below keeps two empty results from
        // passing.
        EXPECT_EQ(copied, original);
        EXPECT_EQ(copied.size(), 6);
    }
    EXPECT_EQ(await(target->getDocument(aboutSchool)).value(u"aboutSchoolImageUrls"_s),
              Value(ValueArray{targetLogoUrl()}));
    EXPECT_EQ(uploadCount(), 1);
    ASSERT_EQ(storageService.objects.keys(), QStringList{u"school_uploads/DEM/logo.png"_s});
    EXPECT_EQ(storageService.objects.first().contentType, u"image/png"_s);
    EXPECT_EQ(storageService.objects.first().data, logo);

    // Every account: same uid and state; a reset e-mail for each enabled one; the taken address left
    // to its owner and reported.
    QMap<QString, int> expectedResets;
    // Both expectations are derived from the local accounts: the taken address is a conflict
    // without an e-mail, the disabled account is migrated without one, and the others get one
    // reset e-mail each.
    QMap<QString, QString> expectedOutcomes;
    for (const AccountRecord &account : local.accounts) {
        if (account.email == taken) {
            expectedOutcomes.insert(account.email, u"conflict"_s);
            continue;
        }
        // Looked up by the local uid and not by e-mail, because the documents refer to people by
        // uid and a copy under a new one would be cut off from its data.
        const auto copied = await(targetAccounts->findByUid(account.uid));
        ASSERT_TRUE(copied) << account.email.toStdString();
        EXPECT_EQ(copied->email, account.email);
        EXPECT_EQ(copied->disabled, account.disabled) << account.email.toStdString();
        expectedOutcomes.insert(account.email, account.disabled ? u"migrated"_s : u"reset e-mail sent"_s);
        if (!account.disabled)
            expectedResets.insert(account.email, 1);
    }
    EXPECT_EQ(resetsSent(), expectedResets);
    EXPECT_EQ(reportedOutcomes(), expectedOutcomes);
    // The address must still lead to the account that had it in the target before the run.
    EXPECT_EQ(await(targetAccounts->findByEmail(taken))->uid, takenUid);
    EXPECT_TRUE(first.out.contains(u"account %1: conflict"_s.arg(taken))) << first.out.toStdString();

    // Again: nothing doubled, nothing sent twice, every account already there but the conflict.
    const CtlRun second = migrate();
    // Still 1, because the conflict remains and that account still has no way in.
    EXPECT_EQ(second.exitCode, 1);
    expectSameDocuments(local.documents);
    EXPECT_EQ(uploadCount(), 1);
    EXPECT_EQ(resetsSent(), expectedResets);
    // Only the conflict is reported as before. The accounts copied by the first run, the disabled
    // one included, are now found in place.
    for (auto &outcome : expectedOutcomes)
        if (outcome != u"conflict"_s)
            outcome = u"already there"_s;
    EXPECT_EQ(reportedOutcomes(), expectedOutcomes);

    // The administrator follows the e-mail's link, sets a password and signs in on Firebase.
    QString code;
    for (const QJsonObject &sent : auth->oobCodes())
        if (sent.value(u"email"_s).toString() == adminEmail &&
            !earlierCodes.contains(sent.value(u"oobCode"_s).toString()))
            code = sent.value(u"oobCode"_s).toString();
    ASSERT_FALSE(code.isEmpty());
    FirebaseAuthOptions options;
    // The Auth emulator accepts any API key.
    options.apiKey = u"fake-api-key"_s;
    options.identityToolkitUrl = u"http://%1/identitytoolkit.googleapis.com"_s.arg(auth->host());
    options.secureTokenUrl = u"http://%1/securetoken.googleapis.com"_s.arg(auth->host());
    {
        QNetworkAccessManager network;
        QNetworkRequest request(
            QUrl(options.identityToolkitUrl + u"/v1/accounts:resetPassword?key=fake-api-key"_s));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        // Posts the code directly, as the page behind the e-mail's link would do.
        QNetworkReply *reply = network.post(
            request,
            QJsonDocument(QJsonObject{{u"oobCode"_s, code}, {u"newPassword"_s, u"chosen-by-admin-7"_s}})
                .toJson());
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        ASSERT_EQ(reply->error(), QNetworkReply::NoError) << reply->readAll().toStdString();
        delete reply;
    }
    // Keeps the refresh token in memory, so signing in leaves nothing in the machine's own secret
    // store.
    FirebaseAuthBackend backend(options, std::make_shared<orvella::test::MemoryRefreshTokens>());
    const AuthUser signedIn = await(backend.signIn(adminEmail, u"chosen-by-admin-7"_s));
    const auto localAdmin = std::find_if(local.accounts.cbegin(), local.accounts.cend(),
                                         [](const AccountRecord &a) { return a.email == adminEmail; });
    ASSERT_NE(localAdmin, local.accounts.cend());
    // Signing in under the old uid is what connects the administrator to the documents copied from
    // the local school.
    EXPECT_EQ(signedIn.uid, localAdmin->uid);
}

// Three runs on one folder: a dry run that must leave both sides as they were, a run cut off after
// one batch, and a run that must complete the rest without repeating what was done.
TEST_F(MigrationOnEmulators, DryRunWritesNothingAndAnInterruptedRunFinishesOnTheNext)
{
    seedLocalSchool();
    const LocalView local = readLocal();
    // Compared again after the dry run, which must not leave a progress file or a report in the
    // folder.
    const QStringList before = QDir(dataFolder()).entryList(QDir::Files);

    const CtlRun dry = migrate({u"--dry-run"_s});
    ASSERT_EQ(dry.exitCode, 0) << dry.err.toStdString();
    for (const QString &line : {u"documents: %1"_s.arg(local.documents.size()), u"  students: 120"_s,
                                u"  students/*/transactions: 12"_s, u"files: 1 (%1 bytes)"_s.arg(logo.size()),
                                u"accounts: %1 (1 disabled)"_s.arg(local.accounts.size())})
        EXPECT_TRUE(dry.out.contains(line)) << line.toStdString() << "\n" << dry.out.toStdString();
    EXPECT_EQ(targetDocumentCount(local.documents), 0);
    // The one account is the taken address that seedLocalSchool() created there.
    EXPECT_EQ(await(targetAccounts->listUsers()).size(), 1) << "only the target's own account";
    EXPECT_EQ(uploadCount(), 0);
    EXPECT_EQ(QDir(dataFolder()).entryList(QDir::Files), before);

    // One batch of 100 out of three means that the demo school has between 201 and 300 documents.
    const CtlRun cut = migrate({u"--batch-size"_s, u"100"_s, u"--max-batches"_s, u"1"_s});
    EXPECT_EQ(cut.exitCode, 1);
    EXPECT_TRUE(cut.err.contains(u"Stopped after 1 of 3 document batches"_s)) << cut.err.toStdString();
    EXPECT_EQ(targetDocumentCount(local.documents), 100);
    // Documents go before accounts, so a run stopped among its documents has not created an
    // account yet.
    EXPECT_EQ(await(targetAccounts->listUsers()).size(), 1);
    // As a run leaves it that stopped between creating an account and sending its e-mail.
    const auto admin = std::find_if(local.accounts.cbegin(), local.accounts.cend(),
                                    [](const AccountRecord &a) { return a.email == adminEmail; });
    ASSERT_NE(admin, local.accounts.cend());
    // Has the local uid, so the next run can tell it from a foreign account at the same address.
    // It must still send the e-mail that this account never got.
    await(targetAccounts->createImportedUser({admin->uid, admin->email, QString(), false}));

    const CtlRun rest = migrate({u"--batch-size"_s, u"100"_s});
    EXPECT_TRUE(
        rest.out.contains(u"documents: %1 copied, 100 already there"_s.arg(local.documents.size() - 100)))
        << rest.out.toStdString();
    expectSameDocuments(local.documents);
    EXPECT_EQ(uploadCount(), 1) << "the file went over in the first run";
    // The totals agree although one account was not copied: of n local accounts n - 1 went over,
    // and the target's own holder of the taken address makes n.
    EXPECT_EQ(await(targetAccounts->listUsers()).size(), local.accounts.size());
    EXPECT_EQ(resetsSent().value(adminEmail), 1);
    EXPECT_EQ(reportedOutcomes().value(adminEmail), u"reset e-mail sent"_s);
}

// Interrupts the real process from its own output. The number of batches written depends on
// timing, so the checks work from the count found afterwards and not from a fixed one.
TEST_F(MigrationOnEmulators, CtrlCStopsBetweenBatchesAndTheNextRunFinishes)
{
    seedLocalSchool();
    const LocalView local = readLocal();
    // The handler sees the whole output each time, so the text it looks for stays there once
    // printed. This flag limits it to one signal.
    bool sent = false;
    // Small batches make many of them, which leaves work to interrupt after the first has been
    // announced.
    const CtlRun cut = orvellactl({u"migrate"_s, u"--to"_s, u"firebase"_s, u"--batch-size"_s, u"10"_s},
                                  settings(), [&sent](QProcess &process, const QString &out) {
                                      if (!sent && out.contains(u"documents: batch 1/"_s)) {
                                          ::kill(pid_t(process.processId()), SIGINT);
                                          sent = true;
                                      }
                                  });
    ASSERT_TRUE(sent);
    // An exit code of 1 means that the tool handled the signal and returned by itself. Death by
    // the signal would have given -1.
    EXPECT_EQ(cut.exitCode, 1);
    EXPECT_TRUE(cut.err.contains(u"Stopped after"_s)) << cut.err.toStdString();
    // Whole batches only, each of them remembered.
    const qint64 written = targetDocumentCount(local.documents);
    EXPECT_GT(written, 0);
    // With batches of 10, a count such as 37 would mean a batch written in part. A total that is
    // not a multiple of 10 is right only if the last, shorter batch went over too.
    EXPECT_TRUE(written % 10 == 0 || written == local.documents.size()) << written;

    // Uses the default batch size and not 10, so what is remembered has to hold for documents and
    // not for batch numbers.
    const CtlRun rest = migrate();
    EXPECT_TRUE(rest.out.contains(
        u"documents: %1 copied, %2 already there"_s.arg(local.documents.size() - written).arg(written)))
        << rest.out.toStdString();
    expectSameDocuments(local.documents);
}

// Tells two refusals apart by exit code: 2 for wrong arguments or settings, 1 for a folder that
// another process holds.
TEST_F(MigrationOnEmulators, RefusesBadInputBeforeTouchingAnything)
{
    seedLocalSchool();
    // No emulator hosts here, so the tool takes this for a real project and must ask for a service
    // account before it connects.
    const QMap<QString, QString> production{
        {u"ORVELLA_FIREBASE_PROJECT_ID"_s, u"real-project"_s},
        {u"ORVELLA_FIREBASE_STORAGE_BUCKET"_s, u"real-project.appspot.com"_s}};
    const struct {
        QStringList arguments;
        QMap<QString, QString> settings;
        // The text that the error must contain, so that the user learns which option or setting is
        // wrong.
        QString named;
    } cases[] = {
        {{u"--to"_s, u"local"_s}, settings(), u"firebase is the only target"_s},
        {{u"--to"_s, u"firebase"_s, u"--batch-size"_s, u"501"_s}, settings(), u"--batch-size"_s},
        {{u"--to"_s, u"firebase"_s, u"--max-batches"_s, u"0"_s}, settings(), u"--max-batches"_s},
        {{u"--to"_s, u"firebase"_s}, production, u"serviceAccountFile"_s},
    };
    for (const auto &c : cases) {
        const CtlRun run = orvellactl(QStringList{u"migrate"_s} + c.arguments, c.settings);
        EXPECT_EQ(run.exitCode, 2) << c.arguments.join(u' ').toStdString();
        EXPECT_TRUE(run.err.contains(c.named)) << run.err.toStdString();
    }
    {
        // The application has the folder open.
        CloudServices inUse = openLocal(dataFolder());
        // Even a dry run needs the folder to itself. The services opened above stay alive in this
        // process while the child tries to open it.
        const CtlRun refused = migrate({u"--dry-run"_s});
        EXPECT_EQ(refused.exitCode, 1);
        EXPECT_TRUE(refused.err.contains(u"in use by another process"_s)) << refused.err.toStdString();
    }
    // A refused run must not leave a progress file, which a later run could take for work already
    // done.
    EXPECT_FALSE(QFile::exists(QDir(dataFolder()).filePath(u"firebase-migration.json"_s)));
    EXPECT_EQ(targetDocumentCount(readLocal().documents), 0);
}

// Seeds the same school twice, once into the local folder and once into the emulators, and uses
// the local copy as the measure for the other.
TEST_F(MigrationOnEmulators, SeedsTheDemoSchoolIntoTheEmulatorsAsLocally)
{
    ASSERT_EQ(orvellactl({u"init"_s}, {}).exitCode, 0);
    ASSERT_EQ(orvellactl({u"seed-demo"_s}, {}).exitCode, 0);
    QMap<QString, QString> variables = settings();
    // Sets the password of the seeded accounts, so the test can sign in with it below. The tool
    // must also print it.
    variables.insert(u"ORVELLA_DEFAULT_TEMPORARY_PASSWORD"_s, u"demo-pass-42"_s);
    const CtlRun seeded = orvellactl({u"seed-demo"_s, u"--backend"_s, u"firebase"_s}, variables);
    ASSERT_EQ(seeded.exitCode, 0) << seeded.err.toStdString();
    EXPECT_TRUE(seeded.out.contains(u"demo-pass-42"_s));
    {
        CloudServices services = openLocal(dataFolder());
        for (const orvella::core::SchoolCount count : orvella::core::allSchoolCounts) {
            const Query query = orvella::core::schoolCountQuery(count).forSchool(school);
            EXPECT_EQ(await(target->count(query)), await(services.documents->count(query)))
                << orvella::core::schoolCountQuery(count).describe(school).toStdString();
        }
    }
    FirebaseAuthOptions options;
    options.apiKey = u"fake-api-key"_s;
    options.identityToolkitUrl = u"http://%1/identitytoolkit.googleapis.com"_s.arg(auth->host());
    options.secureTokenUrl = u"http://%1/securetoken.googleapis.com"_s.arg(auth->host());
    FirebaseAuthBackend backend(options, std::make_shared<orvella::test::MemoryRefreshTokens>());
    const AuthUser admin = await(backend.signIn(adminEmail, u"demo-pass-42"_s));
    // The role sits in the user document named by the uid, so this also shows that accounts and
    // documents were seeded under matching uids.
    EXPECT_EQ(
        await(target->getDocument(DocumentPath::parse(u"users/"_s + admin.uid))).value(u"role"_s).toString(),
        u"admin"_s);
    // The console needs its operator on the emulators too.
    const AuthUser operatorAccount = await(backend.signIn(u"operator@orvella.local"_s, u"demo-pass-42"_s));
    EXPECT_EQ(await(target->getDocument(DocumentPath::parse(u"users/"_s + operatorAccount.uid)))
                  .value(u"role"_s)
                  .toString(),
              u"superadmin"_s);

    EXPECT_EQ(orvellactl({u"seed-demo"_s, u"--backend"_s, u"firebase"_s}, variables).exitCode, 1)
        << "seeded already";
    // Without the Auth host the settings are no longer purely for emulators, although the other
    // two hosts are still there. The tool must then refuse demo data unless it is forced.
    QMap<QString, QString> production = variables;
    production.remove(u"ORVELLA_FIREBASE_AUTH_EMULATOR_HOST"_s);
    const CtlRun refused = orvellactl({u"seed-demo"_s, u"--backend"_s, u"firebase"_s}, production);
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_TRUE(refused.err.contains(u"--force"_s)) << refused.err.toStdString();
}

// Runs without init or a local seed, since a docs command on the Firebase backend should need
// nothing but the project's settings.
TEST_F(MigrationOnEmulators, DocsCommandWritesAndReadsTheFirebaseProject)
{
    const CtlRun added =
        orvellactl({u"docs"_s, u"add"_s, u"subjects"_s, uR"({"name": "Geology", "schoolId": "DEM"})"_s,
                    u"--backend"_s, u"firebase"_s},
                   settings());
    ASSERT_EQ(added.exitCode, 0) << added.err.toStdString();
    const Query subjects =
        Query(CollectionPath::parse(u"subjects"_s)).where(u"schoolId"_s, FilterOp::Equal, u"DEM"_s);
    const QuerySnapshot stored = await(target->getQuery(subjects));
    // SetUp emptied the emulator, so the added subject must be the only one of this school.
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored.first().value(u"name"_s), Value(u"Geology"_s));
    // The tool prints the id of the new document, which the user needs to find it again.
    EXPECT_TRUE(added.out.contains(stored.first().id())) << added.out.toStdString();

    // The value after the operator is JSON, so the string DEM has to keep its quotation marks.
    const CtlRun counted = orvellactl({u"docs"_s, u"count"_s, u"subjects"_s, u"--where"_s, u"schoolId"_s,
                                       u"=="_s, uR"("DEM")"_s, u"--backend"_s, u"firebase"_s},
                                      settings());
    EXPECT_EQ(counted.exitCode, 0) << counted.err.toStdString();
    EXPECT_EQ(counted.out.trimmed(), u"1"_s);
    // The local folder was never needed, let alone created.
    EXPECT_FALSE(QFileInfo::exists(dataFolder()));
}
