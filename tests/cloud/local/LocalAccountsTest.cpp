/*
 * Drives the account service from creation to deletion against real files and checks what callers
 * see: results, error codes, sign-in notifications, reset mails and the bytes on disk. Tests reach
 * the service through accounts(), which opens it on demand; closeAccounts() drops it, so the next
 * accounts() call opens the same file again. Calls return coroutine tasks: await() runs one to its
 * end, and awaitedCode() gives the error code of one that should fail. Reset tokens are read back
 * from the .eml files in the outbox folder, and link expiry is reached by moving m_clock instead
 * of waiting.
 */
#include "LocalServicesFixture.h"

#include <QDirIterator>
#include <QRegularExpression>
#include <functional>
#include <sqlite3.h>

using namespace orvella::cloud;
using namespace orvella::cloud::local;
using namespace orvella::cloud::local::test;

namespace {

// Already trimmed and in lower case, the form in which the service returns addresses, so results
// can be compared with it directly.
const QString knownEmail = QStringLiteral("known@school.example");
const QString knownPassword = QStringLiteral("Known-pass-1");
// The address alone disables nothing: the test creates the account and then calls setDisabled() on
// it.
const QString disabledEmail = QStringLiteral("off@school.example");

// Full paths of the mails written so far, sorted by file name. Tests take at(0) as the first mail
// sent and at(1) as the second, so the names must sort in sending order. A folder that does not
// exist yet gives an empty list.
QStringList outboxFiles(const QString &dataFolder)
{
    const QDir outbox(dataFolder + QStringLiteral("/outbox"));
    QStringList files;
    for (const QString &name : outbox.entryList({QStringLiteral("*.eml")}, QDir::Files, QDir::Name))
        files << outbox.filePath(name);
    return files;
}

// Returns the token of the first reset link in a mail, or an empty string when there is none, so
// callers check the result before using it. The match ends at the first character outside letters,
// digits, '_' and '-', so a link wrapped over two lines would give a shortened token.
QString tokenIn(const QByteArray &message)
{
    const auto match = QRegularExpression(QStringLiteral("orvella://reset-password\\?token=([A-Za-z0-9_-]+)"))
                           .match(QString::fromUtf8(message));
    return match.hasMatch() ? match.captured(1) : QString();
}

} // namespace

