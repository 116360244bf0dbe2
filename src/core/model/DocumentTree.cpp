/*
 * Knows which subcollections belong to which collection and uses that to delete a document with
 * its children. subcollectionPlaces() is the single table; subcollectionsOf() filters it, and the
 * delete visits the result in table order. One batch is carried across the subcollections, so
 * small ones share a commit and the document's own removal joins the last.
 */
#include "DocumentTree.h"

#include "DataModel.h"

namespace orvella::model {

QList<std::pair<QString, QString>> subcollectionPlaces()
{
    return {{collection::users, collection::notifications},
            {collection::users, collection::linkedStudents},
            {collection::schools, collection::paymentPlans},
            {collection::students, collection::transactions},
            {collection::students, collection::paymentOverrides},
            {collection::galleries, collection::media},
            {collection::chatRooms, collection::messages}};
}

QStringList subcollectionsOf(const QString &collectionName)
{
    QStringList out;
    for (const auto &[parent, sub] : subcollectionPlaces())
        if (parent == collectionName)
            out.append(sub);
    return out;
}

// The path and the identifier are taken by value because a coroutine's frame keeps its own copies
// while suspended; the store is held by reference.
QCoro::Task<> deleteWithSubcollections(cloud::DocumentStore &store, cloud::DocumentPath document,
                                       QString schoolId, int writesPerCommit)
{
    // With 0, `found.size() < room` could never hold and the loop below would not end. The
    // exception reaches the caller when it awaits the task.
    if (writesPerCommit < 1)
        throw cloud::CloudError::invalidArgument(QStringLiteral("A commit needs room for one write."));
    const QStringList subcollections = subcollectionsOf(document.parent().toString());
    cloud::WriteBatch batch;
    for (const QString &sub : subcollections) {
        // A full read fills the batch: committed, the next read finds the children after it.
        for (;;) {
            // Stays at least 1, since a filled batch is committed at once and the loop is left
            // only with space to spare.
            const int room = writesPerCommit - static_cast<int>(batch.size());
            const cloud::Query children = cloud::Query(document.collection(sub))
                                              .where(field::schoolId, cloud::FilterOp::Equal, schoolId)
                                              .limit(room);
            auto reading = store.getQuery(children); // a local: see the GCC 12 note in LocalDocumentStore
            const cloud::QuerySnapshot found = co_await std::move(reading);
            for (const cloud::DocumentSnapshot &child : found)
                batch.remove(child.path());
            // Fewer than asked for means none remain. With a limit of 3 and four children, the
            // first read finds 3 and commits, the second finds 1 and stops; the next subcollection
            // then starts with room for 2.
            if (found.size() < room)
                break;
            auto committing = store.commit(std::exchange(batch, cloud::WriteBatch()));
            co_await std::move(committing);
        }
    }
    if (static_cast<int>(batch.size()) >= writesPerCommit) {
        auto committing = store.commit(std::exchange(batch, cloud::WriteBatch()));
        co_await std::move(committing);
    }
    batch.remove(document);
    auto committing = store.commit(std::move(batch));
    co_await std::move(committing);
}

} // namespace orvella::model
