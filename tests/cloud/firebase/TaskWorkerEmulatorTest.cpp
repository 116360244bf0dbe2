#include "AuthEmulator.h"
#include "MemoryRefreshTokens.h"
#include "cloud/firebase/FirebaseAccountAdministration.h"
#include "cloud/firebase/FirebaseAuthBackend.h"
#include "cloud/firebase/RestDocumentStore.h"
#include "cloud/firebase/ServiceAccountCredentials.h"
#include "cloud/local/LocalObjectStorage.h"
#include "core/model/DataModel.h"
#include "core/tasks/TaskRequest.h"
#include "core/tasks/TaskWorker.h"
#include "support/Await.h"
#include "support/ErrorCode.h"
#include "support/FirestoreEmulator.h"

#include <QMap>
#include <QProcess>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <iostream>

using namespace Qt::Literals::StringLiterals;
using namespace orvella::cloud;
using namespace orvella::cloud::firebase;
using orvella::cloud::local::LocalObjectStorage;
using orvella::core::TaskRequest;
using orvella::core::TaskWorker;
using orvella::core::TaskWorkerOptions;
using orvella::test::AuthEmulator;
using orvella::test::FirestoreEmulator;
namespace m = orvella::model;
namespace f = orvella::model::field;
namespace c = orvella::model::collection;

namespace {

const QString temporaryPassword = u"temporary-pass-1"_s;

DocumentPath doc(const QString &collection, const QString &id)
{
    return CollectionPath::fromSegments({collection}).document(id);
}

// One machine's connection to the project as an administrator: the emulators' "owner" credential.
struct AdminConnection {
    AdminConnection(const QString &firestoreUrl, const QString &authHost)
        : documents(storeOptions(firestoreUrl, &owner)), accounts(accountOptions(authHost, &owner))
    {
    }
    static RestStoreOptions storeOptions(const QString &url, IdTokenSource *tokens)
    {
        RestStoreOptions options;
        options.baseUrl = url;
        options.projectId = AuthEmulator::projectId();
        options.idTokens = tokens;
        options.listenEndpoint = QUrl(url).authority();
        options.listenTls = false;
        return options;
    }
    static AccountAdministrationOptions accountOptions(const QString &host, IdTokenSource *tokens)
    {
        AccountAdministrationOptions options;
        options.identityToolkitUrl = u"http://%1/identitytoolkit.googleapis.com"_s.arg(host);
        options.projectId = AuthEmulator::projectId();
        options.accessTokens = tokens;
        return options;
    }

    FixedTokenSource owner{u"owner"_s};
    RestDocumentStore documents;
    FirebaseAccountAdministration accounts;
};

class EmulatorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const QString missing = AuthEmulator::bothMissing(); !missing.isEmpty())
            GTEST_SKIP() << missing.toStdString();
        try {
            const AuthEmulator::Both both = AuthEmulator::sharedAndEmpty();
            auth = both.auth;
            firestore = both.firestore;
        } catch (const std::exception &error) {
            FAIL() << error.what();
        }
        admin = connect();
        storage = LocalObjectStorage::open({m_dir.path()});
    }

    std::unique_ptr<AdminConnection> connect() const
    {
        return std::make_unique<AdminConnection>(firestore->baseUrl(), auth->host());
    }
    std::unique_ptr<TaskWorker> worker(AdminConnection &connection, const QString &id,
                                       std::chrono::minutes lease = std::chrono::minutes(10))
    {
        TaskWorkerOptions options;
        options.workerId = id;
        options.lease = lease;
        return std::make_unique<TaskWorker>(connection.documents, connection.accounts, *storage,
                                            temporaryPassword, options);
    }

    // "" when the account signs in; otherwise the failure's code.
    QString signIn(const QString &email, const QString &password) const
    {
        FirebaseAuthOptions options;
        options.apiKey = u"fake-api-key"_s;
        options.identityToolkitUrl = u"http://%1/identitytoolkit.googleapis.com"_s.arg(auth->host());
        options.secureTokenUrl = u"http://%1/securetoken.googleapis.com"_s.arg(auth->host());
        FirebaseAuthBackend backend(options, std::make_shared<orvella::test::MemoryRefreshTokens>());
        try {
            await(backend.signIn(email, password));
        } catch (const CloudError &error) {
            return error.code();
        }
        return QString();
    }

    DocumentSnapshot get(const DocumentPath &path) const { return await(admin->documents.getDocument(path)); }
    DocumentSnapshot get(const QString &collection, const QString &id) const
    {
        return get(doc(collection, id));
    }
    void put(const DocumentPath &path, ValueMap data) const
    {
        await(admin->documents.set(path, std::move(data)));
    }
    QString uidOf(const QString &email) const
    {
        const auto account = await(admin->accounts.findByEmail(email));
        return account ? account->uid : QString();
    }
    qsizetype accountCount() const { return await(admin->accounts.listUsers()).size(); }
    qsizetype documentCount(const QString &collection) const
    {
        return await(admin->documents.getQuery(Query(CollectionPath::fromSegments({collection})))).size();
    }

    AuthEmulator *auth = nullptr;
    FirestoreEmulator *firestore = nullptr;
    std::unique_ptr<AdminConnection> admin;
    std::unique_ptr<ObjectStorage> storage;

