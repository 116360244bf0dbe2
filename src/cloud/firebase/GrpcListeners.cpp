/*
 * Turns the messages of one Listen stream into calls of each listener's own handlers. Registering
 * picks a target id, stores the listener under it, and announces the target first to the
 * aggregator, then to the stream. Incoming changes pass a filter for targets being asked for
 * again, then the aggregator, whose outcome gives snapshots, errors and targets to relisten. A
 * listener leaves through its registration, an error of its target or the failure of the whole
 * stream. Handlers may destroy this object, so code that runs after one first checks a weak
 * pointer to m_alive.
 */
#include "GrpcListeners.h"

#include "ListenCodec.h"

#include <QTimer>

namespace orvella::cloud::firebase {

GrpcListeners::GrpcListeners(ListenStreamOptions options) : m_options(std::move(options))
{
    ListenStream::Handlers handlers;
    handlers.onChange = [this](const WatchChange &change) { changed(change); };
    handlers.onDropped = [this] {
        m_aggregator.streamDropped();
        m_relistening.clear(); // the next connection asks for every target afresh
    };
    handlers.onFailed = [this](const CloudError &error) { failed(error); };
    handlers.resumeToken = [this](int targetId) { return m_aggregator.resumeToken(targetId); };
    m_stream = std::make_unique<ListenStream>(m_options, std::move(handlers));
}

GrpcListeners::~GrpcListeners()
{
    // Expires first, so a registration used from here on does nothing.
    m_alive.reset();
    // The stream's handlers use m_relistening, which is declared after m_stream and would be
    // destroyed before it; resetting here ends the stream while all members still exist.
    m_stream.reset(); // cancels the call and waits for gRPC to let go of it
}

ListenerRegistration GrpcListeners::listenQuery(Query query, QuerySnapshotHandler onNext,
                                                ErrorHandler onError)
{
    // Declared outside the try block because the lambda below needs it; a query that cannot be
    // validated or encoded takes up no target id.
    google::firestore::v1::Target target;
    try {
        query.validate();
        target = ListenCodec::queryTarget(query, m_options.names);
    } catch (const CloudError &error) {
        return failLater(std::move(onError), error);
    }
    // Capturing by reference is fine here, as add() runs the lambda before it returns.
    return add({std::move(onNext), {}, {}, std::move(onError)}, [&](int targetId) {
        m_aggregator.addQueryTarget(targetId, query);
        m_stream->addTarget(targetId, target);
    });
}

ListenerRegistration GrpcListeners::listenDocument(DocumentPath path, DocumentSnapshotHandler onNext,
                                                   ErrorHandler onError)
{
    if (!path.isValid())
        return failLater(std::move(onError), CloudError::invalidArgument(
                                                 QStringLiteral("listenDocument() needs a document path.")));
    const auto target = ListenCodec::documentTarget(path, m_options.names);
    return add({{}, std::move(onNext), path, std::move(onError)}, [&](int targetId) {
        m_aggregator.addDocumentTarget(targetId, path);
        m_stream->addTarget(targetId, target);
    });
}

ListenerRegistration GrpcListeners::add(Listener listener, const std::function<void(int)> &addTarget)
{
    const int targetId = m_nextTargetId;
    m_nextTargetId += 2;
    // Stored before the target is announced, so whatever arrives for the id finds its listener.
    // Ids run 2, 4, 6 and are not reused, so a late message for a removed target cannot reach a
    // newer listener.
    m_listeners.insert(targetId, std::move(listener));
    addTarget(targetId);
    return ListenerRegistration([this, alive = std::weak_ptr<int>(m_alive), targetId] {
        if (!alive.expired())
            remove(targetId);
    });
}

ListenerRegistration GrpcListeners::failLater(ErrorHandler onError, CloudError error)
{
    // As any listener fails: later, through its handler, unless removed first.
    auto active = std::make_shared<bool>(true);
    // With the stream as context object, the timer's call is dropped once the store is destroyed.
    // The registration only clears the shared flag, so it needs no access to this object.
    QTimer::singleShot(0, m_stream.get(), [active, onError = std::move(onError), error = std::move(error)] {
        if (*active && onError)
            onError(error);
    });
    return ListenerRegistration([active] { *active = false; });
}

void GrpcListeners::remove(int targetId)
{
    // Nothing is left to do when an error has already ended the listener, or the registration is
    // used twice.
    if (!m_listeners.remove(targetId))
        return;
    m_relistening.remove(targetId);
    m_aggregator.removeTarget(targetId);
    m_stream->removeTarget(targetId);
}

// Returns true when the whole change belongs to an old listen and must be dropped; otherwise it
// may have taken the waiting targets out of `change`, leaving the rest for the aggregator.
bool GrpcListeners::awaitingRelisten(WatchChange &change)
{
    if (m_relistening.isEmpty())
        return false;
    // A relisten adds 2 to the target's count: the removal's acknowledgement makes it 1, the
    // addition's makes it 0 and erases the entry, after which messages pass again.
    const auto acknowledged = [this](int targetId) {
        const auto it = m_relistening.find(targetId);
        if (it != m_relistening.end() && --it.value() == 0)
            m_relistening.erase(it);
    };
    const auto strip = [this](QList<int> &ids) {
        ids.removeIf([this](int id) { return m_relistening.contains(id); });
    };
    switch (change.kind) {
    case WatchChange::Kind::Target:
        if (change.targetIds.isEmpty())
            return false; // about every target: a consistent point, which a reset target sits out
        // For a removal of targets 2 and 4 with only 2 waiting, 2 is counted down and the change
        // goes on naming just 4. The aggregator must not see the removal of 2, which is still
        // listened to.
        if (change.targetState == WatchChange::TargetState::Remove && !change.cause) {
            QList<int> others;
            for (int id : std::as_const(change.targetIds)) {
                if (m_relistening.contains(id))
                    acknowledged(id);
                else
                    others << id;
            }
            change.targetIds = others;
            return others.isEmpty();
        }
        if (change.targetState == WatchChange::TargetState::Add) {
            for (int id : std::as_const(change.targetIds))
                if (m_relistening.contains(id))
                    acknowledged(id);
            return false;
        }
        if (change.cause)
            return false; // an error ends the listener, whichever listen it belongs to
        strip(change.targetIds);
        return change.targetIds.isEmpty();
    case WatchChange::Kind::Filter:
        return m_relistening.contains(change.filterTargetId);
    default: {
        // Tells a change emptied by the stripping, which is dropped, from one that named no target
        // to begin with, which still goes to the aggregator.
        const bool mentioned = !change.targetIds.isEmpty() || !change.removedTargetIds.isEmpty();
        strip(change.targetIds);
        strip(change.removedTargetIds);
        return mentioned && change.targetIds.isEmpty() && change.removedTargetIds.isEmpty();
    }
    }
}

void GrpcListeners::changed(WatchChange change)
{
    if (awaitingRelisten(change))
        return;
    const WatchAggregator::Outcome outcome = m_aggregator.apply(change);
    const std::weak_ptr<int> alive = m_alive;
    // The server's count disagreed with what it sent: ask for those targets again from scratch.
    for (int targetId : outcome.targetsToRelisten)
        if (m_stream->relisten(targetId))
            m_relistening[targetId] += 2;
    // Each handler may remove listeners, this one included, or destroy the store.
    for (const WatchSnapshot &snapshot : outcome.snapshots) {
        // Looked up afresh each time, since an earlier handler may have removed this listener or
        // added others.
        const auto it = m_listeners.constFind(snapshot.targetId);
        if (it == m_listeners.constEnd())
            continue;
        if (it->onQuery) {
            // A copy, because the handler may remove its own listener and so destroy the stored
            // function while it runs.
            const QuerySnapshotHandler handler = it->onQuery;
            handler(snapshot.documents);
        } else if (it->onDocument) {
            const DocumentSnapshotHandler handler = it->onDocument;
            handler(snapshot.documents.isEmpty() ? DocumentSnapshot(it->path, false)
                                                 : snapshot.documents.first());
        }
        if (alive.expired())
            return;
    }
    for (const auto &[targetId, error] : outcome.errors) {
        if (m_listeners.contains(targetId))
            m_stream->forgetTarget(targetId);
        if (!end(targetId, error))
            return;
    }
}

void GrpcListeners::failed(const CloudError &error)
{
    // Every listener ends; the stream has forgotten its targets already.
    m_relistening.clear();
    // keys() is a copy, so handlers may add or remove listeners during the loop; one added
    // meanwhile is not ended by this failure.
    for (int targetId : m_listeners.keys()) {
        if (!end(targetId, error))
            return;
    }
}

bool GrpcListeners::end(int targetId, const CloudError &error)
{
    const auto it = m_listeners.constFind(targetId);
    if (it == m_listeners.constEnd())
        return true; // removed by an earlier handler
    const ErrorHandler handler = it->onError;
    // Erased before the handler runs, so removing the registration inside it finds nothing and the
    // error is reported once.
    m_listeners.erase(it);
    m_aggregator.removeTarget(targetId);
    const std::weak_ptr<int> alive = m_alive;
    if (handler)
        handler(error);
    return !alive.expired();
}

} // namespace orvella::cloud::firebase
