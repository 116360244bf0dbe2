/*
 * Checks that a call on TaskRequest becomes a document in the collection meant for it. The main
 * test runs a table of calls against one store and reads back each document through the path that
 * the call returned. Two smaller tests cover the failures: no temporary password setting, and a
 * store that refuses the commit. They share the fixture's helpers, with requests() building the
 * object under test, ids() listing a collection and await() running a task to its end.
 */
#include "CoreFixture.h"

#include <functional>

namespace orvella::core::test {
namespace {

using TaskRequestTest = ProcessorTest;

// One row of the table. The call takes the TaskRequest as a parameter instead of capturing it, so
// the table can be built before that object exists.
struct RequestCase {
    const char *name;
    std::function<QCoro::Task<DocumentPath>(const TaskRequest &)> make;
    QString collection;
    ValueMap fields; // besides createdAt
};

// Each row is judged by the document read back from the store, not by what the call claims. Since
// the whole field map is compared, a new field in a request fails here until its row is updated.
TEST_F(TaskRequestTest, EveryRequestAddsOneDocumentWithExactlyItsFields)
{
    using namespace m::field;
    // These locals hold values, while names such as schoolId and userId come from m::field and
    // serve as keys. In {schoolId, sid} the key is on the left and "ABC" on the right.
    const QString pending = m::taskStatus::pending;
    const QString sid = QStringLiteral("ABC");
    const QString uid = QStringLiteral("user1");
    // The rows differ in more than their arguments. The createAdmin, createTeacher and
    // deleteTeacher rows expect no status, and taskType appears only in the rows for
    // superAdminTasks and adminTasks.
    const QList<RequestCase> cases{
        {"createSchoolWithAdmin",
         [](const TaskRequest &r) {
             return r.createSchoolWithAdmin(QStringLiteral("ABC"), QStringLiteral("Alpha"),
                                            QStringLiteral("Ann Admin"), QStringLiteral("ann@example.org"));
         },
         m::collection::superAdminTasks,
         {{taskType, m::taskType::createSchoolWithAdmin},
          {schoolId, sid},
          {schoolName, QStringLiteral("Alpha")},
          {adminFullName, QStringLiteral("Ann Admin")},
          {adminEmail, QStringLiteral("ann@example.org")},
          {adminPassword, temporaryPassword},
          {status, pending}}},
        {"activateSchool",
         [](const TaskRequest &r) { return r.activateSchool(QStringLiteral("ABC")); },
         m::collection::superAdminTasks,
         {{taskType, m::taskType::activateSchool}, {schoolId, sid}, {status, pending}}},
        {"deactivateSchool",
         [](const TaskRequest &r) { return r.deactivateSchool(QStringLiteral("ABC")); },
         m::collection::superAdminTasks,
         {{taskType, m::taskType::deactivateSchool}, {schoolId, sid}, {status, pending}}},
        {"deleteSchool",
         [](const TaskRequest &r) { return r.deleteSchool(QStringLiteral("ABC")); },
         m::collection::superAdminTasks,
         {{taskType, m::taskType::deleteSchool}, {schoolId, sid}, {status, pending}}},
        {"resetUserPassword",
         [](const TaskRequest &r) {
             // The user comes before the school. Swapped arguments would store "ABC" under userId
             // and fail the comparison.
             return r.resetUserPassword(QStringLiteral("user1"), QStringLiteral("ABC"));
         },
         m::collection::superAdminTasks,
         {{taskType, m::taskType::resetUserPassword}, {userId, uid}, {schoolId, sid}, {status, pending}}},
        {"removeEditModePassword",
         [](const TaskRequest &r) {
             return r.removeEditModePassword(QStringLiteral("user1"), QStringLiteral("ABC"));
         },
         m::collection::superAdminTasks,
         {{taskType, m::taskType::removeEditModePassword},
          {userId, uid},
          {schoolId, sid},
          {status, pending}}},
        {"deleteUserAccount",
         [](const TaskRequest &r) {
             return r.deleteUserAccount(QStringLiteral("user1"), QStringLiteral("ABC"));
         },
         m::collection::superAdminTasks,
         {{taskType, m::taskType::deleteUserAccount}, {userId, uid}, {schoolId, sid}, {status, pending}}},
        {"deleteParentAccount",
         [](const TaskRequest &r) {
             // Same arguments as deleteUserAccount, but the document belongs in adminTasks, not
             // superAdminTasks.
             return r.deleteParentAccount(QStringLiteral("user1"), QStringLiteral("ABC"));
         },
         m::collection::adminTasks,
         {{taskType, m::taskType::deleteParentAccount}, {userId, uid}, {schoolId, sid}, {status, pending}}},
        {"resetParentPassword",
         [](const TaskRequest &r) {
             return r.resetParentPassword(QStringLiteral("user1"), QStringLiteral("ABC"));
         },
         m::collection::adminTasks,
         {{taskType, m::taskType::resetParentPassword}, {userId, uid}, {schoolId, sid}, {status, pending}}},
        {"createAdmin",
         [](const TaskRequest &r) {
             // The email comes before the name here, while createSchoolWithAdmin takes the name
             // first. The role and the password are not arguments, so the request has to add both
             // itself.
             return r.createAdmin(QStringLiteral("a@x.org"), QStringLiteral("A Admin"),
                                  QStringLiteral("Finance"), QStringLiteral("ABC"));
         },
         m::collection::userCreationTasks,
         {{email, QStringLiteral("a@x.org")},
          {password, temporaryPassword},
          {fullName, QStringLiteral("A Admin")},
          {role, m::role::admin},
          {department, QStringLiteral("Finance")},
          {schoolId, sid}}},
        {"createTeacher",
         [](const TaskRequest &r) {
             // Like createAdmin but with another role and no department; an empty department field
             // would also fail the comparison.
             return r.createTeacher(QStringLiteral("t@x.org"), QStringLiteral("T Teacher"),
                                    QStringLiteral("ABC"));
         },
         m::collection::userCreationTasks,
         {{email, QStringLiteral("t@x.org")},
          {password, temporaryPassword},
          {fullName, QStringLiteral("T Teacher")},
          {role, m::role::teacher},
          {schoolId, sid}}},
        {"deleteTeacher",
         [](const TaskRequest &r) { return r.deleteTeacher(QStringLiteral("user1")); },
         m::collection::userDeletionTasks,
         {{userId, uid}}},
        {"syncClassChat",
         [](const TaskRequest &r) {
             return r.syncClassChat(QStringLiteral("c1"), QStringLiteral("Grade 1"), QStringLiteral("adm"),
                                    QStringLiteral("ABC"));
         },
         m::collection::classSyncTasks,
         {{classId, QStringLiteral("c1")},
          {className, QStringLiteral("Grade 1")},
          {adminUid, QStringLiteral("adm")},
          {schoolId, sid},
          {status, pending}}},
        {"cleanupSchoolData",
         [](const TaskRequest &r) {
             // Here the school comes first and the user second, the reverse of the password and
             // account requests above.
             return r.cleanupSchoolData(QStringLiteral("ABC"), QStringLiteral("adm"));
         },
         m::collection::cleanupTasks,
         {{schoolId, sid}, {adminUid, QStringLiteral("adm")}, {status, pending}}},
    };
    // The password cannot come from a call's arguments, so the rows that expect temporaryPassword
    // rely on requests() supplying it as the setting.
    const TaskRequest request = requests();
    for (const RequestCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Rows share collections, and documents from earlier rows stay. When deleteUserAccount
        // runs, superAdminTasks already holds six documents, so the check is for growth from six
        // to seven and not for a fixed size.
        const QStringList before = ids(c.collection);
        const DocumentPath path = await(c.make(request));
        EXPECT_EQ(path.parent().toString(), c.collection);
        // No call passes a document id, so this is the length of the generated one.
        EXPECT_EQ(path.id().size(), 20);
        EXPECT_EQ(ids(c.collection).size(), before.size() + 1);

        // A copy that can be changed, because createdAt is taken out of it below.
        ValueMap data = await(store().getDocument(path)).data();
        // Must hold before the value is taken out. Being an ASSERT, it ends the whole test, so the
        // remaining rows do not run.
        ASSERT_TRUE(data.contains(m::field::createdAt));
        EXPECT_TRUE(data.take(m::field::createdAt).isTimestamp()); // the server's time, not the client's
        // By now take() has removed createdAt, whose value cannot be known in advance, and the
        // rest can be compared exactly. Missing, extra and differing fields all fail.
        EXPECT_EQ(data, c.fields) << qPrintable(Value(data).debugString());
    }
}

// The password has to be checked before anything is written, so that a refused request leaves no
// half-filled document for a processor to pick up.
TEST_F(TaskRequestTest, RequestsNeedingAPasswordFailWithoutTheSettingAndAddNothing)
{
    // std::nullopt stands for a setting that is absent, as opposed to one that is empty.
    const TaskRequest request = requests(std::nullopt);
    // The await belongs inside the lambda, because an error raised in the task only surfaces when
    // its result is awaited.
    EXPECT_EQ(errorCodeOf([&] {
                  await(request.createTeacher(QStringLiteral("t@x.org"), QStringLiteral("T"),
                                              QStringLiteral("ABC")));
              }),
              ErrorCode::FailedPrecondition);
    EXPECT_EQ(errorCodeOf([&] {
                  await(request.createSchoolWithAdmin(QStringLiteral("ABC"), QStringLiteral("A"),
                                                      QStringLiteral("B"), QStringLiteral("b@x.org")));
              }),
              ErrorCode::FailedPrecondition);
    // One collection for each refused call: createTeacher writes to the first,
    // createSchoolWithAdmin to the second.
    EXPECT_TRUE(ids(m::collection::userCreationTasks).isEmpty());
    EXPECT_TRUE(ids(m::collection::superAdminTasks).isEmpty());
    // Requests without a password do not need the setting.
    await(request.deleteSchool(QStringLiteral("ABC")));
    // The collection was empty just above, so this one document is the deleteSchool request.
    EXPECT_EQ(ids(m::collection::superAdminTasks).size(), 1);
}

// An error from the commit must come out of the awaited task with its code unchanged, not be
// swallowed or replaced.
TEST_F(TaskRequestTest, StoreFailuresReachTheCaller)
{
    // Built directly on the failing store instead of through requests(). The password is present,
    // so a missing setting cannot be the cause of the error.
    const TaskRequest request(*m_failing, temporaryPassword);
    // Has to be set before the call, since it affects the next commit.
    m_failing->failNextCommit = true;
    EXPECT_EQ(errorCodeOf([&] { await(request.deleteTeacher(QStringLiteral("u"))); }),
              ErrorCode::Unavailable);
}

} // namespace
} // namespace orvella::core::test
