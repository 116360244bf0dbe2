/*
 * Runs background tasks that must fail and checks that they leave no trace, then runs permitted
 * ones to show that the refusals are not blanket. SetUp fills two schools with users, classes, a
 * chat room and a file. The tests hand lists of cases to expectFailureChangesNothing, which
 * snapshots documents and accounts once, runs each request through a processor and compares after
 * every case. Because the cases of a list share one setup, a change that slips through one also
 * shows in those after it. The last test expects its tasks to succeed and to change the data.
 */
#include "CoreFixture.h"

#include <functional>

namespace orvella::core::test {
namespace {

namespace f = m::field;
namespace c = m::collection;

// A failing task must leave documents, accounts and passwords exactly as they were.
class TaskFailureTest : public ProcessorTest {
public:
    // Builds ABC, the school the tasks mostly act for, and XYZ, the source of foreign ids. The
    // data is chosen so that a half-finished task would show: there are links, subcollections, a
    // password hash and a stored file to lose.
    void SetUp() override
    {
        ProcessorTest::SetUp();
        addSchool(QStringLiteral("ABC"));
        addSchool(QStringLiteral("XYZ"));
        // The hash gives the edit-mode password tasks something to remove, so a removal that went
        // through would change this profile.
        admin = addUser(QStringLiteral("admin@abc.org"), m::role::admin, QStringLiteral("ABC"),
                        {{f::editModePasswordHash, QStringLiteral("hash")}});
        teacher = addUser(QStringLiteral("teach@abc.org"), m::role::teacher, QStringLiteral("ABC"),
                          {{f::assignedClassIds, ValueArray{QStringLiteral("c1")}}});
        parent = addUser(QStringLiteral("parent@abc.org"), m::role::parent, QStringLiteral("ABC"));
        otherAdmin = addUser(QStringLiteral("admin@xyz.org"), m::role::admin, QStringLiteral("XYZ"));
        coAdmin = addUser(QStringLiteral("second@abc.org"), m::role::admin, QStringLiteral("ABC"));
        // The operator belongs to no school, hence the empty school id.
        operatorUid = addUser(QStringLiteral("op@platform.org"), m::role::superadmin, QString());
        // The parent and student s1 are linked from both sides, here and in linkedParentUids
        // below, so a parent deletion that undid only one side would be noticed.
        put(doc(c::users, parent).collection(c::linkedStudents).document(QStringLiteral("s1")),
            {{f::studentId, QStringLiteral("s1")}});
        put(c::students, QStringLiteral("s1"),
            {{f::schoolId, QStringLiteral("ABC")}, {f::linkedParentUids, ValueArray{parent}}});
        put(doc(c::students, QStringLiteral("s1")).collection(c::transactions).document(QStringLiteral("t")),
            {{f::amountPaid, 10}});
        put(c::announcements, QStringLiteral("a1"), {{f::schoolId, QStringLiteral("ABC")}});
        otherParent = addUser(QStringLiteral("parent@xyz.org"), m::role::parent, QStringLiteral("XYZ"));
        // Created directly in the account service, so this uid can sign in but has no document in
        // users. Tasks that look up a profile for it find none.
        orphan =
            await(accounts().createUser(QStringLiteral("orphan@xyz.org"), QStringLiteral("first-password")));
        put(c::classes, QStringLiteral("c1"), {{f::schoolId, QStringLiteral("ABC")}});
        put(c::classes, QStringLiteral("x1"), {{f::schoolId, QStringLiteral("XYZ")}});
        // Room c1 carries the id of ABC's class c1 but is marked as XYZ's. A class sync for c1
        // therefore runs into a room it must not take over.
        put(c::chatRooms, QStringLiteral("c1"),
            {{f::schoolId, QStringLiteral("XYZ")}, {f::name, QStringLiteral("Theirs")}});
        put(doc(c::chatRooms, QStringLiteral("c1")).collection(c::messages).document(QStringLiteral("m")),
            {{f::body, QStringLiteral("hi")}});
        // The single file under ABC's prefix; the count at the end of expectFailureChangesNothing
        // relies on there being exactly one.
        await(m_services.storage->putData(QStringLiteral("school_uploads/ABC/a.png"), QByteArrayLiteral("x"),
                                          QString(), {}));
    }

