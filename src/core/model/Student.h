#pragma once

#include "FieldReaders.h"

namespace orvella::model {

struct Student {
    QString id;
    std::optional<QString> studentName;
    std::optional<QString> classId;
    std::optional<QString> className;
    std::optional<QString> studentAccessCode;
    std::optional<cloud::Timestamp> studentCodeGeneratedAt;
    QStringList linkedParentUids;
    std::optional<cloud::Timestamp> createdAt;
    QString status;
    QString schoolId;
    std::optional<cloud::Timestamp> archivedAt;

    bool isArchived() const;
    static Student fromSnapshot(const cloud::DocumentSnapshot &document);
    // Every field a new student is written with: the lower-case name for the name search, an empty
    // parent list, an empty bio and picture.
    cloud::ValueMap toFields() const;
};

} // namespace orvella::model
