// The application's own requests, as its page and service tests sent them to the local store, sent
// again to the official Firestore emulator started with firestore.rules, each as the account that
// sent it. Before each request the emulator is brought (as its owner) to the contents the local
// store had when the request was made, so every request meets the data it met in its test. A
// refusal (PERMISSION_DENIED) fails the recorded test and names the request and the account.
//
// The requests come from the page tests run with ORVELLA_RECORD_REQUESTS (support/AppFixture.h);
// ctest runs those first.

#include "cloud/CloudError.h"
#include "cloud/firebase/RestDocumentStore.h"
#include "support/Await.h"
#include "support/FirestoreEmulator.h"
#include "support/RequestCodec.h"
#include "support/UnsignedIdToken.h"
#include "support/WaitUntil.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <gtest/gtest.h>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <utility>

namespace orvella::test {
namespace {

using namespace orvella::cloud;

// Replays recorded requests against a Firestore emulator to show that the security rules let each
// one through. Every recording becomes one parameterized test, whose entries go in file order to a
// Replayer. The Replayer tracks what the local store held, writes the differences to the emulator
// as the owner, then sends the request through a store signed in as the recorded account. The
// emulator, its start failure and the collected answers are statics of ReplayEmulator, shared by
// the whole run and printed at its end. A separate test reads the same files without the emulator
// and checks that they cover the expected kinds of request.
const QString ProjectId = QStringLiteral("demo-replay");

QString recordedFolder()
{
    // A variable that is set but empty counts as unset, so the folder compiled in is used for
    // both.
    const QString folder = qEnvironmentVariable("ORVELLA_RECORD_REQUESTS");
    return folder.isEmpty() ? QStringLiteral(ORVELLA_RECORDED_REQUESTS_DIR) : folder;
}

struct Recording {
    std::string name; // Suite_Test, for gtest
    QString file;
};

// gtest finds this by argument-dependent lookup when it prints a parameter; without it a failure
// would show the struct as raw bytes.
void PrintTo(const Recording &recording, std::ostream *os)
{
    *os << recording.name;
}

// Called both when gtest instantiates the replay tests and by the coverage test, so the two work
// from the same folder and pattern.
std::vector<Recording> recordings()
{
    std::vector<Recording> found;
    const QDir folder(recordedFolder());
    // Sorting by name keeps the order of the tests the same from run to run. A folder that does
    // not exist gives an empty list, not an error.
    const QStringList files = folder.entryList({QStringLiteral("*.jsonl")}, QDir::Files, QDir::Name);
    for (const QString &file : files) {
        // Drops the six characters of ".jsonl": "PageTest.Opens.jsonl" becomes "PageTest.Opens",
        // and with the next line "PageTest_Opens".
        QString name = file.chopped(6);
        // gtest accepts only letters, digits and underscores in a parameter's name, and the names
        // must differ from one another.
        name.replace(QLatin1Char('.'), QLatin1Char('_'));
        found.push_back({name.toStdString(), folder.filePath(file)});
    }
    return found;
}

// Each line is a JSON object of its own. A file that cannot be opened gives an empty list. A line
// that does not parse becomes an empty object, whose empty op send() reports as an unknown
// operation.
QList<QJsonObject> readLines(const QString &file)
{
    QList<QJsonObject> lines;
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return lines;
    while (!in.atEnd()) {
        const QByteArray line = in.readLine().trimmed();
        if (!line.isEmpty())
            lines.append(QJsonDocument::fromJson(line).object());
    }
    return lines;
}

// ---- One emulator with the rules for the whole run ------------------------------------------------

class ReplayEmulator : public ::testing::Environment {
public:
    // Leaves one of three states for the fixture to read: both statics empty (not installed, tests
    // skip), a text in failure (did not start, tests fail), or a running emulator in instance.
    void SetUp() override
    {
        if (!FirestoreEmulator::isInstalled())
            return;
        auto emulator = std::make_unique<FirestoreEmulator>();
        emulator->setRulesFile(QStringLiteral(ORVELLA_FIRESTORE_RULES));
        try {
            emulator->start();
        } catch (const std::exception &error) {
            // The message is kept instead of thrown on, so that each replay test can report it
            // from its own SetUp.
            failure = error.what();
            return;
        }
        std::cout << "[ emulator ] answering with the rules on " << emulator->baseUrl().toStdString()
                  << " after " << emulator->startupTime().count() << " ms" << std::endl;
        // Handed over only after start() has returned, so a non-null instance means that the
        // emulator was started.
        instance = std::move(emulator);
    }

