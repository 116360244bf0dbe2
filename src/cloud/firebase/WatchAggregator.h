#pragma once

#include "WatchChange.h"
#include "cloud/Query.h"

#include <QHash>
#include <QList>
#include <memory>
#include <utility>

namespace orvella::cloud::firebase {

// How one document moved between two snapshots of a target, with indexes in the old and new
// ordered lists (-1 where it is absent), as the official clients report them.
struct WatchDocumentChange {
    enum class Type { Added, Modified, Removed };
    Type type = Type::Added;
    DocumentSnapshot document;
    int oldIndex = -1;
    int newIndex = -1;
};

// A consistent result of one target: its documents in the query's order (for a document target,
// at most the one document) and what changed since the target's previous snapshot.
struct WatchSnapshot {
    int targetId = 0;
    QuerySnapshot documents;
    QList<WatchDocumentChange> changes;
    Timestamp readTime;
};

// The Listen protocol's state machine for every target of one stream: it buffers changes until
// the server marks a consistent point, then yields a snapshot for each target that is current and
// changed (and a first one for a target that just became current). Pure: no I/O, no threads.
class WatchAggregator {
public:
    struct Outcome {
        QList<WatchSnapshot> snapshots;
        QList<std::pair<int, CloudError>> errors; // targets ended by the server
        QList<int> targetsToRelisten;             // a filter disagreed: listen again from scratch
    };

    void addQueryTarget(int targetId, Query query);
    void addDocumentTarget(int targetId, DocumentPath path);
    void removeTarget(int targetId);
    bool hasTarget(int targetId) const;

    Outcome apply(const WatchChange &change);

    // The token to resume the target from after a reconnect: that of its last consistent point.
    QByteArray resumeToken(int targetId) const;
    // The stream dropped: changes not yet made consistent are forgotten; delivered documents and
    // resume tokens stay, so a resumed target neither loses nor repeats a change.
    void streamDropped();

private:
    struct Target;
    QHash<int, std::shared_ptr<Target>> m_targets;
};

} // namespace orvella::cloud::firebase
