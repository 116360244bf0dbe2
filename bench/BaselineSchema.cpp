/*
 * Defines the tables, indexes and connection settings that the loader and the store of the
 * baseline rely on. A new database needs create() once before documents are loaded, while
 * configure() has to run on each connection that is opened, as the BaselineStore constructor does.
 * Column order is part of the contract, because the loader inserts by position.
 */
#include "BaselineSchema.h"

#include "SqliteConnection.h"

namespace orvella::bench {

// WAL mode is recorded in the database file, but the other settings last only as long as the
// connection. A negative cache_size counts KiB, so -65536 allows 64 MiB of page cache, and the
// mmap_size of 268435456 bytes is 256 MiB. Call this outside a transaction, since SQLite cannot
// switch to WAL inside one.
void BaselineSchema::configure(SqliteConnection &db)
{
    // The local store's settings, so that page cache and memory mapping are no part of the ratio.
    db.exec("PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL; PRAGMA temp_store = MEMORY;"
            " PRAGMA cache_size = -65536; PRAGMA mmap_size = 268435456;");
}

// Expects a database without these tables, as CREATE TABLE fails on a name that exists. The
// indexes put the columns compared for equality first and the sorted or ranged column last. With
// school, class and status fixed, students_by_class therefore yields a class already in name
// order, and a page can stop after its limit without sorting. The two counts can be answered from
// an index alone. plan_classes starts with school and class, so the plans of a class lie next to
// each other in plan id order.
void BaselineSchema::create(SqliteConnection &db)
{
    // Lists of scalars that are only read whole (parent uids, a plan's classes) are kept as
    // comma-joined text: the ids never contain commas. Timestamps are milliseconds since the epoch.
    // Students, transactions and plans are WITHOUT ROWID, so a lookup by id is one B-tree descent
    // and every secondary index already carries the id that breaks ties in the orderings.
    db.exec(R"sql(
        CREATE TABLE schools (
            id TEXT PRIMARY KEY, name TEXT NOT NULL, is_active INTEGER NOT NULL,
            school_prefix TEXT NOT NULL, created_at INTEGER NOT NULL) WITHOUT ROWID;
        CREATE TABLE classes (
            id TEXT PRIMARY KEY, school_id TEXT NOT NULL, name TEXT NOT NULL,
            created_at INTEGER NOT NULL) WITHOUT ROWID;
        CREATE INDEX classes_by_school ON classes (school_id, name);
        CREATE TABLE subjects (
            id TEXT PRIMARY KEY, school_id TEXT NOT NULL, name TEXT NOT NULL,
            created_at INTEGER NOT NULL) WITHOUT ROWID;
        CREATE INDEX subjects_by_school ON subjects (school_id, name);
        CREATE TABLE users (
            id TEXT PRIMARY KEY, email TEXT NOT NULL, full_name TEXT NOT NULL, role TEXT NOT NULL,
            school_id TEXT NOT NULL, school_prefix TEXT NOT NULL) WITHOUT ROWID;
        CREATE INDEX users_by_school_role ON users (school_id, role, full_name);

        CREATE TABLE students (
            id TEXT PRIMARY KEY,
            school_id TEXT NOT NULL,
            class_id TEXT NOT NULL,
            class_name TEXT NOT NULL,
            student_name TEXT NOT NULL,
            student_name_lower TEXT NOT NULL,
            access_code TEXT NOT NULL,
            code_generated_at INTEGER NOT NULL,
            linked_parent_uids TEXT NOT NULL,
            status TEXT NOT NULL,
            created_at INTEGER NOT NULL,
            bio TEXT NOT NULL,
            picture_url TEXT NOT NULL) WITHOUT ROWID;
        -- a class's page by name, and the class of a payment report
        CREATE INDEX students_by_class ON students (school_id, class_id, status, student_name);
        -- counts of a school's students and the name-prefix search
        CREATE INDEX students_by_name ON students (school_id, status, student_name_lower);
        -- students without a parent account: linked_parent_uids = ''
        CREATE INDEX students_by_parents ON students (school_id, status, linked_parent_uids);

        CREATE TABLE transactions (
            student_id TEXT NOT NULL, id TEXT NOT NULL, amount_paid INTEGER NOT NULL,
            currency TEXT NOT NULL, payment_date INTEGER NOT NULL, installment_due_date INTEGER NOT NULL,
            notes TEXT NOT NULL, recorded_by TEXT NOT NULL, school_id TEXT NOT NULL,
            PRIMARY KEY (student_id, id)) WITHOUT ROWID;

        CREATE TABLE payment_plans (
            school_id TEXT NOT NULL, id TEXT NOT NULL, plan_name TEXT NOT NULL,
            total_amount INTEGER NOT NULL, currency TEXT NOT NULL, applied_to_class_ids TEXT NOT NULL,
            created_at INTEGER NOT NULL, PRIMARY KEY (school_id, id)) WITHOUT ROWID;
        CREATE TABLE plan_classes (
            school_id TEXT NOT NULL, class_id TEXT NOT NULL, plan_id TEXT NOT NULL,
            PRIMARY KEY (school_id, class_id, plan_id)) WITHOUT ROWID;
        CREATE TABLE plan_installments (
            school_id TEXT NOT NULL, plan_id TEXT NOT NULL, position INTEGER NOT NULL,
            amount INTEGER NOT NULL, due_date INTEGER NOT NULL,
            PRIMARY KEY (school_id, plan_id, position)) WITHOUT ROWID;

        CREATE TABLE student_overrides (
            student_id TEXT PRIMARY KEY, plan_name TEXT NOT NULL, school_id TEXT NOT NULL,
            total_amount INTEGER NOT NULL, currency TEXT NOT NULL, created_at INTEGER NOT NULL) WITHOUT ROWID;
        CREATE TABLE override_installments (
            student_id TEXT NOT NULL, position INTEGER NOT NULL, amount INTEGER NOT NULL,
            due_date INTEGER NOT NULL, PRIMARY KEY (student_id, position)) WITHOUT ROWID;
    )sql");
}

} // namespace orvella::bench
