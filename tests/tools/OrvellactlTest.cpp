/*
 * Tests the command line tool from the outside: a case prepares a store with the tool's own
 * commands, runs the command in question and checks exit code, stdout and stderr. Where the tool
 * cannot produce a state itself, the test edits the folder's files, its SQLite database or its
 * permissions directly. Commands within a test build on each other, so their order matters, while
 * separate tests share nothing. Across the cases, exit code 2 stands for arguments or input that
 * are refused as such, and 1 for a request that fails against the state of the store.
 */
#include "CtlFixture.h"
#include "cloud/local/LocalAccounts.h"
#include "support/Await.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QRegularExpression>
#include <QSettings>
#include <map>
#include <sqlite3.h>

namespace {

// Reads the literal as UTF-8, which the Kurdish city name in the documents below needs.
QString s(const char *text)
{
    return QString::fromUtf8(text);
}

QStringList words(std::initializer_list<const char *> list)
{
    QStringList result;
    for (const char *w : list)
        result << QString::fromUtf8(w);
    return result;
}

// Text that does not parse gives an empty object and no error, so a typo in an expected value
// shows up as a failed comparison.
QJsonObject object(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

} // namespace

using InitTest = CtlFixture;

TEST_F(InitTest, CreatesTheOperatorOnceAndRefusesASecondInit)
{
    const Result first = ok(words({"init"}));
    // Captures the run of non-space characters after the label; the same pattern later reads the
    // output of init --force.
    const QRegularExpression passwordLine(s(R"(Password:\s+(\S+))"));
    const auto match = passwordLine.match(first.out);
    ASSERT_TRUE(match.hasMatch()) << first.out.toStdString();
    const QString password = match.captured(1);
    EXPECT_TRUE(first.out.contains(s("operator@orvella.local")));
    EXPECT_EQ(first.out.count(password), 1) << "the password is shown once";

    // The passwords are kept for the owner only, and the settings hold a temporary password.
    const QString credentials = QDir(folder()).filePath(s("credentials.txt"));
    // QFileInfo also reports flags for the current user, so the permissions are masked to these
    // nine before they are compared. Without the mask the equality with owner read and write would
    // fail on the extra bits.
    const QFileDevice::Permissions ownerGroupOther =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup |
        QFileDevice::WriteGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::WriteOther |
        QFileDevice::ExeOther;
    EXPECT_EQ(QFileInfo(credentials).permissions() & ownerGroupOther,
              QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // Kept as the reference for the refused second init, which must leave the file as it is.
    const QString kept = QString::fromUtf8(readFile(credentials));
    EXPECT_TRUE(kept.contains(password));
    const QString temporary = QSettings(QDir(folder()).filePath(s("settings.ini")), QSettings::IniFormat)
                                  .value(s("defaultTemporaryPassword"))
                                  .toString();
    // The temporary password must have at least 12 characters and stand in the credentials file as
    // well, so the two files have to agree.
    EXPECT_GE(temporary.size(), 12);
    EXPECT_TRUE(kept.contains(temporary));

    const Result accounts = ok(words({"accounts", "list"}));
    ASSERT_EQ(accounts.lines().size(), 1);
    EXPECT_EQ(accounts.lines().first().value(s("email")).toString(), s("operator@orvella.local"));
    EXPECT_EQ(accounts.lines().first().value(s("role")).toString(), s("superadmin"));
    // Listing accounts must not give away the password that init printed.
    EXPECT_FALSE(accounts.out.contains(password));

    // A second init without --force fails with 1, prints nothing on stdout that could pass for a
    // new password, and leaves the credentials file unchanged.
    const Result second = run(words({"init"}));
    EXPECT_EQ(second.exitCode, 1);
    EXPECT_TRUE(second.err.contains(s("already initialised"))) << second.err.toStdString();
    EXPECT_TRUE(second.out.isEmpty());
    EXPECT_EQ(QString::fromUtf8(readFile(credentials)), kept);

    // --force hands out a new operator password and keeps the one account.
    const Result forced = ok(words({"init", "--force"}));
    // captured(1) is empty when the pattern does not match, so the next check also covers output
    // with no password line.
    const QString newPassword = passwordLine.match(forced.out).captured(1);
    EXPECT_FALSE(newPassword.isEmpty());
    EXPECT_NE(newPassword, password);
    EXPECT_EQ(ok(words({"accounts", "list"})).lines().size(), 1);
}

using DocsTest = CtlFixture;

TEST_F(DocsTest, PlainJsonWithTagsRoundTripsAndQueriesFilterOrderAndCount)
{
    // The folder is made by hand because docs commands do not create one; only init does, as
    // BadInputTest checks.
    ASSERT_TRUE(QDir().mkpath(folder()));
    // One document with the kinds of value that are easily lost on the way: 9007199254740993 is
    // 2^53 + 1, which a double cannot hold, the timestamp has microseconds, and the array mixes
    // types and holds a null. The city name goes beyond ASCII.
    const char *student = R"({"studentName": "Aram Ahmed", "status": "active", "age": 12, "height": 1.5,
        "big": 9007199254740993, "createdAt": {"$timestamp": "2026-09-01T08:00:00.123456Z"},
        "photo": {"$bytes": "AAEC/w=="}, "tags": ["a", 1, null, true], "address": {"city": "هەولێر"}})";
    ok({s("docs"), s("set"), s("students/s1"), s(student)});
    ok({s("docs"), s("set"), s("students/s2"),
        s(R"({"studentName": "Baran", "status": "active", "age": 9})")});
    ok({s("docs"), s("set"), s("students/s3"),
        s(R"({"studentName": "Zana", "status": "archived", "age": 15})")});

