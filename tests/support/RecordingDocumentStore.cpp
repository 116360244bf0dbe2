/*
 * Logs the requests a test sends to its store and later writes them as JSON lines, with the
 * store's contents given as differences between entries. RecordingDocumentStore calls
 * RequestLog::begin() before it hands an operation to the inner store; begin() appends an entry
 * and starts a read that fills in the contents later. A transaction's entry is amended once the
 * inner run has ended. Entries are only appended, so their numbers stay valid while the vector
 * grows. Call write() after the pending reads have landed, or their entries count as missing
 * contents.
 */
#include "RecordingDocumentStore.h"

#include "RequestCodec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace orvella::test {

using namespace orvella::cloud;

struct RequestLog::Shared {
    struct Entry {
        QJsonObject request;
        // Empty until the read lands, and for good if it fails or no contents function was given.
        std::optional<QuerySnapshot> contents;
    };
    Account account;
    std::vector<Entry> entries;
};

// The contents are read before the request on the store's own queue, so they are what the
// request finds.
QCoro::Task<> RequestLog::keepContents(std::weak_ptr<Shared> log, int entry,
                                       QCoro::Task<QuerySnapshot> reading)
{
    // Nobody awaits this task, so a failure has to end here. The weak pointer is locked only after
    // the read: if the log has gone meanwhile, the result is dropped. The entry is looked up by
    // number because later begin() calls may have moved the vector's storage.
    try {
        QuerySnapshot documents = co_await std::move(reading);
        if (auto shared = log.lock())
            shared->entries[std::size_t(entry)].contents = std::move(documents);
    } catch (...) {
        // The entry says its contents are missing.
    }
}

QString RequestLog::folder()
{
    return qEnvironmentVariable("ORVELLA_RECORD_REQUESTS");
}

RequestLog::RequestLog(Account account) : m_shared(std::make_shared<Shared>())
{
    m_shared->account = std::move(account);
}

RequestLog::~RequestLog() = default;

int RequestLog::size() const
{
    return int(m_shared->entries.size());
}

int RequestLog::begin(const QString &op, QJsonObject request, const Contents &contents)
{
    request.insert(QStringLiteral("op"), op);
    // Asked now, so the entry names who was signed in when the request was sent, even if the
    // account changes before write().
    request.insert(QStringLiteral("account"), m_shared->account ? m_shared->account() : QString());
    const int entry = int(m_shared->entries.size());
    m_shared->entries.push_back({std::move(request), std::nullopt});
    // QCoro tasks start at once, so the read is under way before begin() returns and the caller
    // sends its request. Dropping the task does not cancel it.
    if (contents)
        (void)keepContents(m_shared, entry, contents());
    return entry;
}

// `entry` must be a number that begin() of this log returned, as it is not checked. An existing
// key is replaced.
void RequestLog::amend(int entry, const QString &key, const QJsonValue &value)
{
    m_shared->entries[std::size_t(entry)].request.insert(key, value);
}

QString RequestLog::fileForCurrentTest(QString *testName)
{
    // Null while no test is running, for instance in global set-up.
    const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info();
    const QString name = info ? QStringLiteral("%1.%2").arg(QString::fromUtf8(info->test_suite_name()),
                                                            QString::fromUtf8(info->name()))
                              : QStringLiteral("unnamed");
    if (testName)
        *testName = name;
    // Parameterised tests have slashes in their names: "Sizes/StoreTest.Reads/0" becomes
    // "Sizes_StoreTest.Reads_0.jsonl", while `testName` keeps the original.
    QString fileName = name;
    fileName.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_.-]")), QStringLiteral("_"));
    return QDir(folder()).filePath(fileName + QStringLiteral(".jsonl"));
}

void RequestLog::write(const QString &file, const QString &testName) const
{
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        // Fails the current test without throwing, so its tear-down goes on.
        ADD_FAILURE() << "Cannot write the recorded requests to " << file.toStdString();
        return;
    }
    // The last known contents. Starting empty makes the first entry with contents list all its
    // documents as put.
    QHash<QString, DocumentSnapshot> before;
    for (const Shared::Entry &entry : m_shared->entries) {
        QJsonObject line = entry.request;
        line.insert(QStringLiteral("test"), testName);
        QJsonArray put;
        QJsonArray removed;
        if (entry.contents) {
            QHash<QString, DocumentSnapshot> now;
            for (const DocumentSnapshot &document : *entry.contents) {
                const QString path = document.path().toString();
                const auto previous = before.constFind(path);
                // With a=1, b=2 before and b=3, c=4 now, b and c are put, and the loop below
                // removes a. Unchanged documents are left out.
                if (previous == before.cend() || previous->data() != document.data())
                    put.append(requests::encodeDocument(document));
                now.insert(path, document);
            }
            for (auto it = before.cbegin(); it != before.cend(); ++it)
                if (!now.contains(it.key()))
                    removed.append(it.key());
            before = std::move(now);
        } else {
            // `before` stays as it is, so the next entry with contents also carries the changes
            // missed here.
            line.insert(QStringLiteral("contentsMissing"), true);
        }
        line.insert(QStringLiteral("put"), put);
        line.insert(QStringLiteral("remove"), removed);
        out.write(QJsonDocument(line).toJson(QJsonDocument::Compact));
        out.write("\n");
    }
}

// ---- The store ------------------------------------------------------------------------------------

namespace {

// Records the paths an attempt reads, and buffers its writes for the inner transaction.
class RecordingTransaction final : public Transaction {
public:
    explicit RecordingTransaction(Transaction &inner) : m_inner(inner) {}

