/*
 * Keeps documents in one SQLite file and answers queries from index tables, in the manner of
 * Firestore. The constructor opens the file, checks whose it is, loads the field ids and brings
 * the composite index tables in line with the given definitions. For a query, plan() chooses a
 * table and collects conditions, values and ordering; execute() adds the cursor and limit and runs
 * the SQL, for both runQuery() and count(). Indexed values are IndexKey encodings that SQLite
 * compares as bytes, so results depend on byte order matching value order.
 */
#include "StoreEngine.h"

#include "DocumentCodec.h"
#include "IndexKey.h"
#include "StoreEngineParts.h"
#include "cloud/CloudError.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cmath>
#include <set>
#include <variant>

namespace orvella::cloud::local {

// What the filters ask of one field, in encoded keys. Filters such as a > 1 and a < 9 share one
// Range, while an equality and an array-contains on the same field stay two constraints.
struct StoreEngine::Constraint {
    enum class Kind { Equal, In, Contains, Range };
    FieldPath field;
    Kind kind = Kind::Equal;
    QList<QByteArray> keys; // Equal and Contains: one, In: several
    // The bounds count for Range alone. Their defaults, low included and high left out, fit the
    // span of a whole value type.
    QByteArray low;
    bool lowInclusive = true;
    QByteArray high;
    bool highInclusive = false;
};

using Bind = std::variant<qint64, QByteArray, QString>;

// The parts of one SELECT. The question marks in `conditions` and the values in `binds` must be
// added in the same order, since they are matched by position; `orderColumns` and `descending` run
// in parallel.
struct StoreEngine::Plan {
    QString from;               // "<table> AS c"
    // Tells execute() that `c` already holds the document data, so no join is needed.
    bool fromDocuments = false; // `c` is the documents table itself
    QStringList conditions;
    QList<Bind> binds;
    QStringList orderColumns; // the last is c.doc_id
    QList<bool> descending;
    // Makes execute() return before any result query is built, which for a count means 0.
    bool empty = false; // provably no result
};

using engine::fromNanos;

namespace {

// For n = 3 this gives "?,?,?". The number of marks is part of the SQL text, so each list length
// has its own cached statement.
QString placeholders(qsizetype n)
{
    QStringList marks;
    for (qsizetype i = 0; i < n; ++i)
        marks << QStringLiteral("?");
    return marks.join(QLatin1Char(','));
}

// SQLite numbers parameters from 1. Keys must go in as blobs and document ids as text, because
// SQLite does not treat a blob and a text as equal even when their bytes are.
void bindAll(SqliteStatement &statement, const QList<Bind> &binds)
{
    int index = 1;
    for (const Bind &b : binds) {
        if (const auto *i = std::get_if<qint64>(&b))
            statement.bind(index++, *i);
        else if (const auto *bytes = std::get_if<QByteArray>(&b))
            statement.bind(index++, *bytes);
        else
            statement.bindText(index++, std::get<QString>(b));
    }
}

// Builds the index entry that a refused query needs, as compact JSON for the error message.
QString indexSuggestion(const CollectionPath &collection, const QJsonArray &fields)
{
    QJsonObject index{{QStringLiteral("collectionGroup"), collection.id()},
                      {QStringLiteral("queryScope"), QStringLiteral("COLLECTION")},
                      {QStringLiteral("fields"), fields}};
    return QString::fromUtf8(QJsonDocument(index).toJson(QJsonDocument::Compact));
}

} // namespace

StoreEngine::StoreEngine(const QString &fileName, const QList<CompositeIndex> &indexes)
{
    // Asked before the open, which creates a missing file.
    const bool fresh = !QFileInfo::exists(fileName);
    m_db = std::make_unique<SqliteDatabase>(fileName, fresh);
    // The tables must exist before the next two calls read them.
    checkAndInitialise(fresh);
    loadFieldIds();
    syncCompositeIndexes(indexes);
}

StoreEngine::~StoreEngine() = default;

void StoreEngine::checkAndInitialise(bool fresh)
{
    // Nothing is written before the file is known to be ours (or empty).
    const bool empty = m_db->checkOwnership(applicationId, schemaVersion, QStringLiteral("an Orvella store"));
    // The settings come before the schema transaction, as SQLite does not switch to WAL or change
    // `synchronous` inside one.
    m_db->exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    // In WAL mode, NORMAL can lose the latest commits in a power cut but does not corrupt the
    // file.
    m_db->exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
    m_db->exec(QStringLiteral("PRAGMA temp_store=MEMORY"));
    // A negative size is in KiB: 65536 KiB are 64 MiB of page cache.
    m_db->exec(QStringLiteral("PRAGMA cache_size=-65536"));
    // Up to 1 GiB of the file is read through a memory map.
    m_db->exec(QStringLiteral("PRAGMA mmap_size=1073741824"));
    // An existing file can be empty too, for instance when an earlier set-up was rolled back, so
    // `fresh` alone would not do.
    if (empty || fresh)
        createSchema();
}

void StoreEngine::createSchema()
{
    // Tables and ownership marks are committed together, so an interrupted set-up leaves an empty
    // file that the next start sets up again.
    SqliteTransaction transaction(*m_db);
    // In field_entries the primary key is the table itself. For a fixed collection, field, kind
    // and value the rows therefore lie in doc_id order, which is the order queries need; `doc`
    // points to documents.id for the join.
    m_db->exec(QStringLiteral(
        "CREATE TABLE collections(id INTEGER PRIMARY KEY, path TEXT NOT NULL UNIQUE, grp TEXT NOT NULL);"
        "CREATE INDEX collections_by_group ON collections(grp);"
        "CREATE TABLE fields(id INTEGER PRIMARY KEY, path TEXT NOT NULL UNIQUE);"
        "CREATE TABLE documents(id INTEGER PRIMARY KEY, coll INTEGER NOT NULL, doc_id TEXT NOT NULL,"
        " data BLOB NOT NULL, create_time INTEGER NOT NULL, update_time INTEGER NOT NULL, UNIQUE(coll, "
        "doc_id));"
        "CREATE TABLE field_entries(coll INTEGER NOT NULL, field INTEGER NOT NULL, kind INTEGER NOT NULL,"
        " value BLOB NOT NULL, doc_id TEXT NOT NULL, doc INTEGER NOT NULL,"
        " PRIMARY KEY(coll, field, kind, value, doc_id)) WITHOUT ROWID;"
        "CREATE TABLE composite_indexes(id INTEGER PRIMARY KEY, signature TEXT NOT NULL UNIQUE);"));
    m_db->stampOwnership(applicationId, schemaVersion);
    transaction.commit();
}

// Loads every row, and other code relies on that: fieldId() inserts a path it does not find
// without looking in the table, and plan() takes a path missing here as having no entries.
void StoreEngine::loadFieldIds()
{
    SqliteStatement statement(*m_db, QStringLiteral("SELECT id, path FROM fields"));
    while (statement.step())
        m_fieldIds.insert(statement.text(1), statement.int64(0));
}

// Indexes are matched by signature. A known one keeps its table, a new one gets a table filled
// from the stored documents, and one no longer listed is dropped, all in one transaction.
void StoreEngine::syncCompositeIndexes(const QList<CompositeIndex> &indexes)
{
    QHash<QString, qint64> stored;
    {
        SqliteStatement statement(*m_db, QStringLiteral("SELECT id, signature FROM composite_indexes"));
        while (statement.step())
            stored.insert(statement.text(1), statement.int64(0));
    }
    // Declared before the transaction and so destroyed after it: on an exception the rollback
    // comes first. keep() is reached only once the commit has succeeded.
    PendingIds pending(this);
    SqliteTransaction transaction(*m_db);
    QSet<QString> wanted;
    for (const CompositeIndex &index : indexes) {
        const QString signature = index.signature();
        // A definition listed twice gets one table.
        if (wanted.contains(signature))
            continue;
        wanted.insert(signature);
        auto table = std::make_shared<CompositeTable>();
        table->definition = index;
        if (const auto it = stored.constFind(signature); it != stored.cend()) {
            table->id = *it;
            table->table = QStringLiteral("ci_%1").arg(table->id);
        } else {
            // The row comes first because its id names the table: id 4 gives ci_4.
            m_db->prepare(QStringLiteral("INSERT INTO composite_indexes(signature) VALUES(?)"))
                .bindText(1, signature)
                .run();
            table->id = m_db->lastInsertRowId();
            table->table = QStringLiteral("ci_%1").arg(table->id);
            // For the fields a ascending and b descending the key becomes (coll, v0, v1 DESC,
            // doc_id DESC), so a query with that ordering can read rows in key order without a
            // sort.
            QStringList columns{QStringLiteral("coll INTEGER NOT NULL")};
            QStringList key{QStringLiteral("coll")};
            for (qsizetype i = 0; i < index.fields.size(); ++i) {
                columns << QStringLiteral("v%1 BLOB NOT NULL").arg(i);
                key << QStringLiteral("v%1%2").arg(i).arg(index.fields[i].mode == IndexField::Mode::Descending
                                                              ? QStringLiteral(" DESC")
                                                              : QString());
            }
            // The document id follows the direction of the last field. last() needs a definition
            // with at least one field.
            const bool lastDescending = index.fields.last().mode == IndexField::Mode::Descending;
            columns << QStringLiteral("doc_id TEXT NOT NULL") << QStringLiteral("doc INTEGER NOT NULL");
            key << (lastDescending ? QStringLiteral("doc_id DESC") : QStringLiteral("doc_id"));
            m_db->exec(
                QStringLiteral("CREATE TABLE %1(%2, PRIMARY KEY(%3)) WITHOUT ROWID")
                    .arg(table->table, columns.join(QStringLiteral(", ")), key.join(QStringLiteral(", "))));
            backfill(*table);
        }
        m_composites.append(table);
    }
    for (auto it = stored.cbegin(); it != stored.cend(); ++it) {
        if (wanted.contains(it.key()))
            continue;
        // Table and row go together: SQLite may hand a deleted id out again, and a table left
        // behind would then block the new one of the same name.
        m_db->exec(QStringLiteral("DROP TABLE IF EXISTS ci_%1").arg(it.value()));
        m_db->prepare(QStringLiteral("DELETE FROM composite_indexes WHERE id=?")).bind(1, it.value()).run();
    }
    transaction.commit();
    pending.keep();
}

void StoreEngine::backfill(const CompositeTable &table)
{
    // SQLite keeps the written order of a CROSS JOIN, so it starts from the collections of the
    // group and finds their documents through the (coll, doc_id) index.
    SqliteStatement docs(*m_db, QStringLiteral("SELECT d.coll, d.doc_id, d.id, d.data FROM collections AS c "
                                               "CROSS JOIN documents AS d ON d.coll = c.id WHERE c.grp = ?"));
    docs.bindText(1, table.definition.collectionGroup);
    // With two fields the values are "?, ?, ?, ?, ?" for coll, v0, v1, doc_id and doc. OR IGNORE
    // passes over a tuple whose key is already in the table.
    const QString insert =
        QStringLiteral("INSERT OR IGNORE INTO %1 VALUES(?%2, ?, ?)")
            .arg(table.table, QStringLiteral(", ?").repeated(table.definition.fields.size()));
    while (docs.step()) {
        ValueMap data;
        try {
            data = DocumentCodec::decode(docs.blob(3));
        } catch (const CloudError &) {
            continue; // a damaged document has no entries; deleting it stays possible
        }
        for (const QList<QByteArray> &tuple : compositeEntries(table, data)) {
            // The text is the same for each row, so one compiled statement is reused with cleared
            // bindings. `docs` is a separate object and keeps its place meanwhile.
            SqliteStatement &statement = m_db->prepare(insert);
            int i = 1;
            statement.bind(i++, docs.int64(0));
            for (const QByteArray &k : tuple)
                statement.bind(i++, k);
            statement.bindText(i++, docs.text(1));
            statement.bind(i++, docs.int64(2));
            statement.run();
        }
    }
}

// Looks in the committed ids, then in those of the running transaction, then in the table. An
// unknown path gives nullopt and is not remembered, so a collection created later is found.
std::optional<qint64> StoreEngine::collectionId(const QString &path)
{
    if (const auto it = m_collectionIds.constFind(path); it != m_collectionIds.cend())
        return *it;
    if (const auto it = m_pendingCollectionIds.constFind(path); it != m_pendingCollectionIds.cend())
        return *it;
    SqliteStatement &statement = m_db->prepare(QStringLiteral("SELECT id FROM collections WHERE path=?"));
    statement.bindText(1, path);
    if (!statement.step())
        return std::nullopt;
    const qint64 id = statement.int64(0);
    // Ends the read; a SELECT left standing on a row would keep its read transaction open.
    statement.reset();
    // May go straight to the committed ids: a row added by the running transaction would have been
    // found among the pending ones above.
    m_collectionIds.insert(path, id);
    return id;
}

qint64 StoreEngine::ensureCollectionId(const CollectionPath &path)
{
    const QString text = path.toString();
    if (const auto id = collectionId(text))
        return *id;
    // grp stores path.id(), the value that backfill() compares with an index's collection group.
    m_db->prepare(QStringLiteral("INSERT INTO collections(path, grp) VALUES(?, ?)"))
        .bindText(1, text)
        .bindText(2, path.id())
        .run();
    const qint64 id = m_db->lastInsertRowId();
    // Cached only once the transaction commits: a rolled-back id may be handed out again.
    m_pendingCollectionIds.insert(text, id);
    return id;
}

qint64 StoreEngine::fieldId(const QString &canonicalPath)
{
    if (const auto it = m_fieldIds.constFind(canonicalPath); it != m_fieldIds.cend())
        return *it;
    if (const auto it = m_pendingFieldIds.constFind(canonicalPath); it != m_pendingFieldIds.cend())
        return *it;
    m_db->prepare(QStringLiteral("INSERT INTO fields(path) VALUES(?)")).bindText(1, canonicalPath).run();
    // Has to follow the insert directly, since any other insert on this connection would change
    // the value.
    const qint64 id = m_db->lastInsertRowId();
    // Pending for the same reason as a new collection id: a rollback removes the row, and its id
    // may then go to another path.
    m_pendingFieldIds.insert(canonicalPath, id);
    return id;
}

// An unknown collection and a missing row are no errors; both give a snapshot marked as not
// existing. Data that cannot be decoded throws data-loss.
DocumentSnapshot StoreEngine::getDocument(const DocumentPath &path)
{
    const auto coll = collectionId(path.parent().toString());
    if (!coll)
        return DocumentSnapshot(path, false);
    SqliteStatement &statement =
        m_db->prepare(QStringLiteral("SELECT data, update_time FROM documents WHERE coll=? AND doc_id=?"));
    statement.bind(1, *coll).bindText(2, path.id());
    if (!statement.step())
        return DocumentSnapshot(path, false);
    // Both columns are copied out before the reset, which invalidates them.
    const QByteArray data = statement.blob(0);
    const qint64 updateTime = statement.int64(1);
    statement.reset();
    try {
        return DocumentSnapshot(path, true, DocumentCodec::decode(data), fromNanos(updateTime));
    } catch (const CloudError &) {
        throw damagedDocument(path);
    }
}

// Reduces the filters to constraints, then tries the ways to answer in a fixed order: a fitting
// composite index, a single-field index, the documents table, a combination of equalities. The
// first that fits wins, and a query that fits none is refused. `coll` is bound in each plan, so
// rows of other collections stay out.
StoreEngine::Plan StoreEngine::plan(const Query &query, qint64 coll)
{
    // Turn filters into one constraint per field and kind.
    QList<Constraint> constraints;
    // An index and not a pointer, because later appends can move the list's elements.
    std::optional<qsizetype> range;
    Plan plan;
    for (const Filter &filter : query.filters()) {
        Constraint c;
        c.field = filter.field;
        switch (filter.op) {
        case FilterOp::Equal:
            c.kind = Constraint::Kind::Equal;
            c.keys = {IndexKey::encode(filter.value)};
            break;
        case FilterOp::ArrayContains:
            c.kind = Constraint::Kind::Contains;
            c.keys = {IndexKey::encode(filter.value)};
            break;
        case FilterOp::In: {
            c.kind = Constraint::Kind::In;
            // As in Firestore, null and NaN in an `in` list match nothing.
            for (const Value &v : *filter.value.arrayPtr())
                if (!v.isNull() && !(v.isDouble() && std::isnan(v.toDouble())))
                    c.keys.append(IndexKey::encode(v));
            if (c.keys.isEmpty())
                plan.empty = true;
            // Sorting brings duplicates together for unique(): [3, 1, 3] leaves two keys. A
            // repeated key would also be counted twice by the probes in step 4.
            std::sort(c.keys.begin(), c.keys.end());
            c.keys.erase(std::unique(c.keys.begin(), c.keys.end()), c.keys.end());
            break;
        }
        default: {
            const QByteArray key = IndexKey::encode(filter.value);
            // The first range filter opens the interval at the full span of its type, and each
            // one, this included, then narrows it. So a >= 5 alone becomes 5 up to the end of the
            // numbers.
            if (!range) {
                c.kind = Constraint::Kind::Range;
                c.low = IndexKey::typeLowerBound(filter.value);
                c.high = IndexKey::typeUpperBound(filter.value);
                constraints.append(c);
                range = constraints.size() - 1;
            }
            Constraint &r = constraints[*range];
            // Each filter also keeps to its own type, so a >= 1 and a < "x" matches nothing.
            const QByteArray typeLow = IndexKey::typeLowerBound(filter.value);
            const QByteArray typeHigh = IndexKey::typeUpperBound(filter.value);
            if (typeLow > r.low) {
                r.low = typeLow;
                r.lowInclusive = true;
            }
            if (typeHigh < r.high) {
                r.high = typeHigh;
                r.highInclusive = false;
            }
            const bool lower = filter.op == FilterOp::Greater || filter.op == FilterOp::GreaterOrEqual;
            const bool inclusive =
                filter.op == FilterOp::GreaterOrEqual || filter.op == FilterOp::LessOrEqual;
            // Narrows one end and never widens it. On equal keys the strict filter wins in either
            // order: a >= 3 with a > 3 leaves 3 out.
            if (lower && (key > r.low || (key == r.low && !inclusive))) {
                r.low = key;
                r.lowInclusive = inclusive;
            } else if (!lower && (key < r.high || (key == r.high && !inclusive))) {
                r.high = key;
                r.highInclusive = inclusive;
            }
            // The interval is empty when the ends have crossed, or when they meet and either is
            // excluded. With a >= 3 and a <= 3 the single key 3 remains, while a > 3 and a <= 3
            // matches nothing.
            if (r.low > r.high || (r.low == r.high && !(r.lowInclusive && r.highInclusive)))
                plan.empty = true;
            // The range is already in the list, so the merging below does not apply.
            continue;
        }
        }
        // Two different equalities on one field match nothing; equal ones are one.
        bool merged = false;
        for (Constraint &other : constraints) {
            if (other.field == c.field && other.kind == Constraint::Kind::Equal &&
                c.kind == Constraint::Kind::Equal) {
                if (other.keys != c.keys)
                    plan.empty = true;
                merged = true;
            }
        }
        if (!merged)
            constraints.append(c);
    }

    QList<OrderBy> order = query.normalizedOrderBy();
    // The last ordering is the document name. Without it, `order` holds just the field orderings,
    // and the name is added back as c.doc_id in each plan.
    const OrderBy nameOrder = order.takeLast();
    const bool nameDescending = nameOrder.direction == Direction::Descending;

    // Adds the SQL for one constraint and its values in step. A range gives two conditions, such
    // as "c.value>=?" and "c.value<?", and so two values.
    auto addConditions = [](Plan &plan, const QString &column, const Constraint &c) {
        switch (c.kind) {
        case Constraint::Kind::Equal:
        case Constraint::Kind::Contains:
            plan.conditions << column + QStringLiteral("=?");
            plan.binds << c.keys.first();
            break;
        case Constraint::Kind::In:
            plan.conditions << column + QStringLiteral(" IN (") + placeholders(c.keys.size()) +
                                   QLatin1Char(')');
            for (const QByteArray &k : c.keys)
                plan.binds << k;
            break;
        case Constraint::Kind::Range:
            plan.conditions << column + (c.lowInclusive ? QStringLiteral(">=?") : QStringLiteral(">?"));
            plan.binds << c.low;
            plan.conditions << column + (c.highInclusive ? QStringLiteral("<=?") : QStringLiteral("<?"));
            plan.binds << c.high;
            break;
        }
    };

    // 1. A composite index whose fields are exactly the equality fields, then the orderings.
    QList<const Constraint *> equalities;
    // From here on `constraints` must not change, since this pointer and those in `equalities`
    // point into it.
    const Constraint *rangeConstraint = range ? &constraints[*range] : nullptr;
    for (const Constraint &c : constraints)
        if (c.kind != Constraint::Kind::Range)
            equalities.append(&c);
    const QString group = query.collection().id();
    for (const auto &table : std::as_const(m_composites)) {
        const CompositeIndex &def = table->definition;
        // The number of fields must fit exactly: two equalities and one ordering need an index of
        // three fields.
        if (def.collectionGroup != group || def.fields.size() != equalities.size() + order.size())
            continue;
        // Says which column serves which equality; they may come in any order among the leading
        // fields. For an index on (b, a, t) and filters on a, then b, it ends as [1, 0]. The test
        // for < 0 keeps an equality from being used twice.
        QList<qsizetype> columnOf(equalities.size(), -1);
        bool ok = true;
        for (qsizetype i = 0; i < equalities.size() && ok; ++i) {
            const IndexField &f = def.fields[i];
            ok = false;
            for (qsizetype e = 0; e < equalities.size(); ++e) {
                const bool contains = equalities[e]->kind == Constraint::Kind::Contains;
                if (columnOf[e] < 0 && equalities[e]->field == f.field &&
                    contains == (f.mode == IndexField::Mode::ArrayContains)) {
                    columnOf[e] = i;
                    ok = true;
                    break;
                }
            }
        }
        // Orderings must follow in the same sequence. Directions are not compared: the ORDER BY
        // clause states them, and SQLite sorts where the table's own order does not suit.
        for (qsizetype j = 0; j < order.size() && ok; ++j) {
            const IndexField &f = def.fields[equalities.size() + j];
            ok = f.field == order[j].field && f.mode != IndexField::Mode::ArrayContains;
        }
        // A range must be on the first ordering field, whose column comes right after the
        // equalities; that is why it is bound to v2 when there are two. value(0) gives a default
        // entry if there is no ordering.
        if (!ok || (rangeConstraint && !(order.value(0).field == rangeConstraint->field)))
            continue;
        plan.from = table->table + QStringLiteral(" AS c");
        plan.conditions << QStringLiteral("c.coll=?");
        plan.binds << coll;
        for (qsizetype e = 0; e < equalities.size(); ++e)
            addConditions(plan, QStringLiteral("c.v%1").arg(columnOf[e]), *equalities[e]);
        if (rangeConstraint)
            addConditions(plan, QStringLiteral("c.v%1").arg(equalities.size()), *rangeConstraint);
        for (qsizetype j = 0; j < order.size(); ++j) {
            plan.orderColumns << QStringLiteral("c.v%1").arg(equalities.size() + j);
            plan.descending << (order[j].direction == Direction::Descending);
        }
        plan.orderColumns << QStringLiteral("c.doc_id");
        plan.descending << nameDescending;
        return plan;
    }

    // 2. One field only: its single-field index.
    std::optional<FieldPath> onlyField;
    // At most one constraint and one ordering, and below they must also name the same field.
    bool single = constraints.size() <= 1 && order.size() <= 1;
    if (!constraints.isEmpty())
        onlyField = constraints.first().field;
    if (!order.isEmpty()) {
        if (onlyField && !(*onlyField == order.first().field))
            single = false;
        onlyField = order.first().field;
    }
    // For array-contains the entries hold single elements, not the whole array, so they cannot
    // give the order of the field's value.
    if (single && !constraints.isEmpty() && constraints.first().kind == Constraint::Kind::Contains &&
        !order.isEmpty())
        single = false;
    if (single && onlyField) {
        const auto field = m_fieldIds.constFind(onlyField->canonical());
        if (field == m_fieldIds.cend()) {
            plan.empty = true; // no document has ever had the field
            return plan;
        }
        const bool contains =
            !constraints.isEmpty() && constraints.first().kind == Constraint::Kind::Contains;
        plan.from = QStringLiteral("field_entries AS c");
        plan.conditions << QStringLiteral("c.coll=?") << QStringLiteral("c.field=?")
                        << QStringLiteral("c.kind=?");
        // Kind 1 marks array elements, kind 0 whole values.
        plan.binds << coll << *field << qint64(contains ? 1 : 0);
        if (!constraints.isEmpty())
            addConditions(plan, QStringLiteral("c.value"), constraints.first());
        // With an ordering and no filter, the documents that lack the field have no entry and are
        // left out, as in Firestore.
        if (!order.isEmpty()) {
            plan.orderColumns << QStringLiteral("c.value");
            plan.descending << (order.first().direction == Direction::Descending);
        }
        plan.orderColumns << QStringLiteral("c.doc_id");
        plan.descending << nameDescending;
        return plan;
    }

    // 3. No filter and no ordering: the documents themselves, by name.
    if (constraints.isEmpty() && order.isEmpty()) {
        plan.from = QStringLiteral("documents AS c");
        plan.fromDocuments = true;
        plan.conditions << QStringLiteral("c.coll=?");
        plan.binds << coll;
        plan.orderColumns << QStringLiteral("c.doc_id");
        plan.descending << nameDescending;
        return plan;
    }

    // 4. Equalities only: walk the rarest one and check the others entry by entry.
    if (!rangeConstraint && order.isEmpty()) {
        // One equality with its field id and a rough count of its entries.
        struct Probe {
            const Constraint *constraint;
            qint64 field;
            qint64 rows;
        };
        QList<Probe> probes;
        for (const Constraint *c : equalities) {
            const auto field = m_fieldIds.constFind(c->field.canonical());
            if (field == m_fieldIds.cend()) {
                plan.empty = true;
                return plan;
            }
            qint64 rows = 0;
            for (const QByteArray &key : c->keys) {
                // The count stops at 1000 per key, which keeps the probe cheap: 40 and 250000
                // entries count as 40 and 1000, enough to pick the smaller. For an `in` list the
                // counts of its keys add up.
                SqliteStatement &probe =
                    m_db->prepare(QStringLiteral("SELECT count(*) FROM (SELECT 1 FROM field_entries WHERE "
                                                 "coll=? AND field=? AND kind=? AND "
                                                 "value=? LIMIT 1000)"));
                probe.bind(1, coll)
                    .bind(2, *field)
                    .bind(3, qint64(c->kind == Constraint::Kind::Contains))
                    .bind(4, key);
                rows += probe.step() ? probe.int64(0) : 0;
                probe.reset();
            }
            probes.append({c, *field, rows});
        }
        // Stable, so equal counts keep the order of the filters and the same query gives the same
        // SQL.
        std::stable_sort(probes.begin(), probes.end(),
                         [](const Probe &a, const Probe &b) { return a.rows < b.rows; });
        plan.from = QStringLiteral("field_entries AS c");
        plan.conditions << QStringLiteral("c.coll=?") << QStringLiteral("c.field=?")
                        << QStringLiteral("c.kind=?");
        plan.binds << coll << probes.first().field
                   << qint64(probes.first().constraint->kind == Constraint::Kind::Contains);
        addConditions(plan, QStringLiteral("c.value"), *probes.first().constraint);
        // Each further equality becomes an EXISTS test on the same document under its own alias
        // x1, x2 and so on. Being a test and not a join, it cannot multiply rows.
        for (qsizetype i = 1; i < probes.size(); ++i) {
            const QString alias = QStringLiteral("x%1").arg(i);
            // A scratch plan that collects the value condition apart, so that its values can be
            // added after those for field and kind, as the question marks stand in the text.
            Plan sub;
            addConditions(sub, alias + QStringLiteral(".value"), *probes[i].constraint);
            plan.conditions << QStringLiteral(
                                   "EXISTS(SELECT 1 FROM field_entries AS %1 WHERE %1.coll=c.coll AND "
                                   "%1.field=? AND %1.kind=? AND %2 AND %1.doc_id=c.doc_id)")
                                   .arg(alias, sub.conditions.join(QStringLiteral(" AND ")));
            plan.binds << probes[i].field << qint64(probes[i].constraint->kind == Constraint::Kind::Contains);
            plan.binds << sub.binds;
        }
        plan.orderColumns << QStringLiteral("c.doc_id");
        plan.descending << nameDescending;
        return plan;
    }

    // 5. Production would refuse this query for want of a composite index; so does this store.
    QJsonArray fields;
    // Equalities first, then orderings: the layout that step 1 looks for, so an index added as
    // suggested will match.
    for (const Constraint *c : equalities) {
        fields.append(c->kind == Constraint::Kind::Contains
                          ? QJsonObject{{QStringLiteral("fieldPath"), c->field.canonical()},
                                        {QStringLiteral("arrayConfig"), QStringLiteral("CONTAINS")}}
                          : QJsonObject{{QStringLiteral("fieldPath"), c->field.canonical()},
                                        {QStringLiteral("order"), QStringLiteral("ASCENDING")}});
    }
    for (const OrderBy &o : order)
        fields.append(QJsonObject{{QStringLiteral("fieldPath"), o.field.canonical()},
                                  {QStringLiteral("order"), o.direction == Direction::Descending
                                                                ? QStringLiteral("DESCENDING")
                                                                : QStringLiteral("ASCENDING")}});
    throw CloudError::failedPrecondition(
        QStringLiteral("The query requires an index. Add it to firestore.indexes.json: %1")
            .arg(indexSuggestion(query.collection(), fields)));
}

// Runs a query either for its documents or, with countOnly, for their number; `count` must then be
// given, and the returned snapshot is empty.
QuerySnapshot StoreEngine::execute(const Query &query, bool countOnly, std::int64_t *count)
{
    query.validate();
    // Checked before anything else, so that a bad cursor fails even where nothing would match.
    const QList<Value> cursor = query.cursorValues();
    // Zeroed first, so the early returns below already mean a count of 0.
    if (count)
        *count = 0;
    const auto coll = collectionId(query.collection().toString());
    if (!coll)
        return {};
    Plan p = plan(query, *coll);
    if (p.empty)
        return {};

    if (query.startAfterDocument()) {
        // Strictly after the cursor in the query's order: (c1, c2, ..., doc_id) > (x1, x2, ..., id).
        QList<QByteArray> values;
        for (const Value &v : cursor)
            values << IndexKey::encode(v);
        const QString docId = query.startAfterDocument()->id();
        // The last order column is doc_id, bound as text; those before it take the cursor values
        // in turn. With v and doc_id both descending the loop gives "(v<?) OR (v=? AND doc_id<?)",
        // with the values v, v, id.
        const qsizetype n = p.orderColumns.size();
        QStringList alternatives;
        QList<Bind> binds;
        for (qsizetype i = 0; i < n; ++i) {
            QStringList terms;
            for (qsizetype j = 0; j < i; ++j) {
                terms << p.orderColumns[j] + QStringLiteral("=?");
                binds << (j + 1 == n ? Bind(docId) : Bind(values[j]));
            }
            terms << p.orderColumns[i] + (p.descending[i] ? QStringLiteral("<?") : QStringLiteral(">?"));
            binds << (i + 1 == n ? Bind(docId) : Bind(values[i]));
            alternatives << QLatin1Char('(') + terms.join(QStringLiteral(" AND ")) + QLatin1Char(')');
        }
        // The outer brackets keep the ORs together when the conditions are joined with AND.
        p.conditions << QLatin1Char('(') + alternatives.join(QStringLiteral(" OR ")) + QLatin1Char(')');
        // Appended last, like the condition, so that the limit can take the parameter number after
        // all of them.
        p.binds << binds;
    }

    QStringList orderTerms;
    for (qsizetype i = 0; i < p.orderColumns.size(); ++i)
        orderTerms << p.orderColumns[i] + (p.descending[i] ? QStringLiteral(" DESC") : QString());
    const QString where = p.conditions.join(QStringLiteral(" AND "));
    const auto limit = query.limitCount();

    if (countOnly) {
        // The limit is inside the subquery, so it caps the rows that are counted: 500 matches with
        // a limit of 100 give 100. Ordering would not change the number, and no document is read
        // or decoded.
        QString sql = QStringLiteral("SELECT count(*) FROM (SELECT 1 FROM %1 WHERE %2%3)")
                          .arg(p.from, where, limit ? QStringLiteral(" LIMIT ?") : QString());
        SqliteStatement &statement = m_db->prepare(sql);
        bindAll(statement, p.binds);
        if (limit)
            statement.bind(int(p.binds.size()) + 1, qint64(*limit));
        *count = statement.step() ? statement.int64(0) : 0;
        statement.reset();
        return {};
    }

    // CROSS JOIN makes SQLite walk the index table first and fetch each document by its id, so the
    // order of the index can serve the ORDER BY.
    const QString select = p.fromDocuments
                               ? QStringLiteral("SELECT c.doc_id, c.data, c.update_time FROM %1").arg(p.from)
                               : QStringLiteral("SELECT d.doc_id, d.data, d.update_time FROM %1 CROSS JOIN "
                                                "documents AS d ON d.id = c.doc")
                                     .arg(p.from);
    const QString sql = QStringLiteral("%1 WHERE %2 ORDER BY %3%4")
                            .arg(select, where, orderTerms.join(QStringLiteral(", ")),
                                 limit ? QStringLiteral(" LIMIT ?") : QString());
    SqliteStatement &statement = m_db->prepare(sql);
    bindAll(statement, p.binds);
    if (limit)
        statement.bind(int(p.binds.size()) + 1, qint64(*limit));
    QuerySnapshot result;
    const CollectionPath &collection = query.collection();
    // The limit has already been applied in SQL, so a document left out here is not replaced: a
    // limit of 10 with one damaged document gives 9.
    while (statement.step()) {
        const DocumentPath path = collection.document(statement.text(0));
        try {
            result.append(DocumentSnapshot(path, true, DocumentCodec::decode(statement.blob(1)),
                                           fromNanos(statement.int64(2))));
        } catch (const CloudError &) {
            // One damaged document must not hide the others: it is left out and named in the log.
            qWarning("%s", qUtf8Printable(damagedDocument(path).message()));
        }
    }
    statement.reset();
    return result;
}

QuerySnapshot StoreEngine::runQuery(const Query &query)
{
    return execute(query, false, nullptr);
}

std::int64_t StoreEngine::count(const Query &query)
{
    std::int64_t n = 0;
    execute(query, true, &n);
    return n;
}

// Returns the error without throwing it, because getDocument() throws it while execute() just logs
// its message.
CloudError StoreEngine::damagedDocument(const DocumentPath &path)
{
    return CloudError(
        ErrorCode::DataLoss,
        QStringLiteral("The stored document \"%1\" is damaged and cannot be read; it can still be "
                       "deleted or replaced.")
            .arg(path.toString()));
}

// Reads the whole store, sorted by collection path and then document id. Documents that cannot be
// decoded are left out; their paths go to `damaged`, which may be null if the caller does not want
// them.
QuerySnapshot StoreEngine::allDocuments(QList<DocumentPath> *damaged)
{
    SqliteStatement statement(
        *m_db, QStringLiteral("SELECT c.path, d.doc_id, d.data, d.update_time FROM documents AS d "
                              "JOIN collections AS c ON c.id = d.coll ORDER BY c.path, d.doc_id"));
    QuerySnapshot documents;
    while (statement.step()) {
        const DocumentPath path = CollectionPath::parse(statement.text(0)).document(statement.text(1));
        try {
            documents.append(DocumentSnapshot(path, true, DocumentCodec::decode(statement.blob(2)),
                                              fromNanos(statement.int64(3))));
        } catch (const CloudError &) {
            if (damaged)
                damaged->append(path);
        }
    }
    return documents;
}

} // namespace orvella::cloud::local