    const QList<QJsonObject> got = ok(words({"docs", "get", "students/s1"})).lines();
    ASSERT_EQ(got.size(), 1);
    EXPECT_EQ(got.first().value(s("path")).toString(), s("students/s1"));
    // Compared as parsed objects, so key order and spacing do not matter.
    EXPECT_EQ(got.first().value(s("data")).toObject(), object(student));

    // The typed view shows what the tags and numbers became.
    const QJsonObject typed =
        ok(words({"docs", "get", "students/s1", "--typed"})).lines().first().value(s("data")).toObject();
    // Integers are written as strings in the typed form and doubles as numbers, so 12 and 1.5 show
    // here which type the plain JSON was read as.
    EXPECT_EQ(typed.value(s("age")).toObject(), object(R"({"integerValue": "12"})"));
    EXPECT_EQ(typed.value(s("height")).toObject(), object(R"({"doubleValue": 1.5})"));
    EXPECT_EQ(typed.value(s("big")).toObject(), object(R"({"integerValue": "9007199254740993"})"));
    EXPECT_EQ(typed.value(s("createdAt")).toObject(),
              object(R"({"timestampValue": "2026-09-01T08:00:00.123456Z"})"));
    EXPECT_EQ(typed.value(s("photo")).toObject(), object(R"({"bytesValue": "AAEC/w=="})"));

    // Ages are 12, 9 and 15 for s1, s2 and s3. All exceed 5; in descending order they are 15, 12,
    // 9, and the limit of 2 cuts off s2.
    const Result query = ok({s("docs"), s("query"), s("students"), s("--where"), s("age"), s(">"), s("5"),
                             s("--order"), s("age"), s("desc"), s("--limit"), s("2")});
    QStringList paths;
    for (const QJsonObject &line : query.lines())
        paths << line.value(s("path")).toString();
    EXPECT_EQ(paths, words({"students/s3", "students/s1"}));
    // The value after the operator is JSON, so a string needs its own quotes. Only s1 and s2 are
    // active, which gives 2; without the quotes the command is refused, as BadInputTest shows.
    EXPECT_EQ(ok({s("docs"), s("count"), s("students"), s("--where"), s("status"), s("=="), s(R"("active")")})
                  .out.trimmed(),
              s("2"));
    // Ages 12 and 15 pass and 9 does not. Compared as text, "9" would come after "10" and the
    // count would be 3.
    EXPECT_EQ(
        ok({s("docs"), s("count"), s("students"), s("--where"), s("age"), s(">="), s("10")}).out.trimmed(),
        s("2"));
    // Only s1 has tags, and the number 1 is one of them.
    EXPECT_EQ(ok({s("docs"), s("count"), s("students"), s("--where"), s("tags"), s("array-contains"), s("1")})
                  .out.trimmed(),
              s("1"));
    // The tag makes the operand a timestamp. Only s1 has a createdAt, and .123456 of the second
    // lies before .2; documents without the field do not count.
    EXPECT_EQ(ok({s("docs"), s("count"), s("students"), s("--where"), s("createdAt"), s("<"),
                  s(R"({"$timestamp": "2026-09-01T08:00:00.2Z"})")})
                  .out.trimmed(),
              s("1"));
    // The operand of "in" is a JSON array, and a document matches when its name equals one of the
    // entries: s3 and s2.
    EXPECT_EQ(ok({s("docs"), s("count"), s("students"), s("--where"), s("studentName"), s("in"),
                  s(R"(["Zana", "Baran"])")})
                  .out.trimmed(),
              s("2"));

    // Merge keeps other fields; update takes field paths; add makes an id; delete removes.
    ok({s("docs"), s("set"), s("students/s2"), s(R"({"age": 10})"), s("--merge")});
    // The dot in the key is read as a path into the address map, not as part of a field name. The
    // read below looks for city inside address for that reason.
    ok({s("docs"), s("update"), s("students/s1"), s(R"({"address.city": "Duhok"})")});
    EXPECT_EQ(ok(words({"docs", "get", "students/s2"})).lines().first().value(s("data")).toObject(),
              object(R"({"studentName": "Baran", "status": "active", "age": 10})"));
    EXPECT_EQ(ok(words({"docs", "get", "students/s1"})).lines().first()[s("data")][s("address")].toObject(),
              object(R"({"city": "Duhok"})"));
    const QString added =
        ok({s("docs"), s("add"), s("students/s1/transactions"), s(R"({"amountPaid": 400.5})")})
            .lines()
            .first()
            .value(s("path"))
            .toString();
    // The path must be the collection that was given plus a generated id of exactly 20 letters and
    // digits.
    EXPECT_TRUE(QRegularExpression(s("^students/s1/transactions/[A-Za-z0-9]{20}$")).match(added).hasMatch())
        << added.toStdString();
    // With --typed the input names its types itself. NaN shows why that is needed: plain JSON has
    // no number for it, so it travels as a string under doubleValue.
    ok({s("docs"), s("set"), s("students/s4"),
        s(R"({"n": {"integerValue": "7"}, "d": {"doubleValue": "NaN"}})"), s("--typed")});
    EXPECT_EQ(
        ok(words({"docs", "get", "students/s4", "--typed"})).lines().first().value(s("data")).toObject(),
        object(R"({"n": {"integerValue": "7"}, "d": {"doubleValue": "NaN"}})"));
    // Once deleted, the document is reported as missing with exit code 1, which is why the read
    // uses run and not ok.
    ok(words({"docs", "delete", "students/s3"}));
    const Result gone = run(words({"docs", "get", "students/s3"}));
    EXPECT_EQ(gone.exitCode, 1);
    EXPECT_TRUE(gone.err.contains(s("No document"))) << gone.err.toStdString();
}