    QCoro::Task<DocumentSnapshot> get(DocumentPath path) override
    {
        // Comes first: if it throws, the path is neither recorded nor passed on.
        checkReadAllowed(path);
        reads.append(path.toString());
        auto reading = m_inner.get(std::move(path));
        co_return co_await std::move(reading);
    }

    // Repeats the buffered writes on the inner transaction in their original order. Until this
    // call the inner one has seen only the reads.
    void passWrites()
    {
        for (const Write &write : writes().writes()) {
            switch (write.kind) {
            case Write::Kind::Set:
                // A create is buffered as a Set that must not find a document, so it has to be
                // told apart here to keep that condition.
                if (write.mustNotExist)
                    m_inner.create(write.path, write.data);
                else
                    m_inner.set(write.path, write.data, write.merge);
                break;
            case Write::Kind::Update:
                m_inner.update(write.path, write.data);
                break;
            case Write::Kind::Delete:
                m_inner.remove(write.path);
                break;
            }
        }
    }

    QJsonArray reads;

private:
    Transaction &m_inner;
};

// What the last attempt of a transaction read and wrote, and whether its body gave up.
struct Attempt {
    QJsonArray reads;
    QJsonArray writes;
    // When set, `writes` is empty, since the writes of a failed body never reach the inner
    // transaction.
    bool bodyFailed = false;
};

} // namespace

QCoro::Task<DocumentSnapshot> RecordingDocumentStore::getDocument(DocumentPath path)
{
    // Encoded before the argument is moved into the inner call; the other operations keep this
    // order too. This is no coroutine, so the entry is made at the call, not when the task is
    // awaited.
    m_log.begin(QStringLiteral("get"), {{QStringLiteral("path"), path.toString()}}, m_contents);
    return inner().getDocument(std::move(path));
}

QCoro::Task<QuerySnapshot> RecordingDocumentStore::getQuery(Query query)
{
    m_log.begin(QStringLiteral("query"), {{QStringLiteral("query"), requests::encodeQuery(query)}},
                m_contents);
    return inner().getQuery(std::move(query));
}

QCoro::Task<std::int64_t> RecordingDocumentStore::count(Query query)
{
    m_log.begin(QStringLiteral("count"), {{QStringLiteral("query"), requests::encodeQuery(query)}},
                m_contents);
    return inner().count(std::move(query));
}

QCoro::Task<> RecordingDocumentStore::commit(WriteBatch batch)
{
    m_log.begin(QStringLiteral("commit"), {{QStringLiteral("writes"), requests::encodeWrites(batch)}},
                m_contents);
    return inner().commit(std::move(batch));
}

ListenerRegistration RecordingDocumentStore::listenQuery(Query query, QuerySnapshotHandler onNext,
                                                         ErrorHandler onError)
{
    // Only the registration is logged. Snapshots go straight from the inner store to the handlers.
    m_log.begin(QStringLiteral("listenQuery"), {{QStringLiteral("query"), requests::encodeQuery(query)}},
                m_contents);
    return inner().listenQuery(std::move(query), std::move(onNext), std::move(onError));
}

ListenerRegistration RecordingDocumentStore::listenDocument(DocumentPath path, DocumentSnapshotHandler onNext,
                                                            ErrorHandler onError)
{
    m_log.begin(QStringLiteral("listenDocument"), {{QStringLiteral("path"), path.toString()}}, m_contents);
    return inner().listenDocument(std::move(path), std::move(onNext), std::move(onError));
}

QCoro::Task<> RecordingDocumentStore::runTransaction(TransactionBody body, int maxAttempts)
{
    // The log outlives the stores that write to it (the fixture keeps it); this store may not.
    RequestLog &log = m_log;
    // One entry for the whole transaction, however many attempts it takes; its details follow at
    // the end.
    const int entry = log.begin(QStringLiteral("transaction"), {}, m_contents);
    // Shared by this coroutine and the wrapped body. Each attempt overwrites it, so the last one
    // counts.
    auto last = std::make_shared<Attempt>();
    // The captures live in the closure, not in the coroutine's frame, so the closure must outlive
    // a running attempt.
    TransactionBody recorded = [last, body = std::move(body)](Transaction &inner) -> QCoro::Task<> {
        // New for each attempt, so reads and writes of an abandoned one do not carry over.
        RecordingTransaction transaction(inner);
        std::exception_ptr failure;
        try {
            auto running = body(transaction);
            co_await std::move(running);
        } catch (...) {
            failure = std::current_exception();
        }
        *last = {transaction.reads, failure ? QJsonArray() : requests::encodeWrites(transaction.writes()),
                 bool(failure)};
        if (failure)
            std::rethrow_exception(failure);
        // Reached only when the body succeeded, and after the attempt has been noted.
        transaction.passWrites();
    };
    // Held back so that a failed transaction is amended as well, then thrown on to the caller
    // unchanged.
    std::exception_ptr failure;
    try {
        auto running = inner().runTransaction(std::move(recorded), maxAttempts);
        co_await std::move(running);
    } catch (...) {
        failure = std::current_exception();
    }
    log.amend(entry, QStringLiteral("reads"), last->reads);
    log.amend(entry, QStringLiteral("writes"), last->writes);
    // False together with a failure means that the body's last run succeeded and something after
    // it failed, or that the body never ran.
    log.amend(entry, QStringLiteral("bodyFailed"), last->bodyFailed);
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace orvella::test
