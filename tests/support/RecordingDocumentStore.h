#pragma once

#include "cloud/ForwardingDocumentStore.h"

#include <QJsonObject>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace orvella::test {

// The requests one test's application sent, each with the account that sent it and the store's
// contents as the request found them, for the replay on the emulator with the security rules
// (tests/replay). Written as JSON lines, one file per test, into the folder named by
// ORVELLA_RECORD_REQUESTS; nothing is recorded when it is not set.
class RequestLog {
public:
    // The uid signed in now; empty when nobody is.
    using Account = std::function<QString()>;
    // Every document of the store, read in turn with the requests sent to it after this call.
    using Contents = std::function<QCoro::Task<cloud::QuerySnapshot>()>;

    static QString folder(); // ORVELLA_RECORD_REQUESTS, or empty
    explicit RequestLog(Account account);
    ~RequestLog();
    RequestLog(const RequestLog &) = delete;
    RequestLog &operator=(const RequestLog &) = delete;

    // Notes a request of `op` (its details in `request`) before it is sent, and starts reading
    // the contents it will find. Returns the entry's number for amend().
    int begin(const QString &op, QJsonObject request, const Contents &contents);
    void amend(int entry, const QString &key, const QJsonValue &value);

    // Writes every entry as a line: the request, its account, and the documents put or removed
    // since the entry before (all of them for the first). Entries whose contents never arrived
    // carry the contents of the one before and say so.
    void write(const QString &file, const QString &testName) const;
    // The file of the running test in folder().
    static QString fileForCurrentTest(QString *testName = nullptr);

    int size() const;

private:
    struct Shared;
    // Not awaited: the request goes on meanwhile.
    static QCoro::Task<> keepContents(std::weak_ptr<Shared> log, int entry,
                                      QCoro::Task<cloud::QuerySnapshot> reading);
    std::shared_ptr<Shared> m_shared;
};

// Passes every operation on and records it in a RequestLog first.
class RecordingDocumentStore final : public cloud::ForwardingDocumentStore {
public:
    RecordingDocumentStore(cloud::DocumentStore &inner, RequestLog &log, RequestLog::Contents contents)
        : ForwardingDocumentStore(inner), m_log(log), m_contents(std::move(contents))
    {
    }

    QCoro::Task<cloud::DocumentSnapshot> getDocument(cloud::DocumentPath path) override;
    QCoro::Task<cloud::QuerySnapshot> getQuery(cloud::Query query) override;
    QCoro::Task<std::int64_t> count(cloud::Query query) override;
    QCoro::Task<> commit(cloud::WriteBatch batch) override;
    QCoro::Task<> runTransaction(cloud::TransactionBody body, int maxAttempts = 5) override;
    cloud::ListenerRegistration listenQuery(cloud::Query query, cloud::QuerySnapshotHandler onNext,
                                            cloud::ErrorHandler onError) override;
    cloud::ListenerRegistration listenDocument(cloud::DocumentPath path,
                                               cloud::DocumentSnapshotHandler onNext,
                                               cloud::ErrorHandler onError) override;

private:
    RequestLog &m_log;
    RequestLog::Contents m_contents;
};

} // namespace orvella::test
