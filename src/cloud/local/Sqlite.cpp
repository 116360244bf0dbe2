/*
 * Wraps the SQLite C API in three classes: a connection, a prepared statement and a transaction
 * guard. Failed opens, prepares, steps and exec() calls end in a CloudError, mostly through
 * fail(), which sorts result codes into damage, a passing condition or an internal error.
 * Statements keep a reference to their database, so it must outlive them. A statement is used in
 * the order bind, step, read columns, reset.
 */
#include "Sqlite.h"

#include "cloud/CloudError.h"

#include <sqlite3.h>

namespace orvella::cloud::local {

SqliteDatabase::SqliteDatabase(const QString &fileName, bool create)
{
    // NOMUTEX turns off SQLite's own locking of the connection, so two threads must not use this
    // object at the same time.
    const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0) | SQLITE_OPEN_NOMUTEX;
    const int rc = sqlite3_open_v2(fileName.toUtf8().constData(), &m_db, flags, nullptr);
    // A failed open can still leave a handle, which has to be closed. Its message is read first
    // because closing frees it; without a handle the text comes from the code alone.
    if (rc != SQLITE_OK) {
        const QString message =
            m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close(m_db);
        m_db = nullptr;
        throw CloudError::unavailable(QStringLiteral("Cannot open %1: %2").arg(fileName, message));
    }
    sqlite3_extended_result_codes(m_db, 1);
    // Waits up to 5 seconds for another connection's lock before a call gives up with SQLITE_BUSY.
    sqlite3_busy_timeout(m_db, 5000);
}

SqliteDatabase::~SqliteDatabase()
{
    // Cached statements are finalised first: sqlite3_close() refuses to close a connection that
    // still has any.
    m_statements.clear();
    sqlite3_close(m_db);
}

void SqliteDatabase::fail(int rc, const QString &context) const
{
    const QString message = QStringLiteral("%1: %2").arg(context, QString::fromUtf8(sqlite3_errmsg(m_db)));
    // Extended codes carry the primary code in the low byte: SQLITE_IOERR_READ is 266, and 266 &
    // 0xFF is 10, SQLITE_IOERR.
    switch (rc & 0xFF) {
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
        throw CloudError(ErrorCode::DataLoss, message);
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_IOERR:
    case SQLITE_FULL:
    case SQLITE_CANTOPEN:
    case SQLITE_READONLY:
        throw CloudError::unavailable(message);
    default:
        throw CloudError::internal(message);
    }
}

void SqliteDatabase::exec(const QString &sql)
{
    char *error = nullptr;
    const int rc = sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &error);
    // The copy of the message is freed at once, and null is fine here; fail() reads the text from
    // the connection instead.
    sqlite3_free(error);
    if (rc != SQLITE_OK)
        fail(rc, sql.left(80));
}

// The SQL text is the cache key, so the same text returns the same object. Preparing it again
// while its rows are still being read restarts it; nested reads need a different text or a
// SqliteStatement of their own.
SqliteStatement &SqliteDatabase::prepare(const QString &sql)
{
    auto it = m_statements.find(sql);
    if (it == m_statements.end())
        it = m_statements.insert(sql, std::make_shared<SqliteStatement>(*this, sql));
    SqliteStatement &statement = **it;
    statement.reset();
    return statement;
}

qint64 SqliteDatabase::lastInsertRowId() const
{
    return sqlite3_last_insert_rowid(m_db);
}

qint64 SqliteDatabase::pragmaInt(const QString &name)
{
    SqliteStatement statement(*this, QStringLiteral("PRAGMA ") + name);
    return statement.step() ? statement.int64(0) : 0;
}

bool SqliteDatabase::checkOwnership(qint64 applicationId, qint64 schemaVersion, const QString &description)
{
    qint64 appId = 0;
    qint64 tables = 0;
    // SQLite reads the file lazily, so a file that is no database is noticed by these first reads
    // and not by the open.
    try {
        appId = pragmaInt(QStringLiteral("application_id"));
        SqliteStatement count(*this, QStringLiteral("SELECT count(*) FROM sqlite_master"));
        tables = count.step() ? count.int64(0) : 0;
    } catch (const CloudError &error) {
        // A full or failing disk says nothing about what the file is.
        if (error.code() == ErrorCode::Unavailable)
            throw CloudError::unavailable(
                QStringLiteral(
                    "The file could not be read (%1). Check the disk (free space, permissions) and "
                    "try again; the file was left untouched.")
                    .arg(error.message()));
        throw CloudError::failedPrecondition(
            QStringLiteral("The file is not %1 (%2).").arg(description, error.message()));
    }
    // Both must be zero. A database with id 0 but 3 tables is not empty, so its id is held against
    // applicationId below.
    const bool empty = appId == 0 && tables == 0;
    if (!empty && appId != applicationId)
        throw CloudError::failedPrecondition(QStringLiteral("The file is not %1.").arg(description));
    if (!empty) {
        const qint64 version = pragmaInt(QStringLiteral("user_version"));
        if (version > schemaVersion)
            throw CloudError::failedPrecondition(
                QStringLiteral(
                    "The file was written by a newer version of Orvella (schema %1; this one reads "
                    "up to %2). It was left untouched.")
                    .arg(version)
                    .arg(schemaVersion));
        // Older schemas would be migrated by the caller, one version at a time.
    }
    return empty;
}

