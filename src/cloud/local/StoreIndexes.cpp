/*
 * Turns a document's data into sorted index keys and writes to SQLite just the difference between
 * its old and new state. writeIndexEntries drives the work: fieldEntries walks the nested maps for
 * the single-field table, compositeEntries builds key tuples for the composite tables of the
 * collection group, and set differences give the rows to delete and insert. This works only while
 * the tables hold exactly the entries of the old data passed in. No transaction is opened here, so
 * the caller must hold one that also covers the document row.
 */
#include "IndexKey.h"
#include "StoreEngineParts.h"

#include <algorithm>
#include <functional>

// Index maintenance: the single-field and composite index entries of a document, kept in step with
// its data by the write path.

namespace orvella::cloud::local {

namespace {

// Accepts ASCII letters, underscores and, after the first character, digits: "a1" passes, while
// "1a", "a.b" and an empty name do not.
bool isSimpleSegment(const QString &s)
{
    if (s.isEmpty())
        return false;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char16_t c = s.at(i).unicode();
        const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_';
        if (!letter && !(i > 0 && c >= u'0' && c <= u'9'))
            return false;
    }
    return true;
}

// Field ids are looked up by this text, so one field must give the same text each time. The
// shortcut for simple segments therefore has to agree with canonical(), which handles the rest,
// such as a name containing a dot.
QString appendSegment(const QString &prefix, const QString &segment)
{
    const QString quoted =
        isSimpleSegment(segment) ? segment : FieldPath::fromSegments({segment}).canonical();
    return prefix.isEmpty() ? quoted : prefix + QLatin1Char('.') + quoted;
}

} // namespace

// Walks the maps depth first. A field gets one entry for its whole value, maps and arrays
// included, and an array one more for each distinct element: {a: {b: [1, 1]}} gives a and a.b with
// kind 0, and a.b once with kind 1. Maps inside an array are encoded as elements but not walked
// into.
QList<StoreEngine::FieldEntry> StoreEngine::fieldEntries(const ValueMap &data,
                                                         const QSet<QString> *onlyFields)
{
    QList<FieldEntry> entries;
    std::function<void(const QString &, const ValueMap &)> collect = [&](const QString &prefix,
                                                                         const ValueMap &map) {
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            if (onlyFields && prefix.isEmpty() && !onlyFields->contains(it.key()))
                continue;
            const QString path = appendSegment(prefix, it.key());
            const qint64 field = fieldId(path);
            entries.append(FieldEntry{field, 0, IndexKey::encode(it.value())});
            if (const auto *array = it.value().arrayPtr()) {
                for (const Value &element : *array)
                    entries.append(FieldEntry{field, 1, IndexKey::encode(element)});
            } else if (const auto *nested = it.value().mapPtr()) {
                collect(path, *nested);
            }
        }
    };
    collect(QString(), data);
    // The set differences in writeIndexEntries need this order. Duplicates go because a repeated
    // array element gives the same entry twice, and one row stands for both.
    std::sort(entries.begin(), entries.end());
    entries.erase(std::unique(entries.begin(), entries.end(),
                              [](const FieldEntry &a, const FieldEntry &b) { return !(a < b) && !(b < a); }),
                  entries.end());
    return entries;
}

QList<QList<QByteArray>> StoreEngine::compositeEntries(const CompositeTable &table, const ValueMap &data)
{
    // Starts with one empty tuple for the first field to extend. Each field then multiplies the
    // list by its number of keys: an array-contains field holding [x, y] followed by a field
    // holding 5 gives (x, 5) and (y, 5). An empty array gives no keys, so no tuples are left.
    QList<QList<QByteArray>> tuples{{}};
    for (const IndexField &field : table.definition.fields) {
        const auto value = lookupField(data, field.field);
        if (!value)
            return {}; // a document lacking an indexed field is not in the index
        QList<QByteArray> keys;
        if (field.mode == IndexField::Mode::ArrayContains) {
            if (!value->isArray())
                return {};
            for (const Value &element : *value->arrayPtr())
                keys.append(IndexKey::encode(element));
            std::sort(keys.begin(), keys.end());
            keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
        } else {
            keys.append(IndexKey::encode(*value));
        }
        QList<QList<QByteArray>> next;
        for (const auto &tuple : tuples)
            for (const QByteArray &key : keys)
                next.append(tuple + QList<QByteArray>{key});
        tuples = std::move(next);
    }
    return tuples;
}