// Runs a table of calls that must all fail, against one enabled and one disabled account. Each
// case checks the code, that the error text does not repeat the password, and that nobody is
// signed in afterwards.
TEST_F(LocalServicesTest, AccountCallsFailWithTheirAuthCodes)
{
    // createUser() signs nobody in, unlike createAccount(), so the check for no current user holds
    // from the first case on.
    const QString knownUid = await(accounts().createUser(knownEmail, knownPassword));
    const QString offUid = await(accounts().createUser(disabledEmail, knownPassword));
    await(accounts().setDisabled(offUid, true));

    LocalAccounts &a = accounts();
    struct Case {
        const char *name;
        // A function, not a task: a task would start its work while the table is being built,
        // outside the try block that catches its error.
        std::function<QCoro::Task<>()> call;
        QString password; // must appear in no error text
        const char *code;
    };
    // Builds a deferred sign-in. The inner lambda is a coroutine whose captures live in the lambda
    // object and not in the coroutine's frame, so that object must outlive the task. It does,
    // because the table holds it until the loop is over. E-mail and password are captured by value
    // since the outer parameters are gone by then.
    const auto signIn = [&a](QString email, QString password) {
        return [&a, email, password]() -> QCoro::Task<> { co_await a.signIn(email, password); };
    };
    const auto create = [&a](QString email, QString password) {
        return [&a, email, password]() -> QCoro::Task<> { co_await a.createAccount(email, password); };
    };
    // The codes also fix which check wins. A blank e-mail or empty password is
    // "invalid-credential", a malformed address is "invalid-email" and not "user-not-found", and a
    // disabled account given its right password is "user-disabled". Each case breaks one rule and
    // keeps the other arguments valid, so no other check can explain the code.
    const QList<Case> cases = {
        {"empty e-mail", signIn(QString(), knownPassword), knownPassword, "invalid-credential"},
        {"blank e-mail", signIn(QStringLiteral("   "), knownPassword), knownPassword, "invalid-credential"},
        {"empty password", signIn(knownEmail, QString()), QString(), "invalid-credential"},
        {"no at sign", signIn(QStringLiteral("known.school.example"), knownPassword), knownPassword,
         "invalid-email"},
        {"two at signs", signIn(QStringLiteral("a@b@school.example"), knownPassword), knownPassword,
         "invalid-email"},
        {"space inside", signIn(QStringLiteral("kno wn@school.example"), knownPassword), knownPassword,
         "invalid-email"},
        {"header injection",
         signIn(QStringLiteral("known@school.example\r\nBcc: x@y.example"), knownPassword), knownPassword,
         "invalid-email"},
        {"unknown e-mail", signIn(QStringLiteral("nobody@school.example"), knownPassword), knownPassword,
         "user-not-found"},
        {"wrong password", signIn(knownEmail, QStringLiteral("Wrong-pass-9")), QStringLiteral("Wrong-pass-9"),
         "wrong-password"},
        {"password differing in case", signIn(knownEmail, knownPassword.toUpper()), knownPassword.toUpper(),
         "wrong-password"},
        {"disabled account", signIn(disabledEmail, knownPassword), knownPassword, "user-disabled"},
        {"e-mail in use, other case and spaces",
         create(QStringLiteral(" KNOWN@School.example "), QStringLiteral("Other-1")),
         QStringLiteral("Other-1"), "email-already-in-use"},
        {"five-character password", create(QStringLiteral("new@school.example"), QStringLiteral("abcde")),
         QStringLiteral("abcde"), "weak-password"},
        {"create without password", create(QStringLiteral("new@school.example"), QString()), QString(),
         "invalid-credential"},
        {"create with malformed e-mail", create(QStringLiteral("new@school"), knownPassword), knownPassword,
         "invalid-email"},
        {"reset for unknown e-mail",
         [&a]() -> QCoro::Task<> {
             // co_await drops whatever the call returns, which lets calls with different result
             // types share the table's Task<> signature.
             co_await a.sendPasswordResetEmail(QStringLiteral("nobody@school.example"));
         },
         QString(), "user-not-found"},
        {"reset for malformed e-mail",
         [&a]() -> QCoro::Task<> { co_await a.sendPasswordResetEmail(QStringLiteral("nobody")); }, QString(),
         "invalid-email"},
        {"admin: e-mail in use",
         [&a]() -> QCoro::Task<> {
             // Differs from the stored address in case alone, so the uniqueness check has to
             // compare normalized addresses on the admin path too.
             co_await a.createUser(QStringLiteral("Known@School.Example"), QStringLiteral("Other-1"));
         },
         QStringLiteral("Other-1"), "email-already-in-use"},
        {"admin: weak password",
         [&a, knownUid]() -> QCoro::Task<> { co_await a.setPassword(knownUid, QStringLiteral("12345")); },
         QStringLiteral("12345"), "weak-password"},
        {"admin: delete unknown uid",
         [&a]() -> QCoro::Task<> { co_await a.deleteUser(QStringLiteral("no-such-uid")); }, QString(),
         "not-found"},
        {"admin: disable unknown uid",
         [&a]() -> QCoro::Task<> { co_await a.setDisabled(QStringLiteral("no-such-uid"), true); }, QString(),
         "not-found"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Stays "none" if the call does not throw, so an unexpected success fails the comparison
        // below.
        QString code = QStringLiteral("none");
        try {
            await(c.call());
        } catch (const CloudError &e) {
            code = e.code();
            EXPECT_FALSE(e.message().isEmpty());
            // Every string contains the empty string, so cases without a password have to skip the
            // search.
            if (!c.password.isEmpty()) {
                EXPECT_FALSE(e.message().contains(c.password));
                EXPECT_FALSE(QString::fromUtf8(e.what()).contains(c.password));
            }
        }
        EXPECT_EQ(code, QString::fromLatin1(c.code));
        // Checked after every case, so a session left behind is reported under the case that
        // caused it.
        EXPECT_FALSE(a.currentUser().has_value());
    }
    // Nothing that failed created an account; the known one still signs in, however its e-mail is typed.
    EXPECT_EQ(await(a.listUsers()).size(), 2);
    EXPECT_EQ(await(a.signIn(QStringLiteral("  Known@SCHOOL.example\t"), knownPassword)).uid, knownUid);
}

// Follows one service through create, sign-out, failed and successful sign-in, a second account
// and deletion, counting notifications after each step. Only real changes of the current user may
// add one.
TEST_F(LocalServicesTest, SignInStateChangesAreAnnouncedAndReadable)
{
    LocalAccounts &a = accounts();
    QList<std::optional<AuthUser>> seen; // currentUser() at each notification
    // Reads currentUser() inside the handler, which shows that the new state is already in place
    // when the signal is emitted.
    QObject::connect(&a, &AuthBackend::authStateChanged, [&] { seen.append(a.currentUser()); });

    const AuthUser created =
        await(a.createAccount(QStringLiteral(" New.Teacher@School.Example"), knownPassword));
    // The leading space and the capitals are gone: the normalized address is what callers get
    // back.
    EXPECT_EQ(created.email, QStringLiteral("new.teacher@school.example"));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[A-Za-z0-9]{28}$")).match(created.uid).hasMatch())
        << created.uid.toStdString();
    // ASSERT instead of EXPECT, because at(0) on an empty list would abort the whole run.
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(seen.at(0), created);

    await(a.signOut());
    await(a.signOut()); // nothing changes: no notification
    ASSERT_EQ(seen.size(), 2);
    EXPECT_FALSE(seen.at(1).has_value());

    EXPECT_EQ(awaitedCode(a.signIn(created.email, QStringLiteral("not-it-at-all"))),
              QStringLiteral("wrong-password"));
    // A failed sign-in announces nothing; the user was signed out before it and still is.
    EXPECT_EQ(seen.size(), 2);

    EXPECT_EQ(await(a.signIn(created.email, knownPassword)), created);
    ASSERT_EQ(seen.size(), 3);
    EXPECT_EQ(seen.at(2), created);

    // A second account gets another uid, and signing in as it replaces the current user.
    const AuthUser other = await(a.createAccount(QStringLiteral("other@school.example"), knownPassword));
    EXPECT_NE(other.uid, created.uid);
    // Going from one account straight to the other is a single notification, with no signed-out
    // state announced in between.
    ASSERT_EQ(seen.size(), 4);
    EXPECT_EQ(a.currentUser(), other);

    // Deleting the signed-in account signs it out.
    await(a.deleteUser(other.uid));
    ASSERT_EQ(seen.size(), 5);
    EXPECT_FALSE(a.currentUser().has_value());
    // A deleted account answers like one that never existed, even when the password was right.
    EXPECT_EQ(awaitedCode(a.signIn(other.email, knownPassword)), QStringLiteral("user-not-found"));
}

// The session lives in memory while the account is on disk: reopening the same file forgets who
// was signed in, yet the same credentials give back an equal user.
TEST_F(LocalServicesTest, ANewProcessStartsSignedOut)
{
    const AuthUser user = await(accounts().createAccount(knownEmail, knownPassword));
    // Without this, the signed-out check after reopening would also pass if creation had never
    // signed anyone in.
    ASSERT_TRUE(accounts().currentUser().has_value());
    closeAccounts();
    EXPECT_FALSE(accounts().currentUser().has_value());
    EXPECT_EQ(await(accounts().signIn(knownEmail, knownPassword)), user);
}

// Starts two calls, closes the service before either is awaited, and expects both to finish with
// their normal results.
TEST_F(LocalServicesTest, ClosingTheAccountsWhileACallIsUnderWayIsSafe)
{
    const QString uid = await(accounts().createUser(knownEmail, knownPassword));
    auto signIn = accounts().signIn(knownEmail, knownPassword);
    // Started second, so it must also take effect second: the sign-in still finds the account that
    // this call removes.
    auto removal = accounts().deleteUser(uid);
    closeAccounts();
    EXPECT_EQ(await(std::move(signIn)).uid, uid);
    await(std::move(removal));
    // Runs on a newly opened service, so it shows that the deletion reached the file.
    EXPECT_EQ(awaitedCode(accounts().signIn(knownEmail, knownPassword)), QStringLiteral("user-not-found"));
}

TEST_F(LocalServicesTest, ADisabledAccountCannotSignInUntilEnabled)
{
    LocalAccounts &a = accounts();
    const QString uid = await(a.createUser(knownEmail, knownPassword));
    // Signed in first, so that disabling has a session to end.
    await(a.signIn(knownEmail, knownPassword));
    int notifications = 0;
    // Connected after the sign-in, so the counter sees only what disabling causes.
    QObject::connect(&a, &AuthBackend::authStateChanged, [&] { ++notifications; });

    await(a.setDisabled(uid, true));
    EXPECT_FALSE(a.currentUser().has_value()) << "disabling ends the account's session";
    EXPECT_EQ(notifications, 1);
    EXPECT_EQ(awaitedCode(a.signIn(knownEmail, knownPassword)), QStringLiteral("user-disabled"));
    // Without the password, the account's state is not told.
    EXPECT_EQ(awaitedCode(a.signIn(knownEmail, QStringLiteral("guessing"))),
              QStringLiteral("wrong-password"));
    // A disabled account can still be looked up, and the lookup ignores case as sign-in does.
    const auto record = await(a.findByEmail(QStringLiteral("KNOWN@school.example")));
    ASSERT_TRUE(record.has_value());
    EXPECT_TRUE(record->disabled);
    EXPECT_EQ(record->uid, uid);

    await(a.setDisabled(uid, false));
    // The old password works again, so disabling and enabling leave the stored credentials alone.
    EXPECT_EQ(await(a.signIn(knownEmail, knownPassword)).uid, uid);
    EXPECT_FALSE(await(a.listUsers()).at(0).disabled);
}

// createUser() and setPassword() act on another account and must leave the admin's session alone,
// without even a notification that would make listeners reload.
TEST_F(LocalServicesTest, CreatingAnAccountForSomeoneElseKeepsWhoIsSignedIn)
{
    LocalAccounts &a = accounts();
    const AuthUser admin = await(a.createAccount(QStringLiteral("admin@school.example"), knownPassword));
    int notifications = 0;
    QObject::connect(&a, &AuthBackend::authStateChanged, [&] { ++notifications; });

    const QString teacherUid =
        await(a.createUser(QStringLiteral("Teacher@School.example"), QStringLiteral("Teach-1")));
    EXPECT_EQ(a.currentUser(), admin);
    EXPECT_EQ(notifications, 0);
    await(a.setPassword(teacherUid, QStringLiteral("Teach-2")));
    EXPECT_EQ(a.currentUser(), admin);

    const auto found = await(a.findByEmail(QStringLiteral("teacher@school.example")));
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->uid, teacherUid);
    // An unknown address is an empty result here, not the "user-not-found" error that signing in
    // gives.
    EXPECT_FALSE(await(a.findByEmail(QStringLiteral("nobody@school.example"))).has_value());
    QStringList emails;
    for (const AccountRecord &r : await(a.listUsers()))
        emails << r.email;
    // Exact comparison: both addresses are in lower case, and the admin, created first, is listed
    // first.
    EXPECT_EQ(emails, (QStringList{QStringLiteral("admin@school.example"),
                                   QStringLiteral("teacher@school.example")}));

    // setPassword() replaces the password; the one given at creation stops working at once.
    EXPECT_EQ(awaitedCode(a.signIn(QStringLiteral("teacher@school.example"), QStringLiteral("Teach-1"))),
              QStringLiteral("wrong-password"));
    EXPECT_EQ(await(a.signIn(QStringLiteral("teacher@school.example"), QStringLiteral("Teach-2"))).uid,
              teacherUid);
}