// Run this in the transaction that creates the tables, so that a file gets its tables and its
// marks together or not at all.
void SqliteDatabase::stampOwnership(qint64 applicationId, qint64 schemaVersion)
{
    exec(QStringLiteral("PRAGMA application_id=%1").arg(applicationId));
    exec(QStringLiteral("PRAGMA user_version=%1").arg(schemaVersion));
}

SqliteStatement::SqliteStatement(SqliteDatabase &db, const QString &sql) : m_db(db), m_sql(sql)
{
    const QByteArray utf8 = sql.toUtf8();
    // The PERSISTENT flag tells SQLite that the statement will be kept and reused for long.
    const int rc = sqlite3_prepare_v3(db.handle(), utf8.constData(), int(utf8.size()),
                                      SQLITE_PREPARE_PERSISTENT, &m_stmt, nullptr);
    if (rc != SQLITE_OK)
        db.fail(rc, QStringLiteral("prepare ") + sql.left(120));
}

SqliteStatement::~SqliteStatement()
{
    sqlite3_finalize(m_stmt);
}

SqliteStatement &SqliteStatement::bind(int index, qint64 value)
{
    sqlite3_bind_int64(m_stmt, index, value);
    return *this;
}

SqliteStatement &SqliteStatement::bind(int index, const QByteArray &blob)
{
    // TRANSIENT makes SQLite copy the bytes during the call, so the caller's array may go away
    // before step().
    sqlite3_bind_blob(m_stmt, index, blob.constData(), int(blob.size()), SQLITE_TRANSIENT);
    return *this;
}

SqliteStatement &SqliteStatement::bindText(int index, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    sqlite3_bind_text(m_stmt, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    return *this;
}

SqliteStatement &SqliteStatement::bindNull(int index)
{
    sqlite3_bind_null(m_stmt, index);
    return *this;
}

// Returns false at the end of the rows; other results throw through fail(), which does not return.
bool SqliteStatement::step()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    m_db.fail(rc, m_sql.left(120));
}

void SqliteStatement::run()
{
    while (step()) {
    }
}

void SqliteStatement::reset()
{
    // sqlite3_reset() leaves bound values in place, hence the second call. Its return value only
    // repeats the error of the last step, which step() has already reported.
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
}

qint64 SqliteStatement::int64(int column) const
{
    return sqlite3_column_int64(m_stmt, column);
}

QByteArray SqliteStatement::blob(int column) const
{
    // The pointer is fetched before the length, the order SQLite asks for, and the bytes are
    // copied because the next step or reset invalidates them.
    const void *data = sqlite3_column_blob(m_stmt, column);
    return QByteArray(static_cast<const char *>(data), sqlite3_column_bytes(m_stmt, column));
}

QString SqliteStatement::text(int column) const
{
    // Asking for the text first may convert the value to UTF-8; the byte count after it then
    // belongs to the converted text.
    const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
    return QString::fromUtf8(data, sqlite3_column_bytes(m_stmt, column));
}

bool SqliteStatement::isNull(int column) const
{
    return sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

SqliteTransaction::SqliteTransaction(SqliteDatabase &db) : m_db(db)
{
    // IMMEDIATE takes the write lock now, so a competing writer shows up here and not halfway
    // through the work.
    m_db.exec(QStringLiteral("BEGIN IMMEDIATE"));
}

SqliteTransaction::~SqliteTransaction()
{
    // A destructor must not throw, least of all while another exception is on its way, so a failed
    // rollback is swallowed.
    if (!m_done) {
        try {
            m_db.exec(QStringLiteral("ROLLBACK"));
        } catch (...) {
            // The connection rolls back by itself when a statement failed fatally.
        }
    }
}

void SqliteTransaction::commit()
{
    m_db.exec(QStringLiteral("COMMIT"));
    // Set only after COMMIT succeeded; if it throws, the destructor still rolls back.
    m_done = true;
}

} // namespace orvella::cloud::local
