/*
 * Record of one class document; an optional member is empty when the field is missing, while a
 * missing schoolId reads as an empty string.
 */
#pragma once

#include "FieldReaders.h"

namespace orvella::model {

struct SchoolClass {
    QString id;
    std::optional<QString> name;
    QString schoolId;
    QStringList assignedSubjectIds;
    std::optional<cloud::Timestamp> createdAt;

    static SchoolClass fromSnapshot(const cloud::DocumentSnapshot &document);
    cloud::ValueMap toFields() const; // name, createdAt, schoolId (as added)
};

} // namespace orvella::model