    // Every document of the data collections (task collections left out), by path.
    std::map<QString, ValueMap> documents()
    {
        std::map<QString, ValueMap> out;
        // Lists each top-level collection with its subcollections by hand, since a query returns
        // one collection's documents and not what lies beneath them. A collection missing from
        // this list is not compared, so a new data collection has to be added here.
        const QList<std::pair<QString, QStringList>> tree{
            {c::schools, {c::paymentPlans}},
            {c::users, {c::notifications, c::linkedStudents}},
            {c::students, {c::transactions, c::paymentOverrides}},
            {c::classes, {}},
            {c::subjects, {}},
            {c::schoolSettings, {}},
            {c::announcements, {}},
            {c::homework, {}},
            {c::galleries, {c::media}},
            {c::classVideos, {}},
            {c::chatRooms, {c::messages}}};
        for (const auto &entry : tree) {
            // Goes one level down from each document found, so students/s1 also leads to
            // students/s1/transactions/t. Subcollections are reached only through a parent
            // document that the query returned.
            for (const DocumentSnapshot &d :
                 await(store().getQuery(Query(CollectionPath::fromSegments({entry.first}))))) {
                out[d.path().toString()] = d.data();
                for (const QString &sub : entry.second)
                    for (const DocumentSnapshot &child :
                         await(store().getQuery(Query(d.path().collection(sub)))))
                        out[child.path().toString()] = child.data();
            }
        }
        return out;
    }
    // Gives one line per account, the uid and e-mail with " disabled" added when it applies, so a
    // created, deleted, renamed or disabled account changes the list. Passwords do not appear
    // here; they are checked by signing in.
    QStringList accountStates()
    {
        QStringList out;
        for (const AccountRecord &a : await(accounts().listUsers()))
            out << a.uid + QLatin1Char(' ') + a.email +
                       (a.disabled ? QStringLiteral(" disabled") : QString());
        // Sorted so that the order in which accounts are listed cannot make two equal states
        // differ.
        out.sort();
        return out;
    }

    // One row of a case table. The flags are set by position: a trailing true makes the store
    // refuse the batch, while "false, true" leaves the store alone and takes away the temporary
    // password.
    struct FailureCase {
        const char *name;
        // Writes the request and yields the path of its task document. The fixture is passed in so
        // that a row can read the uids SetUp stored.
        std::function<QCoro::Task<DocumentPath>(TaskFailureTest &, const TaskRequest &)> request;
        bool failStoreCommit = false; // the store refuses the task's batch
        bool withoutTemporaryPassword = false;
    };

    // Each case's task ends failed and leaves documents, accounts, passwords and files as they were.
    void expectFailureChangesNothing(const QList<FailureCase> &cases)
    {
        // Taken once, before the first case, and never refreshed: every case must bring the data
        // back to this same state.
        const std::map<QString, ValueMap> before = documents();
        const QStringList accountsBefore = accountStates();
        // Guards against an empty comparison: if the snapshot found nothing, before and after
        // would be equal whatever a task did.
        ASSERT_GT(before.size(), 10u);
        for (const FailureCase &fc : cases) {
            SCOPED_TRACE(fc.name);
            // A new processor for each case, because whether there is a temporary password is
            // decided when it is made.
            makeProcessor(fc.withoutTemporaryPassword ? std::nullopt
                                                      : std::optional<QString>(temporaryPassword));
            // Assigned on every pass, so a case that does not ask for a refused commit also
            // switches off whatever was set before.
            m_failing->failNextCommit = fc.failStoreCommit;
            // Moves the test clock on by a second, so each case runs at a time of its own.
            m_clock->advanceMSecs(1000);
            const DocumentPath path = await(fc.request(*this, requests()));
            const DocumentSnapshot task = finish(path);

            EXPECT_EQ(task.value(f::status).toString(), m::taskStatus::failed);
            // A failed task has to carry a reason as well as the status.
            EXPECT_FALSE(task.value(f::error).toString().isEmpty());
            EXPECT_TRUE(task.value(f::processedAt).isTimestamp());
            // Passwords must be gone from the task document even though the task failed. The case
            // that asks for a parent writes one into its own task, so it puts this to the test.
            EXPECT_FALSE(task.data().contains(f::adminPassword) || task.data().contains(f::password));
            EXPECT_FALSE(m_failing->failNextCommit); // the failure really came from the task's batch
            // Compares paths and contents together, so an added, a missing and an altered document
            // all fail the check.
            EXPECT_TRUE(documents() == before);
            EXPECT_EQ(accountStates(), accountsBefore);
        }
        // Signing in with the original password must still give "none", the code for no error. One
        // pass after the loop is enough, since a password changed by any case would still be
        // changed here. The list covers all eight accounts made in SetUp.
        for (const char *email : {"admin@abc.org", "teach@abc.org", "parent@abc.org", "admin@xyz.org",
                                  "parent@xyz.org", "orphan@xyz.org", "second@abc.org", "op@platform.org"})
            EXPECT_EQ(signInCode(QString::fromUtf8(email), QStringLiteral("first-password")),
                      QStringLiteral("none"))
                << email;
        // School deletion and cleanup were among the attempts, and a.png must have outlived them.
        EXPECT_EQ(await(m_services.storage->list(QStringLiteral("school_uploads/ABC/"))).size(), 1);
    }

