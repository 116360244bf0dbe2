#pragma once

#include "cloud/DocumentStore.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <utility>

namespace orvella::model {

// Firestore's limit on the writes of one commit.
inline constexpr int maxWritesPerCommit = 500;

// The subcollections the data model keeps under the documents of a top-level collection (the store
// cannot list a document's subcollections, so the model names them). Empty for the others.
QStringList subcollectionsOf(const QString &collection);
// Every (top-level collection, subcollection) pair of the model.
QList<std::pair<QString, QString>> subcollectionPlaces();

// Deletes a document together with the documents of its subcollections, so that nothing of it is
// left for a later document with the same id to take over. The children go first, in commits of at
// most `writesPerCommit` writes, each read anew; the document itself goes last, in the commit of the
// last children. A run cut short leaves the document and what is left of its children, so the same
// call finishes the work later; its failure propagates (CloudError).
// Only the children whose `schoolId` is `schoolId` are read: the query a school's administrator may
// run. The store must outlive the call.
QCoro::Task<> deleteWithSubcollections(cloud::DocumentStore &store, cloud::DocumentPath document,
                                       QString schoolId, int writesPerCommit = maxWritesPerCommit);

} // namespace orvella::model
