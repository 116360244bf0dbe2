/*
 * Wraps a prepared statement so that it can be run many times. A Use binds values, steps through
 * rows and reads columns; its destructor resets the statement, so one Use has to end before the
 * next begins. SQLite errors while preparing, binding or stepping go through fail(), which throws.
 */
#include "SqliteStatement.h"

#include <sqlite3.h>
#include <stdexcept>
#include <string>

namespace orvella::bench {

SqliteStatement::SqliteStatement(sqlite3 *db, const char *sql) : m_db(db)
{
    if (const int rc = sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &m_statement, nullptr))
        fail(rc);
}

SqliteStatement::~SqliteStatement()
{
    sqlite3_finalize(m_statement);
}

void SqliteStatement::fail(int code) const
{
    throw std::runtime_error(std::string("sqlite: ") + sqlite3_errstr(code) + ": " + sqlite3_errmsg(m_db));
}

SqliteStatement::Use::~Use()
{
    // A reset keeps the bound values, so they are cleared separately; without the reset, the next
    // bind after a step would fail.
    sqlite3_reset(m_statement.m_statement);
    sqlite3_clear_bindings(m_statement.m_statement);
}

SqliteStatement::Use &SqliteStatement::Use::bind(int index, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the text, because `utf8` is gone on return. Parameters
    // count from 1.
    if (const int rc = sqlite3_bind_text(m_statement.m_statement, index, utf8.constData(),
                                         static_cast<int>(utf8.size()), SQLITE_TRANSIENT))
        m_statement.fail(rc);
    return *this;
}

SqliteStatement::Use &SqliteStatement::Use::bind(int index, std::int64_t number)
{
    if (const int rc = sqlite3_bind_int64(m_statement.m_statement, index, number))
        m_statement.fail(rc);
    return *this;
}

bool SqliteStatement::Use::step()
{
    const int rc = sqlite3_step(m_statement.m_statement);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    m_statement.fail(rc);
}

void SqliteStatement::Use::run()
{
    while (step()) {
    }
}

QString SqliteStatement::Use::text(int column) const
{
    // Fetching the text first makes the byte count that of its UTF-8 form. An SQL NULL comes out
    // as an empty string.
    const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(m_statement.m_statement, column));
    return QString::fromUtf8(data, sqlite3_column_bytes(m_statement.m_statement, column));
}

std::int64_t SqliteStatement::Use::integer(int column) const
{
    return sqlite3_column_int64(m_statement.m_statement, column);
}

} // namespace orvella::bench
