#include "WatchAggregator.h"

#include <QSet>
#include <algorithm>
#include <optional>
#include <utility>

namespace orvella::cloud::firebase {

namespace {

using Pending = std::optional<DocumentSnapshot>; // nullopt: the document left the target

int compareByOrder(const DocumentSnapshot &a, const DocumentSnapshot &b, const QList<OrderBy> &order)
{
    for (const OrderBy &o : order) {
        int c = 0;
        if (o.field.isDocumentId()) {
            c = a.path() < b.path() ? -1 : (b.path() < a.path() ? 1 : 0);
        } else {
            // The server only sends documents that have every ordered field; a missing one sorts
            // first so that the order stays total all the same.
            const std::optional<Value> va = a.field(o.field);
            const std::optional<Value> vb = b.field(o.field);
            if (va && vb)
                c = Value::compare(*va, *vb);
            else
                c = va ? 1 : (vb ? -1 : 0);
        }
        if (c != 0)
            return o.direction == Direction::Descending ? -c : c;
    }
    return 0;
}

// The server marks a new version by its update time; equal times mean the same version even when
// a message repeats it (after a reset or a resumed stream).
bool sameVersion(const DocumentSnapshot &a, const DocumentSnapshot &b)
{
    if (a.updateTime() != b.updateTime())
        return false;
    return a.updateTime() != Timestamp{} || a == b;
}

} // namespace

struct WatchAggregator::Target {
    bool isDocument = false;
    DocumentPath documentPath;
    QList<OrderBy> order; // total: ends with the document name

    // Removed by us: kept until the server confirms, so that its late messages are not mistaken
    // for a protocol fault.
    bool removed = false;
    // Removals of this id the server has not confirmed yet. Until it has, what arrives under the
    // id belongs to the old listen, even when the id was added again (a listen started over).
    int awaitedRemovals = 0;

    bool live() const { return !removed && awaitedRemovals == 0; }

    // What the last snapshot delivered, in order, and the token of that consistent point.
    QList<DocumentSnapshot> delivered;
    QHash<QString, DocumentSnapshot> deliveredByPath;
    bool hasSnapshot = false;
    QByteArray resumeToken;

    // Since then: changes not yet consistent.
    QHash<QString, Pending> pending;
    QByteArray pendingToken;
    bool current = false;

    bool less(const DocumentSnapshot &a, const DocumentSnapshot &b) const
    {
        return compareByOrder(a, b, order) < 0;
    }

    bool accepts(const DocumentPath &path) const { return !isDocument || path == documentPath; }

    bool knows(const QString &key) const { return deliveredByPath.contains(key) || pending.contains(key); }

    // The server starts the target over: every delivered document counts as gone until it is sent
    // again, and nothing buffered survives.
    void reset()
    {
        pending.clear();
        for (const DocumentSnapshot &d : std::as_const(delivered))
            pending.insert(d.path().toString(), std::nullopt);
        current = false;
    }

    qsizetype currentCount() const
    {
        qsizetype count = delivered.size();
        for (auto it = pending.cbegin(); it != pending.cend(); ++it) {
            const bool had = deliveredByPath.contains(it.key());
            count += (it.value() && !had) ? 1 : (!it.value() && had ? -1 : 0);
        }
        return count;
    }

