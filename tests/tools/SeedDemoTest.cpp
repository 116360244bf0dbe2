/*
 * Runs the `seed-demo` command on a test folder and checks what it leaves there: sign-in details,
 * document counts, links between students and parents, payment plans and accounts. The fixture
 * wraps `docs count`, and one long test walks through the states in order: no folder, initialised,
 * seeded, refused a second time, forced. The order matters, since later steps work on the data
 * left by earlier ones. The number of parents found after the first seeding is kept and compared
 * with the links, the forced seeding and the account list.
 */
#include "CtlFixture.h"

#include <QDateTime>
#include <QJsonArray>
#include <QRegularExpression>
#include <QSet>
#include <QSettings>

namespace {

QString s(const char *text)
{
    return QString::fromUtf8(text);
}

} // namespace

class SeedDemoTest : public CtlFixture {
protected:
    // Returns the number that `docs count` prints. `where` is a flat list of field, operator and
    // value triples, each passed as one `--where`: six strings make two conditions, and a trailing
    // incomplete triple is left out. Values are written as JSON, so a string carries its own
    // quotes while `true` and `[]` do not. Output that is not a number reads as 0.
    qint64 count(const QString &collection, const QStringList &where = {})
    {
        QStringList arguments{s("docs"), s("count"), collection};
        for (qsizetype i = 0; i + 2 < where.size(); i += 3)
            arguments << s("--where") << where.at(i) << where.at(i + 1) << where.at(i + 2);
        return ok(arguments).out.trimmed().toLongLong();
    }
};

