#pragma once

#include <QString>
#include <cstdint>

struct sqlite3;
struct sqlite3_stmt;

namespace orvella::bench {

// A prepared statement. A statement left mid-result keeps its read transaction open, so callers
// use it through Use, which resets it on every exit.
class SqliteStatement {
public:
    SqliteStatement(sqlite3 *db, const char *sql); // throws std::runtime_error
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement &) = delete;
    SqliteStatement &operator=(const SqliteStatement &) = delete;

    class Use {
    public:
        explicit Use(SqliteStatement &statement) : m_statement(statement) {}
        ~Use();
        Use(const Use &) = delete;
        Use &operator=(const Use &) = delete;

        Use &bind(int index, const QString &text);
        Use &bind(int index, std::int64_t number);
        bool step(); // true while there is a row
        void run();  // steps a statement that returns no rows

        QString text(int column) const;
        std::int64_t integer(int column) const;

    private:
        SqliteStatement &m_statement;
    };

    Use use() { return Use(*this); }

private:
    [[noreturn]] void fail(int code) const;

    sqlite3 *m_db;
    sqlite3_stmt *m_statement = nullptr;
};

} // namespace orvella::bench
