#pragma once

#include "Sqlite.h"
#include "cloud/CloudError.h"
#include "cloud/IndexDefinitions.h"
#include "cloud/Query.h"
#include "cloud/Snapshot.h"
#include "cloud/WriteBatch.h"

#include <QHash>
#include <QSet>
#include <QStringList>
#include <memory>
#include <optional>

namespace orvella::cloud::local {

struct ChangeSet {
    QSet<QString> collections; // paths of collections with a changed document
    QSet<QString> documents;   // paths of changed documents
};

// What a transaction read of a document: the transaction's writes go ahead only if it is still so.
struct ReadVersion {
    DocumentPath path;
    bool exists = false;
    Timestamp updateTime;
    ValueMap data;
};

// The synchronous store on one SQLite connection. Used from one thread at a time.
//
// Besides the documents it keeps two kinds of index, both of order-preserving keys (IndexKey):
// a single-field index of every field (and of every array element, for array-contains), and one
// table per composite index of the index definitions. A query runs on one of them, or on an
// intersection of single-field entries for equality-only queries; a query that would need a
// composite index that is not defined fails with failed-precondition, as in production.
class StoreEngine {
public:
    // Throws CloudError failed-precondition for a file that is not a store or is newer.
    StoreEngine(const QString &fileName, const QList<CompositeIndex> &indexes);
    ~StoreEngine();

    DocumentSnapshot getDocument(const DocumentPath &path);
    QuerySnapshot runQuery(const Query &query);
    std::int64_t count(const Query &query);
    // Applies the writes in one SQLite transaction. With `reads` (a transaction's commit) it first
    // checks, in that same transaction, that every document read is unchanged, and throws `aborted`
    // with nothing written when one is not.
    ChangeSet commit(const WriteBatch &batch, Timestamp now, const QList<ReadVersion> &reads = {});
    // Every document of every collection, by collection path and id: for a whole-store export.
    // Documents that cannot be decoded are left out and named in `damaged`.
    QuerySnapshot allDocuments(QList<DocumentPath> *damaged);

    // The error a damaged document reads as: `data-loss`, naming it and the way out.
    static CloudError damagedDocument(const DocumentPath &path);

    static constexpr int schemaVersion = 1;
    static constexpr qint64 applicationId = 0x4F52564C; // "ORVL"

private:
    struct CompositeTable;
    struct FieldEntry;
    struct Plan;
    struct Constraint;
    class PendingIds;

    void checkAndInitialise(bool fresh);
    void createSchema();
    void loadFieldIds();
    void syncCompositeIndexes(const QList<CompositeIndex> &indexes);
    void backfill(const CompositeTable &table);

    std::optional<qint64> collectionId(const QString &path);
    qint64 ensureCollectionId(const CollectionPath &path);
    qint64 fieldId(const QString &canonicalPath);

    // Entries of every field, or of the top-level fields named in `onlyFields` (and below them).
    QList<FieldEntry> fieldEntries(const ValueMap &data, const QSet<QString> *onlyFields = nullptr);
    QList<QList<QByteArray>> compositeEntries(const CompositeTable &table, const ValueMap &data);
    void writeIndexEntries(qint64 coll, const QString &collectionGroup, const QString &docId, qint64 rowid,
                           const ValueMap *oldData, const ValueMap *newData);

    void checkUnchanged(const QList<ReadVersion> &reads);
    // Index entries of a document whose data cannot be decoded, found by its id.
    void removeIndexEntriesOf(qint64 coll, const QString &collectionGroup, const QString &docId);

    Plan plan(const Query &query, qint64 coll);
    QuerySnapshot execute(const Query &query, bool countOnly, std::int64_t *count);

    std::unique_ptr<SqliteDatabase> m_db;
    QHash<QString, qint64> m_collectionIds;
    QHash<QString, qint64> m_fieldIds;
    QHash<QString, qint64> m_pendingCollectionIds;
    QHash<QString, qint64> m_pendingFieldIds;
    QList<std::shared_ptr<CompositeTable>> m_composites;
};

} // namespace orvella::cloud::local