using TransferTest = CtlFixture;

// Exports one store, imports the file into an empty second one and exports that. Equal bytes show
// that the import lost nothing the export had written and that the output has a stable order and
// number format. The second half checks the guard for a store that already has data.
TEST_F(TransferTest, ExportImportExportIsByteForByteAndImportRefusesANonEmptyStore)
{
    const QString source = folder(s("source"));
    ASSERT_TRUE(QDir().mkpath(source));
    ok({s("docs"), s("set"), s("schools/DEM"), s(R"({"name": "Demo", "isActive": true})")}, source);
    // Values at the edges: a whole number written as a double, one microsecond, a very large
    // double, an empty map, an empty array, and the smallest 64-bit integer.
    ok({s("docs"), s("set"), s("schools/DEM/payment_plans/p1"),
        s(R"({"installments": [{"amount": 400.0, "dueDate": {"$timestamp": "2026-10-01T00:00:00.000001Z"}}],
              "totalAmount": 1e300, "empty": {}, "none": [], "neg": -0.5, "small": -9223372036854775808})")},
       source);
    // Added in typed form because plain JSON cannot express an infinity; the empty bytes value
    // must survive as bytes too.
    ok({s("docs"), s("set"), s("students/x"),
        s(R"({"d": {"doubleValue": "-Infinity"}, "b": {"bytesValue": ""}})"), s("--typed")},
       source);
    const QByteArray first = exported(source);
    // These two checks look at the content itself. Comparing the two exports alone would not
    // notice a value that both of them left out.
    EXPECT_TRUE(first.contains("schools/DEM/payment_plans/p1"));
    EXPECT_TRUE(first.contains("\"timestampValue\": \"2026-10-01T00:00:00.000001Z\""));

    const QString file = folder(s("first.json"));
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(first);
    }
    // The import is not expected to create its folder, so the copy gets one first.
    const QString copy = folder(s("copy"));
    ASSERT_TRUE(QDir().mkpath(copy));
    ok({s("import"), file}, copy);
    EXPECT_EQ(exported(copy), first);

    // A store with data is not overwritten unless asked; with --force it ends as the file says.
    ok({s("docs"), s("set"), s("students/extra"), s(R"({"a": 1})")}, copy);
    // Taken after students/extra was added, so the comparison after the refusal also proves that
    // this document is still there.
    const QByteArray before = exported(copy);
    const Result refused = run({s("import"), file}, copy);
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.err.contains(s("not empty"))) << refused.err.toStdString();
    EXPECT_EQ(exported(copy), before);
    // The forced import must also remove students/extra, which the file does not hold; a mere
    // merge would leave it and the exports would differ.
    ok({s("import"), file, s("--force")}, copy);
    EXPECT_EQ(exported(copy), first);
}

using BadInputTest = CtlFixture;

