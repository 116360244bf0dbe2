// The security rules (firestore.rules) on the official Firestore emulator: one table of allowed and
// refused reads and writes per collection, for a token of every role in two active schools, one
// deactivated school, an account without a profile and nobody signed in.

#include "support/FirestoreEmulator.h"

#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <gtest/gtest.h>
#include <iostream>
#include <memory>
#include <utility>
#include <vector>

namespace orvella::test {
namespace {

const QString ProjectId = QStringLiteral("demo-rules");

// ---- Firestore's REST values ------------------------------------------------------------------

QJsonValue str(const QString &text)
{
    return QJsonObject{{QStringLiteral("stringValue"), text}};
}

QJsonValue boolean(bool value)
{
    return QJsonObject{{QStringLiteral("booleanValue"), value}};
}

QJsonValue strings(const QStringList &texts)
{
    QJsonArray values;
    for (const QString &text : texts)
        values.append(str(text));
    return QJsonObject{{QStringLiteral("arrayValue"), QJsonObject{{QStringLiteral("values"), values}}}};
}

using Fields = QJsonObject;

QString documentName(const QString &path)
{
    return QStringLiteral("projects/%1/databases/(default)/documents/%2").arg(ProjectId, path);
}

QJsonObject setWrite(const QString &path, const Fields &fields)
{
    return {{QStringLiteral("update"),
             QJsonObject{{QStringLiteral("name"), documentName(path)}, {QStringLiteral("fields"), fields}}}};
}

// A new document (refused by the store when it exists).
QJsonObject create(const QString &path, const Fields &fields)
{
    QJsonObject write = setWrite(path, fields);
    write.insert(QStringLiteral("currentDocument"), QJsonObject{{QStringLiteral("exists"), false}});
    return write;
}

// A task request as the application adds it: its fields and a server-time createdAt.
QJsonObject task(const QString &path, const Fields &fields)
{
    QJsonObject write = create(path, fields);
    write.insert(
        QStringLiteral("updateTransforms"),
        QJsonArray{QJsonObject{{QStringLiteral("fieldPath"), QStringLiteral("createdAt")},
                               {QStringLiteral("setToServerValue"), QStringLiteral("REQUEST_TIME")}}});
    return write;
}

// Changes only the given fields of an existing document.
QJsonObject update(const QString &path, const Fields &fields)
{
    QJsonObject write = setWrite(path, fields);
    write.insert(QStringLiteral("updateMask"),
                 QJsonObject{{QStringLiteral("fieldPaths"), QJsonArray::fromStringList(fields.keys())}});
    write.insert(QStringLiteral("currentDocument"), QJsonObject{{QStringLiteral("exists"), true}});
    return write;
}

QJsonObject remove(const QString &path)
{
    return {{QStringLiteral("delete"), documentName(path)}};
}

// A parent linking to a student: the proof of the access code beside the student's new parent,
// in one batch, as arrayUnion would send it.
QJsonArray link(const QString &parentUid, const QString &studentId, const QString &code)
{
    QJsonObject addParent{
        {QStringLiteral("transform"),
         QJsonObject{{QStringLiteral("document"), documentName(QStringLiteral("students/") + studentId)},
                     {QStringLiteral("fieldTransforms"),
                      QJsonArray{QJsonObject{
                          {QStringLiteral("fieldPath"), QStringLiteral("linkedParentUids")},
                          {QStringLiteral("appendMissingElements"),
                           QJsonObject{{QStringLiteral("values"), QJsonArray{str(parentUid)}}}}}}}}},
        {QStringLiteral("currentDocument"), QJsonObject{{QStringLiteral("exists"), true}}}};
    return {create(QStringLiteral("users/%1/linked_students/%2").arg(parentUid, studentId),
                   {{QStringLiteral("accessCode"), str(code)}}),
            addParent};
}

// ---- Unsigned ID tokens, as the Auth emulator issues them ---------------------------------------

QByteArray base64Url(const QJsonObject &object)
{
    return QJsonDocument(object)
        .toJson(QJsonDocument::Compact)
        .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

QByteArray idToken(const QString &uid)
{
    const QJsonObject header{{QStringLiteral("alg"), QStringLiteral("none")},
                             {QStringLiteral("typ"), QStringLiteral("JWT")}};
    const qint64 issuedAt = 1'700'000'000;
    const QJsonObject claims{
        {QStringLiteral("iss"), QString(QStringLiteral("https://securetoken.google.com/") + ProjectId)},
        {QStringLiteral("aud"), ProjectId},
        {QStringLiteral("sub"), uid},
        {QStringLiteral("user_id"), uid},
        {QStringLiteral("iat"), issuedAt},
        {QStringLiteral("auth_time"), issuedAt},
        {QStringLiteral("exp"), qint64(4'000'000'000)}};
    return base64Url(header) + '.' + base64Url(claims) + '.';
}

// ---- The seeded platform ------------------------------------------------------------------------

// AAA and BBB are active, CCC is deactivated. Families: parentA is linked to stuA1, parentA2 to
// stuA2; stuA3 is unlinked (access code CODE3).
QJsonArray seed()
{
    const auto user = [](const QString &uid, const QString &role, const QString &school) {
        Fields fields{{QStringLiteral("role"), str(role)}, {QStringLiteral("fullName"), str(uid)}};
        if (!school.isEmpty()) {
            fields.insert(QStringLiteral("schoolId"), str(school));
            fields.insert(QStringLiteral("schoolPrefix"), str(school));
        }
        return setWrite(QStringLiteral("users/") + uid, fields);
    };
    const auto owned = [](const QString &path, const QString &school, Fields fields = {}) {
        fields.insert(QStringLiteral("schoolId"), str(school));
        fields.insert(QStringLiteral("name"), str(path));
        return setWrite(path, fields);
    };
    const auto student = [](const QString &id, const QString &school, const QStringList &parents,
                            const QString &code) {
        return setWrite(QStringLiteral("students/") + id,
                        {{QStringLiteral("schoolId"), str(school)},
                         {QStringLiteral("studentName"), str(id)},
                         {QStringLiteral("status"), str(QStringLiteral("active"))},
                         {QStringLiteral("studentAccessCode"), str(code)},
                         {QStringLiteral("linkedParentUids"), strings(parents)}});
    };
    const auto school = [](const QString &id, bool active) {
        return setWrite(QStringLiteral("schools/") + id,
                        {{QStringLiteral("name"), str(id)}, {QStringLiteral("isActive"), boolean(active)}});
    };
    const QString A = QStringLiteral("AAA"), B = QStringLiteral("BBB"), C = QStringLiteral("CCC");
    return {
        school(A, true),
        school(B, true),
        school(C, false),
        user(QStringLiteral("super"), QStringLiteral("superadmin"), {}),
        user(QStringLiteral("adminA"), QStringLiteral("admin"), A),
        user(QStringLiteral("adminB"), QStringLiteral("admin"), B),
        user(QStringLiteral("adminC"), QStringLiteral("admin"), C),
        user(QStringLiteral("teacherA"), QStringLiteral("teacher"), A),
        user(QStringLiteral("teacherB"), QStringLiteral("teacher"), B),
        user(QStringLiteral("parentA"), QStringLiteral("parent"), A),
        user(QStringLiteral("parentA2"), QStringLiteral("parent"), A),
        owned(QStringLiteral("users/parentA/notifications/nA"), A,
              {{QStringLiteral("isRead"), boolean(false)}}),
        setWrite(QStringLiteral("users/parentA/linked_students/stuA1"),
                 {{QStringLiteral("accessCode"), str(QStringLiteral("CODE1"))}}),
        owned(QStringLiteral("schools/AAA/payment_plans/planA"), A),
        owned(QStringLiteral("schools/BBB/payment_plans/planB"), B),
        owned(QStringLiteral("school_settings/AAA"), A),
        owned(QStringLiteral("school_settings/BBB"), B),
        student(QStringLiteral("stuA1"), A, {QStringLiteral("parentA")}, QStringLiteral("CODE1")),
        student(QStringLiteral("stuA2"), A, {QStringLiteral("parentA2")}, QStringLiteral("CODE2")),
        student(QStringLiteral("stuA3"), A, {}, QStringLiteral("CODE3")),
        student(QStringLiteral("stuB1"), B, {}, QStringLiteral("CODEB")),
        student(QStringLiteral("stuC1"), C, {}, QStringLiteral("CODEC")),
        owned(QStringLiteral("students/stuA1/transactions/tA"), A),
        owned(QStringLiteral("students/stuB1/transactions/tB"), B),
        owned(QStringLiteral("students/stuB1/payment_overrides/student_override"), B),
        owned(QStringLiteral("classes/clsA"), A),
        owned(QStringLiteral("classes/clsB"), B),
        owned(QStringLiteral("classes/clsC"), C),
        owned(QStringLiteral("subjects/subA"), A),
        owned(QStringLiteral("subjects/subB"), B),
        owned(QStringLiteral("galleries/galA"), A),
        owned(QStringLiteral("galleries/galB"), B),
        owned(QStringLiteral("galleries/galB/media/mB"), B),
        owned(QStringLiteral("admin_tasks/old"), A),
        owned(QStringLiteral("super_admin_tasks/sent"), A),
    };
}

// ---- The table ----------------------------------------------------------------------------------

enum class Op { Get, List, Commit };

struct Row {
    const char *name;
    const char *who; // a uid, or "" for nobody signed in
    Op op;
    QString path;      // Get: a document; List: a collection (its parent's path first)
    QString school;    // List: the schoolId filter, none when empty
    QJsonArray writes; // Commit
    bool allowed;
};

void PrintTo(const Row &row, std::ostream *os)
{
    *os << row.name;
}

Row get(const char *name, const char *who, const QString &path, bool allowed)
{
    return {name, who, Op::Get, path, {}, {}, allowed};
}

Row list(const char *name, const char *who, const QString &collection, const QString &school, bool allowed)
{
    return {name, who, Op::List, collection, school, {}, allowed};
}

Row commit(const char *name, const char *who, QJsonArray writes, bool allowed)
{
    return {name, who, Op::Commit, {}, {}, std::move(writes), allowed};
}

Row write(const char *name, const char *who, const QJsonObject &one, bool allowed)
{
    return commit(name, who, QJsonArray{one}, allowed);
}

constexpr bool Allowed = true;
constexpr bool Refused = false;

QString operator""_q(const char *text, std::size_t size)
{
    return QString::fromUtf8(text, qsizetype(size));
}

Fields field(const QString &name, const QJsonValue &value)
{
    return {{name, value}};
}

std::vector<Row> usersRows()
{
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

std::vector<Row> schoolsRows()
{
    return {
        get("OperatorReadsAnySchool", "super", "schools/BBB"_q, Allowed),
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
        write("AdminCreatesOwnPlan", "adminA",
              create("schools/AAA/payment_plans/p2"_q, field("schoolId"_q, str("AAA"_q))), Allowed),
        write("AdminEditsOwnPlan", "adminA",
              update("schools/AAA/payment_plans/planA"_q, field("planName"_q, str("x"_q))), Allowed),
        get("AdminReadsOtherSchoolsPlan", "adminA", "schools/BBB/payment_plans/planB"_q, Refused),
        list("AdminListsOtherSchoolsPlans", "adminA", "schools/BBB/payment_plans"_q, "BBB"_q, Refused),
        write("AdminCreatesPlanInOtherSchool", "adminA",
              create("schools/BBB/payment_plans/p2"_q, field("schoolId"_q, str("BBB"_q))), Refused),
        write("AdminCreatesOwnPlanUnderOtherSchool", "adminA",
              create("schools/BBB/payment_plans/p2"_q, field("schoolId"_q, str("AAA"_q))), Refused),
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

std::vector<Row> studentsRows()
{
    const auto student = [](const QString &school) {
        return Fields{{"schoolId"_q, str(school)}, {"studentName"_q, str("New"_q)}};
    };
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
              create("students/stuA1/transactions/t2"_q, field("schoolId"_q, str("AAA"_q))), Allowed),
        get("AdminReadsOtherSchoolsTransaction", "adminA", "students/stuB1/transactions/tB"_q, Refused),
        list("AdminListsOtherSchoolsTransactions", "adminA", "students/stuB1/transactions"_q, {}, Refused),
        write("AdminRecordsOtherSchoolsTransaction", "adminA",
              create("students/stuB1/transactions/t2"_q, field("schoolId"_q, str("AAA"_q))), Refused),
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
                QJsonArray writes = link("parentA2"_q, "stuA3"_q, "CODE3"_q);
                writes.append(update("students/stuA3"_q, field("studentName"_q, str("x"_q))));
                return writes;
            }(),
            Refused),
        write("ParentAddsSelfWithoutProof", "parentA2",
              update("students/stuA3"_q, field("linkedParentUids"_q, strings({"parentA2"_q}))), Refused),
        get("DisabledAdminReadsOwnStudent", "adminC", "students/stuC1"_q, Refused),
        get("SignedOutReadsStudent", "", "students/stuA1"_q, Refused),
        list("SignedOutListsStudents", "", "students"_q, "AAA"_q, Refused),
    };
}

std::vector<Row> schoolCollectionsRows()
{
    const auto owned = [](const QString &school) {
        return Fields{{"schoolId"_q, str(school)}, {"name"_q, str("n"_q)}};
    };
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
        get("SignedOutReadsClass", "", "classes/clsA"_q, Refused),
        get("AdminReadsOwnAlbum", "adminA", "galleries/galA"_q, Allowed),
        write("AdminAddsToOwnAlbum", "adminA", create("galleries/galA/media/m2"_q, owned("AAA"_q)), Allowed),
        get("AdminReadsOtherSchoolsAlbum", "adminA", "galleries/galB"_q, Refused),
        get("AdminReadsOtherSchoolsMedia", "adminA", "galleries/galB/media/mB"_q, Refused),
        write("AdminAddsToOtherSchoolsAlbum", "adminA", create("galleries/galB/media/m2"_q, owned("AAA"_q)),
              Refused),
        write("AdminUpdatesOtherSchoolsMedia", "adminA",
              update("galleries/galB/media/mB"_q, field("status"_q, str("error"_q))), Refused),
    };
}

std::vector<Row> taskRows()
{
    const auto superTask = [](const QString &type) {
        return Fields{
            {"taskType"_q, str(type)}, {"schoolId"_q, str("DDD"_q)}, {"status"_q, str("pending"_q)}};
    };
    const auto adminTask = [](const QString &type, const QString &user, const QString &school) {
        return Fields{{"taskType"_q, str(type)},
                      {"userId"_q, str(user)},
                      {"schoolId"_q, str(school)},
                      {"status"_q, str("pending"_q)}};
    };
    const auto newUser = [](const QString &role, const QString &school) {
        return Fields{{"email"_q, str("n@example.com"_q)},
                      {"password"_q, str("temp1234"_q)},
                      {"fullName"_q, str("N"_q)},
                      {"role"_q, str(role)},
                      {"schoolId"_q, str(school)}};
    };
    const auto schoolTask = [](const QString &admin, const QString &school) {
        return Fields{
            {"adminUid"_q, str(admin)}, {"schoolId"_q, str(school)}, {"status"_q, str("pending"_q)}};
    };
    const auto classSync = [&](const QString &admin, const QString &school) {
        Fields fields = schoolTask(admin, school);
        fields.insert("classId"_q, str("clsA"_q));
        fields.insert("className"_q, str("1A"_q));
        return fields;
    };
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
        write("AdminSyncsOwnClass", "adminA", task("class_sync_tasks/t"_q, classSync("adminA"_q, "AAA"_q)),
              Allowed),
        write("AdminSyncsOtherSchoolsClass", "adminA",
              task("class_sync_tasks/t"_q, classSync("adminA"_q, "BBB"_q)), Refused),
        write("AdminSyncsAsOtherAdmin", "adminA",
              task("class_sync_tasks/t"_q, classSync("adminB"_q, "AAA"_q)), Refused),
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

// ---- Running a row ------------------------------------------------------------------------------

struct Reply {
    int status = 0;
    QByteArray body;
};

Reply send(const QByteArray &verb, const QString &url, const char *who, const QJsonObject &body)
{
    static QNetworkAccessManager network;
    QNetworkRequest request{QUrl(url)};
    request.setTransferTimeout(30'000);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    if (who == nullptr)
        request.setRawHeader("Authorization", "Bearer owner");
    else if (*who != '\0')
        request.setRawHeader("Authorization", "Bearer " + idToken(QString::fromUtf8(who)));
    const QByteArray payload =
        body.isEmpty() ? QByteArray() : QJsonDocument(body).toJson(QJsonDocument::Compact);
    std::unique_ptr<QNetworkReply> reply(network.sendCustomRequest(request, verb, payload));
    QEventLoop loop;
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec();
    return {reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll()};
}

// One emulator with the rules for the whole run, started before the first row and stopped while
// the application object still lives.
class RulesEmulator : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (!FirestoreEmulator::isInstalled())
            return;
        auto emulator = std::make_unique<FirestoreEmulator>();
        emulator->setRulesFile(QStringLiteral(ORVELLA_FIRESTORE_RULES));
        try {
            emulator->start();
        } catch (const std::exception &error) {
            failure = error.what();
            return;
        }
        std::cout << "[ emulator ] answering with the rules on " << emulator->baseUrl().toStdString()
                  << " after " << emulator->startupTime().count() << " ms" << std::endl;
        instance = std::move(emulator);
    }

    void TearDown() override { instance.reset(); }

    static inline std::unique_ptr<FirestoreEmulator> instance;
    static inline std::string failure;
    // Whether a write may have run since the platform was last seeded.
    static inline bool dirty = true;
};

[[maybe_unused]] auto *const environment = ::testing::AddGlobalTestEnvironment(new RulesEmulator);

class SecurityRulesTest : public ::testing::TestWithParam<Row> {
protected:
    void SetUp() override
    {
        if (!RulesEmulator::failure.empty())
            FAIL() << RulesEmulator::failure;
        if (!RulesEmulator::instance)
            GTEST_SKIP() << "The Firestore emulator is not installed ("
                         << FirestoreEmulator::defaultExecutable().toStdString()
                         << "): the security rules' cases skipped.";
        // Every row starts from the same platform; only writes can have changed it.
        if (RulesEmulator::dirty) {
            ASSERT_NO_THROW(RulesEmulator::instance->wipe(ProjectId));
            const Reply seeded = send("POST", documentsUrl() + QStringLiteral(":commit"), nullptr,
                                      QJsonObject{{QStringLiteral("writes"), seed()}});
            ASSERT_EQ(seeded.status, 200) << seeded.body.toStdString();
        }
        RulesEmulator::dirty = GetParam().op == Op::Commit;
    }

    static QString documentsUrl()
    {
        return RulesEmulator::instance->baseUrl() + QStringLiteral("/v1/") + documentName({}).chopped(1);
    }

    static Reply run(const Row &row)
    {
        switch (row.op) {
        case Op::Get:
            return send("GET", documentsUrl() + QLatin1Char('/') + row.path, row.who, {});
        case Op::List: {
            const qsizetype slash = row.path.lastIndexOf(QLatin1Char('/'));
            const QString parent = slash < 0 ? QString() : QLatin1Char('/') + row.path.left(slash);
            QJsonObject query{{QStringLiteral("from"), QJsonArray{QJsonObject{{QStringLiteral("collectionId"),
                                                                               row.path.mid(slash + 1)}}}}};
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
        return {};
    }
};

TEST_P(SecurityRulesTest, AllowsOrRefuses)
{
    const Row &row = GetParam();
    const Reply reply = run(row);
    if (row.allowed) {
        EXPECT_EQ(reply.status, 200) << reply.body.toStdString();
        if (row.op == Op::Get) {
            EXPECT_TRUE(reply.body.contains("\"fields\""))
                << "no document read: " << reply.body.toStdString();
        }
    } else {
        EXPECT_EQ(reply.status, 403) << reply.body.toStdString();
        EXPECT_TRUE(reply.body.contains("PERMISSION_DENIED")) << reply.body.toStdString();
    }
}

std::string rowName(const ::testing::TestParamInfo<Row> &info)
{
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Users, SecurityRulesTest, ::testing::ValuesIn(usersRows()), rowName);
INSTANTIATE_TEST_SUITE_P(Schools, SecurityRulesTest, ::testing::ValuesIn(schoolsRows()), rowName);
INSTANTIATE_TEST_SUITE_P(Students, SecurityRulesTest, ::testing::ValuesIn(studentsRows()), rowName);
INSTANTIATE_TEST_SUITE_P(SchoolCollections, SecurityRulesTest, ::testing::ValuesIn(schoolCollectionsRows()),
                         rowName);
INSTANTIATE_TEST_SUITE_P(Tasks, SecurityRulesTest, ::testing::ValuesIn(taskRows()), rowName);

} // namespace
} // namespace orvella::test