private:
    QTemporaryDir m_dir;
};

using AccountAdministrationOnEmulator = EmulatorTest;
using TaskWorkerOnEmulators = EmulatorTest;

// Status and error together, so that a failure shows its reason.
QString outcome(const DocumentSnapshot &task)
{
    return task.value(f::status).toString() + task.value(f::error).toString();
}

} // namespace

TEST_F(AccountAdministrationOnEmulator, CreateFindListDisablePasswordAndDelete)
{
    FirebaseAccountAdministration &accounts = admin->accounts;
    const QString uid = await(accounts.createUser(u"ann@abc.example"_s, u"first-pass-1"_s));
    const QString other = auth->createUser(u"bob@abc.example"_s, u"bob-pass-1"_s);
    EXPECT_EQ(errorCodeOf(accounts.createUser(u"ann@abc.example"_s, u"another-pass"_s)),
              AuthErrorCode::EmailAlreadyInUse);
    EXPECT_EQ(errorCodeOf(accounts.createUser(u"not an address"_s, u"another-pass"_s)),
              AuthErrorCode::InvalidEmail);

    const auto found = await(accounts.findByEmail(u"ann@abc.example"_s));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->uid, uid);
    EXPECT_FALSE(found->disabled);
    EXPECT_FALSE(await(accounts.findByEmail(u"nobody@abc.example"_s)));
    QSet<QString> listed;
    for (const AccountRecord &account : await(accounts.listUsers()))
        listed.insert(account.uid);
    EXPECT_EQ(listed, (QSet<QString>{uid, other}));

    await(accounts.setPassword(uid, u"second-pass-2"_s));
    EXPECT_EQ(signIn(u"ann@abc.example"_s, u"second-pass-2"_s), QString());
    EXPECT_NE(signIn(u"ann@abc.example"_s, u"first-pass-1"_s), QString());

    await(accounts.setDisabled(uid, true));
    EXPECT_EQ(signIn(u"ann@abc.example"_s, u"second-pass-2"_s), AuthErrorCode::UserDisabled);
    EXPECT_TRUE(await(accounts.findByEmail(u"ann@abc.example"_s))->disabled);
    await(accounts.setDisabled(uid, false));
    EXPECT_EQ(signIn(u"ann@abc.example"_s, u"second-pass-2"_s), QString());

    await(accounts.deleteUser(uid));
    EXPECT_FALSE(await(accounts.findByEmail(u"ann@abc.example"_s)));
    EXPECT_EQ(errorCodeOf(accounts.deleteUser(uid)), AuthErrorCode::UserNotFound);
    EXPECT_EQ(accountCount(), 1);
}