// Runs a table of bad commands against one small store and compares its export before and after
// them all. A second part runs commands on a folder that does not exist.
TEST_F(BadInputTest, IsRefusedWithAMessageAndChangesNothing)
{
    ASSERT_TRUE(QDir().mkpath(folder()));
    // Most of the bad writes below aim at this document, so one that got through would change the
    // export. Its classId and createdAt are the fields used by the query that fails for want of an
    // index.
    ok({s("docs"), s("set"), s("students/a"), s(R"({"status": "active", "classId": "c1", "createdAt": 1})")});
    const QString notAnExport = folder(s("not-an-export.json"));
    {
        QFile f(notAnExport);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Format and version are as in a real export; only the type name of x is unknown. The
        // message must name students/a, and the store must stay as it is although the import is
        // run with --force.
        f.write(
            R"({"documents": [{"path": "students/a", "fields": {"x": {"unknownValue": 1}}}], "format": "orvella-store-export", "version": 1})");
    }

    struct Case {
        QStringList arguments;
        int exitCode;
        QString message;
    };
    // The loop wraps the 1 in 21 maps and the last line puts them under the field f. The value of
    // f is thus 21 levels deep, one more than the 20 that the expected message allows.
    QString deep = s("1");
    for (int i = 0; i < 21; ++i)
        deep = s(R"({"m": )") + deep + QLatin1Char('}');
    deep = s(R"({"f": )") + deep + QLatin1Char('}');
    // Writes an export file and returns its path. The version goes in as raw JSON: "2" becomes a
    // number, a text with its own quotes becomes a string, and nullptr leaves the key out. The
    // calls run while the table is built, so the files exist before the first command starts.
    const auto exportFile = [this](const QString &name, const char *documents, const char *version = "1") {
        const QString file = folder(name);
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(R"({"format": "orvella-store-export", )") +
                (version ? QByteArray(R"("version": )") + version + ", " : QByteArray()) +
                R"("documents": )" + documents + "}");
        return file;
    };
    // Arguments, exit code and a part of the expected message. Cases with 2 fail on the arguments
    // or the input itself; those with 1 are well formed but fail against the store, such as an
    // update of a document that is not there, a query without its index or a reset for an unknown
    // account.
    const QList<Case> cases{
        {{s("docs"), s("set"), s("students/a"), s(R"({"status": )")}, 2, s("not valid JSON")},
        {{s("docs"), s("set"), s("students/a"), s("[1, 2]")}, 2, s("JSON object")},
        {{s("docs"), s("set"), s("students/a"), s(R"({"t": {"$timestamp": "yesterday"}})")},
         2,
         s("RFC 3339")},
        {{s("docs"), s("set"), s("students/a"), s(R"({"b": {"$bytes": "@@"}})")}, 2, s("base64")},
        {{s("docs"), s("set"), s("students/a"), s(R"({"x": {"stringValue": 1, "y": 2}})"), s("--typed")},
         2,
         s("typed value")},
        {{s("docs"), s("set"), s("students/a"), s(R"({"__name__": 1})")}, 2, s("reserved")},
        {{s("docs"), s("get"), s("students")}, 2, s("Invalid path")},
        {{s("docs"), s("set"), s("students//a"), s("{}")}, 2, s("empty segment")},
        {{s("docs"), s("set"), s("studnets/a"), s("{}")}, 2, s("Unknown collection \"studnets\"")},
        {{s("docs"), s("set"), s("classes/c1/transactions/t"), s("{}")},
         2,
         s("Unknown collection \"transactions\"")},
        {{s("docs"), s("query"), s("students"), s("--where"), s("status"), s("!="), s(R"("x")")},
         2,
         s("Unknown operator")},
        {{s("docs"), s("query"), s("students"), s("--where"), s("status"), s("=="), s("active")},
         2,
         s("not valid JSON")},
        {{s("docs"), s("query"), s("students"), s("--limit"), s("0")}, 2, s("--limit")},
        {{s("docs"), s("query"), s("students"), s("--where"), s("status")}, 2, s("needs 3 value")},
        {{s("docs"), s("get"), s("students/a"), s("--frob")}, 2, s("Unknown option")},
        {{s("docs"), s("frob")}, 2, s("Unknown docs command")},
        {{s("frobnicate")}, 2, s("Unknown command")},
        {{s("import"), notAnExport, s("--force")}, 2, s("students/a")},
        {{s("docs"), s("update"), s("students/missing"), s(R"({"a": 1})")}, 1, s("not-found")},
        {{s("docs"), s("query"), s("students"), s("--where"), s("classId"), s("=="), s(R"("c1")"),
          s("--order"), s("createdAt"), s("desc")},
         1,
         s("index")},
        {{s("accounts"), s("reset-password"), s("nobody@orvella.local"), s("--password"), s("Secret-1234")},
         1,
         s("no account")},
        {{s("tasks"), s("list"), s("--collection"), s("students")}, 2, s("not a task collection")},
        {{s("accounts"), s("redeem-reset"), s("no-such-token"), s("Secret-1234")},
         1,
         s("invalid-action-code")},
        // The sign-in page trims what is typed: such a password could never be entered.
        {{s("accounts"), s("reset-password"), s("nobody@orvella.local"), s("--password"),
          s("  Secret-1234  ")},
         2,
         s("spaces")},
        // Past Firestore's limits, or not valid Unicode: production would refuse it too.
        {{s("docs"), s("set"), s("announcements/deep"), deep}, 2, s("nested more than 20")},
        {{s("docs"), s("set"), s("students/a"), s(R"({"t": "a\ud800"})")}, 2, s("not valid Unicode")},
        {{s("docs"), s("set"), s("students/a"), s(R"({"\udc00": 1})")}, 2, s("not valid Unicode")},
        // Typed values are read exactly or refused, naming where.
        {{s("docs"), s("set"), s("students/a"),
          s(R"({"r": {"referenceValue": "projects/p/databases/(default)/documents/students/b"}})"),
          s("--typed")},
         2,
         s("\"r\" is refused (referenceValue is not supported")},
        {{s("docs"), s("set"), s("students/a"),
          s(R"({"g": {"geoPointValue": {"latitude": 200, "longitude": 0}}})"), s("--typed")},
         2,
         s("geoPointValue is not supported")},
        {{s("docs"), s("set"), s("students/a"), s(R"({"n": {"nullValue": 5}})"), s("--typed")},
         2,
         s("nullValue must be null")},
        {{s("docs"), s("set"), s("students/a"), s(R"({"m": {"mapValue": []}})"), s("--typed")},
         2,
         s("must be an object")},
        {{s("docs"), s("set"), s("students/a"),
          s(R"({"m": {"mapValue": {"fields": {"x": {"arrayValue": {"values": 5}}}}}})"), s("--typed")},
         2,
         s("\"m.x\" is refused (arrayValue.values must be an array")},
        {{s("docs"), s("set"), s("students/a"),
          s(R"({"a": {"arrayValue": {"values": [{"integerValue": "1.5"}]}}})"), s("--typed")},
         2,
         s("\"a[0]\" is refused")},
        // Imports are checked as `docs set` is.
        {{s("import"), exportFile(s("unknown-collection.json"), R"([{"path": "studnets/a", "fields": {}}])")},
         2,
         s("Unknown collection \"studnets\"")},
        {{s("import"), exportFile(s("fields-array.json"), R"([{"path": "students/a", "fields": []}])")},
         2,
         s("fields must be an object")},
        {{s("import"), exportFile(s("version-text.json"), R"([])", R"("1")")}, 2, s("has no version number")},
        {{s("import"), exportFile(s("version-missing.json"), R"([])", nullptr)},
         2,
         s("has no version number")},
        {{s("import"), exportFile(s("version-2.json"), R"([])", "2")}, 2, s("an export of version 2")},
    };
    // The reference for the whole table: it is compared only once, after the last case, so a
    // difference there does not tell which command caused it.
    const QByteArray before = exported(folder());
    for (const Case &c : cases) {
        // Names the command in a failure message, since the checks below are the same for all
        // cases.
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        const Result result = run(c.arguments);
        EXPECT_EQ(result.exitCode, c.exitCode);
        EXPECT_TRUE(result.err.contains(c.message)) << result.err.toStdString();
        // Errors go to stderr under the tool's name and stdout stays empty, so that a script
        // reading stdout does not take a message for data.
        EXPECT_TRUE(result.err.startsWith(s("orvellactl: "))) << result.err.toStdString();
        EXPECT_TRUE(result.out.isEmpty()) << result.out.toStdString();
        // Some cases pass this password as an argument; the error text must not repeat it.
        EXPECT_FALSE(result.err.contains(s("Secret-1234")));
    }
    EXPECT_EQ(exported(folder()), before);

    // Nothing but init creates a data folder.
    const QString missing = folder(s("missing"));
    // Reading, seeding, task processing and exporting alike must report the missing folder. The
    // check that it still does not exist runs after each command, so a folder made by one of them
    // is noticed at once.
    for (const QStringList &arguments :
         {words({"docs", "get", "students/a"}), words({"seed-demo"}), words({"accounts", "list"}),
          words({"process-tasks", "--once"}), words({"export", "out.json"})}) {
        SCOPED_TRACE(arguments.join(QLatin1Char(' ')).toStdString());
        const Result result = run(arguments, missing);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_TRUE(result.err.contains(s("no data folder"))) << result.err.toStdString();
        EXPECT_FALSE(QFileInfo::exists(missing));
    }
}