    // Runs once after the last test and gathers in one place what the single tests appended, so
    // the refusals of all recordings can be read together.
    void TearDown() override
    {
        if (!refusals.isEmpty()) {
            std::cout << "\n[ refusals ] " << refusals.size() << " request(s) refused by firestore.rules:\n";
            for (const QString &refusal : std::as_const(refusals))
                std::cout << "  " << refusal.toStdString() << '\n';
        }
        if (!otherErrors.isEmpty()) {
            std::cout << "\n[ other answers ] " << otherErrors.size()
                      << " request(s) failed on the emulator for another reason (not a refusal):\n";
            for (const QString &error : std::as_const(otherErrors))
                std::cout << "  " << error.toStdString() << '\n';
        }
        std::cout.flush();
        // As a static it would otherwise live until the program exits; here it is released while
        // the test run is still in progress.
        instance.reset();
    }

    static inline std::unique_ptr<FirestoreEmulator> instance;
    static inline std::string failure;
    static inline QStringList refusals;
    static inline QStringList otherErrors;
};

// The initializer registers the environment before main runs, and the variable exists only for
// that. gtest takes ownership of the object and deletes it.
[[maybe_unused]] auto *const environment = ::testing::AddGlobalTestEnvironment(new ReplayEmulator);

// ---- Replaying one test's requests ----------------------------------------------------------------

// A transaction whose body gave up in its test: its reads are sent, then nothing is committed.
struct BodyGaveUp {};

// Serves one recording from its first entry to its last: an entry carries only the changes since
// the one before, so skipping or reordering entries would give later requests the wrong data.
// Needs a running emulator, as store() dereferences ReplayEmulator::instance.
class Replayer {
public:
    // The emulator takes the bearer token "owner" as an administrator to whom the rules do not
    // apply, so the preparing writes cannot be refused by them.
    Replayer() { m_owner = store(QStringLiteral("owner")); }

    // Brings the emulator to the contents the entry's request found, then sends it as its account.
    // Returns the refusal, or an empty text when it was allowed.
    void replay(const QJsonObject &entry)
    {
        // The entry's changes come first because they describe what the request found. What the
        // request itself changed arrives with the changes of a later entry.
        follow(entry);
        // Kept outside the try: an error while preparing the data leaves replay() as an exception
        // and is not listed as the answer to the recorded request.
        synchronize();
        const QString account = entry.value(QStringLiteral("account")).toString();
        const QString op = entry.value(QStringLiteral("op")).toString();
        try {
            send(account, op, entry);
        } catch (const CloudError &error) {
            // The emulator's reason runs over many lines (the rule's trace): its start is enough.
            const QString reason = error.message().simplified().left(160);
            // Gives a line such as "PageTest.Opens #3 as u1 (teacher): get users/u2 —
            // permission-denied: ...". The last four texts go into one arg() call, so that a
            // percent sign and digit inside a query or reason is not taken for a placeholder.
            const QString line = QStringLiteral("%1 #%2 as %3: %4 — %5: %6")
                                     .arg(entry.value(QStringLiteral("test")).toString())
                                     .arg(m_index)
                                     .arg(who(account), describe(op, entry), error.code(), reason);
            // Only refusals fail the test. Any other code, such as a timeout, is listed in the
            // summary at the end of the run.
            if (error.code() == QLatin1StringView("permission-denied"))
                refusals.append(line);
            else
                otherErrors.append(line);
        } catch (const BodyGaveUp &) {
        }
        // A write the rules allowed has changed the emulator: what it holds there is known again at
        // the next synchronization, from the local contents.
        for (const QString &path : writtenPaths(op, entry)) {
            // Both steps are needed. If tasks/t1 was written and the local contents have it, its
            // absence from m_known makes synchronize() set it again; if they do not have it,
            // m_stale makes synchronize() delete it. This is done after a failed request too,
            // where it costs at most a needless write.
            m_known.remove(path);
            m_stale.insert(path);
        }
        // Counts every entry, allowed or not, so the number in a message is the entry's zero-based
        // place among the recording's non-empty lines.
        ++m_index;
    }