TEST_F(TaskWorkerOnEmulators, EveryTaskTypeTakesEffect)
{
    const auto worker = this->worker(*admin, u"worker-a"_s);
    const TaskRequest requests(admin->documents, temporaryPassword);
    const auto run = [&](QCoro::Task<DocumentPath> &&request) {
        const DocumentPath task = await(std::move(request));
        await(worker->waitUntilIdle());
        return get(task);
    };

    // The first task is found by the listener, the way the worker runs as a service.
    worker->start();
    QSignalSpy finished(worker.get(), &TaskWorker::taskFinished);
    const DocumentPath created = await(
        requests.createSchoolWithAdmin(u"ABC"_s, u"Alpha School"_s, u"Ann Admin"_s, u"Ann@ABC.example"_s));
    ASSERT_TRUE(finished.wait(30'000));
    EXPECT_EQ(finished.first().value(0).toString(), created.toString());
    const DocumentSnapshot createTask = get(created);
    EXPECT_EQ(outcome(createTask), m::taskStatus::done);
    EXPECT_EQ(createTask.value(f::claimedBy).toString(), u"worker-a"_s);
    EXPECT_TRUE(createTask.value(f::processedAt).isTimestamp());
    EXPECT_FALSE(createTask.data().contains(f::adminPassword));
    EXPECT_EQ(get(c::schools, u"ABC"_s).value(f::isActive), Value(true));
    const QString ann = uidOf(u"ann@abc.example"_s);
    ASSERT_FALSE(ann.isEmpty());
    EXPECT_EQ(get(c::users, ann).value(f::role).toString(), m::role::admin);
    EXPECT_EQ(signIn(u"ann@abc.example"_s, temporaryPassword), QString());

    // Accounts made by a school's administrator.
    EXPECT_EQ(outcome(run(requests.createTeacher(u"tom@abc.example"_s, u"Tom Teacher"_s, u"ABC"_s))),
              m::taskStatus::done);
    EXPECT_EQ(outcome(run(requests.createAdmin(u"bob@abc.example"_s, u"Bob Admin"_s, u"KG"_s, u"ABC"_s))),
              m::taskStatus::done);
    const QString tom = uidOf(u"tom@abc.example"_s);
    const QString bob = uidOf(u"bob@abc.example"_s);
    EXPECT_EQ(get(c::users, tom).value(f::role).toString(), m::role::teacher);
    EXPECT_EQ(get(c::users, bob).value(f::department).toString(), u"KG"_s);
    EXPECT_EQ(signIn(u"tom@abc.example"_s, temporaryPassword), QString());

    // The class chat takes the administrators and the class's teachers.
    put(doc(c::classes, u"c1"_s), {{f::name, u"Class 1"_s}, {f::schoolId, u"ABC"_s}});
    await(admin->documents.update(doc(c::users, tom), {{f::assignedClassIds, ValueArray{u"c1"_s}}}));
    EXPECT_EQ(outcome(run(requests.syncClassChat(u"c1"_s, u"Class 1"_s, ann, u"ABC"_s))),
              m::taskStatus::done);
    QStringList members{ann, bob, tom};
    members.sort();
    ValueArray memberValues;
    for (const QString &uid : std::as_const(members))
        memberValues.append(uid);
    EXPECT_EQ(get(c::chatRooms, u"c1"_s).value(f::memberUids), Value(memberValues));

    // Year-end clean-up: payments, announcements and messages go, students stay.
    put(doc(c::announcements, u"a1"_s), {{f::schoolId, u"ABC"_s}});
    put(doc(c::students, u"s1"_s), {{f::schoolId, u"ABC"_s}, {f::studentName, u"Sara"_s}});
    const DocumentPath payment = doc(c::students, u"s1"_s).collection(c::transactions).document(u"t1"_s);
    const DocumentPath message = doc(c::chatRooms, u"c1"_s).collection(c::messages).document(u"m1"_s);
    put(payment, {{f::schoolId, u"ABC"_s}});
    put(message, {{u"text"_s, u"hello"_s}});
    EXPECT_EQ(outcome(run(requests.cleanupSchoolData(u"ABC"_s, ann))), m::taskStatus::done);
    EXPECT_FALSE(get(c::announcements, u"a1"_s).exists());
    EXPECT_FALSE(get(payment).exists());
    EXPECT_FALSE(get(message).exists());
    EXPECT_TRUE(get(c::students, u"s1"_s).exists());

    // The operator's account work.
    await(admin->documents.update(doc(c::users, ann), {{f::editModePasswordHash, u"abc123"_s}}));
    EXPECT_EQ(outcome(run(requests.removeEditModePassword(ann, u"ABC"_s))), m::taskStatus::done);
    EXPECT_FALSE(get(c::users, ann).data().contains(f::editModePasswordHash));
    await(admin->accounts.setPassword(tom, u"changed-by-tom"_s));
    EXPECT_EQ(outcome(run(requests.resetUserPassword(tom, u"ABC"_s))), m::taskStatus::done);
    EXPECT_EQ(signIn(u"tom@abc.example"_s, temporaryPassword), QString());

    // A parent: password reset, then deletion with the link to the student.
    const QString pat = auth->createUser(u"pat@abc.example"_s, u"parent-pass-1"_s);
    put(doc(c::users, pat),
        {{f::role, m::role::parent}, {f::schoolId, u"ABC"_s}, {f::email, u"pat@abc.example"_s}});
    await(admin->documents.update(doc(c::students, u"s1"_s), {{f::linkedParentUids, ValueArray{pat}}}));
    EXPECT_EQ(outcome(run(requests.resetParentPassword(pat, u"ABC"_s))), m::taskStatus::done);
    EXPECT_EQ(signIn(u"pat@abc.example"_s, temporaryPassword), QString());
    EXPECT_EQ(outcome(run(requests.deleteParentAccount(pat, u"ABC"_s))), m::taskStatus::done);
    EXPECT_FALSE(get(c::users, pat).exists());
    EXPECT_EQ(get(c::students, u"s1"_s).value(f::linkedParentUids), Value(ValueArray{}));
    EXPECT_TRUE(uidOf(u"pat@abc.example"_s).isEmpty());

    // A teacher's deletion.
    EXPECT_EQ(outcome(run(requests.deleteTeacher(tom))), m::taskStatus::done);
    EXPECT_FALSE(get(c::users, tom).exists());
    EXPECT_TRUE(uidOf(u"tom@abc.example"_s).isEmpty());

    // Deactivation refuses the administrator's sign-in until the school is active again.
    EXPECT_EQ(outcome(run(requests.deactivateSchool(u"ABC"_s))), m::taskStatus::done);
    EXPECT_EQ(get(c::schools, u"ABC"_s).value(f::isActive), Value(false));
    EXPECT_EQ(signIn(u"ann@abc.example"_s, temporaryPassword), AuthErrorCode::UserDisabled);
    EXPECT_EQ(outcome(run(requests.activateSchool(u"ABC"_s))), m::taskStatus::done);
    EXPECT_EQ(signIn(u"ann@abc.example"_s, temporaryPassword), QString());

    EXPECT_EQ(outcome(run(requests.deleteUserAccount(bob, u"ABC"_s))), m::taskStatus::done);
    EXPECT_TRUE(uidOf(u"bob@abc.example"_s).isEmpty());

    // The school goes with its people and data.
    EXPECT_EQ(outcome(run(requests.deleteSchool(u"ABC"_s))), m::taskStatus::done);
    EXPECT_FALSE(get(c::schools, u"ABC"_s).exists());
    EXPECT_FALSE(get(c::users, ann).exists());
    EXPECT_FALSE(get(c::students, u"s1"_s).exists());
    EXPECT_FALSE(get(c::classes, u"c1"_s).exists());
    EXPECT_EQ(accountCount(), 0);
}

TEST_F(TaskWorkerOnEmulators, AFailingTaskChangesNoDocument)
{
    const auto worker = this->worker(*admin, u"worker-a"_s);
    const TaskRequest requests(admin->documents, temporaryPassword);
    auth->createUser(u"taken@abc.example"_s, u"someone-else-1"_s);

    // The e-mail belongs to someone: no school, no account, no password left in the request.
    const DocumentPath taken =
        await(requests.createSchoolWithAdmin(u"NEW"_s, u"New School"_s, u"Nora"_s, u"taken@abc.example"_s));
    // A school's only administrator cannot be deleted.
    const DocumentPath school =
        await(requests.createSchoolWithAdmin(u"ABC"_s, u"Alpha"_s, u"Ann"_s, u"ann@abc.example"_s));
    await(worker->waitUntilIdle());
    const QString ann = uidOf(u"ann@abc.example"_s);
    ASSERT_EQ(outcome(get(school)), m::taskStatus::done);
    const DocumentPath lastAdmin = await(requests.deleteUserAccount(ann, u"ABC"_s));
    await(worker->waitUntilIdle());

    const DocumentSnapshot takenTask = get(taken);
    EXPECT_EQ(takenTask.value(f::status).toString(), m::taskStatus::failed);
    EXPECT_FALSE(takenTask.value(f::error).toString().isEmpty());
    EXPECT_FALSE(takenTask.data().contains(f::adminPassword));
    EXPECT_FALSE(get(c::schools, u"NEW"_s).exists());
    EXPECT_EQ(get(lastAdmin).value(f::status).toString(), m::taskStatus::failed);
    EXPECT_TRUE(get(c::users, ann).exists());
    EXPECT_EQ(signIn(u"ann@abc.example"_s, temporaryPassword), QString());
    EXPECT_EQ(accountCount(), 2);
    EXPECT_EQ(documentCount(c::users), 1);
    EXPECT_EQ(documentCount(c::schools), 1);
}

// Requests that ask for more than their writer may have are refused by the worker itself, whatever
// let them be written; each ends failed and changes nothing. The allowed forms still work.
TEST_F(TaskWorkerOnEmulators, ForgedRequestsAreRefusedAndChangeNothing)
{
    const auto worker = this->worker(*admin, u"worker-a"_s);
    const TaskRequest requests(admin->documents, temporaryPassword);
    const auto person = [&](const QString &email, const QString &role, const QString &school) {
        const QString uid = auth->createUser(email, u"first-pass-1"_s);
        ValueMap profile{{f::email, email}, {f::role, role}};
        if (!school.isEmpty()) {
            profile.insert(f::schoolId, school);
            profile.insert(f::schoolPrefix, school);
        }
        put(doc(c::users, uid), profile);
        return uid;
    };
    put(doc(c::schools, u"ABC"_s), {{f::isActive, true}});
    put(doc(c::schools, u"XYZ"_s), {{f::isActive, true}});
    const QString ann = person(u"ann@abc.example"_s, m::role::admin, u"ABC"_s);
    const QString bob = person(u"bob@abc.example"_s, m::role::admin, u"ABC"_s);
    const QString tom = person(u"tom@abc.example"_s, m::role::teacher, u"ABC"_s);
    const QString xena = person(u"xena@xyz.example"_s, m::role::admin, u"XYZ"_s);
    const QString op = person(u"op@platform.example"_s, m::role::superadmin, QString());
    const QString ghost = auth->createUser(u"ghost@abc.example"_s, u"first-pass-1"_s); // no profile
    put(doc(c::classes, u"c1"_s), {{f::schoolId, u"ABC"_s}});
    put(doc(c::classes, u"x1"_s), {{f::schoolId, u"XYZ"_s}});
    put(doc(c::announcements, u"a1"_s), {{f::schoolId, u"ABC"_s}});
    put(doc(c::students, u"s1"_s), {{f::schoolId, u"ABC"_s}});
    const DocumentPath payment = doc(c::students, u"s1"_s).collection(c::transactions).document(u"t1"_s);
    put(payment, {{f::schoolId, u"ABC"_s}});

    const QList<std::pair<const char *, std::function<QCoro::Task<DocumentPath>()>>> forged{
        {"deleting a co-administrator", [&] { return requests.deleteTeacher(bob); }},
        {"deleting an account without a profile", [&] { return requests.deleteTeacher(ghost); }},
        {"deleting the operator", [&] { return requests.deleteTeacher(op); }},
        {"parent reset of a teacher", [&] { return requests.resetParentPassword(tom, u"ABC"_s); }},
        {"class sync of another school's class",
         [&] { return requests.syncClassChat(u"x1"_s, u"Mine"_s, ann, u"ABC"_s); }},
        {"class sync in another school's name",
         [&] { return requests.syncClassChat(u"c1"_s, u"Mine"_s, xena, u"ABC"_s); }},
        {"cleanup in another school's name", [&] { return requests.cleanupSchoolData(u"ABC"_s, xena); }},
        {"cleanup in a made-up name", [&] { return requests.cleanupSchoolData(u"ABC"_s, u"forged"_s); }},
    };
    for (const auto &[name, request] : forged) {
        SCOPED_TRACE(name);
        const DocumentPath task = await(request());
        await(worker->waitUntilIdle());
        const DocumentSnapshot done = get(task);
        EXPECT_EQ(done.value(f::status).toString(), m::taskStatus::failed);
        EXPECT_TRUE(done.value(f::error).toString().startsWith(u"Refused: "_s))
            << outcome(done).toStdString();
    }
    EXPECT_EQ(documentCount(c::users), 5);
    EXPECT_EQ(accountCount(), 6);
    EXPECT_EQ(documentCount(c::chatRooms), 0);
    EXPECT_TRUE(get(c::announcements, u"a1"_s).exists());
    EXPECT_TRUE(get(payment).exists());
    for (const QString &email :
         {u"bob@abc.example"_s, u"ghost@abc.example"_s, u"op@platform.example"_s, u"tom@abc.example"_s})
        EXPECT_EQ(signIn(email, u"first-pass-1"_s), QString()) << email.toStdString();

    const auto run = [&](QCoro::Task<DocumentPath> &&request) {
        const DocumentPath task = await(std::move(request));
        await(worker->waitUntilIdle());
        return outcome(get(task));
    };
    EXPECT_EQ(run(requests.syncClassChat(u"c1"_s, u"Class 1"_s, bob, u"ABC"_s)), m::taskStatus::done);
    EXPECT_EQ(run(requests.cleanupSchoolData(u"ABC"_s, bob)), m::taskStatus::done);
    EXPECT_FALSE(get(payment).exists());
    EXPECT_EQ(run(requests.deleteTeacher(tom)), m::taskStatus::done);
    EXPECT_FALSE(get(c::users, tom).exists());
}

// Each worker has its own connection, as two machines would.
TEST_F(TaskWorkerOnEmulators, TwoWorkersCarryOutEachTaskOnce)
{
    const auto second = connect();
    const auto workerA = worker(*admin, u"worker-a"_s);
    const auto workerB = worker(*second, u"worker-b"_s);
    const TaskRequest requests(admin->documents, temporaryPassword);
    put(doc(c::schools, u"ABC"_s), {{f::name, u"Alpha"_s}, {f::isActive, true}});
    QList<DocumentPath> tasks;
    for (int i = 0; i < 8; ++i)
        tasks << await(
            requests.createTeacher(u"teacher%1@abc.example"_s.arg(i), u"Teacher %1"_s.arg(i), u"ABC"_s));
    for (const QString &id : {u"DEF"_s, u"GHI"_s})
        tasks << await(requests.createSchoolWithAdmin(id, u"School "_s + id, u"Admin"_s,
                                                      u"admin@%1.example"_s.arg(id.toLower())));

    QStringList finishedPaths;
    QStringList finishedBy;
    for (TaskWorker *w : {workerA.get(), workerB.get()})
        QObject::connect(w, &TaskWorker::taskFinished, w, [&, w](const QString &path, const QString &) {
            finishedPaths << path;
            finishedBy << w->workerId();
        });
    auto runningA = workerA->waitUntilIdle();
    auto runningB = workerB->waitUntilIdle();
    await(std::move(runningA));
    await(std::move(runningB));

    EXPECT_EQ(finishedPaths.size(), tasks.size());
    EXPECT_EQ(QSet<QString>(finishedPaths.cbegin(), finishedPaths.cend()).size(), tasks.size());
    for (const DocumentPath &task : std::as_const(tasks)) {
        const DocumentSnapshot done = get(task);
        EXPECT_EQ(outcome(done), m::taskStatus::done) << task.toString().toStdString();
        EXPECT_EQ(done.value(f::claimedBy).toString(),
                  finishedBy.value(finishedPaths.indexOf(task.toString())));
    }
    EXPECT_EQ(accountCount(), 10);
    EXPECT_EQ(documentCount(c::users), 10);
    EXPECT_EQ(documentCount(c::schools), 3);
    std::cout << "worker-a finished " << finishedBy.count(u"worker-a"_s) << ", worker-b "
              << finishedBy.count(u"worker-b"_s) << " of " << tasks.size() << " tasks\n";
}

TEST_F(TaskWorkerOnEmulators, AClaimThatRanOutIsTakenOverAndALiveOneIsLeftAlone)
{
    const TaskRequest requests(admin->documents, temporaryPassword);
    put(doc(c::schools, u"ABC"_s), {{f::name, u"Alpha"_s}, {f::isActive, true}});
    const DocumentPath abandoned = await(requests.createTeacher(u"old@abc.example"_s, u"Old"_s, u"ABC"_s));
    const DocumentPath underWay = await(requests.createTeacher(u"new@abc.example"_s, u"New"_s, u"ABC"_s));
    const std::int64_t now = QDateTime::currentMSecsSinceEpoch();
    const auto claimed = [](const QString &by, std::int64_t at) {
        return ValueMap{{f::status, m::taskStatus::processing},
                        {f::claimedBy, by},
                        {f::claimToken, QString(by + u"-token"_s)},
                        {f::claimedAt, Timestamp::fromMSecsSinceEpoch(at)}};
    };
    await(admin->documents.update(abandoned, claimed(u"dead-worker"_s, now - 11 * 60'000)));
    await(admin->documents.update(underWay, claimed(u"live-worker"_s, now - 60'000)));

    const auto worker = this->worker(*admin, u"worker-a"_s, std::chrono::minutes(10));
    await(worker->waitUntilIdle());

    const DocumentSnapshot takenOver = get(abandoned);
    EXPECT_EQ(outcome(takenOver), m::taskStatus::done);
    EXPECT_EQ(takenOver.value(f::claimedBy).toString(), u"worker-a"_s);
    const DocumentSnapshot leftAlone = get(underWay);
    EXPECT_EQ(leftAlone.value(f::status).toString(), m::taskStatus::processing);
    EXPECT_EQ(leftAlone.value(f::claimedBy).toString(), u"live-worker"_s);
    EXPECT_FALSE(uidOf(u"old@abc.example"_s).isEmpty());
    EXPECT_TRUE(uidOf(u"new@abc.example"_s).isEmpty());
}

namespace {

// Lets another worker take the task over right after the account is made, as a worker that outran
// its claim would find.
class TakeOverAfterCreate final : public AccountAdministration {
public:
    TakeOverAfterCreate(AccountAdministration &inner, DocumentStore &documents)
        : m_inner(inner), m_documents(documents)
    {
    }
    std::optional<DocumentPath> task;

    QCoro::Task<QString> createUser(QString email, QString password) override
    {
        auto creating = m_inner.createUser(email, password);
        const QString uid = co_await std::move(creating);
        auto takingOver =
            m_documents.update(*task, {{f::claimedBy, u"other-worker"_s}, {f::claimToken, u"other-token"_s}});
        co_await std::move(takingOver);
        co_return uid;
    }
    QCoro::Task<> deleteUser(QString uid) override { return m_inner.deleteUser(uid); }
    QCoro::Task<> setPassword(QString uid, QString password) override
    {
        return m_inner.setPassword(uid, password);
    }
    QCoro::Task<> setDisabled(QString uid, bool disabled) override
    {
        return m_inner.setDisabled(uid, disabled);
    }
    QCoro::Task<std::optional<AccountRecord>> findByEmail(QString email) override
    {
        return m_inner.findByEmail(email);
    }
    QCoro::Task<QList<AccountRecord>> listUsers() override { return m_inner.listUsers(); }

private:
    AccountAdministration &m_inner;
    DocumentStore &m_documents;
};

} // namespace

TEST_F(TaskWorkerOnEmulators, AWorkerThatLostItsClaimCommitsNothing)
{
    TakeOverAfterCreate accounts(admin->accounts, admin->documents);
    TaskWorkerOptions options;
    options.workerId = u"slow-worker"_s;
    TaskWorker worker(admin->documents, accounts, *storage, temporaryPassword, options);
    QSignalSpy finished(&worker, &TaskWorker::taskFinished);
    const TaskRequest requests(admin->documents, temporaryPassword);
    accounts.task =
        await(requests.createSchoolWithAdmin(u"ABC"_s, u"Alpha"_s, u"Ann"_s, u"ann@abc.example"_s));

    await(worker.waitUntilIdle());

    // The school, the profile and the account are the new claim's to make; the task is its to mark.
    const DocumentSnapshot task = get(*accounts.task);
    EXPECT_EQ(task.value(f::status).toString(), m::taskStatus::processing);
    EXPECT_EQ(task.value(f::claimedBy).toString(), u"other-worker"_s);
    EXPECT_FALSE(get(c::schools, u"ABC"_s).exists());
    EXPECT_EQ(documentCount(c::users), 0);
    EXPECT_EQ(accountCount(), 0);
    EXPECT_EQ(finished.count(), 0);
}

namespace {

struct CtlRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// The tool as a service runs it: settings from the environment only.
CtlRun orvellactl(const QStringList &arguments, const QMap<QString, QString> &settings, const QString &folder)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString &name : environment.keys())
        if (name.startsWith(u"ORVELLA_"_s))
            environment.remove(name);
    environment.insert(u"ORVELLA_DATA_DIR"_s, folder);
    for (auto it = settings.cbegin(); it != settings.cend(); ++it)
        environment.insert(it.key(), it.value());
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(ORVELLACTL_PATH), arguments);
    process.waitForFinished(120'000);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

} // namespace

TEST_F(TaskWorkerOnEmulators, OrvellactlRunsTheWorkerFromTheFirebaseSettings)
{
    QTemporaryDir folder;
    const TaskRequest requests(admin->documents, temporaryPassword);
    const DocumentPath task =
        await(requests.createSchoolWithAdmin(u"ABC"_s, u"Alpha"_s, u"Ann"_s, u"ann@abc.example"_s));
    QMap<QString, QString> settings{
        {u"ORVELLA_DEFAULT_TEMPORARY_PASSWORD"_s, temporaryPassword},
        {u"ORVELLA_FIREBASE_PROJECT_ID"_s, AuthEmulator::projectId()},
        {u"ORVELLA_FIREBASE_STORAGE_BUCKET"_s, u"demo-orvella.appspot.com"_s},
        {u"ORVELLA_FIREBASE_AUTH_EMULATOR_HOST"_s, auth->host()},
        {u"ORVELLA_FIREBASE_FIRESTORE_EMULATOR_HOST"_s, firestore->baseUrl().mid(7)},
        // Only a deleted school's files are touched; nothing here reaches it.
        {u"ORVELLA_FIREBASE_STORAGE_EMULATOR_HOST"_s, u"127.0.0.1:9"_s},
    };

    const CtlRun run =
        orvellactl({u"process-tasks"_s, u"--backend"_s, u"firebase"_s, u"--once"_s}, settings, folder.path());
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains(task.toString())) << run.out.toStdString();
    EXPECT_EQ(outcome(get(task)), m::taskStatus::done);
    EXPECT_EQ(signIn(u"ann@abc.example"_s, temporaryPassword), QString());

    // Refused before anything is touched: emulators for only some services, and production without a key.
    const auto refused = [&](const QString &dropped, const QString &named) {
        QMap<QString, QString> partial = settings;
        partial.remove(dropped);
        const CtlRun refusal = orvellactl({u"process-tasks"_s, u"--backend"_s, u"firebase"_s, u"--once"_s},
                                          partial, folder.path());
        EXPECT_EQ(refusal.exitCode, 2) << dropped.toStdString();
        EXPECT_TRUE(refusal.err.contains(named)) << refusal.err.toStdString();
    };
    refused(u"ORVELLA_FIREBASE_STORAGE_EMULATOR_HOST"_s, u"storageEmulatorHost"_s);
    settings.remove(u"ORVELLA_FIREBASE_AUTH_EMULATOR_HOST"_s);
    settings.remove(u"ORVELLA_FIREBASE_FIRESTORE_EMULATOR_HOST"_s);
    refused(u"ORVELLA_FIREBASE_STORAGE_EMULATOR_HOST"_s, u"serviceAccountFile"_s);
}

// The check reads the project through a collection group query, which finds subcollection documents
// whose parent is gone; --repair deletes them.
TEST_F(TaskWorkerOnEmulators, OrvellactlCheckFindsAndRepairsOrphansInTheProject)
{
    QTemporaryDir folder;
    put(doc(c::students, u"s1"_s), {{f::schoolId, u"ABC"_s}});
    const DocumentPath kept = doc(c::students, u"s1"_s).collection(c::transactions).document(u"t1"_s);
    const DocumentPath orphan = doc(c::students, u"gone"_s).collection(c::transactions).document(u"t1"_s);
    const DocumentPath adopted = doc(c::students, u"s1"_s).collection(c::paymentOverrides).document(u"o"_s);
    put(kept, {{f::schoolId, u"ABC"_s}});
    put(orphan, {{f::schoolId, u"ABC"_s}});
    put(adopted, {{f::schoolId, u"XYZ"_s}});
    const QMap<QString, QString> settings{
        {u"ORVELLA_FIREBASE_PROJECT_ID"_s, AuthEmulator::projectId()},
        {u"ORVELLA_FIREBASE_STORAGE_BUCKET"_s, u"demo-orvella.appspot.com"_s},
        {u"ORVELLA_FIREBASE_AUTH_EMULATOR_HOST"_s, auth->host()},
        {u"ORVELLA_FIREBASE_FIRESTORE_EMULATOR_HOST"_s, firestore->baseUrl().mid(7)},
        {u"ORVELLA_FIREBASE_STORAGE_EMULATOR_HOST"_s, u"127.0.0.1:9"_s},
    };
    const QStringList check{u"check"_s, u"--backend"_s, u"firebase"_s};

    const CtlRun found = orvellactl(check, settings, folder.path());
    EXPECT_EQ(found.exitCode, 1) << found.err.toStdString();
    EXPECT_TRUE(found.out.contains(u"\"path\":\"%1\""_s.arg(orphan.toString()))) << found.out.toStdString();
    EXPECT_TRUE(found.out.contains(u"\"path\":\"%1\""_s.arg(adopted.toString()))) << found.out.toStdString();
    EXPECT_FALSE(found.out.contains(kept.toString())) << found.out.toStdString();
    EXPECT_TRUE(get(orphan).exists());

    const CtlRun repaired = orvellactl(check + QStringList{u"--repair"_s}, settings, folder.path());
    EXPECT_EQ(repaired.exitCode, 1) << repaired.err.toStdString(); // the mismatch stays for a person
    EXPECT_FALSE(get(orphan).exists());
    EXPECT_TRUE(get(adopted).exists());
    EXPECT_TRUE(get(kept).exists());

    await(admin->documents.remove(adopted));
    const CtlRun clean = orvellactl(check, settings, folder.path());
    EXPECT_EQ(clean.exitCode, 0) << clean.err.toStdString() << clean.out.toStdString();
}
