#pragma once

#include "DataGenerator.h"

namespace orvella::bench {

class SqliteConnection;

// Writes generated documents into the baseline's tables, one transaction per call.
class BaselineLoader {
public:
    explicit BaselineLoader(SqliteConnection &db) : m_db(db) {}

    void insert(const QList<GeneratedDocument> &documents);

private:
    void insert(const GeneratedDocument &document);
    void insertPlan(const QString &schoolId, const QString &planId, const cloud::ValueMap &data);
    void insertOverride(const QString &studentId, const cloud::ValueMap &data);

    SqliteConnection &m_db;
};

} // namespace orvella::bench