    // The answers of this recording alone; the test appends them to the lists of the same names in
    // ReplayEmulator.
    QStringList refusals;
    QStringList otherErrors;

private:
    std::unique_ptr<firebase::RestDocumentStore> store(const QString &token)
    {
        firebase::RestStoreOptions options;
        options.baseUrl = ReplayEmulator::instance->baseUrl();
        options.projectId = ProjectId;
        // The token is copied into the callback, so a store keeps presenting the same identity for
        // as long as it lives.
        options.accessToken = [token] { return token; };
        options.listenEndpoint = QStringLiteral("127.0.0.1:%1").arg(ReplayEmulator::instance->port());
        options.listenTls = false;
        options.requestTimeout = std::chrono::seconds(20);
        return std::make_unique<firebase::RestDocumentStore>(std::move(options));
    }

    // Creates an account's store on first use and keeps it for the rest of the recording. An empty
    // account gets an empty token, which stands for a request with nobody signed in; the others
    // get an unsigned token, which the emulator accepts.
    DocumentStore &as(const QString &account)
    {
        auto &slot = m_accounts[account];
        if (!slot)
            slot = store(account.isEmpty() ? QString()
                                           : QString::fromLatin1(unsignedIdToken(ProjectId, account)));
        return *slot;
    }

    // Reads the role from the local contents, not from the emulator, so the message shows the
    // profile as it was when the request was made and costs no further request.
    QString who(const QString &account) const
    {
        if (account.isEmpty())
            return QStringLiteral("nobody signed in");
        const auto profile = m_local.constFind(QStringLiteral("users/") + account);
        const QString role = profile == m_local.cend() ? QStringLiteral("no profile")
                                                       : profile->value(QStringLiteral("role")).toString();
        return QStringLiteral("%1 (%2)").arg(account, role);
    }

    // Only builds the text for a message. Operations are told apart by name, and whatever is not a
    // read, a listener or a commit is described as a transaction.
    static QString describe(const QString &op, const QJsonObject &entry)
    {
        if (op == QLatin1StringView("get") || op == QLatin1StringView("listenDocument"))
            return op + QLatin1Char(' ') + entry.value(QStringLiteral("path")).toString();
        if (op == QLatin1StringView("query") || op == QLatin1StringView("count") ||
            op == QLatin1StringView("listenQuery"))
            return op + QLatin1Char(' ') +
                   requests::describeQuery(
                       requests::decodeQuery(entry.value(QStringLiteral("query")).toObject()));
        const QString writes =
            requests::describeWrites(requests::decodeWrites(entry.value(QStringLiteral("writes")).toArray()));
        if (op == QLatin1StringView("commit"))
            return QStringLiteral("commit [%1]").arg(writes);
        QStringList reads;
        for (const QJsonValue &path : entry.value(QStringLiteral("reads")).toArray())
            reads.append(path.toString());
        return QStringLiteral("transaction reads [%1] writes [%2]%3")
            .arg(reads.join(QStringLiteral(", ")), writes,
                 entry.value(QStringLiteral("bodyFailed")).toBool() ? QStringLiteral(" (gave up)")
                                                                    : QString());
    }

    // Empty for reads and listeners. For a transaction that gave up, its recorded writes are still
    // listed; treating them as changed is harmless, since the next synchronization settles them.
    static QStringList writtenPaths(const QString &op, const QJsonObject &entry)
    {
        QStringList paths;
        if (op == QLatin1StringView("commit") || op == QLatin1StringView("transaction"))
            for (const QJsonValue &write : entry.value(QStringLiteral("writes")).toArray())
                paths.append(write.toObject().value(QStringLiteral("path")).toString());
        return paths;
    }