using TasksTest = CtlFixture;

// Two tasks are queued, one that can succeed and one that cannot. A single pass must finish both,
// record the outcome in each document and keep the handed-over password out of what is printed.
TEST_F(TasksTest, ProcessesPendingTasksOnceAndNeverShowsTheirPasswords)
{
    ok(words({"init"}));
    const QString secret = s("Handed-Over-9xQ");
    // Creates a school together with its admin. The password is filled in through %1, so the
    // checks below can search the output for exactly that text.
    ok({s("docs"), s("set"), s("super_admin_tasks/t1"),
        s(R"({"taskType": "createSchoolWithAdmin", "schoolId": "NEW", "schoolName": "New School",
              "adminFullName": "Lana Aziz", "adminEmail": "lana@new.orvella.local", "adminPassword": "%1",
              "status": "pending", "createdAt": {"$timestamp": "2026-01-01T00:00:00Z"}})")
            .arg(secret)});
    // Names a school that was not created, so this task has to fail. Its later createdAt and its
    // id both place it after t1, and the checks below read the tasks by position.
    ok({s("docs"), s("set"), s("super_admin_tasks/t2"),
        s(R"({"taskType": "activateSchool", "schoolId": "NOPE", "status": "pending",
              "createdAt": {"$timestamp": "2026-01-02T00:00:00Z"}})")});

    const Result pending = ok(words({"tasks", "list"}));
    ASSERT_EQ(pending.lines().size(), 2);
    EXPECT_EQ(pending.lines().first().value(s("status")).toString(), s("pending"));
    // Checked in both views of a pending task, the task list and the plain document, because the
    // password is still needed at this point and has not been used yet.
    EXPECT_FALSE(pending.out.contains(secret));
    EXPECT_FALSE(ok(words({"docs", "get", "super_admin_tasks/t1"})).out.contains(secret));

    // The command succeeds although one of its tasks fails: a failed task is recorded in its
    // document and does not set the exit code.
    const Result processed = ok(words({"process-tasks", "--once"}));
    EXPECT_EQ(processed.lines().size(), 2) << processed.out.toStdString();
    const QList<QJsonObject> tasks =
        ok(words({"tasks", "list", "--collection", "super_admin_tasks"})).lines();
    ASSERT_EQ(tasks.size(), 2);
    // The failed task must carry an error text, and it must not have kept t1 from being done.
    EXPECT_EQ(tasks.at(0).value(s("status")).toString(), s("done"));
    EXPECT_EQ(tasks.at(1).value(s("status")).toString(), s("failed"));
    EXPECT_FALSE(tasks.at(1).value(s("error")).toString().isEmpty());
    // A status of done is not enough: the school document and the admin's account must really be
    // there.
    EXPECT_EQ(ok(words({"docs", "get", "schools/NEW"})).lines().first()[s("data")][s("name")].toString(),
              s("New School"));
    EXPECT_TRUE(ok(words({"accounts", "list"})).out.contains(s("lana@new.orvella.local")));
}