// Null oldData means there are no entries to remove, null newData that none are to be added. The
// rowid goes into inserted rows only; entries that stay keep the one they have, so an update must
// not change it.
void StoreEngine::writeIndexEntries(qint64 coll, const QString &collectionGroup, const QString &docId,
                                    qint64 rowid, const ValueMap *oldData, const ValueMap *newData)
{
    // Only the entries that differ are touched, and only the changed fields are looked at, so that a
    // one-field update stays cheap.
    QSet<QString> changed;
    // Compares top-level fields: a change to a.b marks a, everything below a is collected from
    // both sides, and the equal entries cancel out.
    if (oldData && newData) {
        for (auto it = oldData->cbegin(); it != oldData->cend(); ++it)
            if (const auto other = newData->constFind(it.key()); other == newData->cend() || !(*other == *it))
                changed.insert(it.key());
        for (auto it = newData->cbegin(); it != newData->cend(); ++it)
            if (!oldData->contains(it.key()))
                changed.insert(it.key());
    }
    const QSet<QString> *only = oldData && newData ? &changed : nullptr;
    const QList<FieldEntry> oldEntries = oldData ? fieldEntries(*oldData, only) : QList<FieldEntry>();
    const QList<FieldEntry> newEntries = newData ? fieldEntries(*newData, only) : QList<FieldEntry>();
    QList<FieldEntry> removed;
    QList<FieldEntry> added;
    // An array going from [x, y] to [y, z] loses the entries for x and the old whole value, gains
    // those for z and the new one, and leaves the row for y alone.
    std::set_difference(oldEntries.begin(), oldEntries.end(), newEntries.begin(), newEntries.end(),
                        std::back_inserter(removed));
    std::set_difference(newEntries.begin(), newEntries.end(), oldEntries.begin(), oldEntries.end(),
                        std::back_inserter(added));
    for (const FieldEntry &e : removed) {
        m_db
            ->prepare(QStringLiteral(
                "DELETE FROM field_entries WHERE coll=? AND field=? AND kind=? AND value=? AND doc_id=?"))
            .bind(1, coll)
            .bind(2, e.field)
            .bind(3, qint64(e.kind))
            .bind(4, e.key)
            .bindText(5, docId)
            .run();
    }
    for (const FieldEntry &e : added) {
        m_db->prepare(QStringLiteral("INSERT INTO field_entries VALUES(?, ?, ?, ?, ?, ?)"))
            .bind(1, coll)
            .bind(2, e.field)
            .bind(3, qint64(e.kind))
            .bind(4, e.key)
            .bindText(5, docId)
            .bind(6, rowid)
            .run();
    }

    for (const auto &table : std::as_const(m_composites)) {
        if (table->definition.collectionGroup != collectionGroup)
            continue;
        // A field missing on both sides counts as unchanged, so a document outside this index
        // costs no key encoding here.
        if (oldData && newData &&
            std::all_of(table->definition.fields.cbegin(), table->definition.fields.cend(),
                        [&](const IndexField &f) {
                            return lookupField(*oldData, f.field) == lookupField(*newData, f.field);
                        }))
            continue; // none of its fields changed
        auto oldTuples = oldData ? compositeEntries(*table, *oldData) : QList<QList<QByteArray>>();
        auto newTuples = newData ? compositeEntries(*table, *newData) : QList<QList<QByteArray>>();
        std::sort(oldTuples.begin(), oldTuples.end());
        std::sort(newTuples.begin(), newTuples.end());
        QList<QList<QByteArray>> gone;
        QList<QList<QByteArray>> come;
        std::set_difference(oldTuples.begin(), oldTuples.end(), newTuples.begin(), newTuples.end(),
                            std::back_inserter(gone));
        std::set_difference(newTuples.begin(), newTuples.end(), oldTuples.begin(), oldTuples.end(),
                            std::back_inserter(come));
        const qsizetype n = table->definition.fields.size();
        if (!gone.isEmpty()) {
            // The number of key columns follows the definition, so the SQL is built per table: two
            // fields give coll=? AND v0=? AND v1=? AND doc_id=?. The keys of a tuple stand in the
            // same order as the definition's fields.
            QStringList where{QStringLiteral("coll=?")};
            for (qsizetype i = 0; i < n; ++i)
                where << QStringLiteral("v%1=?").arg(i);
            where << QStringLiteral("doc_id=?");
            const QString sql = QStringLiteral("DELETE FROM %1 WHERE %2")
                                    .arg(table->table, where.join(QStringLiteral(" AND ")));
            for (const auto &tuple : gone) {
                SqliteStatement &statement = m_db->prepare(sql);
                int i = 1;
                statement.bind(i++, coll);
                for (const QByteArray &k : tuple)
                    statement.bind(i++, k);
                statement.bindText(i, docId).run();
            }
        }
        if (!come.isEmpty()) {
            // Values go in by position: coll, the n keys, doc_id, rowid. Two fields give five
            // placeholders.
            const QString sql = QStringLiteral("INSERT INTO %1 VALUES(?%2, ?, ?)")
                                    .arg(table->table, QStringLiteral(", ?").repeated(n));
            for (const auto &tuple : come) {
                SqliteStatement &statement = m_db->prepare(sql);
                int i = 1;
                statement.bind(i++, coll);
                for (const QByteArray &k : tuple)
                    statement.bind(i++, k);
                statement.bindText(i++, docId);
                statement.bind(i, rowid).run();
            }
        }
    }
}

} // namespace orvella::cloud::local