    std::optional<WatchSnapshot> commit(int targetId, Timestamp readTime);
};

std::optional<WatchSnapshot> WatchAggregator::Target::commit(int targetId, Timestamp readTime)
{
    QList<DocumentSnapshot> removedDocs, addedDocs;
    QList<std::pair<DocumentSnapshot, DocumentSnapshot>> modified; // old, new
    for (auto it = pending.cbegin(); it != pending.cend(); ++it) {
        const auto old = deliveredByPath.constFind(it.key());
        const bool had = old != deliveredByPath.cend();
        if (had && !it.value())
            removedDocs.append(*old);
        else if (!had && it.value())
            addedDocs.append(*it.value());
        else if (had && it.value() && !sameVersion(*old, *it.value()))
            modified.append({*old, *it.value()});
    }
    pending.clear();
    if (!pendingToken.isEmpty())
        resumeToken = std::exchange(pendingToken, {});

    if (hasSnapshot && removedDocs.isEmpty() && addedDocs.isEmpty() && modified.isEmpty())
        return std::nullopt;

    const auto byOrder = [this](const DocumentSnapshot &a, const DocumentSnapshot &b) { return less(a, b); };
    std::sort(removedDocs.begin(), removedDocs.end(), byOrder);
    std::sort(addedDocs.begin(), addedDocs.end(), byOrder);
    std::sort(modified.begin(), modified.end(),
              [this](const auto &a, const auto &b) { return less(a.second, b.second); });

    // Each index is taken in the list as the changes before it left it, as the official clients
    // report them: removals, then additions, then modifications.
    WatchSnapshot snapshot{targetId, delivered, {}, readTime};
    QList<DocumentSnapshot> &docs = snapshot.documents;
    const auto indexOf = [&](const DocumentSnapshot &d) {
        return int(std::lower_bound(docs.cbegin(), docs.cend(), d, byOrder) - docs.cbegin());
    };
    for (const DocumentSnapshot &d : std::as_const(removedDocs)) {
        const int i = indexOf(d);
        docs.removeAt(i);
        deliveredByPath.remove(d.path().toString());
        snapshot.changes.append({WatchDocumentChange::Type::Removed, d, i, -1});
    }
    for (const DocumentSnapshot &d : std::as_const(addedDocs)) {
        const int i = indexOf(d);
        docs.insert(i, d);
        deliveredByPath.insert(d.path().toString(), d);
        snapshot.changes.append({WatchDocumentChange::Type::Added, d, -1, i});
    }
    for (const auto &[before, after] : std::as_const(modified)) {
        const int i = indexOf(before);
        docs.removeAt(i);
        const int j = indexOf(after);
        docs.insert(j, after);
        deliveredByPath.insert(after.path().toString(), after);
        snapshot.changes.append({WatchDocumentChange::Type::Modified, after, i, j});
    }
    delivered = docs;
    hasSnapshot = true;
    return snapshot;
}

void WatchAggregator::addQueryTarget(int targetId, Query query)
{
    auto target = std::make_shared<Target>();
    target->order = query.normalizedOrderBy();
    if (const auto old = m_targets.constFind(targetId); old != m_targets.cend())
        target->awaitedRemovals = old.value()->awaitedRemovals;
    m_targets.insert(targetId, std::move(target));
}

void WatchAggregator::addDocumentTarget(int targetId, DocumentPath path)
{
    auto target = std::make_shared<Target>();
    target->isDocument = true;
    target->documentPath = std::move(path);
    target->order = {OrderBy{FieldPath::documentId(), Direction::Ascending}};
    if (const auto old = m_targets.constFind(targetId); old != m_targets.cend())
        target->awaitedRemovals = old.value()->awaitedRemovals;
    m_targets.insert(targetId, std::move(target));
}

void WatchAggregator::removeTarget(int targetId)
{
    const auto it = m_targets.find(targetId);
    if (it == m_targets.end() || it.value()->removed)
        return;
    auto tombstone = std::make_shared<Target>();
    tombstone->removed = true;
    tombstone->awaitedRemovals = it.value()->awaitedRemovals + 1;
    it.value() = std::move(tombstone);
}

bool WatchAggregator::hasTarget(int targetId) const
{
    const auto it = m_targets.constFind(targetId);
    return it != m_targets.cend() && !it.value()->removed;
}

WatchAggregator::Outcome WatchAggregator::apply(const WatchChange &change)
{
    Outcome outcome;
    const auto active = [this](int id) -> Target * {
        const auto it = m_targets.constFind(id);
        return it != m_targets.cend() && it.value()->live() ? it.value().get() : nullptr;
    };
    // The targets a target change means: those named, or every active one when none is.
    const auto meant = [&]() {
        QList<int> ids;
        if (!change.targetIds.isEmpty()) {
            ids = change.targetIds;
        } else {
            for (auto it = m_targets.cbegin(); it != m_targets.cend(); ++it)
                if (it.value()->live())
                    ids.append(it.key());
            std::sort(ids.begin(), ids.end());
        }
        return ids;
    };
    const QString key = change.document.path().toString();

    switch (change.kind) {
    case WatchChange::Kind::Document:
        for (int id : change.targetIds)
            if (Target *t = active(id); t && t->accepts(change.document.path()))
                t->pending.insert(key, change.document);
        for (int id : change.removedTargetIds)
            if (Target *t = active(id); t && t->knows(key))
                t->pending.insert(key, std::nullopt);
        break;
    case WatchChange::Kind::Delete:
    case WatchChange::Kind::Remove: {
        // Without target ids the document is gone from wherever it was.
        QList<int> ids = change.removedTargetIds;
        if (ids.isEmpty())
            ids = m_targets.keys();
        for (int id : std::as_const(ids))
            if (Target *t = active(id); t && t->knows(key))
                t->pending.insert(key, std::nullopt);
        break;
    }
    case WatchChange::Kind::Filter:
        if (Target *t = active(change.filterTargetId); t && t->currentCount() != change.filterCount) {
            // The server holds a different set than we were told about: the target starts over
            // without a token, so that the server sends it whole again.
            t->reset();
            t->resumeToken.clear();
            t->pendingToken.clear();
            outcome.targetsToRelisten.append(change.filterTargetId);
        }
        break;
    case WatchChange::Kind::Target:
        switch (change.targetState) {
        case WatchChange::TargetState::Add:
            for (int id : change.targetIds) {
                if (!m_targets.contains(id))
                    outcome.errors.append(
                        {id,
                         CloudError::internal(
                             QStringLiteral("The server confirmed live query %1, which was never asked for.")
                                 .arg(id))});
                else if (Target *t = active(id); t && !change.resumeToken.isEmpty())
                    t->pendingToken = change.resumeToken;
            }
            break;
        case WatchChange::TargetState::Remove: {
            QList<int> ids = change.targetIds;
            if (ids.isEmpty()) {
                ids = m_targets.keys();
                std::sort(ids.begin(), ids.end());
            }
            for (int id : std::as_const(ids)) {
                const auto it = m_targets.constFind(id);
                if (it == m_targets.cend())
                    continue;
                Target &t = *it.value();
                if (t.awaitedRemovals > 0) {
                    // The confirmation of our own removal.
                    if (--t.awaitedRemovals == 0 && t.removed)
                        m_targets.remove(id);
                    continue;
                }
                outcome.errors.append(
                    {id, change.cause ? *change.cause
                                      : CloudError::internal(QStringLiteral(
                                            "The server ended a live query without giving a reason."))});
                m_targets.remove(id);
            }
            break;
        }
        case WatchChange::TargetState::Current:
        case WatchChange::TargetState::Reset:
        case WatchChange::TargetState::NoChange:
            for (int id : meant()) {
                Target *t = active(id);
                if (!t)
                    continue;
                if (change.targetState == WatchChange::TargetState::Reset)
                    t->reset();
                else if (change.targetState == WatchChange::TargetState::Current)
                    t->current = true;
                if (!change.resumeToken.isEmpty())
                    t->pendingToken = change.resumeToken;
            }
            // A consistent point: every current target's buffered changes are now its state.
            if (change.targetState == WatchChange::TargetState::NoChange && change.targetIds.isEmpty() &&
                change.readTime != Timestamp{}) {
                for (int id : meant()) {
                    Target *t = active(id);
                    if (!t || !t->current)
                        continue;
                    if (auto snapshot = t->commit(id, change.readTime))
                        outcome.snapshots.append(std::move(*snapshot));
                }
            }
            break;
        }
        break;
    }
    return outcome;
}

QByteArray WatchAggregator::resumeToken(int targetId) const
{
    const auto it = m_targets.constFind(targetId);
    return it != m_targets.cend() ? it.value()->resumeToken : QByteArray();
}

void WatchAggregator::streamDropped()
{
    // The server forgets every target with the stream: no confirmation of a removal will come.
    m_targets.removeIf([](const auto &it) { return it.value()->removed; });
    for (const auto &t : std::as_const(m_targets)) {
        t->awaitedRemovals = 0;
        t->pendingToken.clear();
        if (t->resumeToken.isEmpty()) {
            // Listened again from scratch: the server sends what matches, not what stopped matching.
            t->reset();
        } else {
            t->pending.clear();
            t->current = false;
        }
    }
}

} // namespace orvella::cloud::firebase
