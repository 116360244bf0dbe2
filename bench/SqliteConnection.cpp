/*
 * Owns a SQLite handle and the statements prepared on it, and turns failures of opening and of
 * exec() into exceptions.
 */
#include "SqliteConnection.h"

#include <sqlite3.h>
#include <stdexcept>

namespace orvella::bench {

SqliteConnection::SqliteConnection(const QString &file)
{
    const int rc = sqlite3_open_v2(file.toUtf8().constData(), &m_db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        // A failed open can still leave a handle, and the destructor does not run when the
        // constructor throws, so it is closed here after its message is copied.
        const std::string message = m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(rc);
        sqlite3_close(m_db);
        throw std::runtime_error("sqlite: cannot open " + file.toStdString() + ": " + message);
    }
    sqlite3_busy_timeout(m_db, 5000);
}

SqliteConnection::~SqliteConnection()
{
    // sqlite3_close refuses while prepared statements remain, so they are finalized first.
    m_statements.clear();
    sqlite3_close(m_db);
}

void SqliteConnection::exec(const char *sql)
{
    char *error = nullptr;
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string message = error ? error : "unknown error";
        sqlite3_free(error);
        throw std::runtime_error("sqlite: " + message + " in: " + sql);
    }
}

SqliteStatement &SqliteConnection::statement(const char *sql)
{
    // If preparing throws, the slot stays null and a later call tries again.
    auto &slot = m_statements[sql];
    if (!slot)
        slot = std::make_unique<SqliteStatement>(m_db, sql);
    return *slot;
}

int SqliteConnection::changes() const
{
    return sqlite3_changes(m_db);
}

} // namespace orvella::bench
