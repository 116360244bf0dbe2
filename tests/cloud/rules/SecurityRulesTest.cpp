// The security rules (firestore.rules) on the official Firestore emulator: one table of allowed and
// refused reads and writes per collection, for a token of every role in two active schools, one
// deactivated school, an account without a profile and nobody signed in. The application's own
// requests, made by its own code, are in ApplicationRequestsTest.cpp.

#include "RulesPlatform.h"
#include "support/FirestoreEmulator.h"

#include <QJsonArray>
#include <QJsonObject>
#include <gtest/gtest.h>
#include <iostream>
#include <utility>
#include <vector>

namespace orvella::test::rules {
namespace {

// ---- The table ----------------------------------------------------------------------------------

enum class Op { Get, List, Commit };

// NotFound: allowed, and the document does not exist. Empty: a list allowed that finds nothing.
enum Expect { Refused, Allowed, NotFound, Empty };

// One case of a table: who sends what, and the answer expected. Fields that an operation has no
// use for stay empty, so build rows with get(), list(), commit() or write(), which fill the right
// ones. Rows are copied into the generator, but the name and the uid are pointers whose text is
// not copied, so pass string literals.
struct Row {
    // Becomes part of the case's name through rowName(), so it must be unique within its table and
    // hold letters, digits and underscores only; GoogleTest rejects others.
    const char *name;
    // Not to be null: send() takes a null pointer as the emulator's owner, and the rules would not
    // be asked.
    const char *who; // a uid, or "" for nobody signed in
    Op op;
    QString path;      // Get: a document; List: a collection (its parent's path first)
    QString school;    // List: the schoolId filter, none when empty
    QJsonArray writes; // Commit
    Expect expect;
};

// GoogleTest finds this by the argument's namespace and prints the name when a case fails; without
// it the row would be shown as raw bytes.
void PrintTo(const Row &row, std::ostream *os)
{
    *os << row.name;
}

Row get(const char *name, const char *who, const QString &path, Expect expect)
{
    return {name, who, Op::Get, path, {}, {}, expect};
}

// Pass {} as the school for a query without a filter. Cases with and without one both matter,
// because Firestore judges a query by its constraints and not by the documents it would find: a
// list that could return a forbidden document is refused as a whole.
Row list(const char *name, const char *who, const QString &collection, const QString &school, Expect expect)
{
    return {name, who, Op::List, collection, school, {}, expect};
}

// A batch is applied as a whole or not at all, so one refused write refuses them all. Since the
// operation is Commit, the platform is seeded again before the following case.
Row commit(const char *name, const char *who, QJsonArray writes, Expect expect)
{
    return {name, who, Op::Commit, {}, {}, std::move(writes), expect};
}

Row write(const char *name, const char *who, const QJsonObject &one, Expect expect)
{
    return commit(name, who, QJsonArray{one}, expect);
}

// A parent linking to a student: the proof of the access code beside the student's new parent,
// in one batch, as arrayUnion would send it.
QJsonArray link(const QString &parentUid, const QString &studentId, const QString &code)
{
    // The transform adds to the list on the server, leaving other parents in place and adding
    // nothing when the uid is there already. It asks for an existing student, so a wrong id cannot
    // create one. The elements go in a bare `values` list without the arrayValue wrapper, as this
    // request wants them, hence no call to strings().
    QJsonObject addParent{
        {QStringLiteral("transform"),
         QJsonObject{{QStringLiteral("document"), documentName(QStringLiteral("students/") + studentId)},
                     {QStringLiteral("fieldTransforms"),
                      QJsonArray{QJsonObject{
                          {QStringLiteral("fieldPath"), QStringLiteral("linkedParentUids")},
                          {QStringLiteral("appendMissingElements"),
                           QJsonObject{{QStringLiteral("values"), QJsonArray{str(parentUid)}}}}}}}}},
        {QStringLiteral("currentDocument"), QJsonObject{{QStringLiteral("exists"), true}}}};
    // Proof and change name the same parent and student. link("parentA2", "stuA3", "CODE3")
    // creates users/parentA2/linked_students/stuA3 holding CODE3 and adds parentA2 to
    // students/stuA3, whose studentAccessCode is CODE3. With CODE2, the code of stuA2, the same
    // two writes must be refused.
    return {create(QStringLiteral("users/%1/linked_students/%2").arg(parentUid, studentId),
                   {{QStringLiteral("accessCode"), str(code)}}),
            addParent};
}

// Profiles, then the notifications and links beneath a parent. Many rows pair up and differ in one
// thing, so a failure points at one condition: adminA may set isModerator on teacherA but not on
// teacherB, and may change that flag of teacherA but not the role. Keep such a twin when adding a
// refused row; otherwise the refusal may have another cause than the one in its name.
std::vector<Row> usersRows()
{
    // gone and stranger have no profile in the seed. A missing account is NotFound to adminA but
    // Refused to teacherA, adminC and nobody signed in, so the rows also fix who may learn that an
    // id is free. For notifications the document's own schoolId counts beside the parent's: nA
    // says AAA and nOther says BBB, both under parentA of AAA, and adminA may delete the first but
    // not the second.
    return {
        get("AdminReadsOwnProfile", "adminA", "users/adminA"_q, Allowed),
        get("AdminReadsOwnTeacher", "adminA", "users/teacherA"_q, Allowed),
        get("AdminReadsOtherSchoolsAdmin", "adminA", "users/adminB"_q, Refused),
        get("AdminReadsOtherSchoolsTeacher", "adminA", "users/teacherB"_q, Refused),
        get("AdminReadsOperator", "adminA", "users/super"_q, Refused),
        list("AdminListsOwnSchool", "adminA", "users"_q, "AAA"_q, Allowed),
        list("AdminListsOtherSchool", "adminA", "users"_q, "BBB"_q, Refused),
        list("AdminListsEveryone", "adminA", "users"_q, {}, Refused),
        write("AdminSetsEditModePassword", "adminA",
              update("users/adminA"_q, field("editModePasswordHash"_q, str("abc"_q))), Allowed),
        write("AdminRaisesOwnRole", "adminA", update("users/adminA"_q, field("role"_q, str("superadmin"_q))),
              Refused),
        write("AdminMovesOwnSchoolPrefix", "adminA",
              update("users/adminA"_q, field("schoolPrefix"_q, str("BBB"_q))), Refused),
        write("AdminMovesOwnSchoolId", "adminA", update("users/adminA"_q, field("schoolId"_q, str("BBB"_q))),
              Refused),
        write("AdminRenamesSelf", "adminA", update("users/adminA"_q, field("fullName"_q, str("x"_q))),
              Refused),
        write("AdminAssignsOwnTeacher", "adminA",
              update("users/teacherA"_q, field("isModerator"_q, boolean(true))), Allowed),
        write("AdminMakesOwnTeacherAdmin", "adminA",
              update("users/teacherA"_q, field("role"_q, str("admin"_q))), Refused),
        write("AdminChangesOwnParent", "adminA", update("users/parentA"_q, field("fullName"_q, str("x"_q))),
              Refused),
        write("AdminAssignsOtherSchoolsTeacher", "adminA",
              update("users/teacherB"_q, field("isModerator"_q, boolean(true))), Refused),
        write("AdminSetsOtherAdminsPassword", "adminA",
              update("users/adminB"_q, field("editModePasswordHash"_q, str("abc"_q))), Refused),
        write("AdminCreatesProfile", "adminA",
              create("users/new"_q, {{"role"_q, str("admin"_q)}, {"schoolPrefix"_q, str("AAA"_q)}}), Refused),
        write("AdminDeletesOwnTeacher", "adminA", remove("users/teacherA"_q), Refused),
        get("TeacherReadsOwnProfile", "teacherA", "users/teacherA"_q, Allowed),
        get("TeacherReadsAdmin", "teacherA", "users/adminA"_q, Refused),
        write("TeacherSetsOwnPicture", "teacherA",
              update("users/teacherA"_q, field("profilePictureUrl"_q, str("https://x/p.png"_q))), Allowed),
        write("TeacherMakesSelfModerator", "teacherA",
              update("users/teacherA"_q, field("isModerator"_q, boolean(true))), Refused),
        get("ParentReadsOwnProfile", "parentA", "users/parentA"_q, Allowed),
        get("ParentReadsOtherParent", "parentA", "users/parentA2"_q, Refused),
        write("ParentRaisesOwnRole", "parentA", update("users/parentA"_q, field("role"_q, str("admin"_q))),
              Refused),
        get("OperatorReadsAnyProfile", "super", "users/adminB"_q, Allowed),
        get("NoProfileGetsOwnMissingProfile", "stranger", "users/stranger"_q, NotFound),
        get("AdminGetsMissingAccount", "adminA", "users/gone"_q, NotFound),
        get("TeacherGetsMissingAccount", "teacherA", "users/gone"_q, Refused),
        get("DisabledAdminGetsMissingAccount", "adminC", "users/gone"_q, Refused),
        get("SignedOutGetsMissingAccount", "", "users/gone"_q, Refused),
        list("OperatorListsEveryone", "super", "users"_q, {}, Allowed),
        write("OperatorChangesRole", "super", update("users/adminA"_q, field("role"_q, str("teacher"_q))),
              Refused),
        get("DisabledAdminReadsOwnProfile", "adminC", "users/adminC"_q, Refused),
        get("NoProfileReadsAdmin", "stranger", "users/adminA"_q, Refused),
        get("SignedOutReadsAdmin", "", "users/adminA"_q, Refused),
        get("ParentReadsOwnNotification", "parentA", "users/parentA/notifications/nA"_q, Allowed),
        write("ParentMarksNotificationRead", "parentA",
              update("users/parentA/notifications/nA"_q, field("isRead"_q, boolean(true))), Allowed),
        write("ParentRewritesNotification", "parentA",
              update("users/parentA/notifications/nA"_q, field("body"_q, str("x"_q))), Refused),
        get("OtherParentReadsNotification", "parentA2", "users/parentA/notifications/nA"_q, Refused),
        list("AdminListsOwnSchoolsReminders", "adminA", "users/parentA/notifications"_q, "AAA"_q, Allowed),
        list("AdminListsAllOfAParentsNotifications", "adminA", "users/parentA/notifications"_q, {}, Refused),
        list("AdminListsOtherSchoolsReminders", "adminA", "users/parentA/notifications"_q, "BBB"_q, Refused),
        get("AdminReadsOtherSchoolsReminder", "adminA", "users/parentA/notifications/nOther"_q, Refused),
        write("AdminDeletesOtherSchoolsReminder", "adminA", remove("users/parentA/notifications/nOther"_q),
              Refused),
        get("AdminGetsMissingNotification", "adminA", "users/parentA/notifications/gone"_q, NotFound),
        get("OtherSchoolGetsMissingNotification", "adminB", "users/parentA/notifications/gone"_q, Refused),
        get("OperatorReadsNotification", "super", "users/parentA/notifications/nA"_q, Allowed),
        list("OperatorListsNotifications", "super", "users/parentA/notifications"_q, {}, Allowed),
        get("OperatorReadsLink", "super", "users/parentA/linked_students/stuA1"_q, Allowed),
        write("AdminDeletesOwnParentsNotification", "adminA", remove("users/parentA/notifications/nA"_q),
              Allowed),
        write("AdminWritesOwnParentsNotification", "adminA",
              create("users/parentA/notifications/n2"_q, field("schoolId"_q, str("AAA"_q))), Allowed),
        get("OtherSchoolReadsNotification", "adminB", "users/parentA/notifications/nA"_q, Refused),
        write("OtherSchoolWritesNotification", "adminB",
              create("users/parentA/notifications/n2"_q, field("schoolId"_q, str("BBB"_q))), Refused),
        get("ParentReadsOwnLink", "parentA", "users/parentA/linked_students/stuA1"_q, Allowed),
        write("AdminDeletesOwnStudentsLink", "adminA", remove("users/parentA/linked_students/stuA1"_q),
              Allowed),
        write("OtherSchoolDeletesLink", "adminB", remove("users/parentA/linked_students/stuA1"_q), Refused),
    };
}

// Covers the school itself, its payment plans and its settings. A plan's school is in its path as
// well as in its schoolId, and both must be the admin's own: a plan of AAA below schools/BBB is
// refused, and so is one below schools/AAA with no schoolId. Because the path already names the
// school, adminA may list the plans of AAA without a filter, which is refused for students.
std::vector<Row> schoolsRows()
{
    // Settings take the school's id as document id. EEE has none in the seed, which lets adminE
    // read them as NotFound and create them by a merge, where update() would fail on its
    // precondition. adminC is refused even its own school, since CCC is not active. The operator
    // may read a school, a plan and settings here, but its writes to a school and to settings are
    // refused.
    return {
        get("OperatorReadsAnySchool", "super", "schools/BBB"_q, Allowed),
        // The console checks that a new school's id is free.
        get("OperatorGetsMissingSchool", "super", "schools/NEW"_q, NotFound),
        list("OperatorListsSchools", "super", "schools"_q, {}, Allowed),
        write("OperatorWritesSchool", "super", update("schools/AAA"_q, field("isActive"_q, boolean(false))),
              Refused),
        get("AdminReadsOwnSchool", "adminA", "schools/AAA"_q, Allowed),
        get("AdminReadsOtherSchool", "adminA", "schools/BBB"_q, Refused),
        list("AdminListsSchools", "adminA", "schools"_q, {}, Refused),
        write("AdminReactivatesSchool", "adminA", update("schools/AAA"_q, field("isActive"_q, boolean(true))),
              Refused),
        get("DisabledAdminReadsOwnSchool", "adminC", "schools/CCC"_q, Refused),
        get("ParentReadsOwnSchool", "parentA", "schools/AAA"_q, Allowed),
        get("SignedOutReadsSchool", "", "schools/AAA"_q, Refused),
        get("AdminReadsOwnPlan", "adminA", "schools/AAA/payment_plans/planA"_q, Allowed),
        list("AdminListsOwnPlans", "adminA", "schools/AAA/payment_plans"_q, "AAA"_q, Allowed),
        list("AdminListsOwnPlansUnfiltered", "adminA", "schools/AAA/payment_plans"_q, {}, Allowed),
        get("AdminGetsMissingPlan", "adminA", "schools/AAA/payment_plans/gone"_q, NotFound),
        get("OtherSchoolGetsMissingPlan", "adminB", "schools/AAA/payment_plans/gone"_q, Refused),
        list("TeacherListsPlans", "teacherA", "schools/AAA/payment_plans"_q, {}, Refused),
        write("AdminCreatesOwnPlan", "adminA", create("schools/AAA/payment_plans/p2"_q, planFields("AAA"_q)),
              Allowed),
        write("AdminEditsOwnPlan", "adminA",
              update("schools/AAA/payment_plans/planA"_q, field("planName"_q, str("x"_q))), Allowed),
        get("AdminReadsOtherSchoolsPlan", "adminA", "schools/BBB/payment_plans/planB"_q, Refused),
        list("AdminListsOtherSchoolsPlans", "adminA", "schools/BBB/payment_plans"_q, "BBB"_q, Refused),
        list("AdminListsOtherSchoolsPlansUnfiltered", "adminA", "schools/BBB/payment_plans"_q, {}, Refused),
        write("AdminCreatesPlanInOtherSchool", "adminA",
              create("schools/BBB/payment_plans/p2"_q, planFields("BBB"_q)), Refused),
        write("AdminCreatesOwnPlanUnderOtherSchool", "adminA",
              create("schools/BBB/payment_plans/p2"_q, planFields("AAA"_q)), Refused),
        write("AdminCreatesPlanWithoutSchool", "adminA",
              create("schools/AAA/payment_plans/p2"_q,
                     [] {
                         // planFields() puts the school in, so it is taken out again here. All
                         // else matches AdminCreatesOwnPlan, so the missing schoolId is the one
                         // difference between the allowed plan and the refused one.
                         Fields plan = planFields("AAA"_q);
                         plan.remove("schoolId"_q);
                         return plan;
                     }()),
              Refused),
        write("AdminDeletesOtherSchoolsPlan", "adminA", remove("schools/BBB/payment_plans/planB"_q), Refused),
        get("ParentReadsPlan", "parentA", "schools/AAA/payment_plans/planA"_q, Refused),
        get("OperatorReadsPlan", "super", "schools/BBB/payment_plans/planB"_q, Allowed),
        get("AdminReadsOwnSettings", "adminA", "school_settings/AAA"_q, Allowed),
        write("AdminEditsOwnSettings", "adminA",
              update("school_settings/AAA"_q, field("aboutSchoolText"_q, str("hi"_q))), Allowed),
        write("AdminMovesOwnSettings", "adminA",
              update("school_settings/AAA"_q, field("schoolId"_q, str("BBB"_q))), Refused),
        get("AdminReadsOtherSchoolsSettings", "adminA", "school_settings/BBB"_q, Refused),
        write("AdminEditsOtherSchoolsSettings", "adminA",
              update("school_settings/BBB"_q, field("aboutSchoolText"_q, str("hi"_q))), Refused),
        write("AdminCreatesOtherSchoolsSettings", "adminA",
              create("school_settings/DDD"_q, field("schoolId"_q, str("AAA"_q))), Refused),
        get("AdminGetsOwnMissingSettings", "adminE", "school_settings/EEE"_q, NotFound),
        get("OtherSchoolGetsMissingSettings", "adminA", "school_settings/EEE"_q, Refused),
        // The chat controls' merge creates the document of a school that has none yet.
        write("AdminMergesChatControlsIntoNewSettings", "adminE",
              merge("school_settings/EEE"_q,
                    {{"schoolId"_q, str("EEE"_q)}, {"isScheduledChatLockEnabled"_q, boolean(true)}}),
              Allowed),
        write("AdminMergesSettingsWithoutSchool", "adminE",
              merge("school_settings/EEE"_q, field("isScheduledChatLockEnabled"_q, boolean(true))), Refused),
        write("AdminMergesOwnSchoolIntoOtherSettings", "adminA",
              merge("school_settings/EEE"_q, field("schoolId"_q, str("AAA"_q))), Refused),
        get("TeacherReadsOwnSettings", "teacherA", "school_settings/AAA"_q, Allowed),
        get("ParentReadsOwnSettings", "parentA", "school_settings/AAA"_q, Allowed),
        write("TeacherEditsSettings", "teacherA",
              update("school_settings/AAA"_q, field("aboutSchoolText"_q, str("hi"_q))), Refused),
        get("OperatorReadsSettings", "super", "school_settings/BBB"_q, Allowed),
        write("OperatorEditsSettings", "super",
              update("school_settings/BBB"_q, field("aboutSchoolText"_q, str("hi"_q))), Refused),
        get("SignedOutReadsSettings", "", "school_settings/AAA"_q, Refused),
    };
}

// A payment as the record dialog writes it.
Fields payment(const QString &school, const QJsonValue &amount = number(250),
               const QString &currency = "IQD"_q)
{
    // The defaults make a payment the rules accept, as AdminRecordsOwnTransaction shows with AAA.
    // moneyRows() changes the amount or the currency alone, so a refusal there comes from that
    // value. The amount comes in as a tagged value and not as a plain number, which lets a case
    // pass text, NaN or an integer.
    return {{"amountPaid"_q, amount},
            {"currency"_q, str(currency)},
            {"paymentDate"_q, timestamp("2026-02-01T09:00:00Z"_q)},
            {"installmentDueDate"_q, timestamp("2026-02-01T00:00:00Z"_q)},
            {"notes"_q, str({})},
            {"recordedBy"_q, str("adminA"_q)},
            {"schoolId"_q, str(school)}};
}

// Students, their transactions and their private plans under payment_overrides. A transaction is
// tied to a school twice, by its own schoolId and by that of the student above it, and the rows
// break each tie in turn: AAA's payment below stuB1 is refused, and so is BBB's payment below
// stuA1.
std::vector<Row> studentsRows()
{
    const auto student = [](const QString &school) {
        return Fields{{"schoolId"_q, str(school)}, {"studentName"_q, str("New"_q)}};
    };
    // Under `adopted` the two ties part: the student is AAA's and the records below it are BBB's.
    // Both schools are refused tLeft. With the filter AAA the list is allowed and finds nothing,
    // so it expects Empty; with no filter or with BBB it is refused. In the same way a private
    // plan can be given to stuA2, who has none, but the one left under `adopted` cannot be
    // replaced, although the new fields say AAA.
    return {
        get("AdminReadsOwnStudent", "adminA", "students/stuA1"_q, Allowed),
        get("AdminReadsOtherSchoolsStudent", "adminA", "students/stuB1"_q, Refused),
        list("AdminListsOwnStudents", "adminA", "students"_q, "AAA"_q, Allowed),
        list("AdminListsOtherSchoolsStudents", "adminA", "students"_q, "BBB"_q, Refused),
        list("AdminListsAllStudents", "adminA", "students"_q, {}, Refused),
        write("AdminAddsOwnStudent", "adminA", create("students/new"_q, student("AAA"_q)), Allowed),
        write("AdminAddsStudentToOtherSchool", "adminA", create("students/new"_q, student("BBB"_q)), Refused),
        write("AdminEditsOwnStudent", "adminA",
              update("students/stuA1"_q, field("studentName"_q, str("x"_q))), Allowed),
        write("AdminMovesStudentToOtherSchool", "adminA",
              update("students/stuA1"_q, field("schoolId"_q, str("BBB"_q))), Refused),
        write("AdminEditsOtherSchoolsStudent", "adminA",
              update("students/stuB1"_q, field("studentName"_q, str("x"_q))), Refused),
        write("AdminTakesOtherSchoolsStudent", "adminA",
              update("students/stuB1"_q, field("schoolId"_q, str("AAA"_q))), Refused),
        write("AdminDeletesOwnStudent", "adminA", remove("students/stuA1"_q), Allowed),
        write("AdminDeletesOtherSchoolsStudent", "adminA", remove("students/stuB1"_q), Refused),
        get("AdminReadsOwnTransaction", "adminA", "students/stuA1/transactions/tA"_q, Allowed),
        write("AdminRecordsOwnTransaction", "adminA",
              create("students/stuA1/transactions/t2"_q, payment("AAA"_q)), Allowed),
        list("AdminListsOwnTransactions", "adminA", "students/stuA1/transactions"_q, "AAA"_q, Allowed),
        list("AdminListsTransactionsUnfiltered", "adminA", "students/stuA1/transactions"_q, {}, Refused),
        get("AdminReadsOtherSchoolsTransaction", "adminA", "students/stuB1/transactions/tB"_q, Refused),
        list("AdminListsOtherSchoolsTransactions", "adminA", "students/stuB1/transactions"_q, {}, Refused),
        write("AdminRecordsOtherSchoolsTransaction", "adminA",
              create("students/stuB1/transactions/t2"_q, payment("AAA"_q)), Refused),
        write("AdminRecordsTransactionForOtherSchool", "adminA",
              create("students/stuA1/transactions/t2"_q, payment("BBB"_q)), Refused),
        get("AdminReadsOtherSchoolsOverride", "adminA", "students/stuB1/payment_overrides/student_override"_q,
            Refused),
        write(
            "AdminWritesOtherSchoolsOverride", "adminA",
            update("students/stuB1/payment_overrides/student_override"_q, field("totalAmount"_q, str("1"_q))),
            Refused),
        get("OperatorReadsAnyStudent", "super", "students/stuB1"_q, Allowed),
        get("OperatorReadsAnyTransaction", "super", "students/stuB1/transactions/tB"_q, Allowed),
        write("OperatorEditsStudent", "super", update("students/stuB1"_q, field("studentName"_q, str("x"_q))),
              Refused),
        get("TeacherReadsOwnSchoolsStudent", "teacherA", "students/stuA1"_q, Allowed),
        get("TeacherReadsOtherSchoolsStudent", "teacherA", "students/stuB1"_q, Refused),
        write("TeacherEditsStudent", "teacherA",
              update("students/stuA1"_q, field("studentName"_q, str("x"_q))), Refused),
        get("TeacherReadsTransaction", "teacherA", "students/stuA1/transactions/tA"_q, Refused),
        get("ParentReadsOwnChild", "parentA", "students/stuA1"_q, Allowed),
        get("ParentReadsOtherFamilysChild", "parentA", "students/stuA2"_q, Refused),
        get("ParentReadsUnlinkedStudent", "parentA", "students/stuA3"_q, Refused),
        get("ParentReadsOtherSchoolsStudent", "parentA", "students/stuB1"_q, Refused),
        list("ParentListsSchoolsStudents", "parentA", "students"_q, "AAA"_q, Refused),
        write("ParentRenamesOwnChild", "parentA",
              update("students/stuA1"_q, field("studentName"_q, str("x"_q))), Refused),
        write("ParentUnlinksOtherParent", "parentA2",
              update("students/stuA1"_q, field("linkedParentUids"_q, strings({"parentA2"_q}))), Refused),
        get("ParentReadsChildsTransaction", "parentA", "students/stuA1/transactions/tA"_q, Refused),
        commit("ParentLinksWithAccessCode", "parentA2", link("parentA2"_q, "stuA3"_q, "CODE3"_q), Allowed),
        commit("ParentLinksWithWrongCode", "parentA2", link("parentA2"_q, "stuA3"_q, "CODE2"_q), Refused),
        commit("ParentLinksAnotherParent", "parentA2", link("parentA"_q, "stuA3"_q, "CODE3"_q), Refused),
        commit("ParentLinksOtherSchoolsStudent", "parentA2", link("parentA2"_q, "stuB1"_q, "CODEB"_q),
               Refused),
        commit(
            "ParentLinksAndRenames", "parentA2",
            [] {
                // The first two writes are those of ParentLinksWithAccessCode, which is allowed on
                // its own. The rename added as a third write must bring down the whole batch, so a
                // valid code cannot carry other changes to the student along.
                QJsonArray writes = link("parentA2"_q, "stuA3"_q, "CODE3"_q);
                writes.append(update("students/stuA3"_q, field("studentName"_q, str("x"_q))));
                return writes;
            }(),
            Refused),
        write("ParentAddsSelfWithoutProof", "parentA2",
              update("students/stuA3"_q, field("linkedParentUids"_q, strings({"parentA2"_q}))), Refused),
        get("DisabledAdminReadsOwnStudent", "adminC", "students/stuC1"_q, Refused),
        // A student deleted meanwhile: reminders skip it.
        get("AdminGetsMissingStudent", "adminA", "students/gone"_q, NotFound),
        get("TeacherGetsMissingStudent", "teacherA", "students/gone"_q, NotFound),
        get("ParentGetsMissingStudent", "parentA", "students/gone"_q, Refused),
        get("DisabledAdminGetsMissingStudent", "adminC", "students/gone"_q, Refused),
        get("SignedOutGetsMissingStudent", "", "students/gone"_q, Refused),
        get("AdminGetsMissingPrivatePlan", "adminA", "students/stuA2/payment_overrides/student_override"_q,
            NotFound),
        get("OtherSchoolGetsMissingPrivatePlan", "adminB",
            "students/stuA2/payment_overrides/student_override"_q, Refused),
        get("AdminGetsMissingStudentsPrivatePlan", "adminA",
            "students/gone/payment_overrides/student_override"_q, Refused),
        // `adopted` re-uses the id of a student another school deleted: what that school left is
        // not the new owner's.
        get("AdminReadsAdoptedTransaction", "adminA", "students/adopted/transactions/tLeft"_q, Refused),
        list("AdminListsAdoptedTransactions", "adminA", "students/adopted/transactions"_q, "AAA"_q, Empty),
        list("AdminListsAdoptedTransactionsUnfiltered", "adminA", "students/adopted/transactions"_q, {},
             Refused),
        list("AdminListsAdoptedTransactionsAsOtherSchool", "adminA", "students/adopted/transactions"_q,
             "BBB"_q, Refused),
        write("AdminDeletesAdoptedTransaction", "adminA", remove("students/adopted/transactions/tLeft"_q),
              Refused),
        get("AdminReadsAdoptedPrivatePlan", "adminA", "students/adopted/payment_overrides/student_override"_q,
            Refused),
        write("AdminReplacesAdoptedPrivatePlan", "adminA",
              setWrite("students/adopted/payment_overrides/student_override"_q, planFields("AAA"_q)),
              Refused),
        write("AdminGivesOwnStudentPrivatePlan", "adminA",
              setWrite("students/stuA2/payment_overrides/student_override"_q, planFields("AAA"_q)), Allowed),
        get("FormerSchoolReadsLeftovers", "adminB", "students/adopted/transactions/tLeft"_q, Refused),
        get("SignedOutReadsStudent", "", "students/stuA1"_q, Refused),
        list("SignedOutListsStudents", "", "students"_q, "AAA"_q, Refused),
    };
}

// Classes and subjects hang on the document's own schoolId: admins of the school write them, its
// teachers read them and a parent is refused. Media lie one level down, so the album above counts
// too: a new medium that says AAA is refused in galB, which is BBB's.
std::vector<Row> schoolCollectionsRows()
{
    // Builds a complete new document for create(). For classes its schoolId settles the case: the
    // same write to classes/new is allowed with AAA and refused with BBB.
    const auto owned = [](const QString &school) {
        return Fields{{"schoolId"_q, str(school)}, {"name"_q, str("n"_q)}};
    };
    // The operator may read a class of BBB but not rename it. mLeft says BBB inside galAdopted, an
    // album of AAA, and mirrors the adopted student: reading, updating and deleting it are refused
    // to adminA, the list filtered by AAA is Empty and the unfiltered one is refused. clsC exists
    // in the seed, so the refusal to adminC comes from the deactivated school and not from the
    // class being absent.
    return {
        get("AdminReadsOwnClass", "adminA", "classes/clsA"_q, Allowed),
        list("AdminListsOwnClasses", "adminA", "classes"_q, "AAA"_q, Allowed),
        write("AdminAddsOwnClass", "adminA", create("classes/new"_q, owned("AAA"_q)), Allowed),
        write("AdminRenamesOwnClass", "adminA", update("classes/clsA"_q, field("name"_q, str("x"_q))),
              Allowed),
        write("AdminDeletesOwnClass", "adminA", remove("classes/clsA"_q), Allowed),
        get("AdminReadsOtherSchoolsClass", "adminA", "classes/clsB"_q, Refused),
        list("AdminListsOtherSchoolsClasses", "adminA", "classes"_q, "BBB"_q, Refused),
        write("AdminAddsClassToOtherSchool", "adminA", create("classes/new"_q, owned("BBB"_q)), Refused),
        write("AdminRenamesOtherSchoolsClass", "adminA",
              update("classes/clsB"_q, field("name"_q, str("x"_q))), Refused),
        write("AdminMovesClassToOtherSchool", "adminA",
              update("classes/clsA"_q, field("schoolId"_q, str("BBB"_q))), Refused),
        write("AdminDeletesOtherSchoolsClass", "adminA", remove("classes/clsB"_q), Refused),
        get("AdminReadsOtherSchoolsSubject", "adminA", "subjects/subB"_q, Refused),
        write("AdminRenamesOwnSubject", "adminA", update("subjects/subA"_q, field("name"_q, str("x"_q))),
              Allowed),
        write("AdminDeletesOtherSchoolsSubject", "adminA", remove("subjects/subB"_q), Refused),
        get("TeacherReadsOwnClass", "teacherA", "classes/clsA"_q, Allowed),
        list("TeacherListsOwnSubjects", "teacherA", "subjects"_q, "AAA"_q, Allowed),
        get("TeacherReadsOtherSchoolsClass", "teacherA", "classes/clsB"_q, Refused),
        write("TeacherRenamesClass", "teacherA", update("classes/clsA"_q, field("name"_q, str("x"_q))),
              Refused),
        get("ParentReadsClass", "parentA", "classes/clsA"_q, Refused),
        get("OperatorReadsAnyClass", "super", "classes/clsB"_q, Allowed),
        write("OperatorRenamesClass", "super", update("classes/clsB"_q, field("name"_q, str("x"_q))),
              Refused),
        get("DisabledAdminReadsOwnClass", "adminC", "classes/clsC"_q, Refused),
        get("AdminGetsMissingClass", "adminA", "classes/gone"_q, NotFound),
        get("TeacherGetsMissingSubject", "teacherA", "subjects/gone"_q, NotFound),
        get("ParentGetsMissingClass", "parentA", "classes/gone"_q, Refused),
        get("DisabledAdminGetsMissingClass", "adminC", "classes/gone"_q, Refused),
        get("SignedOutReadsClass", "", "classes/clsA"_q, Refused),
        get("AdminReadsOwnAlbum", "adminA", "galleries/galA"_q, Allowed),
        write("AdminAddsToOwnAlbum", "adminA", create("galleries/galA/media/m2"_q, owned("AAA"_q)), Allowed),
        get("AdminReadsOtherSchoolsAlbum", "adminA", "galleries/galB"_q, Refused),
        get("AdminReadsOtherSchoolsMedia", "adminA", "galleries/galB/media/mB"_q, Refused),
        write("AdminAddsToOtherSchoolsAlbum", "adminA", create("galleries/galB/media/m2"_q, owned("AAA"_q)),
              Refused),
        write("AdminUpdatesOtherSchoolsMedia", "adminA",
              update("galleries/galB/media/mB"_q, field("status"_q, str("error"_q))), Refused),
        write("AdminUpdatesOwnMedia", "adminA",
              update("galleries/galA/media/mA"_q, field("status"_q, str("error"_q))), Allowed),
        list("AdminListsOwnMedia", "adminA", "galleries/galA/media"_q, "AAA"_q, Allowed),
        get("AdminGetsMissingMedia", "adminA", "galleries/galA/media/gone"_q, NotFound),
        get("OtherSchoolGetsMissingMedia", "adminB", "galleries/galA/media/gone"_q, Refused),
        get("AdminReadsAdoptedMedia", "adminA", "galleries/galAdopted/media/mLeft"_q, Refused),
        list("AdminListsAdoptedMedia", "adminA", "galleries/galAdopted/media"_q, "AAA"_q, Empty),
        list("AdminListsAdoptedMediaUnfiltered", "adminA", "galleries/galAdopted/media"_q, {}, Refused),
        list("AdminListsAdoptedMediaAsOtherSchool", "adminA", "galleries/galAdopted/media"_q, "BBB"_q,
             Refused),
        write("AdminUpdatesAdoptedMedia", "adminA",
              update("galleries/galAdopted/media/mLeft"_q, field("status"_q, str("error"_q))), Refused),
        write("AdminDeletesAdoptedMedia", "adminA", remove("galleries/galAdopted/media/mLeft"_q), Refused),
    };
}

// Requests that clients leave in the task collections. The rows vary who asks, for which school,
// what kind of task it is and on whom it acts. The documents are built with task(), which adds the
// server-time createdAt, so the helpers below leave that field out. Once sent, a task is closed to
// adminA: reading or updating admin_tasks/old is refused, while the operator may read back
// super_admin_tasks/sent.
std::vector<Row> taskRows()
{
    // DDD is not among the seeded schools, which fits a request to create one. The type is the
    // part that varies: createSchoolWithAdmin is allowed to the operator, grantRole is refused.
    const auto superTask = [](const QString &type) {
        return Fields{
            {"taskType"_q, str(type)}, {"schoolId"_q, str("DDD"_q)}, {"status"_q, str("pending"_q)}};
    };
    // The user and the school are given apart so that they can disagree. adminB with AAA names the
    // asker's school but a user of another one; adminB with BBB names a pair that agrees but is
    // not the asker's. Both must be refused to adminA.
    const auto adminTask = [](const QString &type, const QString &user, const QString &school) {
        return Fields{{"taskType"_q, str(type)},
                      {"userId"_q, str(user)},
                      {"schoolId"_q, str(school)},
                      {"status"_q, str("pending"_q)}};
    };
    // A new user has no profile to look up, so the role and school in the request are what a rule
    // can judge: a teacher in AAA is allowed to adminA, a superadmin in AAA and a teacher in BBB
    // are not.
    const auto newUser = [](const QString &role, const QString &school) {
        return Fields{{"email"_q, str("n@example.com"_q)},
                      {"password"_q, str("temp1234"_q)},
                      {"fullName"_q, str("N"_q)},
                      {"role"_q, str(role)},
                      {"schoolId"_q, str(school)}};
    };
    // adminUid repeats the sender's uid, so a case can claim to be somebody else: adminA sending
    // adminA2 or super is refused, though the school AAA is right in both.
    const auto schoolTask = [](const QString &admin, const QString &school) {
        return Fields{
            {"adminUid"_q, str(admin)}, {"schoolId"_q, str(school)}, {"status"_q, str("pending"_q)}};
    };
    // Capturing by reference is enough, since this is called only while the function runs. The
    // class is given apart from the school: clsB with AAA must be refused because the class is
    // BBB's, and gone because there is no such class.
    const auto classSync = [&](const QString &admin, const QString &school,
                               const QString &classId = "clsA"_q) {
        Fields fields = schoolTask(admin, school);
        fields.insert("classId"_q, str(classId));
        fields.insert("className"_q, str("1A"_q));
        return fields;
    };
    // For the parent tasks the target has to be a parent of the admin's school: parentA passes,
    // while teacherA, adminA2, parentB and stranger each miss on role, school or profile.
    // user_deletion_tasks turns this round, accepting teacherA and refusing parentA, the admin
    // itself, a fellow admin, another school's teacher and the operator. Its document names no
    // school, so that has to be learned from the profile behind userId.
    return {
        write("OperatorCreatesSchool", "super",
              task("super_admin_tasks/t"_q, superTask("createSchoolWithAdmin"_q)), Allowed),
        write("OperatorRequestsUnknownTask", "super", task("super_admin_tasks/t"_q, superTask("grantRole"_q)),
              Refused),
        write("OperatorWritesAdminTask", "super",
              task("admin_tasks/t"_q, adminTask("resetParentPassword"_q, "parentA"_q, "AAA"_q)), Refused),
        get("OperatorReadsTask", "super", "admin_tasks/old"_q, Refused),
        get("OperatorFollowsItsRequest", "super", "super_admin_tasks/sent"_q, Allowed),
        get("AdminReadsOperatorRequest", "adminA", "super_admin_tasks/sent"_q, Refused),
        write("AdminRequestsSuperAdminTask", "adminA",
              task("super_admin_tasks/t"_q, superTask("activateSchool"_q)), Refused),
        write("AdminResetsOwnParent", "adminA",
              task("admin_tasks/t"_q, adminTask("resetParentPassword"_q, "parentA"_q, "AAA"_q)), Allowed),
        write("AdminDeletesOwnParent", "adminA",
              task("admin_tasks/t"_q, adminTask("deleteParentAccount"_q, "parentA"_q, "AAA"_q)), Allowed),
        write("AdminResetsOtherSchoolsUser", "adminA",
              task("admin_tasks/t"_q, adminTask("resetParentPassword"_q, "adminB"_q, "AAA"_q)), Refused),
        write("AdminTasksOtherSchool", "adminA",
              task("admin_tasks/t"_q, adminTask("resetParentPassword"_q, "adminB"_q, "BBB"_q)), Refused),
        write("AdminResetsOwnTeacherAsParent", "adminA",
              task("admin_tasks/t"_q, adminTask("resetParentPassword"_q, "teacherA"_q, "AAA"_q)), Refused),
        write("AdminDeletesCoAdministratorAsParent", "adminA",
              task("admin_tasks/t"_q, adminTask("deleteParentAccount"_q, "adminA2"_q, "AAA"_q)), Refused),
        write("AdminResetsOtherSchoolsParent", "adminA",
              task("admin_tasks/t"_q, adminTask("resetParentPassword"_q, "parentB"_q, "AAA"_q)), Refused),
        write("AdminResetsAccountWithoutProfile", "adminA",
              task("admin_tasks/t"_q, adminTask("resetParentPassword"_q, "stranger"_q, "AAA"_q)), Refused),
        write("AdminRequestsOperatorTaskType", "adminA",
              task("admin_tasks/t"_q, adminTask("deleteUserAccount"_q, "parentA"_q, "AAA"_q)), Refused),
        write("AdminUpdatesTask", "adminA", update("admin_tasks/old"_q, field("status"_q, str("done"_q))),
              Refused),
        get("AdminReadsTask", "adminA", "admin_tasks/old"_q, Refused),
        write("AdminCreatesOwnTeacher", "adminA",
              task("user_creation_tasks/t"_q, newUser("teacher"_q, "AAA"_q)), Allowed),
        write("AdminCreatesOperator", "adminA",
              task("user_creation_tasks/t"_q, newUser("superadmin"_q, "AAA"_q)), Refused),
        write("AdminCreatesUserInOtherSchool", "adminA",
              task("user_creation_tasks/t"_q, newUser("teacher"_q, "BBB"_q)), Refused),
        write("AdminDeletesOwnTeacher", "adminA",
              task("user_deletion_tasks/t"_q, field("userId"_q, str("teacherA"_q))), Allowed),
        write("AdminDeletesOtherSchoolsTeacher", "adminA",
              task("user_deletion_tasks/t"_q, field("userId"_q, str("teacherB"_q))), Refused),
        write("AdminDeletesCoAdministrator", "adminA",
              task("user_deletion_tasks/t"_q, field("userId"_q, str("adminA2"_q))), Refused),
        write("AdminDeletesSelf", "adminA",
              task("user_deletion_tasks/t"_q, field("userId"_q, str("adminA"_q))), Refused),
        write("AdminDeletesOperator", "adminA",
              task("user_deletion_tasks/t"_q, field("userId"_q, str("super"_q))), Refused),
        write("AdminDeletesAccountWithoutProfile", "adminA",
              task("user_deletion_tasks/t"_q, field("userId"_q, str("stranger"_q))), Refused),
        write("AdminDeletesOwnParentAsTeacher", "adminA",
              task("user_deletion_tasks/t"_q, field("userId"_q, str("parentA"_q))), Refused),
        // A "/" in the id would make the rules read another document than the profile.
        write("AdminDeletesThroughAPath", "adminA",
              task("user_deletion_tasks/t"_q, field("userId"_q, str("parentA/notifications/nA"_q))), Refused),
        write("AdminSyncsOwnClass", "adminA", task("class_sync_tasks/t"_q, classSync("adminA"_q, "AAA"_q)),
              Allowed),
        write("AdminSyncsOtherSchoolsClass", "adminA",
              task("class_sync_tasks/t"_q, classSync("adminA"_q, "BBB"_q)), Refused),
        write("AdminSyncsAsOtherAdmin", "adminA",
              task("class_sync_tasks/t"_q, classSync("adminB"_q, "AAA"_q)), Refused),
        write("AdminSyncsOtherSchoolsClassAsOwn", "adminA",
              task("class_sync_tasks/t"_q, classSync("adminA"_q, "AAA"_q, "clsB"_q)), Refused),
        write("AdminSyncsMissingClass", "adminA",
              task("class_sync_tasks/t"_q, classSync("adminA"_q, "AAA"_q, "gone"_q)), Refused),
        write("AdminSyncsAsCoAdministrator", "adminA",
              task("class_sync_tasks/t"_q, classSync("adminA2"_q, "AAA"_q)), Refused),
        write("AdminCleansAsCoAdministrator", "adminA",
              task("cleanup_tasks/t"_q, schoolTask("adminA2"_q, "AAA"_q)), Refused),
        write("AdminCleansAsOperator", "adminA", task("cleanup_tasks/t"_q, schoolTask("super"_q, "AAA"_q)),
              Refused),
        write("AdminCleansOwnSchool", "adminA", task("cleanup_tasks/t"_q, schoolTask("adminA"_q, "AAA"_q)),
              Allowed),
        write("AdminCleansOtherSchool", "adminA", task("cleanup_tasks/t"_q, schoolTask("adminA"_q, "BBB"_q)),
              Refused),
        write("DisabledAdminCleansOwnSchool", "adminC",
              task("cleanup_tasks/t"_q, schoolTask("adminC"_q, "CCC"_q)), Refused),
        write("TeacherCleansSchool", "teacherA", task("cleanup_tasks/t"_q, schoolTask("teacherA"_q, "AAA"_q)),
              Refused),
        write("TeacherCreatesUser", "teacherA",
              task("user_creation_tasks/t"_q, newUser("teacher"_q, "AAA"_q)), Refused),
        write("ParentResetsParent", "parentA",
              task("admin_tasks/t"_q, adminTask("resetParentPassword"_q, "parentA2"_q, "AAA"_q)), Refused),
        write("SignedOutCreatesSchool", "",
              task("super_admin_tasks/t"_q, superTask("createSchoolWithAdmin"_q)), Refused),
    };
}

// Amounts are positive numbers a double keeps exactly; plans hold numbers; currencies are the two
// the plan editor offers.
std::vector<Row> moneyRows()
{
    const auto pay = [](const QJsonValue &amount, const QString &currency = "IQD"_q) {
        return create("students/stuA1/transactions/t2"_q, payment("AAA"_q, amount, currency));
    };
    // `change` edits a plan that is acceptable as built, so a refusal comes from the edit or from
    // the number of installments. With an empty change, 60 installments are allowed and 61
    // refused, which pins the limit from both sides.
    const auto plan = [](const std::function<void(Fields &)> &change, int installments = 2) {
        Fields fields = planFields("AAA"_q, installments);
        change(fields);
        return create("schools/AAA/payment_plans/p2"_q, fields);
    };
    // Returns an edit for plan() that swaps the amount of one installment, counted from 0; the
    // index must be below the number of installments the plan is built with. The cases reach the
    // ends of lists of different lengths, index 1 of 2, 6 of 7 and 59 of 60, because security
    // rules have no loops and a check spelled out entry by entry could stop short.
    const auto withInstallmentAmount = [](qsizetype index, const QJsonValue &amount) {
        return [index, amount](Fields &fields) {
            // Unpacks the tags: arrayValue and values give the list, then mapValue and fields give
            // one installment. These are copies, so the plan stays as it was until the installment
            // is wrapped again and put back into the list, and the list into the plan.
            QJsonArray rows = fields.value("installments"_q)["arrayValue"_q]["values"_q].toArray();
            QJsonObject row = rows.at(index)["mapValue"_q]["fields"_q].toObject();
            row.insert("amount"_q, amount);
            rows[index] = map(row);
            fields.insert("installments"_q, array(rows));
        };
    };
    const auto set = [](const QString &name, const QJsonValue &value) {
        return [name, value](Fields &fields) { fields.insert(name, value); };
    };
    // Up to 2^53 a double holds every whole number; 2^53 + 1 already rounds back to 2^53. The
    // limit itself is allowed. The case above it uses 2^54, as adding 1 would give the same double
    // and test the limit twice.
    const double twoTo53 = 9007199254740992.0;
    // HUGE_VAL is a double's infinity, which number() sends as the text Infinity under
    // doubleValue, so Firestore still takes it as a number, unlike str("250"). PaymentEditedToText
    // and PlanEditedToUnknownCurrency repeat a refusal on documents that are already there, since
    // an update must meet the same limits as a create.
    return {
        write("PaymentOfAWholeAmount", "adminA", pay(integer(250'000)), Allowed),
        write("PaymentWithAFraction", "adminA", pay(number(12.5)), Allowed),
        write("PaymentOfTwoTo53", "adminA", pay(number(twoTo53)), Allowed),
        write("PaymentAboveTwoTo53", "adminA", pay(number(twoTo53 * 2)), Refused),
        write("PaymentOfZero", "adminA", pay(number(0)), Refused),
        write("NegativePayment", "adminA", pay(number(-5)), Refused),
        write("PaymentAsText", "adminA", pay(str("250"_q)), Refused),
        write("PaymentOfNaN", "adminA", pay(number(std::nan(""))), Refused),
        write("PaymentOfInfinity", "adminA", pay(number(HUGE_VAL)), Refused),
        write("PaymentInUnknownCurrency", "adminA", pay(number(250), "EUR"_q), Refused),
        write("PaymentEditedToText", "adminA",
              update("students/stuA1/transactions/tA"_q, field("amountPaid"_q, str("300"_q))), Refused),
        write("PlanOfSixtyInstallments", "adminA", plan([](Fields &) {}, 60), Allowed),
        write("PlanOfSixtyOneInstallments", "adminA", plan([](Fields &) {}, 61), Refused),
        write("PlanWithTextTotal", "adminA", plan(set("totalAmount"_q, str("200"_q))), Refused),
        write("PlanWithNegativeTotal", "adminA", plan(set("totalAmount"_q, number(-1))), Refused),
        write("PlanInUnknownCurrency", "adminA", plan(set("currency"_q, str("EUR"_q))), Refused),
        write("PlanWithTextInstallment", "adminA", plan(withInstallmentAmount(1, str("100"_q))), Refused),
        write("PlanWithTextLastOfSixty", "adminA", plan(withInstallmentAmount(59, str("1"_q)), 60), Refused),
        write("PlanWithTextSeventhOfSeven", "adminA", plan(withInstallmentAmount(6, str("1"_q)), 7), Refused),
        write("PlanWithNaNInstallment", "adminA", plan(withInstallmentAmount(0, number(std::nan("")))),
              Refused),
        write("PlanWithInstallmentWithoutAmount", "adminA", plan([](Fields &fields) {
                  // The list is replaced by a single installment that has a due date but no
                  // amount. It is a valid Firestore map, so the refusal has to come from the
                  // rules.
                  fields.insert("installments"_q,
                                array({map({{"dueDate"_q, timestamp("2026-01-01T00:00:00Z"_q)}})}));
              }),
              Refused),
        write("PlanWithTextInstallmentsList", "adminA", plan(set("installments"_q, str("none"_q))), Refused),
        write(
            "PrivatePlanWithTextInstallment", "adminA",
            [&] {
                // The same kind of edit on a private plan, which lies under the student and not
                // under the school. With numbers throughout, the same setWrite() to stuA2 is
                // allowed in studentsRows(), so the text in the first installment is what must be
                // refused here. withInstallmentAmount() returns the edit, and the second pair of
                // parentheses applies it.
                Fields fields = planFields("AAA"_q);
                withInstallmentAmount(0, str("x"_q))(fields);
                return setWrite("students/stuA2/payment_overrides/student_override"_q, fields);
            }(),
            Refused),
        write("PlanEditedToUnknownCurrency", "adminA",
              update("schools/AAA/payment_plans/planA"_q, field("currency"_q, str("EUR"_q))), Refused),
    };
}

// ---- Running a row ------------------------------------------------------------------------------

class SecurityRulesTest : public ::testing::TestWithParam<Row> {
protected:
    void SetUp() override
    {
        // Looked at first, because a failed start leaves emulator() null as well; with the checks
        // swapped it would pass as not installed and be skipped. Both macros return from SetUp(),
        // and GoogleTest then leaves out the test body, so nothing below uses a null emulator.
        if (!failure().empty())
            FAIL() << failure();
        if (!emulator())
            GTEST_SKIP() << "The Firestore emulator is not installed ("
                         << FirestoreEmulator::defaultExecutable().toStdString()
                         << "): the security rules' cases skipped.";
        // Every row starts from the same platform; only writes can have changed it.
        reseed(GetParam().op == Op::Commit);
    }

    static Reply run(const Row &row)
    {
        switch (row.op) {
        case Op::Get:
            return send("GET", documentsUrl() + QLatin1Char('/') + row.path, row.who, {});
        case Op::List: {
            // runQuery is called on the parent document and takes the collection's last name in
            // the query. users/parentA/notifications is split into the parent /users/parentA and
            // the collection notifications. For users there is no slash: lastIndexOf() gives -1,
            // the parent is empty and mid(0) keeps the full name.
            const qsizetype slash = row.path.lastIndexOf(QLatin1Char('/'));
            const QString parent = slash < 0 ? QString() : QLatin1Char('/') + row.path.left(slash);
            QJsonObject query{{QStringLiteral("from"), QJsonArray{QJsonObject{{QStringLiteral("collectionId"),
                                                                               row.path.mid(slash + 1)}}}}};
            // An empty school means no where clause at all, which is another query than a filter
            // for an empty text. With AAA the query asks for a schoolId EQUAL to AAA, the
            // constraint by which the rules can judge it.
            if (!row.school.isEmpty())
                query.insert(
                    QStringLiteral("where"),
                    QJsonObject{{QStringLiteral("fieldFilter"),
                                 QJsonObject{{QStringLiteral("field"),
                                              QJsonObject{{QStringLiteral("fieldPath"), "schoolId"_q}}},
                                             {QStringLiteral("op"), QStringLiteral("EQUAL")},
                                             {QStringLiteral("value"), str(row.school)}}}});
            return send("POST", documentsUrl() + parent + QStringLiteral(":runQuery"), row.who,
                        QJsonObject{{QStringLiteral("structuredQuery"), query}});
        }
        case Op::Commit:
            return send("POST", documentsUrl() + QStringLiteral(":commit"), row.who,
                        QJsonObject{{QStringLiteral("writes"), row.writes}});
        }
        // Reached by no value of Op. The empty reply has status 0, which none of the expectations
        // accepts.
        return {};
    }
};

TEST_P(SecurityRulesTest, AllowsOrRefuses)
{
    const Row &row = GetParam();
    const Reply reply = run(row);
    const std::string body = reply.body.toStdString();
    switch (row.expect) {
    case Allowed:
        EXPECT_EQ(reply.status, 200) << body;
        // The seeded documents all have at least one field, so a document that was read brings the
        // key `fields` with it. Allowed lists and commits are judged by their status alone.
        if (row.op == Op::Get) {
            EXPECT_TRUE(reply.body.contains("\"fields\"")) << "no document read: " << body;
        }
        break;
    case NotFound:
        // Not PERMISSION_DENIED: code that skips what is missing relies on it.
        EXPECT_EQ(reply.status, 404) << body;
        // Firestore's own error name is asked for too, so a 404 for another reason, such as a
        // wrong address, is not mistaken for a missing document.
        EXPECT_TRUE(reply.body.contains("NOT_FOUND")) << body;
        break;
    case Empty:
        // A query without results still answers 200, with an entry that has a read time and no
        // document. The quotes in the pattern below keep the search to the key, so the word
        // documents inside a name does not match.
        EXPECT_EQ(reply.status, 200) << body;
        EXPECT_FALSE(reply.body.contains("\"document\"")) << "documents found: " << body;
        break;
    case Refused:
        // Both parts are needed: 400 for a malformed request, 409 for a document that exists or
        // 404 for a missing one would also leave the data alone, but would say nothing about the
        // rules. A refusal counts when Firestore names it as one.
        EXPECT_EQ(reply.status, 403) << body;
        EXPECT_TRUE(reply.body.contains("PERMISSION_DENIED")) << body;
        break;
    }
}

// GoogleTest puts this after the test's name: the first row of usersRows() runs as
// Users/SecurityRulesTest.AllowsOrRefuses/AdminReadsOwnProfile, a name that a filter can pick.
std::string rowName(const ::testing::TestParamInfo<Row> &info)
{
    return info.param.name;
}

// Each table gets its own prefix, so a row's name has to be unique in its table alone:
// AdminDeletesOwnTeacher is in Users, where removing the profile is refused, and in Tasks, where
// requesting the deletion is allowed. The tables are built when GoogleTest registers the cases,
// before any environment is set up, so the row functions must not touch the emulator.
INSTANTIATE_TEST_SUITE_P(Users, SecurityRulesTest, ::testing::ValuesIn(usersRows()), rowName);
INSTANTIATE_TEST_SUITE_P(Schools, SecurityRulesTest, ::testing::ValuesIn(schoolsRows()), rowName);
INSTANTIATE_TEST_SUITE_P(Students, SecurityRulesTest, ::testing::ValuesIn(studentsRows()), rowName);
INSTANTIATE_TEST_SUITE_P(SchoolCollections, SecurityRulesTest, ::testing::ValuesIn(schoolCollectionsRows()),
                         rowName);
INSTANTIATE_TEST_SUITE_P(Tasks, SecurityRulesTest, ::testing::ValuesIn(taskRows()), rowName);
// A new table needs a line of its own here, with a new prefix; without one its rows are not run.
INSTANTIATE_TEST_SUITE_P(Money, SecurityRulesTest, ::testing::ValuesIn(moneyRows()), rowName);

} // namespace
} // namespace orvella::test::rules