TEST_F(TasksTest, ProcessorRunsUntilInterruptedAndHoldsTheFolder)
{
    ok(words({"init"}));
    // Uses start because this command does not end by itself. The unique_ptr matters when an
    // assertion leaves the test early: destroying a QProcess kills what it runs, so no processor
    // is left behind.
    std::unique_ptr<QProcess> processor(start(words({"process-tasks"}), folder()));
    // waitForReadyRead watches the current read channel, which is stdout by default. The message
    // comes on stderr, so without this line the loop below would wait for the wrong stream.
    processor->setReadChannel(QProcess::StandardError);
    ASSERT_TRUE(processor->waitForStarted());
    // It says so on stderr once it has the folder.
    QByteArray said;
    // The message may arrive in pieces, so the text is collected until the word appears. The loop
    // also ends when nothing comes for 60 seconds or the process stops, and the assertion then
    // shows what was said.
    while (!said.contains("Processing") && processor->waitForReadyRead(60'000))
        said += processor->readAllStandardError();
    ASSERT_TRUE(said.contains("Processing")) << said.toStdString();

    // The document does not exist, but that must not be the answer: while the processor holds the
    // folder, a second process is turned away before it reads.
    const Result refused = run(words({"docs", "get", "users/x"}));
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.err.contains(s("in use by another process"))) << refused.err.toStdString();

    // On Unix this sends SIGTERM. A normal exit with code 0 shows that the processor handled the
    // signal and shut down; a process ended by the signal would count as a crash.
    processor->terminate();
    ASSERT_TRUE(processor->waitForFinished(60'000));
    EXPECT_EQ(processor->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(processor->exitCode(), 0);
}

using ExportTest = CtlFixture;

// An export goes only to a regular file outside the data folder, readable by its owner alone; what
// it would replace otherwise is refused before anything is touched.
TEST_F(ExportTest, WritesOnlyAPrivateRegularFileOutsideTheDataFolder)
{
    ok(words({"init"}));
    ok({s("docs"), s("set"), s("students/a"), s(R"({"studentName": "Ava"})")});
    // The link's own path lies outside the data folder but leads to the accounts database inside
    // it. A check of the path as typed would let it pass.
    const QString outside = folder(s("outside-link"));
    ASSERT_TRUE(QFile::link(QDir(folder()).filePath(s("accounts.sqlite")), outside));
    // The folder's own databases and text files, a name inside it that does not exist yet, the
    // folder itself, the link, and a device.
    const QStringList refused{QDir(folder()).filePath(s("accounts.sqlite")),
                              QDir(folder()).filePath(s("store.sqlite")),
                              QDir(folder()).filePath(s("credentials.txt")),
                              QDir(folder()).filePath(s("settings.ini")),
                              QDir(folder()).filePath(s("new.json")),
                              folder(),
                              outside,
                              s("/dev/null")};
    // Holds the bytes of the folder's files before the attempts. Files starting with store.sqlite
    // are left out, a prefix that also covers the side files SQLite may keep next to a database,
    // and so is the lock file.
    std::map<QString, QByteArray> before;
    for (const QString &name : QDir(folder()).entryList(QDir::Files))
        if (!name.startsWith(s("store.sqlite")) && name != s("store.lock"))
            before[name] = readFile(QDir(folder()).filePath(name));
    for (const QString &target : refused) {
        SCOPED_TRACE(target.toStdString());
        const Result result = run({s("export"), target});
        EXPECT_EQ(result.exitCode, 2);
        // Either reason will do, because the targets differ: the device lies outside the folder
        // but is no regular file.
        EXPECT_TRUE(result.err.contains(s("inside the data folder")) ||
                    result.err.contains(s("not a regular file")))
            << result.err.toStdString();
    }
    for (const auto &[name, bytes] : before)
        EXPECT_EQ(readFile(QDir(folder()).filePath(name)), bytes) << name.toStdString();
    // A refused name must not leave an empty file behind, and the accounts database must still
    // open and list the one operator.
    EXPECT_FALSE(QFileInfo::exists(QDir(folder()).filePath(s("new.json"))));
    EXPECT_EQ(ok(words({"accounts", "list"})).lines().size(), 1);

    // A new file, and one that was readable by all, end private to the owner.
    constexpr auto all = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                         QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                         QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    // Readable by all from the start, so the test can tell whether an export narrows the
    // permissions of a file it replaces or merely keeps them.
    const QString existing = folder(s("existing.json"));
    {
        QFile f(existing);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    ASSERT_TRUE(QFile::setPermissions(existing, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                    QFileDevice::ReadGroup | QFileDevice::ReadOther));
    // This new.json lies beside the data folder, unlike the refused one of the same name inside
    // it.
    for (const QString &target : {folder(s("new.json")), existing}) {
        SCOPED_TRACE(target.toStdString());
        ok({s("export"), target});
        // The mask drops the flags for the current user, as in the init test.
        EXPECT_EQ(QFileInfo(target).permissions() & all, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        EXPECT_TRUE(readFile(target).contains("Ava"));
    }
}

// A write that fails part way (here: past the file size limit) is a failure, and leaves the file
// it would have replaced as it was.
TEST_F(ExportTest, AFailedWriteIsReportedAndReplacesNothing)
{
    ASSERT_TRUE(QDir().mkpath(folder()));
    // 100,000 characters in a single field make the export larger than the file size limit set
    // below.
    ok({s("docs"), s("set"), s("students/a"), QString(s(R"({"notes": "%1"})")).arg(QString(100'000, u'n'))});
    const QString target = folder(s("export.json"));
    {
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("previous export");
    }
    // A shell is needed to set the limit for the tool alone. In bash the unit of ulimit -f is 1024
    // bytes, so 64 allows 65,536 bytes, less than the notes need. exec replaces the shell with the
    // tool, which inherits the limit and the ignored signal, so the exit code is the tool's own.
    // The arguments after the script become $0, $1 and $2.
    QProcess shell;
    shell.setProcessEnvironment(environment());
    // SIGXFSZ ignored: the write then fails with EFBIG instead of ending the process.
    shell.start(s("bash"), {s("-c"), s("trap '' XFSZ; ulimit -f 64; exec \"$0\" export \"$1\" --data \"$2\""),
                            s(ORVELLACTL_PATH), target, folder()});
    ASSERT_TRUE(shell.waitForFinished(300'000));
    const QString err = QString::fromUtf8(shell.readAllStandardError());
    EXPECT_EQ(shell.exitCode(), 1) << err.toStdString();
    EXPECT_TRUE(err.contains(s("Cannot write the export"))) << err.toStdString();
    // Neither cut short nor emptied: the earlier export has to survive the failed one.
    EXPECT_EQ(readFile(target), QByteArray("previous export"));
}

// init --force records the new operator password before setting it: when it cannot be recorded,
// the account keeps the old one.
TEST_F(InitTest, ForceChangesNothingWhenTheNewPasswordCannotBeRecorded)
{
    const Result first = ok(words({"init"}));
    const QString password = QRegularExpression(s(R"(Password:\s+(\S+))")).match(first.out).captured(1);
    // Without the first password the sign-in at the end would prove nothing, so the test stops
    // here if it was not found.
    ASSERT_FALSE(password.isEmpty());
    const QString credentials = QDir(folder()).filePath(s("credentials.txt"));
    const QByteArray kept = readFile(credentials);
    // A folder where the file should be: it cannot be written, even by root.
    ASSERT_TRUE(QFile::rename(credentials, credentials + s(".kept")));
    // The real file was moved aside and not deleted, so that it can be put back and compared at
    // the end.
    ASSERT_TRUE(QDir().mkdir(credentials));

    const Result forced = run(words({"init", "--force"}));
    EXPECT_EQ(forced.exitCode, 1);
    EXPECT_TRUE(forced.err.contains(s("credentials.txt"))) << forced.err.toStdString();
    // A password that did not take effect must not be shown, or the operator would write down one
    // that does not work.
    EXPECT_FALSE(forced.out.contains(s("Password:")));

    // Opens the accounts in this process instead of through the tool, and signs in with the first
    // password. That it still works is the proof that the failed init did not change it.
    orvella::cloud::local::LocalAccountsOptions options;
    options.dataFolder = folder();
    auto accounts = orvella::cloud::local::LocalAccounts::open(options);
    EXPECT_NO_THROW(await(accounts->signIn(s("operator@orvella.local"), password)));
    // Lets go of the accounts before the folder's files are moved back.
    accounts.reset();
    // rmdir removes only an empty folder, so this also shows that nothing was left inside it.
    ASSERT_TRUE(QDir().rmdir(credentials));
    ASSERT_TRUE(QFile::rename(credentials + s(".kept"), credentials));
    EXPECT_EQ(readFile(credentials), kept);
}

using DamageTest = CtlFixture;

// A damaged document is named, left out of an export (which then fails), and can be deleted; a lock
// file that cannot be read says what to do.
TEST_F(DamageTest, IsReportedByPathAndCanBeDeleted)
{
    ASSERT_TRUE(QDir().mkpath(folder()));
    ok({s("docs"), s("set"), s("announcements/good"), s(R"({"title": "Hello"})")});
    ok({s("docs"), s("set"), s("announcements/bad"), s(R"({"title": "Broken"})")});
    // Overwrites the stored bytes through SQLite, since the tool's own commands write only
    // documents it can read back. The rest of the row stays, so the document can still be found by
    // its path.
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(QDir(folder()).filePath(s("store.sqlite")).toUtf8().constData(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "UPDATE documents SET data = x'09ffffff7f' WHERE doc_id = 'bad'", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    // Closed before the tool runs again, so that this connection is not in its way.
    sqlite3_close(db);

    const Result get = run(words({"docs", "get", "announcements/bad"}));
    EXPECT_EQ(get.exitCode, 1);
    EXPECT_TRUE(get.err.contains(s("\"announcements/bad\" is damaged"))) << get.err.toStdString();
    // A query over the collection succeeds and leaves the damaged document out: one line for the
    // good one.
    EXPECT_EQ(ok(words({"docs", "query", "announcements"})).lines().size(), 1);
    const QString file = folder(s("out.json"));
    // This local hides the fixture's method of the same name for the rest of the test.
    const Result exported = run({s("export"), file});
    // The exit code is 1 because the export is incomplete, yet the file is written with the
    // readable documents. A caller must go by the code, not by whether the file is there.
    EXPECT_EQ(exported.exitCode, 1);
    EXPECT_TRUE(exported.err.contains(s("announcements/bad"))) << exported.err.toStdString();
    EXPECT_TRUE(readFile(file).contains("Hello"));

    // Deleting must work without reading the document's data. The export that follows has nothing
    // left to complain about and exits with 0.
    ok(words({"docs", "delete", "announcements/bad"}));
    ok({s("export"), file});

    QFile lock(QDir(folder()).filePath(s("store.lock")));
    // Opening for writing empties the lock file first, so the garbage is its only content. It is
    // closed before the run so that the tool sees the bytes.
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
    lock.write("garbage\n");
    lock.close();
    // Even a plain read of an undamaged document is refused while the lock cannot be understood,
    // and the message must tell the user the way out.
    const Result locked = run(words({"docs", "get", "announcements/good"}));
    EXPECT_EQ(locked.exitCode, 1);
    EXPECT_TRUE(locked.err.contains(s("cannot be read"))) << locked.err.toStdString();
    EXPECT_TRUE(locked.err.contains(s("delete that file"))) << locked.err.toStdString();
}

using CheckTest = CtlFixture;

// A small store with one of each problem: payments of a deleted student and media of a deleted
// album (orphans), and an override of another school under a student.
TEST_F(CheckTest, ListsOrphansAndSchoolMismatchesAndRepairsOnlyTheOrphans)
{
    ASSERT_TRUE(QDir().mkpath(folder()));
    // Written in this order, one command each. students/gone and galleries/gone are never written
    // themselves, which makes the documents below them orphans. The override says XYZ while its
    // student says ABC. The rest is consistent and must not be reported, including the
    // notification, whose school matches the schoolPrefix of its user.
    const QList<std::pair<const char *, const char *>> documents{
        {"schools/ABC", R"({"name": "Alpha"})"},
        {"schools/ABC/payment_plans/p1", R"({"schoolId": "ABC"})"},
        {"students/s1", R"({"schoolId": "ABC", "status": "active"})"},
        {"students/s1/transactions/t1", R"({"schoolId": "ABC", "amountPaid": 10})"},
        {"students/s1/payment_overrides/student_override", R"({"schoolId": "XYZ"})"},
        {"students/gone/transactions/t1", R"({"schoolId": "ABC", "amountPaid": 20})"},
        {"galleries/gone/media/m1", R"({"url": "x"})"},
        {"users/u1", R"({"role": "admin", "schoolPrefix": "ABC"})"},
        {"users/u1/notifications/n1", R"({"schoolId": "ABC"})"},
    };
    for (const auto &[path, json] : documents)
        ok({s("docs"), s("set"), s(path), s(json)});

    // Turns the printed lines into a map from path to problem, so the comparison does not depend
    // on their order. Two lines for the same path would fall together into the last one.
    const auto problems = [](const Result &result) {
        std::map<QString, QString> out;
        for (const QJsonObject &line : result.lines())
            out[line.value(s("path")).toString()] = line.value(s("problem")).toString();
        return out;
    };
    const std::map<QString, QString> expected{
        {s("students/gone/transactions/t1"), s("orphan")},
        {s("galleries/gone/media/m1"), s("orphan")},
        {s("students/s1/payment_overrides/student_override"), s("schoolId mismatch")},
    };

    // Finding problems is itself a failure with code 1, so this uses run; ok would report it as an
    // error.
    const Result checked = run(words({"check"}));
    EXPECT_EQ(checked.exitCode, 1) << checked.err.toStdString();
    EXPECT_EQ(problems(checked), expected);
    // The mismatch is not part of this number: three problems are listed, two of them orphans.
    EXPECT_TRUE(checked.err.contains(s("2 orphaned documents"))) << checked.err.toStdString();
    EXPECT_EQ(run(words({"docs", "get", "students/gone/transactions/t1"})).exitCode, 0)
        << "a check deletes nothing";

    // The orphans are printed, then deleted; the mismatch is left for a person, so the run still fails.
    const Result repaired = run(words({"check", "--repair"}));
    EXPECT_EQ(repaired.exitCode, 1) << repaired.err.toStdString();
    // The repair lists the same three problems as the check before it, so the output is a record
    // of what was deleted.
    EXPECT_EQ(problems(repaired), expected);
    EXPECT_TRUE(repaired.err.contains(s("Deleted 2 orphaned documents"))) << repaired.err.toStdString();
    // Both orphans are gone, and the mismatched override is still there.
    EXPECT_EQ(run(words({"docs", "get", "students/gone/transactions/t1"})).exitCode, 1);
    EXPECT_EQ(run(words({"docs", "get", "galleries/gone/media/m1"})).exitCode, 1);
    EXPECT_EQ(run(words({"docs", "get", "students/s1/payment_overrides/student_override"})).exitCode, 0);

    // Corrects the mismatch as a person would. With the orphans deleted, nothing is left to
    // report.
    ok(words({"docs", "update", "students/s1/payment_overrides/student_override"})
       << s(R"({"schoolId": "ABC"})"));
    // A store without problems gives exit code 0 and no output.
    const Result clean = ok(words({"check"}));
    EXPECT_TRUE(clean.out.isEmpty()) << clean.out.toStdString();
    // The payment of the student who exists must have outlived the repair.
    EXPECT_EQ(ok(words({"docs", "count", "students/s1/transactions"})).out.trimmed(), s("1"));

    // An unknown backend and a stray argument are usage errors, so they give 2 and cannot be
    // mistaken for a check that found problems.
    EXPECT_EQ(run(words({"check", "--backend", "elsewhere"})).exitCode, 2);
    EXPECT_EQ(run(words({"check", "extra"})).exitCode, 2);
}
