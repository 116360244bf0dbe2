#pragma once

namespace orvella::bench {

class SqliteConnection;

// The hand-written relational layout the local store is measured against: plain tables with the
// indexes these queries need, nothing generic.
class BaselineSchema {
public:
    static void create(SqliteConnection &db);
    // Settings of every connection.
    static void configure(SqliteConnection &db);
    static constexpr const char *fileName = "baseline.sqlite";
};

} // namespace orvella::bench