    // The local contents at this entry: the one before's, with its changes.
    void follow(const QJsonObject &entry)
    {
        // A put holds the whole document and replaces the one kept for its path. Removals follow,
        // so a path named in both ends up removed.
        for (const QJsonValue &put : entry.value(QStringLiteral("put")).toArray()) {
            const DocumentSnapshot document = requests::decodeDocument(put.toObject());
            m_local.insert(document.path().toString(), document.data());
        }
        for (const QJsonValue &path : entry.value(QStringLiteral("remove")).toArray())
            m_local.remove(path.toString());
    }

    // Writes, as the owner, what differs between the emulator and the local contents.
    void synchronize()
    {
        // Starts with one empty batch so that back() is valid. next() opens another at 500 writes:
        // 1,001 changes go out as 500, 500 and 1.
        std::vector<WriteBatch> batches(1);
        const auto next = [&]() -> WriteBatch & {
            if (batches.back().size() >= 500)
                batches.emplace_back();
            return batches.back();
        };
        // On the first entry m_known is empty, so all the local documents are written; later only
        // those that are new, changed or dropped from m_known after a replayed write.
        for (auto it = m_local.cbegin(); it != m_local.cend(); ++it) {
            const auto known = m_known.constFind(it.key());
            if (known == m_known.cend() || *known != it.value())
                next().set(DocumentPath::parse(it.key()), it.value());
        }
        // Candidates for deletion are the paths the emulator is known to hold and those a request
        // may have written. The set keeps a path found in both from being deleted twice.
        QSet<QString> gone = m_stale;
        for (auto it = m_known.cbegin(); it != m_known.cend(); ++it)
            gone.insert(it.key());
        // A path still in the local contents was dealt with by the loop above, so no path is both
        // set and removed. A stale path may never have been created, if its write was refused;
        // Firestore accepts deleting a document that does not exist.
        for (const QString &path : std::as_const(gone))
            if (!m_local.contains(path))
                next().remove(DocumentPath::parse(path));
        // With nothing to change, the first batch is still empty and no commit is sent.
        for (WriteBatch &batch : batches)
            if (!batch.isEmpty())
                await(m_owner->commit(std::move(batch)));
        // Updated only after the commits have succeeded; an exception from one leaves m_known and
        // m_stale as they were.
        m_known = m_local;
        m_stale.clear();
    }

    // The answers are discarded, as only being let through matters: a refusal or other error comes
    // out as an exception for replay() to sort.
    void send(const QString &account, const QString &op, const QJsonObject &entry)
    {
        DocumentStore &store = as(account);
        if (op == QLatin1StringView("get")) {
            (void)await(
                store.getDocument(DocumentPath::parse(entry.value(QStringLiteral("path")).toString())));
        } else if (op == QLatin1StringView("query")) {
            (void)await(
                store.getQuery(requests::decodeQuery(entry.value(QStringLiteral("query")).toObject())));
        } else if (op == QLatin1StringView("count")) {
            (void)await(store.count(requests::decodeQuery(entry.value(QStringLiteral("query")).toObject())));
        } else if (op == QLatin1StringView("commit")) {
            await(store.commit(requests::decodeWrites(entry.value(QStringLiteral("writes")).toArray())));
        } else if (op == QLatin1StringView("transaction")) {
            transaction(store, entry);
        } else if (op == QLatin1StringView("listenQuery") || op == QLatin1StringView("listenDocument")) {
            listen(store, op, entry);
        } else {
            // A kind of operation added to the recorder but not here fails the test instead of
            // being passed over.
            ADD_FAILURE() << "Unknown recorded operation " << op.toStdString();
        }
    }