// Checks the mail's format first, since the token is cut out of its text, and then takes the link
// through a refused, a successful and a repeated use.
TEST_F(LocalServicesTest, ResetMailCarriesALinkThatWorksOnce)
{
    LocalAccounts &a = accounts();
    const AuthUser user = await(a.createAccount(knownEmail, knownPassword));
    await(a.sendPasswordResetEmail(QStringLiteral("KNOWN@school.example ")));

    const QStringList files = outboxFiles(dataFolder());
    ASSERT_EQ(files.size(), 1);
    const QByteArray message = readAll(files.at(0));
    const qsizetype bodyStart = message.indexOf("\r\n\r\n");
    ASSERT_GT(bodyStart, 0) << "headers end with an empty CRLF line";
    // The extra 2 keeps the CRLF that ends the last header, so a search for "\r\nTo: ...\r\n" also
    // matches when To is the last one. With the blank line found at 300, the headers are the first
    // 302 bytes.
    const QByteArray headers = message.left(bodyStart + 2);
    // A header counts only at the start of the message or right after a CRLF, so the same words
    // inside another header's value do not match.
    for (const char *name : {"Date: ", "From: ", "Subject: ", "Message-ID: <", "MIME-Version: 1.0\r\n"})
        EXPECT_TRUE(headers.startsWith(name) || headers.contains(QByteArray(QByteArray("\r\n") + name)))
            << name;
    EXPECT_TRUE(headers.contains("\r\nTo: known@school.example\r\n"));
    EXPECT_FALSE(message.contains(knownPassword.toUtf8()));
    // 998 is the mail standard's limit for a line without its CRLF. Splitting at '\n' leaves the
    // '\r' in the count, so this check is one character stricter.
    for (const QByteArray &line : message.split('\n'))
        EXPECT_LE(line.size(), 998);
    const QString token = tokenIn(message);
    ASSERT_GE(token.size(), 40) << message.toStdString();

    // A weak new password leaves the link usable.
    EXPECT_EQ(awaitedCode(a.redeemPasswordReset(token, QStringLiteral("short"))),
              QStringLiteral("weak-password"));
    // Must come after the weak attempt and before the repeated one: the first shows that a refusal
    // does not use up the link, the second that a success does.
    await(a.redeemPasswordReset(token, QStringLiteral("Brand-new-2")));
    EXPECT_EQ(awaitedCode(a.redeemPasswordReset(token, QStringLiteral("Third-one-3"))),
              LocalAuthErrorCode::InvalidActionCode);
    // Swaps the last character for 'A', or for 'B' if it already is 'A', so the altered token
    // always differs from the real one while keeping its length and alphabet.
    EXPECT_EQ(awaitedCode(a.redeemPasswordReset(token.left(token.size() - 1) +
                                                    QLatin1Char(token.endsWith(u'A') ? 'B' : 'A'),
                                                QStringLiteral("Third-one-3"))),
              LocalAuthErrorCode::InvalidActionCode);

    EXPECT_EQ(awaitedCode(a.signIn(knownEmail, knownPassword)), QStringLiteral("wrong-password"));
    // The password offered with the used and the altered token was not stored; only the one from
    // the successful reset signs in.
    EXPECT_EQ(awaitedCode(a.signIn(knownEmail, QStringLiteral("Third-one-3"))),
              QStringLiteral("wrong-password"));
    EXPECT_EQ(await(a.signIn(knownEmail, QStringLiteral("Brand-new-2"))), user);
}