TEST_F(SeedDemoTest, SeedsTheDemoSchoolOnceWithItsCountsAndSignInDetails)
{
    const Result refused = run({s("seed-demo")});
    EXPECT_EQ(refused.exitCode, 1) << "a missing folder is not seeded";

    // The same command that was just refused has to succeed once `init` has run, so this step
    // cannot move down.
    ok({s("init")});
    const Result seeded = ok({s("seed-demo")});
    const QString temporary = QSettings(QDir(folder()).filePath(s("settings.ini")), QSettings::IniFormat)
                                  .value(s("defaultTemporaryPassword"))
                                  .toString();
    // Stops on an empty value: every string contains the empty string, so the check of the output
    // would then prove nothing.
    ASSERT_FALSE(temporary.isEmpty());
    EXPECT_TRUE(seeded.out.contains(s("admin@dem.orvella.local")));
    EXPECT_TRUE(seeded.out.contains(temporary));
    const QString credentials = QString::fromUtf8(readFile(QDir(folder()).filePath(s("credentials.txt"))));
    EXPECT_TRUE(credentials.contains(s("operator@orvella.local"))) << "appended, not replaced";
    EXPECT_TRUE(credentials.contains(s("admin@dem.orvella.local")));

    const QString dem = s(R"("DEM")");
    EXPECT_EQ(count(s("students"), {s("schoolId"), s("=="), dem}), 120);
    EXPECT_EQ(count(s("students"), {s("status"), s("=="), s(R"("active")")}), 120);
    EXPECT_EQ(count(s("classes"), {s("schoolId"), s("=="), dem}), 6);
    EXPECT_EQ(count(s("subjects"), {s("schoolId"), s("=="), dem}), 6);
    EXPECT_EQ(count(s("users"), {s("role"), s("=="), s(R"("teacher")")}), 8);
    EXPECT_EQ(count(s("users"), {s("role"), s("=="), s(R"("admin")"), s("schoolId"), s("=="), dem}), 1);
    EXPECT_EQ(count(s("users"), {s("isModerator"), s("=="), s("true")}), 1);
    const qint64 parents = count(s("users"), {s("role"), s("=="), s(R"("parent")")});
    EXPECT_GE(parents, 30);
    // About half the students have a parent; `== []` matches only a present, empty list.
    const qint64 unlinked = count(s("students"), {s("linkedParentUids"), s("=="), s("[]")});
    EXPECT_GE(unlinked, 50);
    EXPECT_LE(unlinked, 70);
    EXPECT_EQ(count(s("schools/DEM/payment_plans")), 2);
    EXPECT_EQ(count(s("school_settings")), 1);

    // Every linked student is listed under its parent, and every parent has an account.
    const QList<QJsonObject> students = ok({s("docs"), s("query"), s("students")}).lines();
    ASSERT_EQ(students.size(), 120);
    const QRegularExpression code(s("^DEM-[0-9]{8}$"));
    QSet<QString> codes;
    QSet<QString> parentUids;
    int linkedEntries = 0;
    QString overridden;
    bool arabicScript = false;
    bool latin = false;
    for (const QJsonObject &student : students) {
        const QJsonObject data = student.value(s("data")).toObject();
        EXPECT_TRUE(code.match(data.value(s("studentAccessCode")).toString()).hasMatch());
        codes.insert(data.value(s("studentAccessCode")).toString());
        EXPECT_EQ(data.value(s("studentNameLower")).toString(),
                  data.value(s("studentName")).toString().toLower());
        const QString name = data.value(s("studentName")).toString();
        // Only the first letter of a name is looked at. The flags add up over all students, so one
        // name in each script is enough.
        arabicScript |= name.at(0).script() == QChar::Script_Arabic;
        latin |= name.at(0).script() == QChar::Script_Latin;
        for (const QJsonValue &parent : data.value(s("linkedParentUids")).toArray())
            parentUids.insert(parent.toString());
    }
    EXPECT_EQ(codes.size(), 120) << "access codes are unique";
    // The set holds a parent of several students once, so equal sizes mean that the links name as
    // many different parents as there are parent accounts.
    EXPECT_EQ(parentUids.size(), parents);
    // Reading students one by one is slow through a process each: the first few show the links.
    for (const QJsonObject &student : students.mid(0, 6)) {
        // Everything after the first slash is the id: `students/dem-student-001` gives
        // `dem-student-001`.
        const QString id = student.value(s("path")).toString().section(QLatin1Char('/'), 1);
        for (const QJsonValue &parent : student[s("data")][s("linkedParentUids")].toArray())
            linkedEntries +=
                int(ok({s("docs"), s("get"), s("users/%1/linked_students/%2").arg(parent.toString(), id)})
                        .lines()
                        .size());
        // Uses `run` instead of `ok`, since a student without an override is a normal outcome
        // here. Which id is kept does not matter, only that one was found.
        if (run({s("docs"), s("get"), s("students/%1/payment_overrides/student_override").arg(id)})
                .exitCode == 0)
            overridden = id;
    }
    EXPECT_TRUE(arabicScript && latin) << "names in both scripts";
    EXPECT_GE(linkedEntries, 3);
    EXPECT_FALSE(overridden.isEmpty());
    const Result transactions = ok({s("docs"), s("query"), s("students/dem-student-001/transactions")});
    ASSERT_GE(transactions.lines().size(), 1);
    const QJsonObject payment = transactions.lines().first().value(s("data")).toObject();
    for (const char *name :
         {"amountPaid", "currency", "paymentDate", "installmentDueDate", "notes", "recordedBy", "schoolId"})
        EXPECT_TRUE(payment.contains(s(name))) << name;

    // One class's plan has an instalment that is already due.
    int overdue = 0;
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    for (const QJsonObject &plan : ok({s("docs"), s("query"), s("schools/DEM/payment_plans")}).lines()) {
        const QJsonObject data = plan.value(s("data")).toObject();
        EXPECT_EQ(data.value(s("currency")).toString(), s("USD"));
        double total = 0;
        for (const QJsonValue &installment : data.value(s("installments")).toArray()) {
            total += installment[s("amount")].toDouble();
            const QString due = installment[s("dueDate")][s("$timestamp")].toString();
            if (QDateTime::fromString(due, Qt::ISODateWithMs).toSecsSinceEpoch() < now)
                overdue += int(data.value(s("appliedToClassIds")).toArray().size());
        }
        // Compared without a tolerance, so the instalments must add up to the total exactly as
        // doubles, which whole amounts do.
        EXPECT_EQ(total, data.value(s("totalAmount")).toDouble());
    }
    EXPECT_EQ(overdue, 1);

    // A second seeding is refused; a forced one does not double anything.
    const Result again = run({s("seed-demo")});
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_TRUE(again.err.contains(s("--force")));
    ok({s("seed-demo"), s("--force")});
    EXPECT_EQ(count(s("students")), 120);
    EXPECT_EQ(count(s("users"), {s("role"), s("=="), s(R"("parent")")}), parents);
    // The two single accounts are the operator and the school's admin, followed by the eight
    // teachers and the parents: 30 parents would make 40 accounts. The 120 students add none.
    EXPECT_EQ(ok({s("accounts"), s("list")}).lines().size(), 1 + 1 + 8 + parents);
}