    // Plays the recorded reads and writes in place of the original body, whose logic is not run
    // again.
    static void transaction(DocumentStore &store, const QJsonObject &entry)
    {
        QList<DocumentPath> reads;
        for (const QJsonValue &path : entry.value(QStringLiteral("reads")).toArray())
            reads.append(DocumentPath::parse(path.toString()));
        const WriteBatch writes = requests::decodeWrites(entry.value(QStringLiteral("writes")).toArray());
        const bool gaveUp = entry.value(QStringLiteral("bodyFailed")).toBool();
        await(store.runTransaction(
            [reads, writes, gaveUp](Transaction &transaction) -> QCoro::Task<> {
                // All the reads come before the first write, as Firestore requires in a
                // transaction.
                for (const DocumentPath &path : reads) {
                    auto reading = transaction.get(path);
                    co_await std::move(reading);
                }
                // Thrown before any write is queued. The exception travels through await() to
                // replay(), which ignores it, so a body that gave up counts as neither refusal nor
                // error, while a refused read before it is still reported.
                if (gaveUp)
                    throw BodyGaveUp{};
                // A create is told from a set by its mustNotExist flag, so the flag is tested
                // before falling through to set, which would lose the condition that the document
                // must be new.
                for (const Write &write : writes.writes()) {
                    if (write.kind == Write::Kind::Delete)
                        transaction.remove(write.path);
                    else if (write.kind == Write::Kind::Update)
                        transaction.update(write.path, write.data);
                    else if (write.mustNotExist)
                        transaction.create(write.path, write.data);
                    else
                        transaction.set(write.path, write.data, write.merge);
                }
            },
            1));
    }

    // A listener is allowed when its first snapshot arrives; a refusal ends it with an error.
    static void listen(DocumentStore &store, const QString &op, const QJsonObject &entry)
    {
        // Both variables are written by the callbacks through references. They are declared before
        // the registration and therefore outlive it.
        bool answered = false;
        std::optional<CloudError> failure;
        const auto onError = [&](const CloudError &error) {
            failure = error;
            answered = true;
        };
        ListenerRegistration registration =
            op == QLatin1StringView("listenQuery")
                ? store.listenQuery(
                      requests::decodeQuery(entry.value(QStringLiteral("query")).toObject()),
                      [&](const QuerySnapshot &) { answered = true; }, onError)
                : store.listenDocument(
                      DocumentPath::parse(entry.value(QStringLiteral("path")).toString()),
                      [&](const DocumentSnapshot &) { answered = true; }, onError);
        // Waits for whichever callback comes first. Silence becomes a deadline-exceeded error,
        // which replay() lists among the other answers and not as a refusal.
        if (!waitUntil([&] { return answered; }))
            throw CloudError(QStringLiteral("deadline-exceeded"), QStringLiteral("No snapshot within 20 s."));
        // Ends the listener before the locals that its callbacks write to go out of scope.
        registration.reset();
        // Turns the error passed to the callback into an exception, so a refused listener is
        // sorted by replay() just like a refused get or commit.
        if (failure)
            throw *failure;
    }

