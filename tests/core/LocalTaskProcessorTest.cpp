/*
 * Runs the task processor against the real local backend and compares the documents, accounts,
 * sign-ins and files it leaves behind. Most tests seed a school, pass a request to run() and check
 * both the finished task and its effects; several keep a second school, XYZ, to show that the work
 * stays within the school it was asked for. The last three tests are about how pending tasks are
 * found and read, so they build their own processor at the moment that matters instead of relying
 * on the one from the fixture.
 */
#include "CoreFixture.h"

#include <QCoro/QCoroSignal>
#include <QDir>
#include <sqlite3.h>

namespace orvella::core::test {
namespace {

using LocalTaskProcessorTest = ProcessorTest;
namespace f = m::field;
namespace c = m::collection;

// Joins the status and the error text, so comparing with "done" also demands that no error was
// recorded, and a failed comparison prints the reason. For a failed task the text holds both
// parts, which is why the refusal further down is checked with contains().
QString status(const DocumentSnapshot &task)
{
    return task.value(f::status).toString() + task.value(f::error).toString();
}

TEST_F(LocalTaskProcessorTest, CreateSchoolWithAdminCreatesSchoolAccountAndProfile)
{
    // The address goes in with capitals; the account is looked up and the profile compared in
    // lower case below.
    const DocumentSnapshot task =
        run(requests().createSchoolWithAdmin(QStringLiteral("ABC"), QStringLiteral("Alpha School"),
                                             QStringLiteral("Ann Admin"), QStringLiteral("Ann@Example.org")));
    EXPECT_EQ(status(task), m::taskStatus::done);
    EXPECT_TRUE(task.value(f::processedAt).isTimestamp());
    EXPECT_FALSE(task.data().contains(f::adminPassword)); // no password stays behind in the request

    const DocumentSnapshot school = get(c::schools, QStringLiteral("ABC"));
    EXPECT_EQ(school.value(f::name).toString(), QStringLiteral("Alpha School"));
    EXPECT_EQ(school.value(f::isActive), Value(true));
    EXPECT_TRUE(school.value(f::createdAt).isTimestamp());

    const auto record = await(accounts().findByEmail(QStringLiteral("ann@example.org")));
    // Fatal on purpose: record is dereferenced on the next line to find the profile, whose
    // document id is the uid of the account.
    ASSERT_TRUE(record);
    const DocumentSnapshot profile = get(c::users, record->uid);
    EXPECT_EQ(profile.value(f::email).toString(), QStringLiteral("ann@example.org"));
    EXPECT_EQ(profile.value(f::fullName).toString(), QStringLiteral("Ann Admin"));
    EXPECT_EQ(profile.value(f::role).toString(), m::role::admin);
    EXPECT_EQ(profile.value(f::schoolId).toString(), QStringLiteral("ABC"));
    EXPECT_EQ(profile.value(f::schoolPrefix).toString(), QStringLiteral("ABC"));
    // The password is gone from the task document by now, so a working sign-in shows that it
    // reached the account before it was removed.
    EXPECT_EQ(signInCode(QStringLiteral("ann@example.org"), temporaryPassword), QStringLiteral("none"));
}

TEST_F(LocalTaskProcessorTest, DeactivatingASchoolLocksItsUsersOutUntilItIsActivatedAgain)
{
    addSchool(QStringLiteral("ABC"));
    addSchool(QStringLiteral("XYZ"));
    addUser(QStringLiteral("admin@abc.org"), m::role::admin, QStringLiteral("ABC"));
    addUser(QStringLiteral("parent@abc.org"), m::role::parent, QStringLiteral("ABC"));
    addUser(QStringLiteral("admin@xyz.org"), m::role::admin, QStringLiteral("XYZ"));
    // The password addUser() gives to every account it creates.
    const QString pw = QStringLiteral("first-password");

    EXPECT_EQ(status(run(requests().deactivateSchool(QStringLiteral("ABC")))), m::taskStatus::done);
    EXPECT_EQ(get(c::schools, QStringLiteral("ABC")).value(f::isActive), Value(false));
    EXPECT_EQ(signInCode(QStringLiteral("admin@abc.org"), pw), AuthErrorCode::UserDisabled);
    EXPECT_EQ(signInCode(QStringLiteral("parent@abc.org"), pw), AuthErrorCode::UserDisabled);
    // The control: the administrator of the other school must not be locked out along with those
    // of ABC.
    EXPECT_EQ(signInCode(QStringLiteral("admin@xyz.org"), pw), QStringLiteral("none"));

    // A teacher added while the school is inactive cannot sign in either.
    run(requests().createTeacher(QStringLiteral("new@abc.org"), QStringLiteral("New Teacher"),
                                 QStringLiteral("ABC")));
    // UserDisabled rather than a wrong password: the account was created with the temporary
    // password and is merely locked.
    EXPECT_EQ(signInCode(QStringLiteral("new@abc.org"), temporaryPassword), AuthErrorCode::UserDisabled);

    EXPECT_EQ(status(run(requests().activateSchool(QStringLiteral("ABC")))), m::taskStatus::done);
    EXPECT_EQ(get(c::schools, QStringLiteral("ABC")).value(f::isActive), Value(true));
    EXPECT_EQ(signInCode(QStringLiteral("admin@abc.org"), pw), QStringLiteral("none"));
    // Activation has to unlock the account created during the inactive time as well, not just
    // those that were locked by the deactivation.
    EXPECT_EQ(signInCode(QStringLiteral("new@abc.org"), temporaryPassword), QStringLiteral("none"));
}

TEST_F(LocalTaskProcessorTest, DeleteSchoolRemovesEverythingOfTheSchoolAndNothingElse)
{
    // Two schools with the same kinds of data; only ABC goes.
    QMap<QString, QString> adminOf;
    // Apart from the administrator, whose uid comes from the account creation and is therefore
    // kept in adminOf, the top-level ids are the school id or start with it, so they can be
    // rebuilt in the checking loop.
    for (const QString &sid : {QStringLiteral("ABC"), QStringLiteral("XYZ")}) {
        addSchool(sid);
        put(doc(c::schools, sid).collection(c::paymentPlans).document(QStringLiteral("plan")),
            {{f::schoolId, sid}});
        put(c::schoolSettings, sid, {{f::schoolId, sid}});
        const QString admin =
            addUser(QStringLiteral("admin@") + sid + QStringLiteral(".org"), m::role::admin, sid);
        adminOf.insert(sid, admin);
        // Notifications and linked students are seeded without a schoolId field, so they can only
        // be found through the user they lie under. The same goes for the gallery media and the
        // chat messages below.
        put(doc(c::users, admin).collection(c::notifications).document(QStringLiteral("n")),
            {{f::title, sid}});
        put(doc(c::users, admin).collection(c::linkedStudents).document(QStringLiteral("l")),
            {{f::studentId, sid}});
        const QString student = sid + QStringLiteral("-student");
        put(c::students, student, {{f::schoolId, sid}});
        put(doc(c::students, student).collection(c::transactions).document(QStringLiteral("t")),
            {{f::schoolId, sid}});
        put(doc(c::students, student).collection(c::paymentOverrides).document(m::studentOverrideDocumentId),
            {{f::schoolId, sid}});
        // The collection name doubles as the end of the id, so homework of ABC becomes
        // homework/ABC-homework.
        for (const QString &name : {c::classes, c::subjects, c::announcements, c::homework, c::classVideos})
            put(name, sid + QStringLiteral("-") + name, {{f::schoolId, sid}});
        put(c::galleries, sid + QStringLiteral("-album"), {{f::schoolId, sid}});
        put(doc(c::galleries, sid + QStringLiteral("-album"))
                .collection(c::media)
                .document(QStringLiteral("m")),
            {{f::url, sid}});
        put(c::chatRooms, sid + QStringLiteral("-room"), {{f::schoolId, sid}});
        put(doc(c::chatRooms, sid + QStringLiteral("-room"))
                .collection(c::messages)
                .document(QStringLiteral("m")),
            {{f::body, sid}});
        // Uploaded files lie outside the document store, so their removal is a separate part of
        // the deletion; each school gets one file.
        await(m_services.storage->putData(m::schoolUploadsFolder + QLatin1Char('/') + sid +
                                              QStringLiteral("/logo.png"),
                                          QByteArrayLiteral("png"), QStringLiteral("image/png"), {}));
    }

    EXPECT_EQ(status(run(requests().deleteSchool(QStringLiteral("ABC")))), m::taskStatus::done);

    for (const QString &sid : {QStringLiteral("ABC"), QStringLiteral("XYZ")}) {
        SCOPED_TRACE(qPrintable(sid));
        // One flag turns every check around: the same paths, account and file must be gone for ABC
        // and present for XYZ. Without the XYZ pass, a deletion that wiped the whole store would
        // go unnoticed.
        const bool kept = sid == QStringLiteral("XYZ");
        const QString admin = adminOf.value(sid);
        const QString student = sid + QStringLiteral("-student");
        const QString album = sid + QStringLiteral("-album");
        const QString room = sid + QStringLiteral("-room");
        // Written out as text instead of being built from the model's constants, so a changed
        // collection name shows up here. Documents in subcollections have their own entries,
        // because a missing parent does not prove that its children are gone.
        const QStringList paths{
            QStringLiteral("schools/") + sid,
            QStringLiteral("schools/") + sid + QStringLiteral("/payment_plans/plan"),
            QStringLiteral("school_settings/") + sid,
            QStringLiteral("users/") + admin,
            QStringLiteral("users/") + admin + QStringLiteral("/notifications/n"),
            QStringLiteral("users/") + admin + QStringLiteral("/linked_students/l"),
            QStringLiteral("students/") + student,
            QStringLiteral("students/") + student + QStringLiteral("/transactions/t"),
            QStringLiteral("students/") + student + QStringLiteral("/payment_overrides/student_override"),
            QStringLiteral("classes/") + sid + QStringLiteral("-classes"),
            QStringLiteral("subjects/") + sid + QStringLiteral("-subjects"),
            QStringLiteral("announcements/") + sid + QStringLiteral("-announcements"),
            QStringLiteral("homework/") + sid + QStringLiteral("-homework"),
            QStringLiteral("class_videos/") + sid + QStringLiteral("-class_videos"),
            QStringLiteral("galleries/") + album,
            QStringLiteral("galleries/") + album + QStringLiteral("/media/m"),
            QStringLiteral("chat_rooms/") + room,
            QStringLiteral("chat_rooms/") + room + QStringLiteral("/messages/m"),
        };
        for (const QString &path : paths)
            EXPECT_EQ(await(store().getDocument(DocumentPath::parse(path))).exists(), kept)
                << qPrintable(path);
        EXPECT_EQ(account(admin).has_value(), kept);
        const QStringList files = await(
            m_services.storage->list(m::schoolUploadsFolder + QLatin1Char('/') + sid + QLatin1Char('/')));
        // One logo was uploaded per school, so XYZ still lists one file and ABC none.
        EXPECT_EQ(files.size(), kept ? 1 : 0);
    }
}

TEST_F(LocalTaskProcessorTest, UserCreationMakesAnAccountAndAProfile)
{
    addSchool(QStringLiteral("ABC"));
    EXPECT_EQ(status(run(requests().createAdmin(QStringLiteral("boss@abc.org"), QStringLiteral("Big Boss"),
                                                QStringLiteral("Finance"), QStringLiteral("ABC")))),
              m::taskStatus::done);
    const DocumentSnapshot teacherTask = run(requests().createTeacher(
        QStringLiteral("teach@abc.org"), QStringLiteral("Tina Teacher"), QStringLiteral("ABC")));
    EXPECT_EQ(status(teacherTask), m::taskStatus::done);
    // The teacher request carries its password in a different field from the school request, and
    // that one has to be cleared too.
    EXPECT_FALSE(teacherTask.data().contains(f::password));

    const auto boss = await(accounts().findByEmail(QStringLiteral("boss@abc.org")));
    const auto teacher = await(accounts().findByEmail(QStringLiteral("teach@abc.org")));
    // Both uids are dereferenced below, so the test must stop here if either account is missing.
    ASSERT_TRUE(boss && teacher);
    ValueMap bossProfile = get(c::users, boss->uid).data();
    // Taken out of the map while its type is checked, since its value is not known in advance.
    // What remains is compared as a whole, so an unexpected extra field fails the test just as a
    // missing one does.
    EXPECT_TRUE(bossProfile.take(f::createdAt).isTimestamp());
    EXPECT_EQ(bossProfile, (ValueMap{{f::email, QStringLiteral("boss@abc.org")},
                                     {f::fullName, QStringLiteral("Big Boss")},
                                     {f::role, m::role::admin},
                                     {f::department, QStringLiteral("Finance")},
                                     {f::schoolId, QStringLiteral("ABC")},
                                     {f::schoolPrefix, QStringLiteral("ABC")}}));
    ValueMap teacherProfile = get(c::users, teacher->uid).data();
    teacherProfile.remove(f::createdAt);
    // No department here: the teacher request does not take one, and the profile must not contain
    // an empty entry for it.
    EXPECT_EQ(teacherProfile, (ValueMap{{f::email, QStringLiteral("teach@abc.org")},
                                        {f::fullName, QStringLiteral("Tina Teacher")},
                                        {f::role, m::role::teacher},
                                        {f::schoolId, QStringLiteral("ABC")},
                                        {f::schoolPrefix, QStringLiteral("ABC")}}));
    EXPECT_EQ(signInCode(QStringLiteral("teach@abc.org"), temporaryPassword), QStringLiteral("none"));
}

TEST_F(LocalTaskProcessorTest, DeletingUsersRemovesAccountProfileAndLinks)
{
    addSchool(QStringLiteral("ABC"));
    const QString teacher = addUser(QStringLiteral("teach@abc.org"), m::role::teacher, QStringLiteral("ABC"));
    const QString parent = addUser(QStringLiteral("parent@abc.org"), m::role::parent, QStringLiteral("ABC"));
    // Stays linked to the same student, to show that deleting one parent leaves the other's link
    // alone.
    const QString otherParent =
        addUser(QStringLiteral("other@abc.org"), m::role::parent, QStringLiteral("ABC"));
    const QString admin = addUser(QStringLiteral("admin@abc.org"), m::role::admin, QStringLiteral("ABC"));
    // The link between parent and student is stored on both sides: here under the parent, and as a
    // uid in the student's linkedParentUids. Deleting the parent has to clear both.
    put(doc(c::users, parent).collection(c::linkedStudents).document(QStringLiteral("s1")),
        {{f::studentId, QStringLiteral("s1")}});
    put(doc(c::users, parent).collection(c::notifications).document(QStringLiteral("n1")),
        {{f::title, QStringLiteral("Hi")}});
    put(c::students, QStringLiteral("s1"),
        {{f::schoolId, QStringLiteral("ABC")}, {f::linkedParentUids, ValueArray{parent, otherParent}}});

    EXPECT_EQ(status(run(requests().deleteTeacher(teacher))), m::taskStatus::done);
    EXPECT_FALSE(get(c::users, teacher).exists());
    EXPECT_FALSE(account(teacher));

    EXPECT_EQ(status(run(requests().deleteParentAccount(parent, QStringLiteral("ABC")))),
              m::taskStatus::done);
    EXPECT_FALSE(get(c::users, parent).exists());
    EXPECT_FALSE(account(parent));
    // Asked for separately from the profile, as children could still be stored under a user
    // document that no longer exists.
    EXPECT_TRUE(ids(QStringLiteral("users/") + parent + QStringLiteral("/linked_students")).isEmpty());
    EXPECT_TRUE(ids(QStringLiteral("users/") + parent + QStringLiteral("/notifications")).isEmpty());
    // The list goes from parent and otherParent to otherParent alone; the student document itself
    // remains.
    EXPECT_EQ(get(c::students, QStringLiteral("s1")).value(f::linkedParentUids),
              Value(ValueArray{otherParent}));

    // A school keeps its last administrator; with a second one, the first can go.
    EXPECT_TRUE(status(run(requests().deleteUserAccount(admin, QStringLiteral("ABC"))))
                    .contains(QStringLiteral("is the last administrator of school ABC")));
    // A refused deletion must not have removed the profile before it noticed that this is the last
    // administrator.
    EXPECT_TRUE(get(c::users, admin).exists());
    addUser(QStringLiteral("second@abc.org"), m::role::admin, QStringLiteral("ABC"));
    // The same request as the refused one; only the number of administrators has changed, so the
    // rule is applied to the state at the time the task runs.
    EXPECT_EQ(status(run(requests().deleteUserAccount(admin, QStringLiteral("ABC")))), m::taskStatus::done);
    EXPECT_FALSE(get(c::users, admin).exists());
    EXPECT_FALSE(account(admin));
    // Still there after the teacher, the other parent and an administrator of the same school were
    // deleted.
    EXPECT_TRUE(get(c::users, otherParent).exists());
}

TEST_F(LocalTaskProcessorTest, PasswordResetsSetTheTemporaryPassword)
{
    addSchool(QStringLiteral("ABC"));
    addUser(QStringLiteral("teach@abc.org"), m::role::teacher, QStringLiteral("ABC"));
    const QString teacher = await(accounts().findByEmail(QStringLiteral("teach@abc.org")))->uid;
    const QString parent = addUser(QStringLiteral("parent@abc.org"), m::role::parent, QStringLiteral("ABC"));

    EXPECT_EQ(status(run(requests().resetUserPassword(teacher, QStringLiteral("ABC")))), m::taskStatus::done);
    EXPECT_EQ(signInCode(QStringLiteral("teach@abc.org"), temporaryPassword), QStringLiteral("none"));
    // The reset replaces the password, so the old one must stop working. The code also tells that
    // the account is still enabled.
    EXPECT_EQ(signInCode(QStringLiteral("teach@abc.org"), QStringLiteral("first-password")),
              AuthErrorCode::WrongPassword);

    // Parents have a request of their own, so it is run separately from the one for staff.
    EXPECT_EQ(status(run(requests().resetParentPassword(parent, QStringLiteral("ABC")))),
              m::taskStatus::done);
    EXPECT_EQ(signInCode(QStringLiteral("parent@abc.org"), temporaryPassword), QStringLiteral("none"));
}

TEST_F(LocalTaskProcessorTest, RemoveEditModePasswordDeletesOnlyThatField)
{
    addSchool(QStringLiteral("ABC"));
    // The department is seeded beside the hash so that there is an unrelated field which the task
    // could lose.
    const QString admin = addUser(
        QStringLiteral("admin@abc.org"), m::role::admin, QStringLiteral("ABC"),
        {{f::editModePasswordHash, QStringLiteral("$argon2id$...")}, {f::department, QStringLiteral("IT")}});
    EXPECT_EQ(status(run(requests().removeEditModePassword(admin, QStringLiteral("ABC")))),
              m::taskStatus::done);
    // Writing the profile back with too few fields would also get rid of the hash; the department
    // and the e-mail show that the rest of the document is untouched.
    const DocumentSnapshot profile = get(c::users, admin);
    EXPECT_FALSE(profile.data().contains(f::editModePasswordHash));
    EXPECT_EQ(profile.value(f::department).toString(), QStringLiteral("IT"));
    EXPECT_EQ(profile.value(f::email).toString(), QStringLiteral("admin@abc.org"));
}

TEST_F(LocalTaskProcessorTest, ClassSyncBuildsTheGroupChatFromAdminsAndAssignedTeachers)
{
    addSchool(QStringLiteral("ABC"));
    addSchool(QStringLiteral("XYZ"));
    // Of the five users, two belong in the room for c1: this administrator and the teacher
    // assigned to c1 and c2. The teacher with only c2, the parent and the administrator of XYZ
    // each fail a different condition and must stay out.
    const QString admin = addUser(QStringLiteral("admin@abc.org"), m::role::admin, QStringLiteral("ABC"));
    const QString assigned =
        addUser(QStringLiteral("t1@abc.org"), m::role::teacher, QStringLiteral("ABC"),
                {{f::assignedClassIds, ValueArray{QStringLiteral("c1"), QStringLiteral("c2")}}});
    const QString unassigned = addUser(QStringLiteral("t2@abc.org"), m::role::teacher, QStringLiteral("ABC"),
                                       {{f::assignedClassIds, ValueArray{QStringLiteral("c2")}}});
    addUser(QStringLiteral("parent@abc.org"), m::role::parent, QStringLiteral("ABC"));
    addUser(QStringLiteral("admin@xyz.org"), m::role::admin, QStringLiteral("XYZ"));
    put(c::classes, QStringLiteral("c1"), {{f::schoolId, QStringLiteral("ABC")}});

    EXPECT_EQ(status(run(requests().syncClassChat(QStringLiteral("c1"), QStringLiteral("Grade 1"), admin,
                                                  QStringLiteral("ABC")))),
              m::taskStatus::done);
    // The room has the same id as its class, which is how a second sync finds the existing room
    // instead of making another.
    DocumentSnapshot room = get(c::chatRooms, QStringLiteral("c1"));
    QStringList expected{admin, assigned};
    // Uids are not known in advance, so both the expected and the actual members are sorted before
    // they are compared.
    expected.sort();
    auto members = [](const DocumentSnapshot &r) {
        QStringList out;
        for (const Value &v : r.value(f::memberUids).toArray())
            out << v.toString();
        out.sort();
        return out;
    };
    EXPECT_EQ(members(room), expected);
    EXPECT_EQ(room.value(f::name).toString(), QStringLiteral("Grade 1"));
    EXPECT_EQ(room.value(f::schoolId).toString(), QStringLiteral("ABC"));
    EXPECT_EQ(room.value(f::classId).toString(), QStringLiteral("c1"));
    EXPECT_EQ(room.value(f::type).toString(), m::chatRoomType::classGroup);
    // Kept for the comparison after the second sync.
    const Value createdAt = room.value(f::createdAt);
    EXPECT_TRUE(createdAt.isTimestamp());

    // Brought in line: new name, the teachers assigned now.
    await(
        store().update(doc(c::users, unassigned), {{f::assignedClassIds, ValueArray{QStringLiteral("c1")}}}));
    // The two teachers swap places: t2 now has c1, and t1 has no class left. The sync must
    // therefore add one member and drop another, not merely add.
    await(store().update(doc(c::users, assigned), {{f::assignedClassIds, ValueArray{}}}));
    EXPECT_EQ(status(run(requests().syncClassChat(QStringLiteral("c1"), QStringLiteral("Grade 1A"), admin,
                                                  QStringLiteral("ABC")))),
              m::taskStatus::done);
    room = get(c::chatRooms, QStringLiteral("c1"));
    expected = QStringList{admin, unassigned};
    expected.sort();
    EXPECT_EQ(members(room), expected);
    EXPECT_EQ(room.value(f::name).toString(), QStringLiteral("Grade 1A"));
    // run() has moved the clock on by a second since the first sync, so a room that was created
    // anew would carry a different time.
    EXPECT_EQ(room.value(f::createdAt), createdAt);
}

TEST_F(LocalTaskProcessorTest, CleanupDeletesTheSchoolsContentButKeepsItsStructure)
{
    // Passed to the request as the user who asks for the cleanup.
    const QString admin = addUser(QStringLiteral("admin@abc.org"), m::role::admin, QStringLiteral("ABC"));
    for (const QString &sid : {QStringLiteral("ABC"), QStringLiteral("XYZ")}) {
        addSchool(sid);
        put(c::announcements, sid + QStringLiteral("-a"), {{f::schoolId, sid}});
        put(c::homework, sid + QStringLiteral("-h"), {{f::schoolId, sid}});
        put(c::galleries, sid + QStringLiteral("-g"), {{f::schoolId, sid}});
        // Media and messages carry no schoolId, so the cleanup has to reach them through the
        // gallery or the room they belong to.
        put(doc(c::galleries, sid + QStringLiteral("-g")).collection(c::media).document(QStringLiteral("m")),
            {{f::url, sid}});
        put(c::students, sid + QStringLiteral("-s"), {{f::schoolId, sid}});
        put(doc(c::students, sid + QStringLiteral("-s"))
                .collection(c::transactions)
                .document(QStringLiteral("t")),
            {{f::schoolId, sid}});
        put(doc(c::students, sid + QStringLiteral("-s"))
                .collection(c::paymentOverrides)
                .document(m::studentOverrideDocumentId),
            {{f::schoolId, sid}});
        put(c::chatRooms, sid + QStringLiteral("-r"), {{f::schoolId, sid}});
        put(doc(c::chatRooms, sid + QStringLiteral("-r"))
                .collection(c::messages)
                .document(QStringLiteral("m")),
            {{f::body, sid}});
        put(c::classes, sid + QStringLiteral("-c"), {{f::schoolId, sid}});
    }
    EXPECT_EQ(status(run(requests().cleanupSchoolData(QStringLiteral("ABC"), admin))), m::taskStatus::done);

    // The query covers the whole collection, so this says two things at once: ABC-a is gone and
    // XYZ-a is still there.
    EXPECT_EQ(ids(c::announcements), QStringList{QStringLiteral("XYZ-a")});
    EXPECT_EQ(ids(c::homework), QStringList{QStringLiteral("XYZ-h")});
    EXPECT_EQ(ids(c::galleries), QStringList{QStringLiteral("XYZ-g")});
    // The gallery is deleted together with its media, whereas the student and the room below lose
    // their subcollections but stay themselves.
    EXPECT_TRUE(ids(QStringLiteral("galleries/ABC-g/media")).isEmpty());
    EXPECT_TRUE(ids(QStringLiteral("students/ABC-s/transactions")).isEmpty());
    EXPECT_TRUE(ids(QStringLiteral("students/ABC-s/payment_overrides")).isEmpty());
    EXPECT_TRUE(ids(QStringLiteral("chat_rooms/ABC-r/messages")).isEmpty());
    // Students, rooms and classes stay; the other school keeps everything.
    EXPECT_EQ(ids(c::students).size(), 2);
    // Two means one per school: the cleanup empties the room of its messages without deleting it.
    EXPECT_EQ(ids(c::chatRooms).size(), 2);
    EXPECT_EQ(ids(c::classes).size(), 2);
    // One document was seeded at each of these paths for XYZ, and each must have survived.
    for (const char *path : {"galleries/XYZ-g/media", "students/XYZ-s/transactions",
                             "students/XYZ-s/payment_overrides", "chat_rooms/XYZ-r/messages"})
        EXPECT_EQ(ids(QString::fromUtf8(path)).size(), 1) << path;
}

// Tasks written while no processor ran are carried out, oldest first, by the next one that starts
// and listens; later requests are picked up as they arrive.
TEST_F(LocalTaskProcessorTest, AStartedProcessorWorksThroughEarlierAndNewTasksInCreationOrder)
{
    // The fixture's processor goes before any request is written, so both tasks are really waiting
    // when the new one starts.
    m_processor.reset();
    const TaskRequest request = requests();
    // In the wrong order these fail: the school must exist before it is deactivated.
    m_clock->advanceMSecs(1000);
    const DocumentPath create =
        await(request.createSchoolWithAdmin(QStringLiteral("ABC"), QStringLiteral("Alpha"),
                                            QStringLiteral("Ann"), QStringLiteral("ann@abc.org")));
    // The clock moves between the two requests so that their creation times differ and the order
    // is defined.
    m_clock->advanceMSecs(1000);
    const DocumentPath deactivate = await(request.deactivateSchool(QStringLiteral("ABC")));

    makeProcessor(temporaryPassword);
    QStringList finished;
    // Connected before start(), so that no finished task is missed. The paths are collected in the
    // order of the signals, which is what the comparison below checks.
    QObject::connect(m_processor.get(), &LocalTaskProcessor::taskFinished,
                     [&](const QString &path, const QString &) { finished << path; });
    m_processor->start();
    await(m_processor->waitUntilIdle());
    // Compared as a list, so the order counts as well as the set of tasks.
    EXPECT_EQ(finished, (QStringList{create.toString(), deactivate.toString()}));
    EXPECT_EQ(status(await(store().getDocument(deactivate))), m::taskStatus::done);
    EXPECT_EQ(get(c::schools, QStringLiteral("ABC")).value(f::isActive), Value(false));

    // A new request reaches the listening processor without anyone asking it to look.
    m_clock->advanceMSecs(1000);
    const DocumentPath activate = await(request.activateSchool(QStringLiteral("ABC")));
    // The list is checked before each wait, because the task may have finished already and its
    // signal would then not come again. A signal for another task just leads to one more round.
    // The closure has a name so that it outlives the coroutine, which reads its captures through
    // it.
    const auto task = [&]() -> QCoro::Task<> {
        while (!finished.contains(activate.toString()))
            co_await qCoro(m_processor.get(), &LocalTaskProcessor::taskFinished);
    };
    await(task());
    EXPECT_EQ(get(c::schools, QStringLiteral("ABC")).value(f::isActive), Value(true));
    // Done tasks are not run again.
    await(m_processor->waitUntilIdle());
    // Create, deactivate and activate make three; a task that was run a second time would add a
    // fourth entry.
    EXPECT_EQ(finished.size(), 3);
}

// A task document that cannot be decoded is passed over; the tasks after it still run.
TEST_F(LocalTaskProcessorTest, ADamagedTaskDocumentDoesNotStopTheOthers)
{
    // No processor may be around while the tasks are written, or it could carry out the first one
    // before its document is damaged.
    m_processor.reset();
    const TaskRequest request = requests();
    m_clock->advanceMSecs(1000);
    // Created a second before the good task, so a processor that gave up at the first unreadable
    // document would never get to the one after it.
    const DocumentPath damaged = await(request.activateSchool(QStringLiteral("NOP")));
    m_clock->advanceMSecs(1000);
    const DocumentPath create =
        await(request.createSchoolWithAdmin(QStringLiteral("ABC"), QStringLiteral("Alpha"),
                                            QStringLiteral("Ann"), QStringLiteral("ann@abc.org")));
    // The damage is done through a separate connection to the database file, beneath the document
    // store, while the services stay open.
    sqlite3 *db = nullptr;
    ASSERT_EQ(
        sqlite3_open(QDir(m_dir.path()).filePath(QStringLiteral("store.sqlite")).toUtf8().constData(), &db),
        SQLITE_OK);
    const QByteArray sql =
        "UPDATE documents SET data = x'09ffffff7f' WHERE doc_id = '" + damaged.id().toUtf8() + "'";
    ASSERT_EQ(sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
    // Makes sure that exactly one row was hit. With none changed, the test would pass without
    // having damaged anything.
    ASSERT_EQ(sqlite3_changes(db), 1);
    sqlite3_close(db);

    // start() is not called here: waitUntilIdle() looks for pending tasks by itself.
    makeProcessor(temporaryPassword);
    await(m_processor->waitUntilIdle());
    EXPECT_EQ(status(await(store().getDocument(create))), m::taskStatus::done);
    EXPECT_TRUE(get(c::schools, QStringLiteral("ABC")).exists());
    // One document that cannot be decoded does not count as a failed read, since the query itself
    // worked.
    EXPECT_TRUE(m_processor->readFailure().isEmpty());
}

// When the pending tasks cannot be read, the processor says why (`process-tasks --once` then fails)
// until a read works again.
TEST_F(LocalTaskProcessorTest, AFailedReadOfThePendingTasksIsReported)
{
    // Only queries are overridden; every other call still goes to the real store.
    class UnreadableStore final : public orvella::test::ForwardingDocumentStore {
    public:
        using ForwardingDocumentStore::ForwardingDocumentStore;
        bool failReads = true;
        QCoro::Task<QuerySnapshot> getQuery(Query query) override
        {
            if (failReads)
                throw CloudError::unavailable(QStringLiteral("The disk is gone."));
            co_return co_await inner().getQuery(std::move(query));
        }
    };
    UnreadableStore unreadable(store());
    // A processor of its own on the unreadable store; the fixture's one is not used here. It is
    // declared after the store it refers to, so it is destroyed before it.
    LocalTaskProcessor processor(unreadable, accounts(), *m_services.storage, temporaryPassword);
    // Has to return normally although the read fails: the error is not thrown to the caller but
    // kept for readFailure(), which gives the message alone.
    await(processor.waitUntilIdle());
    EXPECT_EQ(processor.readFailure(), QStringLiteral("The disk is gone."));
    unreadable.failReads = false;
    // Each call reads again, so the first read that works clears the stored message. There are no
    // tasks in the store, so an empty result counts as success.
    await(processor.waitUntilIdle());
    EXPECT_TRUE(processor.readFailure().isEmpty());
}

} // namespace
} // namespace orvella::core::test
