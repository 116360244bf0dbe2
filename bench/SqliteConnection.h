#pragma once

#include "SqliteStatement.h"

#include <QString>
#include <map>
#include <memory>
#include <string>

struct sqlite3;

namespace orvella::bench {

// One connection with its prepared statements, used by one thread at a time.
class SqliteConnection {
public:
    explicit SqliteConnection(const QString &file); // throws std::runtime_error
    ~SqliteConnection();
    SqliteConnection(const SqliteConnection &) = delete;
    SqliteConnection &operator=(const SqliteConnection &) = delete;

    void exec(const char *sql);
    // Prepared once and kept, keyed by the text's address: `sql` must outlive the connection.
    SqliteStatement &statement(const char *sql);
    int changes() const;

private:
    sqlite3 *m_db = nullptr;
    std::map<const char *, std::unique_ptr<SqliteStatement>> m_statements;
};

} // namespace orvella::bench
