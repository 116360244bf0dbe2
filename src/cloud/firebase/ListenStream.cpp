#include "ListenStream.h"

#include "ListenCodec.h"

#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QUrl>
#include <condition_variable>
#include <deque>
#include <google/firestore/v1/firestore.grpc.pb.h>
#include <grpcpp/grpcpp.h>
#include <map>
#include <mutex>

namespace orvella::cloud::firebase {

namespace v1 = google::firestore::v1;

namespace {

// Connections and their ends, for whoever follows a live list that stopped moving; never a token.
Q_LOGGING_CATEGORY(listenLog, "orvella.firebase.listen", QtInfoMsg)

// Worth another connection: the service or the way to it failed, not the request.
bool retryable(int grpcCode)
{
    switch (grpcCode) {
    case grpc::OK: // the server may close a stream at any time
    case grpc::CANCELLED:
    case grpc::UNKNOWN:
    case grpc::DEADLINE_EXCEEDED:
    case grpc::RESOURCE_EXHAUSTED:
    case grpc::ABORTED:
    case grpc::INTERNAL:
    case grpc::UNAVAILABLE:
        return true;
    default:
        return false;
    }
}

// One channel per endpoint for the whole process, never released: gRPC (1.51) frees its callback
// completion queue twice when the last channel goes while its threads still run, and a new
// channel per store would gain nothing over one shared connection anyway.
std::shared_ptr<grpc::Channel> sharedChannel(const QString &endpoint, bool secure,
                                             std::chrono::milliseconds initialBackoff,
                                             std::chrono::milliseconds maxBackoff)
{
    static std::mutex mutex;
    static auto *channels = new std::map<std::pair<std::string, bool>, std::shared_ptr<grpc::Channel>>();
    const std::lock_guard lock(mutex);
    auto &channel = (*channels)[{endpoint.toStdString(), secure}];
    if (!channel) {
        grpc::ChannelArguments arguments;
        // The stream's own backoff paces reconnection; the channel should not add a longer one.
        // (Not GRPC_ARG_MIN_RECONNECT_BACKOFF_MS: it is also the time a connection may take to
        // open, 20 s by default, which a slow network needs.)
        arguments.SetInt(GRPC_ARG_INITIAL_RECONNECT_BACKOFF_MS, int(initialBackoff.count()));
        arguments.SetInt(GRPC_ARG_MAX_RECONNECT_BACKOFF_MS, int(maxBackoff.count()));
        const auto credentials =
            secure ? grpc::SslCredentials(grpc::SslCredentialsOptions()) : grpc::InsecureChannelCredentials();
        channel = grpc::CreateCustomChannel(endpoint.toStdString(), credentials, arguments);
    }
    return channel;
}

} // namespace

struct ListenStream::Channel {
    std::shared_ptr<grpc::Channel> channel;
    std::unique_ptr<v1::Firestore::Stub> stub;
};

// One attempt of the Listen call. gRPC calls its reactions on its own threads; they hand what
// they learn to the stream's thread by posting to the stream, which waits for OnDone before it
// goes, so the stream outlives every post. Keeps itself alive until OnDone.
class ListenStream::Call final : public grpc::ClientBidiReactor<v1::ListenRequest, v1::ListenResponse>,
                                 public std::enable_shared_from_this<Call> {
public:
    Call(ListenStream *owner, quint64 attempt)
        : m_owner(owner), m_attempt(attempt), m_names(owner->m_options.names)
    {
    }

    void start(v1::Firestore::Stub &stub, const QString &token, const QList<v1::ListenRequest> &requests)
    {
        m_self = shared_from_this();
        const QString database = m_names.databaseName();
        m_context.AddMetadata("google-cloud-resource-prefix", database.toStdString());
        m_context.AddMetadata("x-goog-request-params",
                              "database=" + QUrl::toPercentEncoding(database).toStdString());
        if (!token.isEmpty())
            m_context.AddMetadata("authorization", "Bearer " + token.toStdString());
        stub.async()->Listen(&m_context, this);
        // Writes come from outside the reactions: the hold keeps the call open for them until
        // the reading side has ended.
        AddHold();
        for (const v1::ListenRequest &request : requests)
            write(request);
        StartRead(&m_response);
        StartCall();
    }

    void write(const v1::ListenRequest &request)
    {
        const v1::ListenRequest *next = nullptr;
        {
            const std::lock_guard lock(m_mutex);
            if (m_readClosed || m_broken)
                return;
            m_queue.push_back(request);
            if (m_writing)
                return;
            m_writing = true;
            next = &m_queue.front();
        }
        StartWrite(next);
    }

    void cancel() { m_context.TryCancel(); }

    bool isDone()
    {
        const std::lock_guard lock(m_mutex);
        return m_done;
    }

    void waitDone()
    {
        std::unique_lock lock(m_mutex);
        m_doneChanged.wait(lock, [this] { return m_done; });
    }

    void OnReadDone(bool ok) override
    {
        if (!ok) {
            bool release = false;
            {
                const std::lock_guard lock(m_mutex);
                m_readClosed = true;
                release = !m_writing && !std::exchange(m_released, true);
            }
            if (release)
                RemoveHold();
            return;
        }
        try {
            WatchChange change = ListenCodec::decode(m_response, m_names);
            QMetaObject::invokeMethod(
                m_owner,
                [owner = m_owner, attempt = m_attempt, change = std::move(change)] {
                    owner->received(attempt, change);
                },
                Qt::QueuedConnection);
        } catch (const CloudError &error) {
            // Going on would lose a change without saying so.
            {
                const std::lock_guard lock(m_mutex);
                m_unreadable = error.message();
            }
            m_context.TryCancel();
        }
        StartRead(&m_response);
    }

    void OnWriteDone(bool ok) override
    {
        const v1::ListenRequest *next = nullptr;
        bool release = false;
        {
            const std::lock_guard lock(m_mutex);
            m_queue.pop_front();
            if (!ok) {
                m_broken = true;
                m_queue.clear();
            }
            if (ok && !m_readClosed && !m_queue.empty()) {
                next = &m_queue.front();
            } else {
                m_writing = false;
                release = m_readClosed && !std::exchange(m_released, true);
            }
        }
        if (next)
            StartWrite(next);
        if (release)
            RemoveHold();
    }

    void OnDone(const grpc::Status &status) override
    {
        int code = status.error_code();
        QString message = QString::fromStdString(status.error_message());
        {
            const std::lock_guard lock(m_mutex);
            if (!m_unreadable.isEmpty()) {
                code = grpc::DATA_LOSS;
                message = m_unreadable;
            }
        }
        QMetaObject::invokeMethod(
            m_owner,
            [owner = m_owner, attempt = m_attempt, code, message] { owner->ended(attempt, code, message); },
            Qt::QueuedConnection);
        const std::shared_ptr<Call> self = std::move(m_self); // this may go with it, after the wake-up
        {
            const std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_doneChanged.notify_all();
    }

private:
    ListenStream *m_owner;
    const quint64 m_attempt;
    const ResourceNames m_names; // read on gRPC's threads
    grpc::ClientContext m_context;
    v1::ListenResponse m_response;
    std::shared_ptr<Call> m_self;

    std::mutex m_mutex;
    std::condition_variable m_doneChanged;
    std::deque<v1::ListenRequest> m_queue; // the front is being written while m_writing
    bool m_writing = false;
    bool m_readClosed = false;
    bool m_broken = false;
    bool m_released = false;
    bool m_done = false;
    QString m_unreadable;
};

ListenStream::ListenStream(ListenStreamOptions options, Handlers handlers, QObject *parent)
    : QObject(parent), m_options(std::move(options)), m_handlers(std::move(handlers)),
      m_channel(std::make_unique<Channel>()), m_backoff(m_options.initialBackoff)
{
    m_channel->channel =
        sharedChannel(m_options.endpoint, m_options.secure, m_options.initialBackoff, m_options.maxBackoff);
    m_channel->stub = v1::Firestore::NewStub(m_channel->channel);
    m_retry.setSingleShot(true);
    QObject::connect(&m_retry, &QTimer::timeout, this, &ListenStream::connectNow);
}

ListenStream::~ListenStream()
{
    m_retry.stop();
    ++m_attempt;
    if (m_call)
        m_closing.push_back(std::move(m_call));
    for (const auto &call : m_closing) {
        call->cancel();
        call->waitDone();
    }
}

v1::ListenRequest ListenStream::addRequest(int targetId, bool resume)
{
    v1::ListenRequest request;
    request.set_database(m_options.names.databaseName().toStdString());
    v1::Target *target = request.mutable_add_target();
    const QByteArray &encoded = m_targets[targetId];
    target->ParseFromArray(encoded.constData(), int(encoded.size()));
    target->set_target_id(targetId);
    if (const QByteArray token = resume ? m_handlers.resumeToken(targetId) : QByteArray(); !token.isEmpty())
        target->set_resume_token(token.toStdString());
    return request;
}

void ListenStream::addTarget(int targetId, const v1::Target &target)
{
    m_targets.insert(targetId, QByteArray::fromStdString(target.SerializeAsString()));
    if (m_call)
        m_call->write(addRequest(targetId, true));
    else if (!m_connecting && !m_retry.isActive())
        connectNow();
}

void ListenStream::removeTarget(int targetId)
{
    if (!m_targets.remove(targetId) || !m_call)
        return;
    if (m_targets.isEmpty()) {
        closeIfIdle();
        return;
    }
    v1::ListenRequest request;
    request.set_database(m_options.names.databaseName().toStdString());
    request.set_remove_target(targetId);
    m_call->write(request);
}

bool ListenStream::relisten(int targetId)
{
    if (!m_targets.contains(targetId) || !m_call)
        return false;
    v1::ListenRequest request;
    request.set_database(m_options.names.databaseName().toStdString());
    request.set_remove_target(targetId);
    m_call->write(request);
    m_call->write(addRequest(targetId, false));
    return true;
}

void ListenStream::forgetTarget(int targetId)
{
    m_targets.remove(targetId);
    closeIfIdle();
}

void ListenStream::closeIfIdle()
{
    if (!m_targets.isEmpty() || !m_call)
        return;
    // Nothing left to listen to. The next listener connects anew, with the token of its time:
    // another account may have signed in by then.
    m_call->cancel();
    m_closing.push_back(std::move(m_call));
    ++m_attempt; // what the closing call still reports is stale
}

void ListenStream::connectNow()
{
    if (m_connecting || m_call || m_targets.isEmpty())
        return;
    m_retry.stop();
    m_connecting = true;
    // Dropped on purpose: QCoro keeps the coroutine alive until it ends, and it catches everything.
    auto opening = open(this, ++m_attempt);
    Q_UNUSED(opening);
}

QCoro::Task<> ListenStream::open(QPointer<ListenStream> self, quint64 attempt)
{
    QString token;
    std::optional<CloudError> failure;
    if (self->m_options.token) {
        try {
            auto fetching = self->m_options.token();
            token = co_await std::move(fetching);
        } catch (const CloudError &error) {
            failure = error;
        } catch (const std::exception &error) {
            failure = CloudError::internal(QString::fromUtf8(error.what()));
        }
    }
    if (!self || self->m_attempt != attempt)
        co_return;
    self->m_connecting = false;
    if (failure) {
        if (failure->code() == ErrorCode::Unavailable || failure->code() == ErrorCode::DeadlineExceeded)
            self->retryLater();
        else
            self->fail(*failure);
        co_return;
    }
    if (!self->m_targets.isEmpty())
        self->start(token);
}

void ListenStream::start(const QString &token)
{
    QList<v1::ListenRequest> requests;
    for (auto it = m_targets.constBegin(); it != m_targets.constEnd(); ++it)
        requests.append(addRequest(it.key(), true));
    qCDebug(listenLog, "Listen stream connects to %s with %lld targets", qUtf8Printable(m_options.endpoint),
            static_cast<long long>(requests.size()));
    m_call = std::make_shared<Call>(this, m_attempt);
    m_call->start(*m_channel->stub, token, requests);
}

void ListenStream::received(quint64 attempt, const WatchChange &change)
{
    if (attempt != m_attempt)
        return;
    // The connection and its token work.
    m_backoff = m_options.initialBackoff;
    m_retriedToken = false;
    m_handlers.onChange(change);
}

void ListenStream::ended(quint64 attempt, int grpcCode, const QString &message)
{
    std::erase_if(m_closing, [](const std::shared_ptr<Call> &call) { return call->isDone(); });
    if (attempt != m_attempt)
        return;
    m_call.reset();
    qCInfo(listenLog, "Listen stream ended: %s (%d) %s",
           qUtf8Printable(ListenCodec::error(grpcCode, {}).code()), grpcCode, qUtf8Printable(message));
    if (m_targets.isEmpty())
        return; // the next target connects again
    if (grpcCode == grpc::UNAUTHENTICATED && !std::exchange(m_retriedToken, true)) {
        // The token may have expired on the way: once more with a freshly fetched one.
        connectNow();
        m_handlers.onDropped();
        return;
    }
    if (grpcCode != grpc::UNAUTHENTICATED && retryable(grpcCode)) {
        retryLater();
        m_handlers.onDropped();
        return;
    }
    fail(ListenCodec::error(grpcCode, message));
}

void ListenStream::fail(const CloudError &error)
{
    m_targets.clear();
    m_backoff = m_options.initialBackoff;
    m_retriedToken = false;
    m_handlers.onFailed(error);
}

void ListenStream::retryLater()
{
    // Jitter of ±50 %, so that many clients dropped together do not come back together.
    const auto base = m_backoff.count();
    const auto delay = base / 2 + qint64(QRandomGenerator::global()->bounded(double(base)));
    m_backoff = std::min(m_options.maxBackoff, std::chrono::milliseconds(base * 3 / 2));
    qCInfo(listenLog, "Listen stream reconnects in %lld ms", static_cast<long long>(delay));
    m_retry.start(std::chrono::milliseconds(delay));
}

} // namespace orvella::cloud::firebase