    std::unique_ptr<firebase::RestDocumentStore> m_owner;
    // Keyed by account id; the empty key holds the store for requests sent with nobody signed in.
    std::map<QString, std::unique_ptr<firebase::RestDocumentStore>> m_accounts;
    QHash<QString, ValueMap> m_local; // what the local store held at the entry
    // Equal to m_local right after synchronize(), then without the paths the replayed request
    // names in its writes.
    QHash<QString, ValueMap> m_known; // what the emulator holds, where we know it
    QSet<QString> m_stale;            // written by a replayed request: to be set again
    int m_index = 0;
};

class RequestReplay : public ::testing::TestWithParam<Recording> {
protected:
    void SetUp() override
    {
        // Tested before the null instance: a failed start leaves the instance null as well and
        // would otherwise pass for a skipped test.
        if (!ReplayEmulator::failure.empty())
            FAIL() << ReplayEmulator::failure;
        if (!ReplayEmulator::instance)
            GTEST_SKIP() << "The Firestore emulator is not installed ("
                         << FirestoreEmulator::defaultExecutable().toStdString() << "): the replay skipped.";
        // Each recording must start from an empty emulator, because its new Replayer assumes so.
        // Documents left by the recording before would be unknown to synchronize(), which would
        // never delete them.
        ASSERT_NO_THROW(ReplayEmulator::instance->wipe(ProjectId));
    }
};

TEST_P(RequestReplay, EveryRequestIsAllowedForItsAccount)
{
    Replayer replayer;
    for (const QJsonObject &entry : readLines(GetParam().file))
        replayer.replay(entry);
    // Handed to the shared lists before the check, so that the summary has them whatever the
    // test's outcome.
    ReplayEmulator::refusals.append(replayer.refusals);
    ReplayEmulator::otherErrors.append(replayer.otherErrors);
    EXPECT_TRUE(replayer.refusals.isEmpty()) << "Refused by firestore.rules:\n"
                                             << replayer.refusals.join(QLatin1Char('\n')).toStdString();
}

std::string recordingName(const ::testing::TestParamInfo<Recording> &info)
{
    return info.param.name;
}

// The files are listed when gtest registers the tests, before the first one runs, so the
// recordings must be there when the program starts.
INSTANTIATE_TEST_SUITE_P(Recorded, RequestReplay, ::testing::ValuesIn(recordings()), recordingName);
// With no recordings there are no instances, which gtest would report as a failure of its own. The
// coverage test below reports the empty folder instead, with advice on how to fill it.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(RequestReplay);

// The recordings hold every kind of request the application sends: a recording that lost one
// (a fixture no longer hooked, a page moved to an unrecorded store) would pass unseen otherwise.
TEST(RequestReplayCoverage, TheRecordingsHoldEveryShapeOfRequest)
{
    const std::vector<Recording> all = recordings();
    ASSERT_FALSE(all.empty()) << "No recorded requests in " << recordedFolder().toStdString()
                              << ": run the page tests with ORVELLA_RECORD_REQUESTS set to that folder "
                                 "(ctest does so before this test).";
    // One set for all kinds of shape, kept apart by prefix: an operation as "get", a filter as
    // "where ==", a write as "write merge".
    std::set<std::string> seen;
    int requests = 0;
    for (const Recording &recording : all) {
        for (const QJsonObject &entry : readLines(recording.file)) {
            ++requests;
            const QString op = entry.value(QStringLiteral("op")).toString();
            seen.insert(op.toStdString());
            if (entry.value(QStringLiteral("account")).toString().isEmpty())
                seen.insert("anonymous");
            // An entry without a query gives an empty object, so the checks on it find nothing and
            // need no test of the operation.
            const QJsonObject query = entry.value(QStringLiteral("query")).toObject();
            for (const QJsonValue &filter : query.value(QStringLiteral("where")).toArray())
                seen.insert("where " +
                            filter.toObject().value(QStringLiteral("op")).toString().toStdString());
            if (!query.value(QStringLiteral("orderBy")).toArray().isEmpty())
                seen.insert("orderBy");
            if (query.contains(QStringLiteral("limit")))
                seen.insert("limit");
            if (query.contains(QStringLiteral("startAfter")))
                seen.insert("startAfter");
            for (const QJsonValue &write : entry.value(QStringLiteral("writes")).toArray()) {
                const QJsonObject w = write.toObject();
                seen.insert("write " + w.value(QStringLiteral("kind")).toString().toStdString());
                // Searching the write's JSON text finds the marker at any depth, in nested maps
                // and arrays as well.
                if (QJsonDocument(w).toJson().contains("serverTimestampSentinel"))
                    seen.insert("serverTimestamp");
            }
            // Counts the writes of commits and transactions alike; two in one entry are enough.
            if (entry.value(QStringLiteral("writes")).toArray().size() > 1)
                seen.insert("batch");
        }
    }
    std::cout << "[ recorded ] " << requests << " requests of " << all.size() << " tests" << std::endl;
    // What the application sends (an `in` filter only the task worker does, which is the backend).
    for (const char *shape : {"get",
                              "query",
                              "count",
                              "commit",
                              "transaction",
                              "listenQuery",
                              "listenDocument",
                              "where ==",
                              "where array-contains",
                              "where >=",
                              "where <",
                              "orderBy",
                              "limit",
                              "startAfter",
                              "write create",
                              "write set",
                              "write merge",
                              "write update",
                              "write delete",
                              "serverTimestamp",
                              "batch"})
        EXPECT_TRUE(seen.count(shape)) << "No recorded request has: " << shape;
}

} // namespace
} // namespace orvella::test