// Takes two links made 10 ms apart to the edge of their lifetime. With the first mail at time 0,
// the clock reaches 3,600,000 ms, where the first link is exactly one hour old and refused: the
// end itself no longer counts as valid.
TEST_F(LocalServicesTest, ResetLinkExpiresAfterOneHour)
{
    LocalAccounts &a = accounts();
    const QString uid = await(a.createUser(knownEmail, knownPassword));
    await(a.sendPasswordResetEmail(knownEmail));
    m_clock->advanceMSecs(10);
    await(a.sendPasswordResetEmail(knownEmail));
    const QStringList files = outboxFiles(dataFolder());
    ASSERT_EQ(files.size(), 2);
    const QString first = tokenIn(readAll(files.at(0)));
    const QString second = tokenIn(readAll(files.at(1)));
    ASSERT_FALSE(first.isEmpty());
    // Each request makes its own token. The first is later refused as expired and not as invalid,
    // so the second request did not cancel it.
    ASSERT_NE(first, second);

    // At its end the first link is refused; just before, the second (10 ms younger) still works.
    m_clock->advanceMSecs(3'600'000 - 10);
    EXPECT_EQ(awaitedCode(a.redeemPasswordReset(first, QStringLiteral("Too-late-1"))),
              LocalAuthErrorCode::ExpiredActionCode);
    EXPECT_EQ(awaitedCode(a.signIn(knownEmail, QStringLiteral("Too-late-1"))),
              QStringLiteral("wrong-password"));
    // One millisecond back, the time is 3,599,999 ms and the second link, made at 10 ms, is
    // 3,599,989 ms old.
    m_clock->advanceMSecs(-1);
    await(a.redeemPasswordReset(second, QStringLiteral("Just-in-time-1")));
    EXPECT_EQ(await(a.signIn(knownEmail, QStringLiteral("Just-in-time-1"))).uid, uid);
}

