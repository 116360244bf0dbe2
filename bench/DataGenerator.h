#pragma once

#include "PlatformModel.h"
#include "cloud/Path.h"
#include "cloud/Value.h"

#include <QList>

namespace orvella::bench {

struct GeneratedDocument {
    cloud::DocumentPath path;
    cloud::ValueMap data;
};

// The documents of one school of the platform, the same every time for the same model.
class DataGenerator {
public:
    explicit DataGenerator(const PlatformModel &model) : m_model(model) {}

    QList<GeneratedDocument> school(int school) const;

private:
    // Student i's fields before parents are linked (they are linked school by school).
    cloud::ValueMap student(int school, int student) const;
    void addStaff(int school, QList<GeneratedDocument> &out) const;
    void addStudentsAndParents(int school, QList<GeneratedDocument> &out) const;
    void addPlans(int school, QList<GeneratedDocument> &out) const;
    cloud::ValueMap user(int school, PlatformModel::Kind kind, int index, const QString &role) const;
    cloud::ValueArray installments(std::uint64_t hash, int count, std::int64_t amount) const;

    const PlatformModel &m_model;
};

} // namespace orvella::bench
