#pragma once

#include "ResourceNames.h"
#include "WatchChange.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace google::firestore::v1 {
class Target;
class ListenRequest;
} // namespace google::firestore::v1

namespace orvella::cloud::firebase {

struct ListenStreamOptions {
    QString endpoint;   // host:port
    bool secure = true; // TLS; plaintext only for an emulator on loopback
    ResourceNames names{QString(), QStringLiteral("(default)")};
    // The bearer token of each connection; none sends no authorization.
    std::function<QCoro::Task<QString>()> token;
    // Between reconnections: starts here, grows by half each time (with jitter) up to the maximum,
    // and starts again once a connection has delivered something.
    std::chrono::milliseconds initialBackoff{1'000};
    std::chrono::milliseconds maxBackoff{60'000};
};

// Firestore's Listen call: one bidirectional gRPC stream carrying every target of a store. gRPC
// runs it on its own threads; everything it reports lands on the thread this object lives on.
// A dropped stream reconnects after a backoff and asks for every target again from its resume
// token; a refused token is fetched afresh once; other failures end the stream for every target.
// With no target left the call closes, so that the next one connects with the token of its time.
class ListenStream final : public QObject {
public:
    struct Handlers {
        std::function<void(const WatchChange &)> onChange;
        // The stream broke and will reconnect: changes not yet consistent are void.
        std::function<void()> onDropped;
        // The stream gave up; its targets are forgotten.
        std::function<void(const CloudError &)> onFailed;
        // Where a target resumes after a reconnect; empty for from scratch.
        std::function<QByteArray(int targetId)> resumeToken;
    };

    ListenStream(ListenStreamOptions options, Handlers handlers, QObject *parent = nullptr);
    // Cancels the call and waits until gRPC has let go of it.
    ~ListenStream() override;
    ListenStream(const ListenStream &) = delete;
    ListenStream &operator=(const ListenStream &) = delete;

    void addTarget(int targetId, const google::firestore::v1::Target &target);
    void removeTarget(int targetId);
    // Asks for the target again from scratch, without its resume token; false when there is no
    // connection (the next one asks for every target anyway).
    bool relisten(int targetId);
    // The server ended the target itself: nothing to send.
    void forgetTarget(int targetId);

private:
    class Call;
    struct Channel;

    void connectNow();
    static QCoro::Task<> open(QPointer<ListenStream> self, quint64 attempt);
    void start(const QString &token);
    google::firestore::v1::ListenRequest addRequest(int targetId, bool resume);
    void received(quint64 attempt, const WatchChange &change);
    void ended(quint64 attempt, int grpcCode, const QString &message);
    void fail(const CloudError &error);
    void retryLater();
    void closeIfIdle();

    ListenStreamOptions m_options;
    Handlers m_handlers;
    std::unique_ptr<Channel> m_channel;
    QHash<int, QByteArray> m_targets; // serialized Targets, without id and resume token
    std::shared_ptr<Call> m_call;
    std::vector<std::shared_ptr<Call>> m_closing; // cancelled, until gRPC lets go of them
    quint64 m_attempt = 0;                        // reports of older attempts are stale
    bool m_connecting = false;
    bool m_retriedToken = false;
    std::chrono::milliseconds m_backoff;
    QTimer m_retry;
};

} // namespace orvella::cloud::firebase
