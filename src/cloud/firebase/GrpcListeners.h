#pragma once

#include "ListenStream.h"
#include "WatchAggregator.h"
#include "cloud/DocumentStore.h"

#include <QHash>
#include <memory>

namespace orvella::cloud::firebase {

// A store's live listeners over one Listen stream: each listener is a target of the stream, its
// snapshots come from the Listen protocol's state machine, and everything reaches the handlers on
// the thread that made the listeners. A removed listener, or one of a destroyed store, hears
// nothing more.
class GrpcListeners final {
public:
    explicit GrpcListeners(ListenStreamOptions options);
    ~GrpcListeners();
    GrpcListeners(const GrpcListeners &) = delete;
    GrpcListeners &operator=(const GrpcListeners &) = delete;

    ListenerRegistration listenQuery(Query query, QuerySnapshotHandler onNext, ErrorHandler onError);
    ListenerRegistration listenDocument(DocumentPath path, DocumentSnapshotHandler onNext,
                                        ErrorHandler onError);

private:
    struct Listener {
        QuerySnapshotHandler onQuery;
        DocumentSnapshotHandler onDocument;
        DocumentPath path; // of a document listener
        ErrorHandler onError;
    };

    ListenerRegistration add(Listener listener, const std::function<void(int targetId)> &addTarget);
    ListenerRegistration failLater(ErrorHandler onError, CloudError error);
    void remove(int targetId);
    void changed(WatchChange change);
    bool awaitingRelisten(WatchChange &change);
    void failed(const CloudError &error);
    // Ends the listener of the target with `error`; false when its handler destroyed the store.
    bool end(int targetId, const CloudError &error);

    ListenStreamOptions m_options;
    WatchAggregator m_aggregator;
    QHash<int, Listener> m_listeners;
    std::unique_ptr<ListenStream> m_stream;
    // Targets asked for again from scratch, and how many of the server's acknowledgements (of the
    // removal, then of the new addition) are still to come; until then the stream's messages
    // about them belong to the old listen.
    QHash<int, int> m_relistening;
    int m_nextTargetId = 2; // even, as the official clients number theirs
    // Expires with this object: how registrations and handlers learn that it is gone.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

} // namespace orvella::cloud::firebase