    // Uids of the accounts made in SetUp, read by the case rows through the fixture reference.
    QString admin, teacher, parent, otherAdmin, otherParent, orphan, coAdmin, operatorUid;
};

TEST_F(TaskFailureTest, AFailedTaskIsMarkedAndChangesNothing)
{
    // Writes a task document directly, for requests that the TaskRequest calls in the other rows
    // do not express. The store fills in createdAt through the server timestamp.
    auto addTask = [](TaskFailureTest &t, QString collection, ValueMap fields) {
        fields.insert(f::createdAt, Value::serverTimestamp());
        return t.store().add(CollectionPath::fromSegments({collection}), std::move(fields));
    };
    const QList<FailureCase> cases{
        {"school exists",
         [](auto &, const TaskRequest &r) {
             // The e-mail is unused, which leaves the taken id ABC as the reason to fail.
             return r.createSchoolWithAdmin(QStringLiteral("ABC"), QStringLiteral("Again"),
                                            QStringLiteral("N"), QStringLiteral("n@new.org"));
         }},
        {"admin e-mail taken",
         [](auto &, const TaskRequest &r) {
             return r.createSchoolWithAdmin(QStringLiteral("NEW"), QStringLiteral("New"), QStringLiteral("N"),
                                            QStringLiteral("Admin@ABC.org"));
         }},
        {"new school's batch fails",
         [](auto &, const TaskRequest &r) {
             return r.createSchoolWithAdmin(QStringLiteral("NEW"), QStringLiteral("New"), QStringLiteral("N"),
                                            QStringLiteral("n@new.org"));
         },
         true},
        {"invalid school id",
         [](auto &, const TaskRequest &r) {
             // Same request as the row before apart from the id, and with a working store, so it
             // is "ab" itself that is turned down.
             return r.createSchoolWithAdmin(QStringLiteral("ab"), QStringLiteral("New"), QStringLiteral("N"),
                                            QStringLiteral("n@new.org"));
         }},
        {"teacher e-mail taken",
         [](auto &, const TaskRequest &r) {
             return r.createTeacher(QStringLiteral("teach@abc.org"), QStringLiteral("T"),
                                    QStringLiteral("ABC"));
         }},
        {"teacher's batch fails",
         [](auto &, const TaskRequest &r) {
             return r.createTeacher(QStringLiteral("t2@abc.org"), QStringLiteral("T"), QStringLiteral("ABC"));
         },
         true},
        {"parents are not created by user creation",
         [addTask](auto &t, const TaskRequest &) {
             // Role and password are spelled out in the raw document. The address is unused and
             // the school exists, so the role parent is what makes it fail.
             return addTask(t, c::userCreationTasks,
                            {{f::email, QStringLiteral("p2@abc.org")},
                             {f::password, temporaryPassword},
                             {f::fullName, QStringLiteral("P")},
                             {f::role, m::role::parent},
                             {f::schoolId, QStringLiteral("ABC")}});
         }},
        {"deactivation's batch fails",
         [](auto &, const TaskRequest &r) { return r.deactivateSchool(QStringLiteral("ABC")); }, true},
        {"activating a missing school",
         [](auto &, const TaskRequest &r) { return r.activateSchool(QStringLiteral("NOP")); }},
        {"school deletion's batch fails",
         [](auto &, const TaskRequest &r) { return r.deleteSchool(QStringLiteral("ABC")); }, true},
        {"deleting a missing school",
         [](auto &, const TaskRequest &r) { return r.deleteSchool(QStringLiteral("NOP")); }},
        {"parent deletion of a teacher",
         [](auto &t, const TaskRequest &r) {
             // The teacher does belong to ABC, so the school matches and the role must be what
             // stops the deletion.
             return r.deleteParentAccount(t.teacher, QStringLiteral("ABC"));
         }},
        {"parent deletion's batch fails",
         [](auto &t, const TaskRequest &r) { return r.deleteParentAccount(t.parent, QStringLiteral("ABC")); },
         true},
        {"user of another school",
         [](auto &t, const TaskRequest &r) {
             return r.deleteUserAccount(t.otherAdmin, QStringLiteral("ABC"));
         }},
        {"teacher deletion of an unknown user",
         [](auto &, const TaskRequest &r) { return r.deleteTeacher(QStringLiteral("nobody")); }},
        {"reset without a temporary password",
         [](auto &t, const TaskRequest &r) { return r.resetUserPassword(t.teacher, QStringLiteral("ABC")); },
         false, true},
        {"parent reset of an admin",
         [](auto &t, const TaskRequest &r) { return r.resetParentPassword(t.admin, QStringLiteral("ABC")); }},
        {"edit-mode password of another school's user",
         [](auto &t, const TaskRequest &r) {
             // The uid is ABC's administrator while the request says XYZ. The next row names the
             // right school and fails only through the store.
             return r.removeEditModePassword(t.admin, QStringLiteral("XYZ"));
         }},
        {"edit-mode password's batch fails",
         [](auto &t, const TaskRequest &r) {
             // The hash set in SetUp must still be in the profile after the refused batch.
             return r.removeEditModePassword(t.admin, QStringLiteral("ABC"));
         },
         true},
        {"class chat of another school's room",
         [](auto &t, const TaskRequest &r) {
             // Class c1 and the administrator both belong to ABC; the conflict is room c1, marked
             // as XYZ's. Its name "Theirs" and its message must stay as they are.
             return r.syncClassChat(QStringLiteral("c1"), QStringLiteral("Mine"), t.admin,
                                    QStringLiteral("ABC"));
         }},
        {"cleanup's batch fails",
         [](auto &t, const TaskRequest &r) { return r.cleanupSchoolData(QStringLiteral("ABC"), t.admin); },
         true},
        {"unknown task type",
         [addTask](auto &t, const TaskRequest &) {
             // The status is given by hand here because this addTask does not set one.
             return addTask(
                 t, c::superAdminTasks,
                 {{f::taskType, QStringLiteral("formatDisk")}, {f::status, m::taskStatus::pending}});
         }},
    };

    expectFailureChangesNothing(cases);
}

// A school's task names only its own school's documents and accounts: ids of another school's, or
// of an account no school owns, end the task failed with nothing changed.
TEST_F(TaskFailureTest, TasksNamingAnotherSchoolsIdsFailAndChangeNothing)
{
    const QString abc = QStringLiteral("ABC");
    // The password and deletion rows pair ABC with a uid from XYZ, or with the orphan, whom no
    // profile ties to a school.
    const QList<FailureCase> cases{
        {"class sync of another school's class",
         [abc](auto &t, const TaskRequest &r) {
             // The setup has no room x1, so a sync that went through would show up as a new
             // document.
             return r.syncClassChat(QStringLiteral("x1"), QStringLiteral("Mine"), t.admin, abc);
         }},
        {"class sync of a class that does not exist",
         [abc](auto &t, const TaskRequest &r) {
             return r.syncClassChat(QStringLiteral("nope"), QStringLiteral("Mine"), t.admin, abc);
         }},
        {"user password reset",
         [abc](auto &t, const TaskRequest &r) { return r.resetUserPassword(t.otherAdmin, abc); }},
        {"parent password reset",
         [abc](auto &t, const TaskRequest &r) { return r.resetParentPassword(t.otherParent, abc); }},
        {"edit-mode password removal",
         [abc](auto &t, const TaskRequest &r) { return r.removeEditModePassword(t.otherAdmin, abc); }},
        {"user deletion",
         [abc](auto &t, const TaskRequest &r) { return r.deleteUserAccount(t.otherAdmin, abc); }},
        {"parent deletion",
         [abc](auto &t, const TaskRequest &r) { return r.deleteParentAccount(t.otherParent, abc); }},
        {"deletion of an account without a profile",
         [abc](auto &t, const TaskRequest &r) { return r.deleteUserAccount(t.orphan, abc); }},
        {"parent deletion of an account without a profile",
         [abc](auto &t, const TaskRequest &r) { return r.deleteParentAccount(t.orphan, abc); }},
        {"school creation over another school",
         [](auto &, const TaskRequest &r) {
             // The e-mail is free, so the existing school XYZ is what stands in the way, and its
             // document must not be overwritten with the name "Mine".
             return r.createSchoolWithAdmin(QStringLiteral("XYZ"), QStringLiteral("Mine"),
                                            QStringLiteral("N"), QStringLiteral("n@new.org"));
         }},
    };
    expectFailureChangesNothing(cases);
}

// Requests that ask for more than their writer may have: the executor refuses them on its own,
// whatever let them be written.
TEST_F(TaskFailureTest, ForgedRequestsAreRefusedAndChangeNothing)
{
    const QString abc = QStringLiteral("ABC");
    // Unlike the helper in the first test, this one also marks each task as pending.
    auto addTask = [](TaskFailureTest &t, QString collection, ValueMap fields) {
        fields.insert(f::createdAt, Value::serverTimestamp());
        fields.insert(f::status, m::taskStatus::pending);
        return t.store().add(CollectionPath::fromSegments({collection}), std::move(fields));
    };
    // The teacher deletions pass a uid and no school, so refusing them rests on what is stored
    // about that uid: another role, or no profile at all.
    const QList<FailureCase> cases{
        {"teacher deletion of a co-administrator",
         [](auto &t, const TaskRequest &r) { return r.deleteTeacher(t.coAdmin); }},
        {"teacher deletion of an account without a profile",
         [](auto &t, const TaskRequest &r) { return r.deleteTeacher(t.orphan); }},
        {"teacher deletion of the platform operator",
         [](auto &t, const TaskRequest &r) { return r.deleteTeacher(t.operatorUid); }},
        {"teacher deletion of a parent",
         [](auto &t, const TaskRequest &r) { return r.deleteTeacher(t.parent); }},
        {"parent password reset of a teacher",
         [abc](auto &t, const TaskRequest &r) { return r.resetParentPassword(t.teacher, abc); }},
        {"parent password reset of the operator",
         [abc](auto &t, const TaskRequest &r) { return r.resetParentPassword(t.operatorUid, abc); }},
        {"parent deletion of a co-administrator",
         [abc](auto &t, const TaskRequest &r) { return r.deleteParentAccount(t.coAdmin, abc); }},
        {"class sync of another school's class by its administrator's uid",
         [abc](auto &t, const TaskRequest &r) {
             // The administrator is ABC's own, and the class is what lies outside the school.
             return r.syncClassChat(QStringLiteral("x1"), QStringLiteral("Mine"), t.admin, abc);
         }},
        {"class sync in the name of another school's administrator",
         [abc](auto &t, const TaskRequest &r) {
             return r.syncClassChat(QStringLiteral("c1"), QStringLiteral("Mine"), t.otherAdmin, abc);
         }},
        {"class sync in the name of a teacher",
         [abc](auto &t, const TaskRequest &r) {
             return r.syncClassChat(QStringLiteral("c1"), QStringLiteral("Mine"), t.teacher, abc);
         }},
        {"cleanup in the name of another school's administrator",
         [abc](auto &t, const TaskRequest &r) { return r.cleanupSchoolData(abc, t.otherAdmin); }},
        {"cleanup in the name of a teacher",
         [abc](auto &t, const TaskRequest &r) { return r.cleanupSchoolData(abc, t.teacher); }},
        {"cleanup in the name of the operator",
         [abc](auto &t, const TaskRequest &r) { return r.cleanupSchoolData(abc, t.operatorUid); }},
        {"cleanup in the name of nobody",
         [abc](auto &, const TaskRequest &r) { return r.cleanupSchoolData(abc, std::nullopt); }},
        {"cleanup in the name of an unknown uid",
         [abc](auto &, const TaskRequest &r) { return r.cleanupSchoolData(abc, QStringLiteral("forged")); }},
        {"cleanup with a uid that is not text",
         [addTask, abc](auto &t, const TaskRequest &) {
             // Written as a raw document because cleanupSchoolData takes its uid as text or as
             // nothing, so the number 42 could not be passed through it.
             return addTask(t, c::cleanupTasks, {{f::schoolId, abc}, {f::adminUid, 42}});
         }},
    };
    expectFailureChangesNothing(cases);

    // The refusal says why, briefly, however long the forged id.
    const QString longUid(1000, QLatin1Char('u'));
    const DocumentSnapshot task = finish(await(requests().cleanupSchoolData(abc, longUid)));
    EXPECT_EQ(task.value(f::status).toString(), m::taskStatus::failed);
    const QString error = task.value(f::error).toString();
    // The start of the id is quoted, so the message still tells which user was meant.
    EXPECT_TRUE(error.startsWith(QStringLiteral("Refused: user uuu"))) << qPrintable(error);
    // The id alone has 1000 characters, so staying within 301 proves that the message was cut.
    EXPECT_LE(error.size(), 301);
}

// What the same requests may do when they come from the right place.
TEST_F(TaskFailureTest, TheAllowedFormsOfTheseRequestsStillWork)
{
    const QString abc = QStringLiteral("ABC");
    // A class of its own is needed for the sync: c1 would fail here, since the room with that id
    // is marked as XYZ's.
    put(c::classes, QStringLiteral("c2"), {{f::schoolId, abc}});
    // The order matters, because these tasks do change the data and share one setup. The
    // co-administrator syncs the class before being deleted, and the parent's password is reset
    // before the parent is removed.
    const QList<std::pair<const char *, std::function<QCoro::Task<DocumentPath>()>>> allowed{
        {"class sync by a co-administrator",
         [&] {
             return requests().syncClassChat(QStringLiteral("c2"), QStringLiteral("Mine"), coAdmin, abc);
         }},
        {"parent password reset", [&] { return requests().resetParentPassword(parent, abc); }},
        {"cleanup by the school's administrator", [&] { return requests().cleanupSchoolData(abc, admin); }},
        {"teacher deletion", [&] { return requests().deleteTeacher(teacher); }},
        {"parent deletion", [&] { return requests().deleteParentAccount(parent, abc); }},
        {"the operator deletes a co-administrator",
         [&] { return requests().deleteUserAccount(coAdmin, abc); }},
    };
    for (const auto &[name, request] : allowed) {
        SCOPED_TRACE(name);
        m_clock->advanceMSecs(1000);
        const DocumentSnapshot task = finish(await(request()));
        // Status and error are joined so that a failure prints its reason. The text equals done
        // only when the error is empty.
        EXPECT_EQ(task.value(f::status).toString() + task.value(f::error).toString(), m::taskStatus::done);
    }
    // The new room takes the id of its class, c2.
    EXPECT_TRUE(get(c::chatRooms, QStringLiteral("c2")).exists());
    // The announcement and, below, the student's transaction were put there by SetUp; both must be
    // gone once the tasks have run.
    EXPECT_FALSE(get(c::announcements, QStringLiteral("a1")).exists());
    EXPECT_TRUE(ids(QStringLiteral("students/s1/transactions")).isEmpty());
    // A deletion has two halves, the profile document and the sign-in account, and both must have
    // happened for each of the three.
    for (const QString &uid : {teacher, parent, coAdmin}) {
        EXPECT_FALSE(get(c::users, uid).exists());
        EXPECT_FALSE(account(uid));
    }
    // The administrator who asked for the cleanup must not be swept away by it.
    EXPECT_TRUE(get(c::users, admin).exists());
}

} // namespace
} // namespace orvella::core::test
