/*
 * Applies a batch in one SQLite transaction, so that document rows and their index entries change
 * together. commit first has checkUnchanged compare a transaction's reads with the stored rows,
 * then takes the writes in order. It reads the current row before each one, so a later write to
 * the same document builds on the earlier one. An exception on the way skips transaction.commit(),
 * and nothing of the batch is kept.
 */
#include "DocumentCodec.h"
#include "StoreEngineParts.h"
#include "WriteApplier.h"
#include "cloud/CloudError.h"

// The write path: batches, and the commits of transactions.

namespace orvella::cloud::local {

using engine::toNanos;

// Compares the stored bytes with a fresh encoding of what was read, so equal data must encode to
// equal bytes, or an untouched document would abort the commit.
void StoreEngine::checkUnchanged(const QList<ReadVersion> &reads)
{
    for (const ReadVersion &read : reads) {
        bool exists = false;
        bool same = false;
        if (const auto coll = collectionId(read.path.parent().toString())) {
            SqliteStatement &statement = m_db->prepare(
                QStringLiteral("SELECT update_time, data FROM documents WHERE coll=? AND doc_id=?"));
            statement.bind(1, *coll).bindText(2, read.path.id());
            if (statement.step()) {
                exists = true;
                // The data too: two commits in one tick of the clock give the same update time.
                same = read.exists && statement.int64(0) == toNanos(read.updateTime) &&
                       statement.blob(1) == DocumentCodec::encode(read.data);
            }
            statement.reset();
        }
        // A document found now must match what was read, and one not found must have been absent
        // then too. One created after a read that found nothing also aborts, since same needs
        // read.exists.
        if (exists ? !same : read.exists)
            throw CloudError(ErrorCode::Aborted,
                             QStringLiteral("Transaction contention: %1 changed after it was read.")
                                 .arg(read.path.toString()));
    }
}

// Index keys are derived from the data, so without it the exact rows cannot be named and
// everything under the document's id goes. The document row itself is left to commit.
void StoreEngine::removeIndexEntriesOf(qint64 coll, const QString &collectionGroup, const QString &docId)
{
    m_db->prepare(QStringLiteral("DELETE FROM field_entries WHERE coll=? AND doc_id=?"))
        .bind(1, coll)
        .bindText(2, docId)
        .run();
    for (const auto &table : std::as_const(m_composites))
        if (table->definition.collectionGroup == collectionGroup)
            m_db->prepare(QStringLiteral("DELETE FROM %1 WHERE coll=? AND doc_id=?").arg(table->table))
                .bind(1, coll)
                .bindText(2, docId)
                .run();
}

ChangeSet StoreEngine::commit(const WriteBatch &batch, Timestamp now, const QList<ReadVersion> &reads)
{
    batch.validate();
    ChangeSet changes;
    PendingIds pending(this);
    SqliteTransaction transaction(*m_db);
    // Must come before the writes, or the batch's own changes would look like contention.
    checkUnchanged(reads);
    for (const Write &write : batch.writes()) {
        const CollectionPath parent = write.path.parent();
        const QString parentPath = parent.toString();
        const QString docId = write.path.id();
        const qint64 coll = ensureCollectionId(parent);

        // No rowid means no document, a rowid with old a readable one, and a rowid without old a
        // damaged one, which still counts as existing for mustNotExist.
        std::optional<qint64> rowid;
        std::optional<ValueMap> old;
        bool damaged = false;
        {
            SqliteStatement &read =
                m_db->prepare(QStringLiteral("SELECT id, data FROM documents WHERE coll=? AND doc_id=?"));
            read.bind(1, coll).bindText(2, docId);
            if (read.step()) {
                rowid = read.int64(0);
                try {
                    old = DocumentCodec::decode(read.blob(1));
                } catch (const CloudError &) {
                    damaged = true;
                }
            }
            read.reset();
        }
        if (write.mustNotExist && rowid)
            throw CloudError(ErrorCode::AlreadyExists,
                             QStringLiteral("Document already exists: %1").arg(write.path.toString()));
        if (damaged) {
            // A damaged document can go, or be replaced whole; nothing can be merged into it.
            if (write.kind == Write::Kind::Update || write.merge)
                throw damagedDocument(write.path);
            removeIndexEntriesOf(coll, parent.id(), docId);
        }

        if (write.kind == Write::Kind::Delete) {
            if (rowid) {
                // Without old the document was damaged, and its index entries are already gone.
                if (old)
                    writeIndexEntries(coll, parent.id(), docId, *rowid, &*old, nullptr);
                m_db->prepare(QStringLiteral("DELETE FROM documents WHERE id=?")).bind(1, *rowid).run();
            }
        } else {
            ValueMap data;
            if (write.kind == Write::Kind::Update) {
                if (!old)
                    throw CloudError::notFound(
                        QStringLiteral("No document to update: %1").arg(write.path.toString()));
                data = WriteApplier::applyUpdate(*old, write.data, now);
            } else {
                data = WriteApplier::applySet(old.value_or(ValueMap()), write.data, write.merge, now);
            }
            // A whole set was checked as it came; what an update or a merge leaves is checked here.
            if (write.kind == Write::Kind::Update || write.merge)
                checkDocumentLimits(write.path, data);
            const QByteArray encoded = DocumentCodec::encode(data);
            // Updating in place keeps the create time and the row id, which the index entries left
            // untouched still hold.
            if (rowid) {
                m_db->prepare(QStringLiteral("UPDATE documents SET data=?, update_time=? WHERE id=?"))
                    .bind(1, encoded)
                    .bind(2, toNanos(now))
                    .bind(3, *rowid)
                    .run();
            } else {
                m_db->prepare(
                        QStringLiteral("INSERT INTO documents(coll, doc_id, data, create_time, update_time) "
                                       "VALUES(?, ?, ?, ?, ?)"))
                    .bind(1, coll)
                    .bindText(2, docId)
                    .bind(3, encoded)
                    .bind(4, toNanos(now))
                    .bind(5, toNanos(now))
                    .run();
                // Taken at once, because inserts into the index tables could change SQLite's last
                // row id.
                rowid = m_db->lastInsertRowId();
            }
            writeIndexEntries(coll, parent.id(), docId, *rowid, old ? &*old : nullptr, &data);
        }
        // Recorded even when a delete found no document.
        changes.collections.insert(parentPath);
        changes.documents.insert(write.path.toString());
    }
    transaction.commit();
    // Only after the commit has succeeded: cached ids from a rolled-back transaction would name
    // rows that do not exist.
    pending.keep();
    return changes;
}

} // namespace orvella::cloud::local