// Searches the raw database files for every secret the test used. The four passwords go in by four
// routes: admin creation, own account, admin change and reset.
TEST_F(LocalServicesTest, AccountsFileHoldsNoClearTextSecret)
{
    LocalAccounts &a = accounts();
    const QStringList passwords = {QStringLiteral("Zebra-Clear-71"), QStringLiteral("Quokka-Clear-72"),
                                   QStringLiteral("Ibis-Clear-73"), QStringLiteral("Wombat-Clear-74")};
    const QString uid = await(a.createUser(QStringLiteral("one@school.example"), passwords.at(0)));
    await(a.createAccount(QStringLiteral("two@school.example"), passwords.at(1)));
    await(a.setPassword(uid, passwords.at(2)));
    await(a.sendPasswordResetEmail(QStringLiteral("one@school.example")));
    const QString token = tokenIn(readAll(outboxFiles(dataFolder()).at(0)));
    await(a.sendPasswordResetEmail(QStringLiteral("two@school.example")));
    // This link is never redeemed, so its token is searched for while the reset is still pending;
    // the other one has been used.
    const QString unusedToken = tokenIn(readAll(outboxFiles(dataFolder()).at(1)));
    await(a.redeemPasswordReset(token, passwords.at(3)));

    QByteArray everything; // the database, with whatever its WAL still holds
    // The pattern also takes in SQLite's side files. The service is still open, so recent changes
    // may be in the WAL and not yet in the main file.
    QDirIterator it(dataFolder(), {QStringLiteral("accounts.sqlite*")}, QDir::Files);
    while (it.hasNext())
        everything += readAll(it.next());
    ASSERT_FALSE(everything.isEmpty());
    // The prefix of an encoded Argon2id hash. Finding it proves that the bytes read do include the
    // stored credentials, so the absence checks below mean something.
    EXPECT_TRUE(everything.contains("$argon2id$"));
    for (const QString &secret : passwords + QStringList{token, unusedToken}) {
        EXPECT_FALSE(everything.contains(secret.toUtf8())) << secret.toStdString();
        // The same secret as QString holds it in memory, two bytes per unit, in case text was
        // stored as UTF-16; the UTF-8 search would miss that.
        const QByteArray utf16(reinterpret_cast<const char *>(secret.utf16()), secret.size() * 2);
        EXPECT_FALSE(everything.contains(utf16)) << secret.toStdString();
    }
}

