#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <memory>

struct sqlite3;
struct sqlite3_stmt;

namespace orvella::cloud::local {

class SqliteStatement;

// A SQLite connection with a cache of prepared statements. Errors become CloudError.
class SqliteDatabase {
public:
    // Opens an existing file, or creates one when `create` is set.
    SqliteDatabase(const QString &fileName, bool create);
    ~SqliteDatabase();
    SqliteDatabase(const SqliteDatabase &) = delete;
    SqliteDatabase &operator=(const SqliteDatabase &) = delete;

    void exec(const QString &sql);
    // A cached statement, reset and with its bindings cleared.
    SqliteStatement &prepare(const QString &sql);
    qint64 lastInsertRowId() const;
    qint64 pragmaInt(const QString &name);
    // Whether the file is empty and ready to be set up as `applicationId`'s file. Throws
    // failed-precondition for another application's file or a newer schema; writes nothing.
    bool checkOwnership(qint64 applicationId, qint64 schemaVersion, const QString &description);
    // Marks a freshly set-up file as `applicationId`'s, at `schemaVersion`.
    void stampOwnership(qint64 applicationId, qint64 schemaVersion);
    [[noreturn]] void fail(int rc, const QString &context) const;
    sqlite3 *handle() const { return m_db; }

private:
    sqlite3 *m_db = nullptr;
    QHash<QString, std::shared_ptr<SqliteStatement>> m_statements;
};

class SqliteStatement {
public:
    SqliteStatement(SqliteDatabase &db, const QString &sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement &) = delete;
    SqliteStatement &operator=(const SqliteStatement &) = delete;

    SqliteStatement &bind(int index, qint64 value);
    SqliteStatement &bind(int index, const QByteArray &blob);
    SqliteStatement &bindText(int index, const QString &text);
    SqliteStatement &bindNull(int index);

    bool step(); // true while a row is available
    void run();  // steps to the end
    void reset();

    qint64 int64(int column) const;
    QByteArray blob(int column) const;
    QString text(int column) const;
    bool isNull(int column) const;

private:
    SqliteDatabase &m_db;
    sqlite3_stmt *m_stmt = nullptr;
    QString m_sql;
};

// Commits on commit(), rolls back when left by an exception.
class SqliteTransaction {
public:
    explicit SqliteTransaction(SqliteDatabase &db);
    ~SqliteTransaction();
    void commit();

private:
    SqliteDatabase &m_db;
    bool m_done = false;
};

} // namespace orvella::cloud::local