// Opening must fail on a file that is not a database, on one that belongs to something else and on
// one with a higher version, and must leave its bytes as they were.
TEST_F(LocalServicesTest, RefusesAccountsFilesThatAreNotItsOwn)
{
    const QString file = dataFolder() + QStringLiteral("/accounts.sqlite");
    ASSERT_TRUE(QDir().mkpath(dataFolder()));
    // Changes the file directly through SQLite, behind the service's back; sqlite3_open() creates
    // it if it is absent.
    const auto sql = [&](const char *statements) {
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open(file.toUtf8().constData(), &db), SQLITE_OK);
        sqlite3_exec(db, statements, nullptr, nullptr, nullptr);
        sqlite3_close(db);
    };
    struct Case {
        const char *name;
        std::function<void()> make;
    };
    const QList<Case> cases = {
        {"a text file",
         [&] {
             QFile f(file);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write(QByteArray(4096, 'x'));
         }},
        {"the document store's file", [&] { sql("PRAGMA application_id=1330796108; CREATE TABLE t(x);"); }},
        {"a newer accounts file",
         [&] {
             // Lets the service create a genuine file and closes it, so that the raised version is
             // the only thing wrong with it.
             accounts();
             closeAccounts();
             sql("PRAGMA user_version=99");
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The side files go too: SQLite could otherwise apply a WAL left by the previous case to
        // the new file.
        for (const char *suffix : {"", "-wal", "-shm"})
            QFile::remove(file + QString::fromLatin1(suffix));
        c.make();
        // Read after make() and before the attempt to open, so any write made during the refusal
        // shows up as a difference.
        const QByteArray before = readAll(file);
        EXPECT_EQ(errorCodeOf([&] { accounts(); }), QStringLiteral("failed-precondition"));
        EXPECT_EQ(readAll(file), before);
    }
}
